/*
 * Keeps the program-wide date pattern and an optional date reader, and converts dates to and from
 * text with them. Formatting translates the pattern's letters into Qt's and uses the C locale;
 * reading strips mask blanks and hands the text to the set reader, or else to the layer's
 * Jet-style reader in the day, month and year order the pattern implies.
 */
#include "DateText.h"

#include "db/JetFunctions.h"

#include <QLocale>
#include <algorithm>

namespace bound {

namespace {

// A function-local static starts with the default pattern on first use, whatever the order of
// static initialisation.
QString& formatSlot() {
    static QString format = QStringLiteral("DD/MM/YYYY");
    return format;
}

std::function<QDate(const QString&)>& parserSlot() {
    static std::function<QDate(const QString&)> parser;
    return parser;
}

// "DMY", "MDY" or "YMD" as the layer's reader knows them.
QString readerOrder(const QString& format) {
    // Only the first D, M and Y count; e.g. "MM/DD/YYYY" gives MDY, "YYYY-MM-DD" gives YMD, and
    // anything else, even "YYYY/DD/MM", gives DMY.
    const QString f = format.toUpper();
    const int d = int(f.indexOf(QLatin1Char('D')));
    const int m = int(f.indexOf(QLatin1Char('M')));
    const int y = int(f.indexOf(QLatin1Char('Y')));
    if (m >= 0 && d >= 0 && m < d)
        return y >= 0 && y < m ? QStringLiteral("YMD") : QStringLiteral("MDY");
    return QStringLiteral("DMY");
}

QString qtFormat(const QString& format) {
    QString f = format;
    // Only D, Y and lower-case m change; other letters and separators pass as they are, so
    // "DD/MM/YYYY" becomes "dd/MM/yyyy".
    for (QChar& c : f) {
        if (c == QLatin1Char('D'))
            c = QLatin1Char('d');
        else if (c == QLatin1Char('Y'))
            c = QLatin1Char('y');
        else if (c == QLatin1Char('m'))
            c = QLatin1Char('M'); // lower-case m would be minutes
    }
    return f;
}

} // namespace

void setDateFormat(const QString& dateFormat) {
    // An empty pattern restores the default.
    formatSlot() = dateFormat.isEmpty() ? QStringLiteral("DD/MM/YYYY") : dateFormat;
}

QString dateFormat() {
    return formatSlot();
}

void setDateParser(std::function<QDate(const QString&)> parser) {
    parserSlot() = std::move(parser);
}

QString formatDate(const QDate& date) {
    if (!date.isValid())
        return QString();
    // The C locale keeps digits and month names the same whatever the system locale.
    return QLocale::c().toString(date, qtFormat(formatSlot()));
}

QDate parseDate(const QString& text) {
    QString t = text;
    // Mask blanks go before trimming, so a partly filled mask such as "5_/3_/2004" reads as
    // "5/3/2004", and text of only blanks and spaces gives an invalid date without calling any
    // reader.
    t.remove(QLatin1Char('_'));
    t = t.trimmed();
    if (t.isEmpty())
        return QDate();
    if (parserSlot())
        return parserSlot()(t);
    return db::JetFunctions::readDate(t, readerOrder(formatSlot())).date();
}

bool isBlankDateText(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isSpace() || QStringLiteral("_/-.,:").contains(c); });
}

} // namespace bound
