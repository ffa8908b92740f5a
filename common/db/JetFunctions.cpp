/*
 * SQLite functions that give translated statements Jet's behaviour: text functions, date readers,
 * numeric conversions, a Like matcher, Jet's plus, and the converters the table rules call on each
 * Yes/No or date write. Date texts go through parseDate. It strips a trailing time, splits the
 * rest into two or three parts and orders them by the process-wide short-date order in g_order,
 * which setShortDateOrder sets. registerOn installs every entry of kFunctions on one connection
 * and turns off double-quoted string literals in DML. It must run on each handle before translated
 * texts do.
 */
#include "JetFunctions.h"

#include "Values.h"
#include "sys/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace db::JetFunctions {

namespace {

enum Order { kDMY, kMDY, kYMD };

// Shared by every connection's date functions; atomic so a read may happen while another thread
// changes it. Starts as day-month-year.
std::atomic<int> g_order{kDMY};

std::optional<Order> orderFromText(const QString& text) {
    const QString up = text.trimmed().toUpper();
    if (up == QLatin1String("DMY"))
        return kDMY;
    if (up == QLatin1String("MDY"))
        return kMDY;
    if (up == QLatin1String("YMD"))
        return kYMD;
    return std::nullopt;
}

// Jet's day zero; a bare time is a time on that day.
const QDate kDayZero(1899, 12, 30);

// 1..12 for an English or system-locale month name or abbreviation, else 0.
int monthFromName(const QString& word) {
    static const char* const english[] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
    const QString w = word.toLower();
    if (w == QLatin1String("sept"))
        return 9;
    for (int m = 1; m <= 12; ++m) {
        const QString full = QLatin1String(english[m - 1]);
        if (w == full || (w.size() == 3 && full.startsWith(w)))
            return m;
    }
    const QLocale sys = QLocale::system();
    for (int m = 1; m <= 12; ++m) {
        if (w == sys.monthName(m, QLocale::LongFormat).toLower() ||
            w == sys.monthName(m, QLocale::ShortFormat).toLower().remove(QLatin1Char('.')))
            return m;
    }
    return 0;
}

// Two-digit years follow Jet's window: 00-29 are 2000s, 30-99 are 1900s.
int yearFrom(const QString& digits) {
    const int v = digits.toInt();
    if (digits.size() <= 2)
        return v < 30 ? 2000 + v : 1900 + v;
    return v;
}

QDate makeDate(const QString& y, int m, int d) {
    const int year = yearFrom(y);
    // Years outside 100 to 9999 are refused; QDate itself refuses impossible days, so 31 February
    // is invalid.
    if (year < 100 || year > 9999)
        return {};
    return QDate(year, m, d);
}

// Removes a trailing time from s and returns it. A text with no time gives midnight and is left as
// it was. An invalid time, or an hour outside 1-12 with AM/PM, gives nullopt and fails the whole
// date. Example: "5/3/24 2:30 PM" gives 14:30 and leaves "5/3/24".
std::optional<QTime> takeTime(QString& s) {
    static const QRegularExpression rx(
        QStringLiteral("(?:^|[\\sT])(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm]?)?$"));
    const QRegularExpressionMatch m = rx.match(s);
    if (!m.hasMatch())
        return QTime(0, 0);
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int se = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ampm = m.captured(4).toUpper();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // 12 PM stays 12 and 12 AM becomes 0.
        if (ampm.startsWith(QLatin1Char('P')) && h != 12)
            h += 12;
        else if (ampm.startsWith(QLatin1Char('A')) && h == 12)
            h = 0;
    }
    const QTime t(h, mi, se);
    if (!t.isValid())
        return std::nullopt;
    s = s.left(m.capturedStart()).trimmed();
    return t;
}

