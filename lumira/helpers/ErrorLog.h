#pragma once

#include <QString>

namespace db {
struct Error;
}

namespace lumira {

// Log file "UnTrap.log" in the data folder (DataFolder.h), readable by the user only, rolled over
// to "UnTrap2.log" once it grows beyond kLogRollOverBytes. Logging never reports a failure: a log
// that cannot be written is simply not written.
inline constexpr qint64 kLogRollOverBytes = 100000;
QString LogFilePath();    // DataFolder()/UnTrap.log; empty while there is no data folder
QString OldLogFilePath(); // DataFolder()/UnTrap2.log

// Appends "<general date and time>\t<text>\n".
void LogLine(const QString& text);

// Logs a pending error as "<where>: <number>, <text>", then one indented line per engine error.
// Does nothing when no error is set.
void LogError(const QString& where, const db::Error& error);

} // namespace lumira
