/*
 * Two helpers for the intervention record's drug lists: one tells from a field's name whether it
 * holds such a list, the other takes one drug number out of a list.
 */
#include "InterventionLinks.h"

#include <QStringList>

namespace lumira::drugs {

bool IsDrugListField(const QString& fieldName) {
    int digits = 0;
    // Only the last two characters are checked for digits, so "ps12" leaves the stem "ps" and is a
    // list field, but "ps123" leaves "ps1", which is not in the list.
    while (digits < 2 && digits < fieldName.size() &&
           fieldName.at(fieldName.size() - 1 - digits).isDigit())
        ++digits;
    if (digits == 0)
        return false;
    const QString stem = fieldName.left(fieldName.size() - digits).toLower();
    static const QStringList stems = {
        QStringLiteral("ps"),  QStringLiteral("dr"),  QStringLiteral("cp"),  QStringLiteral("aei"),
        QStringLiteral("pu"),  QStringLiteral("ai"),  QStringLiteral("r"),   QStringLiteral("rr"),
        QStringLiteral("oei"), QStringLiteral("oed"), QStringLiteral("api"), QStringLiteral("apd"),
        QStringLiteral("cs")};
    return stems.contains(stem);
}

QString RemoveDrugNumber(const QString& list, qint32 seqAdd) {
    QString compact = list;
    compact.remove(QLatin1Char(' '));
    QStringList items = compact.split(QLatin1Char(','));
    const QString number = QString::number(seqAdd);
    // Items are compared whole after the split on commas, so removing 1 from "1,12" gives "12" and
    // leaves 12 untouched.
    items.removeAll(number);
    return items.join(QLatin1Char(','));
}

} // namespace lumira::drugs
