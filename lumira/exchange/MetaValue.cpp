#include "MetaValue.h"

#include <cmath>
#include <limits>

namespace exchange {

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kNearZero = 0.0000001;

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
    const qint64 days = kDayZero.daysTo(dt.date());
    const int secs = dt.time().msecsSinceStartOfDay() / 1000;
    const double fraction = secs / 86400.0;
    // Before day zero the fraction still counts forward from the day's start: -1.25 is
    // 29 December 1899, 06:00.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

QDateTime DateFromDayCount(double dayCount) {
    if (!std::isfinite(dayCount) || dayCount < kMinDayCount || dayCount > kMaxDayCount)
        return {};
    const double whole = std::trunc(dayCount);
    qint64 secs = std::llround(std::fabs(dayCount - whole) * 86400.0);
    qint64 days = qint64(whole);
    if (secs >= 86400) {
        secs -= 86400;
        days += dayCount < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(days), QTime(0, 0).addSecs(int(secs)));
}

} // namespace exchange
