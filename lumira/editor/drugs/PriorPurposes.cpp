#include "PriorPurposes.h"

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

} // namespace lumira::drugs
