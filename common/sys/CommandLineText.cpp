/*
 * Quotes arguments and splits command lines back into arguments, using double quotes with a
 * doubled quote inside them. The splitter walks the text once and tracks two flags: whether a
 * quoted run is open, and whether a piece has started.
 */
#include "CommandLineText.h"

#include "db/SqlQuote.h"

namespace sys {

QString QuoteArgument(const QString& argument) {
    // The same doubling as a quoted name in a statement.
    return db::quoteName(argument);
}

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList parts;
    QString current;
    // Kept apart from current being non-empty, so that "" still yields an empty argument.
    bool inPiece = false; // a word or a quoted argument has started
    bool quoted = false;
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                current += c;
            } else if (i + 1 < commandLine.size() && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of a word: ab"c d" is one argument, abc d.
            quoted = true;
            inPiece = true;
        } else if (c.isSpace()) {
            if (inPiece)
                parts << current;
            current.clear();
            inPiece = false;
        } else {
            current += c;
            inPiece = true;
        }
    }
    // An unclosed quote at the end still yields what was gathered.
    if (inPiece)
        parts << current;
    return parts;
}

} // namespace sys
