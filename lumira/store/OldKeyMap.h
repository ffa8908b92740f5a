#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>

namespace lumira {

// Old numeric keys to new identifier texts while the key columns are converted. One map lives
// for the whole upgrade run, so a review's rows in every table, and a patient's facility, keep
// pointing at the same record.
class OldKeyMap {
public:
    // A fresh identifier, not remembered, for Null, a non-number or 0; otherwise the text
    // remembered for the number, made on first use.
    QString MapOldKey(const QVariant& value);

private:
    // Buckets by the key's low byte, each keyed by the number followed by "k".
    std::array<QHash<QString, QString>, 256> m_buckets;
};

} // namespace lumira
