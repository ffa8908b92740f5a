/*
 * Builds the SQL text pieces that are spliced into statements, plus small value and file tests.
 */
#include "SqlText.h"

#include <QFileInfo>
#include <QLocale>

namespace lumira {

QString QuoteId(const QString& id) {
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

QString DateLiteral(const QDate& date) {
    // The C locale has the English month names the SQL reader expects.
    return QLatin1Char('#') + QLocale::c().toString(date, QStringLiteral("d MMM yyyy")) +
           QLatin1Char('#');
}

QString DateLiteral(const QDateTime& dateTime) {
    return DateLiteral(dateTime.date());
}

bool IsBlank(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    const int type = value.metaType().id();
    // Only a text can be blank by its content: 0, false and an empty byte array all count as set.
    if (type == QMetaType::QString)
        return value.toString().isEmpty();
    return false;
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A path whose modification time cannot be read counts as absent even when it exists.
    return info.exists() && info.lastModified().isValid();
}

} // namespace lumira
