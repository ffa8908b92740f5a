#include "Values.h"

#include <QRegularExpression>

namespace db::Values {

QVariant dateToStorage(const QDateTime& dt)
{
    if (!dt.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dt.toString(QLatin1String(kDateFormat));
}

QVariant dateToStorage(const QDate& d)
{
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dateToStorage(d.startOfDay());
}

QDateTime dateFromStorage(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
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

bool isStoredDate(const QVariant& v)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return !v.isNull() && shape.match(v.toString()).hasMatch() && dateFromStorage(v).isValid();
}

QVariant toStorage(const QVariant& v)
{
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

QString dateSqlLiteral(const QDateTime& dt)
{
    return QLatin1Char('\'') + dt.toString(QLatin1String(kDateFormat)) + QLatin1Char('\'');
}

} // namespace db::Values
