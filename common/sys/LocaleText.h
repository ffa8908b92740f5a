#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the user's locale writes them.
namespace sys {

// The locale's long time format without its time-zone name: the time with seconds.
QString TimeWithSecondsFormat(const QLocale& locale);

// The system's general date form: the locale's short date and its time with seconds, without a
// time-zone name ("13/12/2024 3:04:05 pm").
QString GeneralDateText(const QDateTime& dateTime, const QLocale& locale = QLocale::system());

} // namespace sys
