#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How each kind of value is stored in the SQLite files. This is the one place that decides it;
// the translator, the recordsets, the schema and the bound parameters all use these routines.
//
//  Date   : text "yyyy-MM-dd hh:mm:ss" (always all 19 characters, local time as typed),
//           so text order is date order and "=" works for dates written by any path.
//           Whatever path writes a date field (a bound value, a literal in SQL, a recordset),
//           the table's rules store it in this shape: a typed date in the short-date order
//           (JetFunctions::setShortDateOrder), "d mmm yyyy", "yyyy-MM-dd" or a Jet day number
//           is converted; anything else is refused with 3421.
//  YesNo  : integer -1 for true and 0 for false. Any true value (1, 2 for a checked box, the
//           text "True"), however written, is stored as -1 by the table's rules, so
//           "Deceased=True" (translated to "Deceased=-1") finds every row. Never Null.
//  Text, Memo : text with COLLATE NOCASE. Null stays Null, distinct from the empty text.
//           A text longer than its Text(n) field is refused with 3163 on every path.
//  Long   : 64-bit SQLite integer holding 32-bit values; Double: real.
//  Keys   : a primary key's fields are required (3058 for Null), as in Jet.
//
// The conversions above run in this layer's connections. The rules kept in the file call none
// of its functions, so another SQLite tool (the sqlite3 shell) can write a table: it writes
// dates and Yes/No values in their stored form, and anything else is refused with an error
// naming the field ("lm_type: Patient_Details.DOB holds a date as the text ...").
//
// Case-blindness: comparisons (=, <, In, Between, Like) ignore the case of the ASCII letters
// A-Z only, as SQLite's NOCASE does; "ÉCOLE" and "école" are different texts in SQL. This holds
// for fields, literals, bound values and expressions (UCase(Surname) = "b") alike. Finding
// phrases by keyword (the drug list holds French names) is not done in SQL but by the
// dictionaries' own keyword matching.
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
