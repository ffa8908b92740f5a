/*
 * Appends time-stamped lines to a log in the data folder. Before each write the file is limited to
 * its owner and moved aside to a second file once it passes kLogRollOverBytes. LogError turns a
 * database error and its engine errors into one multi-line entry for LogLine. A failure to open or
 * write is ignored.
 */
#include "ErrorLog.h"

#include "DataFolder.h"
#include "db/DbError.h"
#include "sys/Clock.h"
#include "sys/LocaleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumira {

namespace {

// The log names patients (deleted reviews): it is the user's alone, like the databases.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The size is checked before the new line is added, so the file can pass the limit by one line
// before it rolls over.
void rollOverIfLarge(const QString& log) {
    const QFileInfo info(log);
    if (!info.isFile())
        return;
    // A log written by an earlier version may still be readable by others.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (info.permissions() & others)
        QFile::setPermissions(log, kOwnerOnly);
    if (info.size() <= kLogRollOverBytes)
        return;
    const QString old = OldLogFilePath();
    // Only one old log is kept: the earlier one is deleted before the rename.
    QFile::remove(old);
    QFile::rename(log, old);
}

} // namespace

QString LogFilePath() {
    return InDataFolder(QStringLiteral("UnTrap.log"));
}

QString OldLogFilePath() {
    return InDataFolder(QStringLiteral("UnTrap2.log"));
}

void LogLine(const QString& text) {
    const QString log = LogFilePath();
    if (log.isEmpty())
        return;
    rollOverIfLarge(log);
    QFile f(log);
    // The owner-only permissions take effect when open creates the file; for an existing file,
    // rollOverIfLarge has already narrowed them.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return;
    // For the text "x" the line is "<date>\tx\n", written as UTF-8.
    const QString line =
        sys::GeneralDateText(sys::Now()) + QLatin1Char('\t') + text + QLatin1Char('\n');
    f.write(line.toUtf8());
}

void LogError(const QString& where, const db::Error& error) {
    if (!error.isSet())
        return;
    QString text = where + QLatin1String(": ") + QString::number(error.number) +
                   QLatin1String(", ") + error.text;
    // Each engine error continues the same entry on a new line led by four tabs.
    for (const db::EngineError& e : error.engineErrors) {
        text += QLatin1String("\n\t\t\t\tDBEngine ") + e.source + QLatin1String(": ") +
                QString::number(e.number) + QLatin1String(", ") + e.text;
    }
    LogLine(text);
}

} // namespace lumira
