#pragma once

#include <QDate>
#include <QString>
#include <functional>

// How bound controls and grids show and read dates: in the program's short-date pattern
// (DateFormat, e.g. "DD/MM/YYYY"), the same in every window. The program sets both once it has
// detected the pattern; until then "DD/MM/YYYY" and the layer's reader apply.
namespace bound {

// "DD/MM/YYYY", "MM/DD/YYYY", "YYYY-MM-DD" and the like.
void setDateFormat(const QString& dateFormat);
QString dateFormat();

// Reads a typed date. An empty function restores the default: the layer's own reader (as Jet
// reads dates typed into a date field: "5/3/2004", "05/03/04", "5 Mar 2004") in the day/month
// order of dateFormat(). Returns an invalid date for text that is no date.
void setDateParser(std::function<QDate(const QString&)> parser);

// The date in dateFormat(); an invalid date gives an empty text.
QString formatDate(const QDate& date);
QDate parseDate(const QString& text);

// True for text with nothing but mask blanks ("_"), spaces and date separators: an untouched
// date mask such as "__/__/____" counts as empty.
bool isBlankDateText(const QString& text);

} // namespace bound
