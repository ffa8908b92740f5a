#pragma once

#include <QVariant>
#include <QVector>
#include <vector>

namespace dict {

// The IDs of a dictionary's phrases by phrase number (from 1). A drug list's IDs are whole
// numbers of one type, kept as 32-bit numbers: a variant each would take eight times the room
// for a million phrases. The first ID of another kind turns the list into variants.
class PhraseIds {
public:
    // Stores the ID of the next phrase and returns that phrase's number.
    qint32 append(const QVariant& id);
    // The ID as it was given (its type included); invalid outside 1 to size().
    QVariant at(qint32 n) const;
    qint32 size() const;
    bool isCompact() const { return m_compact; }

private:
    std::vector<qint32> m_numbers;
    QVector<QVariant> m_variants;
    int m_type = QMetaType::UnknownType; // of every ID in m_numbers
    bool m_compact = true;
};

} // namespace dict
