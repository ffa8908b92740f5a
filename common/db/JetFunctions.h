#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

// Jet's expression functions for SQLite, registered on each connection. The translator
// (JetSql) renames the ones whose Jet name SQLite cannot parse as a function call.
//
//   instr(s1, s2), instr(start, s1, s2[, compare])   case-blind unless compare is 0
//   Mid(s, start[, len]), JetLeft(s, n), JetRight(s, n), Len(s), UCase(s), LCase(s)
//   DateValue(x)   stored date text at midnight, or Null when x is Null or no date
//   IsDate(x)      -1 / 0
//   Year(x), Month(x), Day(x)   of a stored or typed date; Null when unreadable
//   Now()          sys::Now() as stored date text; JetDate() is Jet's Date(): today at midnight
//   CLng(x)        rounded half to even; Val(x) the leading number of a text
//
// Typed dates are read as Jet reads them: "5/3/2004", "05/03/04", "5 Mar 2004",
// "2004-03-05", optionally followed by a time; numeric dates use the short-date order,
// falling back to the other order when the first reading is no valid date.
namespace db::JetFunctions {

// Registers every function above on one connection and switches off SQLite's habit of
// reading an unknown "name" as a string, so a misspelt bracketed name is an error as in Jet.
bool registerOn(sqlite3* handle);

// "DMY", "MDY" or "YMD": how DateValue/IsDate read ambiguous typed dates (default "DMY").
// Any other text is ignored. Shared by every connection of the process.
void setShortDateOrder(const QString& order);
QString shortDateOrder();

// The reader behind DateValue and IsDate; an empty order means the one set above.
// Invalid when the text is no date.
QDateTime readDate(const QString& text, const QString& order = QString());

} // namespace db::JetFunctions
