/*
 * Reduces incoming values to the five meta kinds, so that Null, zero, false, the zero date and
 * empty text all become empty. It also converts dates to and from day counts since 30 December
 * 1899. NormaliseMetaValue routes each QVariant type to fromWhole, fromReal or fromDate, and
 * values read from a file pass through the same helpers. splitDayCount is the shared step behind
 * DateFromDayCount and StoredDateText; both return null for a day count outside the range a file
 * may hold.
 */
#include "MetaValue.h"

#include <cmath>
#include <limits>

namespace exchange {

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kNearZero = 0.0000001;

// Within 0.0000001 of zero is empty, and within it of a whole number in 32-bit range is a Long;
// e.g. 3.00000001 gives Long 3, 2.5 stays a Double and 3e9 stays a Double.
MetaValue fromReal(double x) {
    if (x >= -kNearZero && x <= kNearZero)
        return {};
    const double nearest = std::nearbyint(x);
    if (nearest >= std::numeric_limits<qint32>::min() &&
        nearest <= std::numeric_limits<qint32>::max() && std::fabs(x - nearest) <= kNearZero)
        return MetaValue::Long(qint32(nearest));
    return MetaValue::Double(x);
}

MetaValue fromWhole(qint64 n) {
    if (n == 0)
        return {};
    if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
        return MetaValue::Long(qint32(n));
    // Beyond a Long: the rule of the wide number kinds.
    return fromReal(double(n));
}

MetaValue fromDate(const QDateTime& dt) {
    if (!dt.isValid())
        return {};
    const double days = DayCountFromDate(dt);
    // Midnight of 30 December 1899 counts as 0 and so travels as empty.
    return days == 0 ? MetaValue() : MetaValue::Date(days);
}

} // namespace

bool IsMetaKind(int code) {
    return code == kMetaEmpty || code == kMetaLong || code == kMetaDouble || code == kMetaDate ||
           code == kMetaText;
}

MetaValue MetaValue::Long(qint32 v) {
    MetaValue m;
    m.kind = kMetaLong;
    m.whole = v;
    return m;
}

MetaValue MetaValue::Double(double v) {
    MetaValue m;
    m.kind = kMetaDouble;
    m.real = v;
    return m;
}

MetaValue MetaValue::Date(double dayCount) {
    MetaValue m;
    m.kind = kMetaDate;
    m.real = dayCount;
    return m;
}

MetaValue MetaValue::Text(const QString& s) {
    MetaValue m;
    m.kind = kMetaText;
    m.text = s;
    return m;
}

void ThrowTypeMismatch() {
    throw MetaError(kTypeMismatch, QStringLiteral("Type mismatch"));
}

MetaValue NormaliseMetaValue(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // True becomes -1; false is zero and so empty.
        return v.toBool() ? MetaValue::Long(-1) : MetaValue();
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return fromWhole(v.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return fromReal(v.toDouble());
    case QMetaType::QDateTime:
        return fromDate(v.toDateTime());
    case QMetaType::QDate:
        // A date without a time counts from midnight.
        return fromDate(v.toDate().startOfDay());
    case QMetaType::QString: {
        const QString s = v.toString();
        return s.isEmpty() ? MetaValue() : MetaValue::Text(s);
    }
    default:
        ThrowTypeMismatch();
    }
}

MetaValue NormaliseMetaValue(const MetaValue& v) {
    // A file's dates and texts are kept unless they are the zero date or empty text; whole and
    // real numbers go through fromWhole and fromReal again.
    switch (v.kind) {
    case kMetaLong:
        return fromWhole(v.whole);
    case kMetaDouble:
        return fromReal(v.real);
    case kMetaDate:
        return v.real == 0 ? MetaValue() : v;
    case kMetaText:
        return v.text.isEmpty() ? MetaValue() : v;
    default:
        return {};
    }
}

double DayCountFromDate(const QDateTime& dt) {
    // Milliseconds are dropped; e.g. 31 December 1899 18:00 gives 1 + 0.75 = 1.75.
    const qint64 days = kDayZero.daysTo(dt.date());
    const int secs = dt.time().msecsSinceStartOfDay() / 1000;
    const double fraction = secs / 86400.0;
    // Before day zero the fraction still counts forward from the day's start: -1.25 is
    // 29 December 1899, 06:00.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

namespace {
struct DayAndSeconds {
    QDate date;
    int seconds = 0;
};

bool splitDayCount(double dayCount, DayAndSeconds* out) {
    if (!std::isfinite(dayCount) || dayCount < kMinDayCount || dayCount > kMaxDayCount)
        return false;
    const double whole = std::trunc(dayCount);
    // Seconds come from the fraction's magnitude, so a negative count reads its time forward:
    // -1.25 gives day -1 and 21600 seconds, 06:00.
    qint64 secs = std::llround(std::fabs(dayCount - whole) * 86400.0);
    qint64 days = qint64(whole);
    // A fraction that rounds to a full day carries into the next day away from zero, which keeps
    // seconds within 0..86399.
    if (secs >= 86400) {
        secs -= 86400;
        days += dayCount < 0 ? -1 : 1;
    }
    out->date = kDayZero.addDays(days);
    out->seconds = int(secs);
    return out->date.isValid();
}
} // namespace

QVariant StoredDateText(double dayCount) {
    DayAndSeconds d;
    if (!splitDayCount(dayCount, &d))
        return {};
    int y = 0, m = 0, day = 0;
    d.date.getDate(&y, &m, &day);
    // Digits by hand: this runs for every date of every imported row.
    char text[19];
    auto put = [&text](int at, unsigned value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    // Fixed-width and zero-padded, e.g. year 100 becomes "0100"; splitDayCount's range keeps the
    // year within four digits.
    put(0, unsigned(y), 4);
    text[4] = '-';
    put(5, unsigned(m), 2);
    text[7] = '-';
    put(8, unsigned(day), 2);
    text[10] = ' ';
    put(11, unsigned(d.seconds / 3600), 2);
    text[13] = ':';
    put(14, unsigned(d.seconds / 60 % 60), 2);
    text[16] = ':';
    put(17, unsigned(d.seconds % 60), 2);
    return QString::fromLatin1(text, 19);
}

QDateTime DateFromDayCount(double dayCount) {
    DayAndSeconds d;
    if (!splitDayCount(dayCount, &d))
        return {};
    // Seconds are below 86400, so the time stays within the day.
    return QDateTime(d.date, QTime(0, 0).addSecs(d.seconds));
}

} // namespace exchange
