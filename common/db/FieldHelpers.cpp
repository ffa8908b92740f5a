/*
 * Writes a recordset field only when the new value differs from the stored one, so a row enters
 * edit mode only for a real change. SetFieldIfChanged reads the stored value and compares it by
 * the field's declared type. Only then does it call EnsureEditing and setValue.
 */
#include "FieldHelpers.h"

#include "Recordset.h"
#include "Values.h"

namespace db {

bool EnsureEditing(Recordset& rs) {
    // Any mode other than None, adding included, counts as already editable, so edit() is not
    // called again.
    if (rs.editMode() != EditMode::None)
        return true;
    return rs.edit();
}

namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool sameValue(int type, const QVariant& stored, const QVariant& value) {
    switch (type) {
    case dbBoolean: {
        bool b = value.toBool();
        // A text given for Yes/No counts as true for "true", "yes" or any nonzero number, so "no"
        // and "0" compare as false.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            b = t == QLatin1String("true") || t == QLatin1String("yes") || t.toDouble() != 0;
        }
        return stored.toBool() == b;
    }
    case dbDate:
        // Both sides pass through the storage form, so a typed date compares as it would be
        // stored.
        return Values::dateFromStorage(stored) == Values::dateFromStorage(Values::toStorage(value));
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbSingle:
    case dbDouble:
    case dbCurrency: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // A value that does not read as a number never counts as equal. It is written, and
        // setValue reports the problem.
        return ok && stored.toDouble() == v;
    }
    default:
        return stored.toString() == value.toString();
    }
}

} // namespace

bool SetFieldIfChanged(Recordset& rs, const QString& field, const QVariant& value, bool* changed) {
    if (changed)
        *changed = false;
    const FieldDef* def = rs.fieldDef(field);
    if (!def)
        return rs.setValue(field, value); // reports 3265 as the recordset does
    const QVariant stored = rs.value(field);
    // A failed read stops here, before any edit begins.
    if (rs.lastError().isSet())
        return false;
    if (isNull(stored) && isNull(value))
        return true;
    if (!isNull(stored) && !isNull(value) && sameValue(def->type, stored, value))
        return true;
    if (!EnsureEditing(rs) || !rs.setValue(field, value))
        return false;
    if (changed)
        *changed = true;
    return true;
}

} // namespace db