QDate numericDate(const QStringList& n, Order order) {
    const auto num = [&](int i) { return n[i].toInt(); };
    if (n.size() == 3) {
        // More than two digits first means year first: "2024-03-05" is 5 March 2024.
        if (n[0].size() > 2)
            return makeDate(n[0], num(1), num(2));
        // The set order is tried first, then MDY and DMY. With DMY, "12/25/2024" fails as month 25
        // and succeeds as MDY, 25 December 2024. YMD is tried only when it is the set order.
        QList<Order> tries{order};
        for (Order o : {kMDY, kDMY})
            if (!tries.contains(o))
                tries << o;
        for (Order o : tries) {
            QDate d;
            if (o == kDMY)
                d = makeDate(n[2], num(1), num(0));
            else if (o == kMDY)
                d = makeDate(n[2], num(0), num(1));
            else
                d = makeDate(n[0], num(1), num(2));
            if (d.isValid())
                return d;
        }
        return {};
    }
    // Two numbers: month and year, or day and month of the current year.
    if (n[1].size() > 2 || num(1) > 31)
        return makeDate(n[1], num(0), 1);
    if (n[0].size() > 2)
        return makeDate(n[0], num(1), 1);
    // Otherwise day and month in the current year, swapped if the set order's reading is invalid.
    // With DMY, "3/15" has no month 15, so it becomes 15 March.
    const QString thisYear = QString::number(sys::Today().year());
    const bool dayFirst = order == kDMY;
    QDate d = dayFirst ? makeDate(thisYear, num(1), num(0)) : makeDate(thisYear, num(0), num(1));
    if (!d.isValid())
        d = dayFirst ? makeDate(thisYear, num(0), num(1)) : makeDate(thisYear, num(1), num(0));
    return d;
}

QDate namedMonthDate(const QStringList& n, int month) {
    if (n.size() == 2) {
        // Year first when it has more than two digits, as in "2024 March 5". Otherwise "5 March
        // 2024" and "March 5 2024" both give day 5 of 2024.
        if (n[0].size() > 2)
            return makeDate(n[0], month, n[1].toInt());
        return makeDate(n[1], month, n[0].toInt());
    }
    // A lone number is the year when it has more than two digits or exceeds 31, so "March 2024"
    // gives 1 March 2024; otherwise it is a day in the current year.
    if (n[0].size() > 2 || n[0].toInt() > 31)
        return makeDate(n[0], month, 1);
    return makeDate(QString::number(sys::Today().year()), month, n[0].toInt());
}

QDateTime parseDate(const QString& text, Order order) {
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    const std::optional<QTime> time = takeTime(s);
    if (!time)
        return {};
    // A text that was only a time, such as "14:30", becomes that time on day zero.
    if (s.isEmpty())
        return text.contains(QLatin1Char(':')) ? QDateTime(kDayZero, *time) : QDateTime();

    static const QRegularExpression separators(QStringLiteral("[\\s/\\-.,]+"));
    const QStringList parts = s.split(separators, Qt::SkipEmptyParts);
    // Only two or three parts are accepted: "1/2/3/4" is not a date.
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    QStringList numbers;
    int month = 0;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    for (const QString& p : parts) {
        if (digits.match(p).hasMatch()) {
            numbers << p;
        } else {
            const int m = monthFromName(p);
            // A word that is not a month, or a second month word, makes the text no date.
            if (m == 0 || month != 0)
                return {};
            month = m;
        }
    }
    const QDate d = month ? namedMonthDate(numbers, month) : numericDate(numbers, order);
    if (!d.isValid())
        return {};
    return QDateTime(d, *time);
}

// ---- value helpers ----

bool isNullArg(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString textArg(sqlite3_value* v) {
    // sqlite3_value_bytes is called after sqlite3_value_text, so it counts the UTF-8 form that
    // call produced.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since u is freed when this function returns.
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Jet turns numbers into whole numbers by rounding half to even.
std::optional<qint64> wholeArg(sqlite3_value* v) {
    double d = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v);
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        bool ok = false;
        d = textArg(v).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    // Texts that are not numbers, blobs and Null give nullopt. The limit keeps the cast inside
    // qint64.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return std::nullopt;
    // The default rounding mode sends halves to even: 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(d));
}

// A date from a function argument: stored or typed text, or a Jet day number.
QDateTime dateArg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        return parseDate(textArg(v), Order(g_order.load()));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // Numbers are day counts from day zero. floor drops the fraction, so 1.75 gives 31
        // December 1899 at midnight and -0.5 gives 29 December. Beyond three million days there is
        // no date.
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e6)
            return {};
        return QDateTime(kDayZero.addDays(qint64(std::floor(d))), QTime(0, 0));
    }
    default:
        return {};
    }
}

