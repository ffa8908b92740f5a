#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lumira {

// "'" + id + "'". Identifier texts never hold an apostrophe, so nothing is escaped; values
// from a person or a file go in as bound parameters instead.
QString QuoteId(const QString& id);

// "#5 Mar 2004#": day without padding, English month abbreviation whatever the locale.
// The time of day is dropped. An invalid date gives "##".
QString DateLiteral(const QDate& date);
QString DateLiteral(const QDateTime& dateTime);

// True for Null (also an invalid QVariant) and for an empty text; false for anything else.
bool IsBlank(const QVariant& value);

// True when the modification time of the path can be read (a folder counts too).
bool FileExists(const QString& path);

} // namespace lumira
