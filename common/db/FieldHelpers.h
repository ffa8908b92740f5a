#pragma once

#include <QString>
#include <QVariant>

namespace db {

class Recordset;

// Starts editing the current row unless it is already being edited or added. False, with
// the recordset's error (3021 without a current row, 3167 when it was deleted), when it cannot.
bool EnsureEditing(Recordset& rs);

// Writes a field only when its value really changes: nothing when the stored and the new value
// are both Null or equal (texts compare exactly, so a change of case is written; numbers, dates
// and Yes/No by value). Otherwise EnsureEditing, then the value goes into the edit buffer.
// *changed (when given) tells whether anything was written.
bool SetFieldIfChanged(Recordset& rs, const QString& field, const QVariant& value,
                       bool* changed = nullptr);

} // namespace db
