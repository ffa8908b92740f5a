/*
 * Turns the program's command tail into RunArgs. parse takes arguments off the front one at a
 * time: the keyword, the mode word in the newer form, the database path and the backup location,
 * and then keeps the rest as the after-command. tailFromArguments rebuilds such a tail from
 * arguments the launcher has already split. splitAfterCommand breaks the after-command into a
 * program and its arguments. The remaining helpers give window captions and split paths.
 */
#include "CommandLine.h"

#include "sys/CommandLineText.h"

#include <QFileInfo>
#include <QProcess>

namespace dbwarden {

namespace {

// Takes one argument off the front of the line: a quoted one runs to the next single quote (a
// doubled one is a quote character of the argument), an unquoted one takes everything that is
// left.
QString takeArgument(QString& line) {
    QString arg;
    if (line.startsWith(QLatin1Char('"'))) {
        int i = 1;
        bool closed = false;
        for (; i < line.size(); ++i) {
            if (line.at(i) != QLatin1Char('"')) {
                arg += line.at(i);
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                arg += QLatin1Char('"');
                ++i;
            } else {
                closed = true;
                break;
            }
        }
        // With no closing quote, the argument runs to the end and the line is left empty.
        line = closed ? line.mid(i + 1) : QString();
        while (!line.isEmpty() && line.at(0).isSpace())
            line.remove(0, 1);
    } else {
        // An unquoted argument swallows the whole rest of the line, so only quoted arguments let
        // parse read the ones after them.
        arg = line;
        line.clear();
    }
    return arg.trimmed();
}

QString leftTrimmed(const QString& s) {
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

namespace CommandLine {

RunArgs parse(const QString& tail) {
    RunArgs r;
    QString line = leftTrimmed(tail);
    const QString keyword = takeArgument(line).toLower();
    if (keyword == QLatin1String("dbwarden2")) {
        r.mode = takeArgument(line).toLower();
        // Only the first six letters pick the mode, so "restore" and "compress" both match, and so
        // does any longer word with the same start.
        const QString key = r.mode.left(6);
        if (key == QLatin1String("backup")) {
            r.kind = Mode::Backup;
            // "backupu" also starts with "backup": it is still a backup, but it is marked
            // uncompressed.
            r.uncompressed = r.mode.left(7) == QLatin1String("backupu");
        } else if (key == QLatin1String("restor")) {
            r.kind = Mode::Restore;
        } else if (key == QLatin1String("compre")) {
            r.kind = Mode::Compact;
        } else {
            return RunArgs();
        }
    } else if (keyword == QLatin1String("dbwarden")) {
        // The older form has no mode word, so the database path follows the keyword directly.
        r.mode = QStringLiteral("backup");
        r.kind = Mode::Backup;
    } else {
        return RunArgs();
    }
    r.databasePath = takeArgument(line);
    r.backupLocation = takeArgument(line);
    // With the separator appended, file names can be joined straight onto the location.
    if (!r.backupLocation.isEmpty() && !r.backupLocation.endsWith(QLatin1Char('/')))
        r.backupLocation += QLatin1Char('/');
    r.afterCommand = line.trimmed();
    r.valid = true;
    return r;
}

QString tailFromArguments(const QStringList& arguments) {
    const bool olderForm =
        !arguments.isEmpty() && arguments.first().trimmed().toLower() == QLatin1String("dbwarden");
    // The older form has three fixed arguments (keyword, database and location) and the newer form
    // adds the mode. After those, an argument is quoted only if it holds a space or a quote.
    const int fixed = olderForm ? 3 : 4;
    QStringList pieces;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (i < fixed || a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('"')))
            pieces << sys::QuoteArgument(a);
        else
            pieces << a;
    }
    return pieces.join(QLatin1Char(' '));
}

QStringList splitAfterCommand(const QString& command) {
    QStringList parts = sys::SplitCommandLine(command.trimmed());
    // The longest run of words is tried first, down to two words. E.g. for "/opt/my", "tool",
    // "-x", if "/opt/my tool" is an executable file the result is "/opt/my tool" followed by "-x".
    // A single word is never tested; the split parts are returned as they are.
    for (int k = int(parts.size()); k > 1; --k) {
        const QString candidate = parts.mid(0, k).join(QLatin1Char(' '));
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QStringList{candidate} + parts.mid(k);
    }
    return parts;
}

QString caption(Mode kind) {
    switch (kind) {
    case Mode::Backup:
        return QStringLiteral("Compress/Backup MDB");
    case Mode::Restore:
        return QStringLiteral("Restore MDB");
    case Mode::Compact:
        break;
    }
    return QStringLiteral("Compress MDB");
}

QString title(const RunArgs& args) {
    return caption(args.kind) + QStringLiteral(" \"") + args.databasePath + QLatin1Char('"');
}

QString folderOf(const QString& path) {
    // With no '/', lastIndexOf gives -1, so the folder is empty and fileNameOf returns the whole
    // path.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace CommandLine

} // namespace dbwarden
