#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How each kind of value is stored in the SQLite files. This is the one place that decides it;
// the translator, the recordsets, the schema and the bound parameters all use these routines.
//
//  Date   : text "yyyy-MM-dd hh:mm:ss" (always all 19 characters, local time as typed),
//           so text order is date order and "=" works for dates written by any path.
//           A CHECK constraint on every date column refuses any other shape.
//  YesNo  : integer -1 for true and 0 for false (any true value written through the layer
//           becomes -1), so "Deceased=True" (translated to "Deceased=-1") finds every row.
//           A CHECK constraint refuses any other value.
//  Text, Memo : text with COLLATE NOCASE, so comparisons ignore case.
//           Null stays Null, distinct from the empty text.
//  Long   : 64-bit SQLite integer holding 32-bit values; Double: real.
namespace db::Values {

inline constexpr const char* kDateFormat = "yyyy-MM-dd hh:mm:ss";
// GLOB pattern of the stored shape, as the table rules test it.
inline constexpr const char* kDateShapeGlob =
    "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]";
inline constexpr int kTrue = -1;
inline constexpr int kFalse = 0;

// Canonical text of a date-time; a QDate counts as midnight. An invalid value gives a Null.
QVariant dateToStorage(const QDateTime& dt);
QVariant dateToStorage(const QDate& d);
// Reads a stored date back; also accepts "yyyy-MM-dd" and ISO "T" forms. Invalid when unreadable.
QDateTime dateFromStorage(const QVariant& v);
// True for a stored date text in the canonical shape.
bool isStoredDate(const QVariant& v);

inline int boolToStorage(bool b) {
    return b ? kTrue : kFalse;
}

// Turns any QVariant the program passes (bool, QDate, QDateTime, QTime, strings, numbers)
// into the value that goes into the file. Null stays Null.
QVariant toStorage(const QVariant& v);

// SQL text of a canonical date literal, e.g. '2004-03-05 00:00:00'.
QString dateSqlLiteral(const QDateTime& dt);

} // namespace db::Values
