#pragma once

#include "db/Catalog.h"
#include "db/DbError.h"

#include <QString>
#include <QVariant>

// What a bound control or a grid cell shows for a stored value, and which value its text stands
// for, by the storage rules of common/db/Values.h:
//
//  Null        shows as an empty text. An emptied box stands for Null, except in a Text or Memo
//              field that allows zero-length text, where it stands for "" (so a field that must
//              not hold "" gets Null, and Jet's own refusal, 3315, is never provoked by emptying
//              a box). A box that was never changed writes nothing, so a Null stays Null and an
//              "" stays "".
//  Date        shows in the program's DateFormat (date only); typed text is read with
//              bound::parseDate; a date typed equal to the stored day keeps the stored time.
//  YesNo       a check box or check cell; as text "True" / "False".
//  Long, Double shows plainly ("2.5", "12"); typed text must be a number of the field's kind.
//  Text, Memo  as stored; too long a text is refused by the layer (3163).
//
// A value that cannot be read is refused with Jet's "Data type conversion error." (3421).
namespace bound {

// def may be null (a computed column): the value's own type decides.
QString textOf(const QVariant& value, const db::FieldDef* def);

// The value a typed text stands for in the field. False, with *error set, when it cannot be.
bool valueOf(const QString& text, const db::FieldDef* def, QVariant* value, db::Error* error);

// True when writing `proposed` over `stored` would change nothing the user can see. Texts are
// compared exactly (a change of letter case is a change); a date without time equals a stored
// date-time on the same day.
bool sameValue(const QVariant& proposed, const QVariant& stored, const db::FieldDef* def);

// Jet's truth of a value: Null and 0 are false; "True", "Yes", "On" and non-zero numbers true.
bool truthOf(const QVariant& value);

bool isNull(const QVariant& value);

// Jet's error for a value that does not fit its field.
db::Error conversionError();

} // namespace bound