// ---- functions ----

void fnInstr(sqlite3_context* c, int argc, sqlite3_value** v) {
    qint64 start = 1;
    int first = 0;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (argc >= 3) {
        const std::optional<qint64> s = wholeArg(v[0]);
        if (!s)
            return sqlite3_result_null(c);
        start = *s;
        first = 1;
    }
    if (argc == 4) {
        const std::optional<qint64> compare = wholeArg(v[3]);
        if (!compare)
            return sqlite3_result_null(c);
        cs = *compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }
    if (isNullArg(v[first]) || isNullArg(v[first + 1]) || start < 1)
        return sqlite3_result_null(c);
    const QString s1 = textArg(v[first]);
    const QString s2 = textArg(v[first + 1]);
    if (start > s1.size())
        return sqlite3_result_int(c, 0);
    // An empty search text at a valid start is found at the start itself.
    if (s2.isEmpty())
        return sqlite3_result_int64(c, start);
    sqlite3_result_int64(c, s1.indexOf(s2, int(start - 1), cs) + 1);
}

void fnMid(sqlite3_context* c, int argc, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    const std::optional<qint64> start = wholeArg(v[1]);
    // With no length given, -1 makes QString::mid take the rest of the text.
    std::optional<qint64> len = qint64(-1);
    if (argc == 3)
        len = wholeArg(v[2]);
    if (!start || *start < 1 || !len || (argc == 3 && *len < 0))
        return sqlite3_result_null(c);
    const QString s = textArg(v[0]);
    // A start past the end gives an empty text, not Null. Example: Mid("abcdef", 3, 2) is "cd".
    if (*start > s.size())
        return resultText(c, QString());
    resultText(c, s.mid(int(*start - 1), int(qMin<qint64>(*len, s.size()))));
}

void fnLeftRight(sqlite3_context* c, sqlite3_value** v, bool left) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    const std::optional<qint64> n = wholeArg(v[1]);
    if (!n || *n < 0)
        return sqlite3_result_null(c);
    const QString s = textArg(v[0]);
    // The count is capped at the length, so a count of 5 on "ab" returns "ab".
    const int count = int(qMin<qint64>(*n, s.size()));
    resultText(c, left ? s.left(count) : s.right(count));
}

void fnLeft(sqlite3_context* c, int, sqlite3_value** v) {
    fnLeftRight(c, v, true);
}

void fnRight(sqlite3_context* c, int, sqlite3_value** v) {
    fnLeftRight(c, v, false);
}

void fnLen(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    // SQLite reads a number as its text here, so Len of 123 is 3.
    sqlite3_result_int64(c, textArg(v[0]).size());
}

void fnUCase(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    resultText(c, textArg(v[0]).toUpper());
}

void fnLCase(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    resultText(c, textArg(v[0]).toLower());
}

void fnDateValue(sqlite3_context* c, int, sqlite3_value** v) {
    const QDateTime dt = dateArg(v[0]);
    if (!dt.isValid())
        return sqlite3_result_null(c);
    // The time is dropped, leaving midnight of the day read.
    resultText(c, QDateTime(dt.date(), QTime(0, 0)).toString(QLatin1String(Values::kDateFormat)));
}

void fnIsDate(sqlite3_context* c, int, sqlite3_value** v) {
    // Only a text can pass, so a day number is never a date here even though DateValue accepts
    // one.
    const bool yes = sqlite3_value_type(v[0]) == SQLITE_TEXT && dateArg(v[0]).isValid();
    sqlite3_result_int(c, Values::boolToStorage(yes));
}

