#pragma once

#include <QString>

namespace db {
struct Error;
}

namespace lumira {

// Log file "UnTrap.log" in the program folder, rolled over to "UnTrap2.log" once it grows
// beyond kLogRollOverBytes. Logging never reports a failure: a log that cannot be written is
// simply not written.
inline constexpr qint64 kLogRollOverBytes = 100000;
QString LogFilePath();    // ProgramDir/UnTrap.log; empty while ProgramDir is not set
QString OldLogFilePath(); // ProgramDir/UnTrap2.log

// Appends "<general date and time>\t<text>\n".
void LogLine(const QString& text);

// Logs a pending error as "<where>: <number>, <text>", then one indented line per engine error.
// Does nothing when no error is set.
void LogError(const QString& where, const db::Error& error);

} // namespace lumira
