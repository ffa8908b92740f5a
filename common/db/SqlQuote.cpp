/*
 * Wraps a name in double quotes or a literal in single quotes, doubling inner quotes: O'Brien
 * gives 'O''Brien'.
 */
#include "SqlQuote.h"

namespace db {

QString quoteName(const QString& name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString quoteString(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace db
