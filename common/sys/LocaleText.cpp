#include "LocaleText.h"

#include <QRegularExpression>

namespace sys {

QString TimeWithSecondsFormat(const QLocale& locale) {
    // Marks each unquoted run of "t" (the zone), then drops it with the brackets or comma that
    // hold it: "h:mm:ss AP, t", "HH:mm:ss (t)", "t APh:mm:ss".
    const QString format = locale.timeFormat(QLocale::LongFormat);
    constexpr QChar mark(0x1);
    QString marked;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            marked += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        marked += mark;
    }
    static const QRegularExpression zone(QStringLiteral("\\s*,?\\s*[(\\[]?\\x{1}[)\\]]?"));
    return marked.remove(zone).trimmed();
}

QString GeneralDateText(const QDateTime& dateTime, const QLocale& locale) {
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dateTime.time(), TimeWithSecondsFormat(locale));
}

} // namespace sys
