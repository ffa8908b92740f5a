#pragma once

#include <QString>
#include <QStringList>

namespace editor {

// Resolving a typed facility name against the facilities in name order (comparisons ignore
// case, as the database's do). A home facility is one whose name is like "*DMMR*".
struct FacilityMatch {
    int index = -1;       // the facility to take; -1 when the user must be asked
    bool flagged = false; // the entry was not found as typed: validation failed
};
bool IsHomeFacilityGroup(const QString& name);
// Steps 1 and 2: the current row when it has the typed name, else the first containing it.
FacilityMatch FindTypedFacility(const QStringList& names, int current, const QString& typed);
// After the user declined to create the facility (names not empty).
FacilityMatch NearestFacility(const QStringList& names, const QString& typed);

} // namespace editor