// Part 0 gives the year, 1 the month and 2 the day.
template <int Part> void fnDatePart(sqlite3_context* c, int, sqlite3_value** v) {
    const QDateTime dt = dateArg(v[0]);
    if (!dt.isValid())
        return sqlite3_result_null(c);
    const QDate d = dt.date();
    sqlite3_result_int(c, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

void fnNow(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, sys::Now().toString(QLatin1String(Values::kDateFormat)));
}

void fnDate(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c,
               QDateTime(sys::Today(), QTime(0, 0)).toString(QLatin1String(Values::kDateFormat)));
}

void fnCLng(sqlite3_context* c, int, sqlite3_value** v) {
    const std::optional<qint64> n = wholeArg(v[0]);
    // Values outside 32 bits and non-numbers give Null. Rounding is half to even, so 2.5 gives 2.
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        return sqlite3_result_null(c);
    sqlite3_result_int64(c, *n);
}

// Val reads the leading number of a text and skips blanks anywhere in it, as Jet does.
void fnVal(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    QString s = textArg(v[0]);
    // Blanks go first, so "1 2 3" reads as 123.
    s.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        // "&H1F" reads 31. Digits stop at the first one the base does not allow, and no digits
        // read 0.
        const bool hex = s[1].toUpper() == QLatin1Char('H');
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]*"));
        static const QRegularExpression octDigits(QStringLiteral("^[0-7]*"));
        const QString body = (hex ? hexDigits : octDigits).match(s.mid(2)).captured(0);
        return sqlite3_result_int64(c, body.toLongLong(nullptr, hex ? 16 : 8));
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([EeDd][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch())
        return sqlite3_result_int(c, 0);
    QString text = m.captured(0);
    // A D exponent is read as E: "1D3" gives 1000. Example: "12abc" returns the integer 12, and
    // "1.5e2x" returns the double 150.
    text.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return sqlite3_result_int64(c, whole);
    sqlite3_result_double(c, text.toDouble());
}

// ---- storage rules (the table rules call these on every write of a Yes/No or date field)

void typeError(sqlite3_context* c) {
    sqlite3_result_error(c, "lm_type: Data type conversion error.", -1);
}

void fnStoreYesNo(sqlite3_context* c, int, sqlite3_value** v) {
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(c); // NOT NULL refuses it with its own error
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Stored true is -1 and false is 0; any nonzero number is true.
        return sqlite3_result_int(c, sqlite3_value_double(v[0]) != 0 ? -1 : 0);
    case SQLITE_TEXT: {
        const QString t = textArg(v[0]).trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"))
            return sqlite3_result_int(c, -1);
        if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off"))
            return sqlite3_result_int(c, 0);
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return sqlite3_result_int(c, d != 0 ? -1 : 0);
        // Other words and blobs raise the conversion error, so the write that called the rule
        // fails.
        return typeError(c);
    }
    default:
        return typeError(c);
    }
}

void fnStoreDate(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    // A value already in stored form passes unchanged; anything else is read by the current order,
    // with an error when it is no date.
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT && Values::isStoredDate(textArg(v[0])))
        return sqlite3_result_value(c, v[0]);
    const QDateTime dt = dateArg(v[0]);
    if (!dt.isValid())
        return typeError(c);
    resultText(c, dt.toString(QLatin1String(Values::kDateFormat)));
}

// ---- operators

