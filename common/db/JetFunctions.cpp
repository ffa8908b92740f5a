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
    if (year < 100 || year > 9999)
        return {};
    return QDate(year, m, d);
}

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
        if (n[0].size() > 2)
            return makeDate(n[0], num(1), num(2));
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
    const QString thisYear = QString::number(sys::Today().year());
    const bool dayFirst = order == kDMY;
    QDate d = dayFirst ? makeDate(thisYear, num(1), num(0)) : makeDate(thisYear, num(0), num(1));
    if (!d.isValid())
        d = dayFirst ? makeDate(thisYear, num(0), num(1)) : makeDate(thisYear, num(1), num(0));
    return d;
}

QDate namedMonthDate(const QStringList& n, int month) {
    if (n.size() == 2) {
        if (n[0].size() > 2)
            return makeDate(n[0], month, n[1].toInt());
        return makeDate(n[1], month, n[0].toInt());
    }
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
    if (s.isEmpty())
        return text.contains(QLatin1Char(':')) ? QDateTime(kDayZero, *time) : QDateTime();

    static const QRegularExpression separators(QStringLiteral("[\\s/\\-.,]+"));
    const QStringList parts = s.split(separators, Qt::SkipEmptyParts);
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
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray u = s.toUtf8();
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
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return std::nullopt;
    return qint64(std::nearbyint(d));
}

// A date from a function argument: stored or typed text, or a Jet day number.
QDateTime dateArg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        return parseDate(textArg(v), Order(g_order.load()));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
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
    if (s2.isEmpty())
        return sqlite3_result_int64(c, start);
    sqlite3_result_int64(c, s1.indexOf(s2, int(start - 1), cs) + 1);
}

void fnMid(sqlite3_context* c, int argc, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    const std::optional<qint64> start = wholeArg(v[1]);
    std::optional<qint64> len = qint64(-1);
    if (argc == 3)
        len = wholeArg(v[2]);
    if (!start || *start < 1 || !len || (argc == 3 && *len < 0))
        return sqlite3_result_null(c);
    const QString s = textArg(v[0]);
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
    resultText(c, QDateTime(dt.date(), QTime(0, 0)).toString(QLatin1String(Values::kDateFormat)));
}

void fnIsDate(sqlite3_context* c, int, sqlite3_value** v) {
    const bool yes = sqlite3_value_type(v[0]) == SQLITE_TEXT && dateArg(v[0]).isValid();
    sqlite3_result_int(c, Values::boolToStorage(yes));
}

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
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        return sqlite3_result_null(c);
    sqlite3_result_int64(c, *n);
}

// Val reads the leading number of a text and skips blanks anywhere in it, as Jet does.
void fnVal(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullArg(v[0]))
        return sqlite3_result_null(c);
    QString s = textArg(v[0]);
    s.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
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
    text.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return sqlite3_result_int64(c, whole);
    sqlite3_result_double(c, text.toDouble());
}

struct Function {
    const char* name;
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
};

} // namespace

bool registerOn(sqlite3* handle) {
    if (!handle)
        return false;
    bool ok = true;
    for (const Function& f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        ok = sqlite3_create_function_v2(handle, f.name, f.args, flags, nullptr, f.call, nullptr,
                                        nullptr, nullptr) == SQLITE_OK &&
             ok;
    }
    ok = sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK && ok;
    return ok;
}

void setShortDateOrder(const QString& order) {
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
    return parseDate(text, o ? *o : Order(g_order.load()));
}

} // namespace db::JetFunctions
