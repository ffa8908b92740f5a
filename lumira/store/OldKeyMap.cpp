/*
 * Gives each nonzero numeric old key one lasting identifier text, made on first sight, and a
 * fresh, unremembered one for anything else.
 */
#include "OldKeyMap.h"

#include "helpers/NewGuidText.h"

#include <cmath>

namespace lumira {

QString OldKeyMap::MapOldKey(const QVariant& value) {
    bool numeric = false;
    const double d = (value.isValid() && !value.isNull()) ? value.toDouble(&numeric) : 0.0;
    if (!numeric || d == 0.0 || !std::isfinite(d))
        return NewGuidText();
    // Fractions are truncated, so 12.7 and 12 share the text stored under "12k" in bucket 12.
    const qint64 key = qint64(d);
    auto& bucket = m_buckets[size_t(key & 255)];
    const QString name = QString::number(key) + QLatin1Char('k');
    auto it = bucket.constFind(name);
    if (it != bucket.constEnd())
        return *it;
    const QString id = NewGuidText();
    bucket.insert(name, id);
    return id;
}

} // namespace lumira