// Jet's Like as the translator gives it for literal patterns: * any run, ? one character,
// [list] and [!list]; # is itself. Letters compare as the text columns do (ASCII case folded).
bool likeAt(const QString& s, int i, const QString& p, int j) {
    auto fold = [](QChar ch) {
        const ushort u = ch.unicode();
        return (u >= 'A' && u <= 'Z') ? QChar(u + 32) : ch;
    };
    while (j < p.size()) {
        const QChar pc = p.at(j);
        // A run of * tries every remaining position of s against the rest of the pattern, so "a*c"
        // matches "abc" and "ac".
        if (pc == QLatin1Char('*')) {
            while (j < p.size() && p.at(j) == QLatin1Char('*'))
                ++j;
            if (j == p.size())
                return true;
            for (int k = i; k <= s.size(); ++k)
                if (likeAt(s, k, p, j))
                    return true;
            return false;
        }
        if (i >= s.size())
            return false;
        const QChar sc = s.at(i);
        // ? takes any one character; nothing to compare.
        if (pc == QLatin1Char('?')) {
        } else if (pc == QLatin1Char('[')) {
            const int close = int(p.indexOf(QLatin1Char(']'), j + 1));
            if (close < 0)
                return false;
            QString list = p.mid(j + 1, close - j - 1);
            bool negate = false;
            // A lone "!" in brackets is not a negation: "[!]" matches "!". A [ without a closing ]
            // never matches.
            if (list.size() > 1 && list.startsWith(QLatin1Char('!'))) {
                negate = true;
                list = list.mid(1);
            }
            bool in = false;
            for (int k = 0; k < list.size() && !in; ++k) {
                // "a-c" is a range compared after folding, so "[a-c]" matches "B".
                if (k + 2 < list.size() && list.at(k + 1) == QLatin1Char('-')) {
                    in = fold(sc) >= fold(list.at(k)) && fold(sc) <= fold(list.at(k + 2));
                    k += 2;
                } else {
                    in = fold(sc) == fold(list.at(k));
                }
            }
            if (in == negate)
                return false;
            // j moves to the ], and the ++j below steps past it.
            j = close;
        } else if (fold(sc) != fold(pc)) {
            return false;
        }
        ++i;
        ++j;
    }
    return i == s.size();
}

void fnLike(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]) || isNullArg(v[1]))
        return sqlite3_result_null(c);
    sqlite3_result_int(c, likeAt(textArg(v[0]), 0, textArg(v[1]), 0) ? 1 : 0);
}

bool numberArg(sqlite3_value* v, double* d, bool* whole) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *d = double(sqlite3_value_int64(v));
        *whole = true;
        return true;
    case SQLITE_FLOAT:
        *d = sqlite3_value_double(v);
        *whole = false;
        return true;
    case SQLITE_TEXT: {
        bool ok = false;
        const QString t = textArg(v).trimmed();
        *d = t.toDouble(&ok);
        *whole = ok && !t.contains(QLatin1Char('.')) &&
                 !t.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        return ok;
    }
    default:
        return false;
    }
}

// Jet's +: two texts are joined, a date and a number give a date, numbers add; Null wins.
void fnPlus(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]) || isNullArg(v[1]))
        return sqlite3_result_null(c);
    const bool text0 = sqlite3_value_type(v[0]) == SQLITE_TEXT;
    const bool text1 = sqlite3_value_type(v[1]) == SQLITE_TEXT;
    double a = 0, b = 0;
    bool wa = false, wb = false;
    const bool na = numberArg(v[0], &a, &wa);
    const bool nb = numberArg(v[1], &b, &wb);
    // Two texts join even when both look like numbers: "1" and "2" give "12".
    if (text0 && text1)
        return resultText(c, textArg(v[0]) + textArg(v[1]));
    for (int k = 0; k < 2; ++k) {
        sqlite3_value* date = v[k];
        const bool other = k == 0 ? nb : na;
        const double days = k == 0 ? b : a;
        if (sqlite3_value_type(date) == SQLITE_TEXT && Values::isStoredDate(textArg(date)) &&
            other) {
            const QDateTime dt = Values::dateFromStorage(textArg(date));
            // Fractional days become seconds: a stored date plus 1.5 adds 129600 seconds.
            const qint64 secs = qint64(std::llround(days * 86400.0));
            return resultText(c, dt.addSecs(secs).toString(QLatin1String(Values::kDateFormat)));
        }
    }
    // A non-numeric text added to a number, with no stored date on either side, is a type
    // mismatch.
    if (!na || !nb)
        return sqlite3_result_error(c, "Type mismatch.", -1);
    // Two whole numbers stay integer while the sum is below 9e15; anything else adds as doubles.
    if (wa && wb && std::fabs(a + b) < 9.0e15)
        return sqlite3_result_int64(c, qint64(a) + qint64(b));
    sqlite3_result_double(c, a + b);
}

