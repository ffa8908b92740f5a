/*
 * Keeps the short list of distinct earlier purposes shown for a drug, and flattens a purpose to
 * the single line it is stored as.
 */
#include "PriorPurposes.h"

#include <QRegularExpression>

namespace lumira::drugs {

bool PriorPurposes::offer(const QString& purpose) {
    if (full())
        return false;
    const QString p = purpose.trimmed();
    if (p.isEmpty() || m_shown.contains(p, Qt::CaseInsensitive))
        return false;
    m_shown << p;
    return true;
}

QString PurposeLine(const QString& text) {
    // A run of CR, LF, Unicode line or paragraph separators, vertical tabs or form feeds is
    // matched together with the spaces and tabs around it, so "a \r\n b" becomes "a b".
    static const QRegularExpression breaks(
        QStringLiteral("[ \\t]*[\\r\\n\\x{2028}\\x{2029}\\v\\f]+[ \\t]*"));
    QString line = text;
    return line.replace(breaks, QStringLiteral(" "));
}

} // namespace lumira::drugs
