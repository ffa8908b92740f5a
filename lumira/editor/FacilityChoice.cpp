/*
 * Resolves a typed facility name against a list in name order. It tries the current row when it
 * matches exactly, then the first name containing the text. Failing that, it takes the nearest
 * name while keeping home (DMMR) facilities apart from the others, and flags when the entry was
 * not found as typed.
 */
#include "FacilityChoice.h"

namespace editor {

bool IsHomeFacilityGroup(const QString& name) {
    return name.contains(QLatin1String("DMMR"), Qt::CaseInsensitive);
}

FacilityMatch FindTypedFacility(const QStringList& names, int current, const QString& typed) {
    FacilityMatch m;
    // An exact match on the current row is kept, so it does not jump to an earlier row that merely
    // contains the text.
    if (current >= 0 && current < names.size() &&
        names.at(current).compare(typed, Qt::CaseInsensitive) == 0) {
        m.index = current;
        return m;
    }
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).contains(typed, Qt::CaseInsensitive)) {
            m.index = i;
            return m;
        }
    return m;
}

FacilityMatch NearestFacility(const QStringList& names, const QString& typed) {
    FacilityMatch m;
    if (names.isEmpty())
        return m;
    // A typed home name takes the first home entry. When there is none, it takes row 0, flagged.
    if (IsHomeFacilityGroup(typed)) {
        for (int i = 0; i < names.size(); ++i)
            if (IsHomeFacilityGroup(names.at(i))) {
                m.index = i;
                return m;
            }
        m.flagged = true;
        m.index = 0;
        return m;
    }
    for (int i = 0; i < names.size(); ++i)
        if (!IsHomeFacilityGroup(names.at(i)) &&
            names.at(i).startsWith(typed, Qt::CaseInsensitive)) {
            m.index = i;
            return m;
        }
    // From here on the match is flagged. It takes the first non-home name that sorts at or after
    // the typed text. For example, "Bx" in Alpha, Bravo, Charlie gives Charlie, index 2.
    m.flagged = true;
    for (int i = 0; i < names.size(); ++i)
        if (!IsHomeFacilityGroup(names.at(i)) &&
            names.at(i).compare(typed, Qt::CaseInsensitive) >= 0) {
            m.index = i;
            return m;
        }
    // When every non-home name sorts before the typed text, the last one is taken.
    for (int i = int(names.size()) - 1; i >= 0; --i)
        if (!IsHomeFacilityGroup(names.at(i))) {
            m.index = i;
            return m;
        }
    // Only home names are left, so row 0 is taken.
    m.index = 0;
    return m;
}

} // namespace editor