// Jet's Round: half to even, to n decimals.
void fnRound(sqlite3_context* c, int argc, sqlite3_value** v) {
    if (isNullArg(v[0]) || (argc > 1 && isNullArg(v[1])))
        return sqlite3_result_null(c);
    double d = 0;
    bool whole = false;
    if (!numberArg(v[0], &d, &whole))
        return sqlite3_result_error(c, "Type mismatch.", -1);
    const int places = argc > 1 ? sqlite3_value_int(v[1]) : 0;
    // Only 0 to 15 places are allowed.
    if (places < 0 || places > 15)
        return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    const double scale = std::pow(10.0, places);
    // 2.345 * 100 is 234.50000000000003 in binary: settle such noise before rounding to even.
    const double scaled = std::round(d * scale * 1e6) / 1e6;
    // Example: 2.345 to 2 places settles to 234.5, goes to even 234 and gives 2.34. 2.355 settles
    // to 235.5 and gives 2.36.
    const double r = std::nearbyint(scaled) / scale; // the default rounding mode is to even
    // With no places, a result small enough is returned as an integer.
    if (places == 0 && std::fabs(r) < 9.0e15)
        return sqlite3_result_int64(c, qint64(r));
    sqlite3_result_double(c, r);
}

struct Function {
    const char* name;
    // The exact argument count the name is registered for; instr and Round appear once per count.
    int args;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// The date readers depend on the short-date order and the clock, so they are not
// deterministic for SQLite.
const Function kFunctions[] = {
    {"instr", 2, fnInstr, true},
    {"instr", 3, fnInstr, true},
    {"instr", 4, fnInstr, true},
    {"Mid", 2, fnMid, true},
    {"Mid", 3, fnMid, true},
    {"JetLeft", 2, fnLeft, true},
    {"JetRight", 2, fnRight, true},
    {"Len", 1, fnLen, true},
    {"UCase", 1, fnUCase, true},
    {"LCase", 1, fnLCase, true},
    {"DateValue", 1, fnDateValue, false},
    {"IsDate", 1, fnIsDate, false},
    {"Year", 1, fnDatePart<0>, false},
    {"Month", 1, fnDatePart<1>, false},
    {"Day", 1, fnDatePart<2>, false},
    {"Now", 0, fnNow, false},
    {"JetDate", 0, fnDate, false},
    {"CLng", 1, fnCLng, true},
    {"Val", 1, fnVal, true},
    {"Round", 1, fnRound, true},
    {"Round", 2, fnRound, true},
    {"lm_like", 2, fnLike, true},
    {"lm_plus", 2, fnPlus, false},
    {"lm_storeyesno", 1, fnStoreYesNo, true},
    {"lm_storedate", 1, fnStoreDate, false},
};

} // namespace

bool registerOn(sqlite3* handle) {
    if (!handle)
        return false;
    bool ok = true;
    for (const Function& f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // Every function is attempted; ok comes last in the expression so a failure does not skip
        // later registrations, and it ends false if any failed.
        ok = sqlite3_create_function_v2(handle, f.name, f.args, flags, nullptr, f.call, nullptr,
                                        nullptr, nullptr) == SQLITE_OK &&
             ok;
    }
    // With double-quoted literals off, a quoted name in data statements is never read as a string.
    ok = sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK && ok;
    return ok;
}

void setShortDateOrder(const QString& order) {
    // An order text that is not DMY, MDY or YMD leaves the current order unchanged.
    if (const std::optional<Order> o = orderFromText(order))
        g_order.store(*o);
}

QString shortDateOrder() {
    switch (g_order.load()) {
    case kMDY:
        return QStringLiteral("MDY");
    case kYMD:
        return QStringLiteral("YMD");
    default:
        return QStringLiteral("DMY");
    }
}

QDateTime readDate(const QString& text, const QString& order) {
    const std::optional<Order> o = orderFromText(order);
    // The given order wins when it is valid; otherwise the process-wide one is used.
    return parseDate(text, o ? *o : Order(g_order.load()));
}

} // namespace db::JetFunctions
