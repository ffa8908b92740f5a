/*
 * Converts between the values the program passes and their stored SQLite forms: dates become
 * 19-character text, Yes/No becomes -1 or 0, and everything else passes through. The date routines
 * read and write the canonical shape by hand and fall back to Qt's formatter and parsers for
 * anything outside it.
 */
#include "Values.h"

namespace db::Values {

QVariant dateToStorage(const QDateTime& dt) {
    if (!dt.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // Written by hand: this runs for every date of every row written, and the formatter
    // costs many times the rest of a bound value.
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Only four-digit years fit the fixed layout; other years go through the general formatter.
    if (d.year() < 1 || d.year() > 9999)
        return dt.toString(QLatin1String(kDateFormat));
    char text[20];
    // Writes the last width digits of value from right to left, padding with zeros: put(5, 2, 3)
    // writes "03" at positions 5 and 6.
    auto put = [&text](int at, int width, int value) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(0, 4, d.year());
    text[4] = '-';
    put(5, 2, d.month());
    text[7] = '-';
    put(8, 2, d.day());
    text[10] = ' ';
    put(11, 2, t.hour());
    text[13] = ':';
    put(14, 2, t.minute());
    text[16] = ':';
    put(17, 2, t.second());
    // Exactly 19 characters are taken; no terminator is written into text.
    return QString::fromLatin1(text, 19);
}

QVariant dateToStorage(const QDate& d) {
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dateToStorage(d.startOfDay());
}

namespace {
// The canonical shape, read by hand: this runs for every date of every row read.
bool parseCanonical(const QString& s, QDateTime* out) {
    // For example "2004-03-05 00:00:00" passes, while "2004-03-05" or a form with 'T' fails here
    // and is left to the slower parsing in dateFromStorage.
    if (s.size() != 19 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') ||
        s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') ||
        s.at(16) != QLatin1Char(':'))
        return false;
    auto num = [&s](int from, int len, int* value) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            const ushort c = s.at(i).unicode();
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        *value = n;
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!num(0, 4, &y) || !num(5, 2, &mo) || !num(8, 2, &d) || !num(11, 2, &h) ||
        !num(14, 2, &mi) || !num(17, 2, &se))
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, se);
    // Digits alone are not enough: "2004-02-30 00:00:00" or an hour of 25 gives an invalid QDate
    // or QTime and is refused.
    if (!date.isValid() || !time.isValid())
        return false;
    *out = QDateTime(date, time);
    return true;
}
} // namespace

QDateTime dateFromStorage(const QVariant& v) {
    if (v.isNull())
        return {};
    // A stored text is tried first; a text that fails the canonical check still goes on to the
    // fallbacks below.
    if (v.metaType().id() == QMetaType::QString) {
        QDateTime fast;
        if (parseCanonical(v.toString(), &fast))
            return fast;
    }
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // The fallbacks run in order: the canonical format through Qt, then an ISO date-time, then an
    // ISO date alone taken as midnight. An unreadable value stays an invalid QDateTime.
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QLatin1String(kDateFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

bool isStoredDate(const QVariant& v) {
    QDateTime dt;
    // Only the exact canonical shape counts, so "2004-03-05" is readable by dateFromStorage but is
    // not a stored date.
    return !v.isNull() && parseCanonical(v.toString(), &dt);
}

QVariant toStorage(const QVariant& v) {
    // Both an invalid QVariant and a typed null come out as the untyped Null.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return boolToStorage(v.toBool());
    case QMetaType::QDate:
        return dateToStorage(v.toDate());
    case QMetaType::QDateTime:
        return dateToStorage(v.toDateTime());
    case QMetaType::QTime:
        // A bare time is a time on Jet's day zero, 30 December 1899.
        return dateToStorage(QDateTime(QDate(1899, 12, 30), v.toTime()));
    default:
        return v;
    }
}

QString dateSqlLiteral(const QDateTime& dt) {
    // The date goes through Qt's formatter in the stored format and is then wrapped in single
    // quotes for SQL text.
    return QLatin1Char('\'') + dt.toString(QLatin1String(kDateFormat)) + QLatin1Char('\'');
}

} // namespace db::Values
