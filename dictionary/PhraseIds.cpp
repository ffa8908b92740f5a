/*
 * Stores each phrase's ID as a qint32 for as long as every ID is a whole number of the first ID's
 * type and fits in 32 bits. The first ID that breaks this converts the whole list to QVariants,
 * once, and it never goes back. at rebuilds a variant of the remembered type, so callers get back
 * the type they passed in.
 */
#include "PhraseIds.h"

#include <limits>

namespace dict {

namespace {

bool wholeNumberType(int type) {
    return type == QMetaType::Int || type == QMetaType::LongLong;
}

QVariant ofType(int type, qint32 value) {
    return type == QMetaType::Int ? QVariant(int(value)) : QVariant(qlonglong(value));
}

} // namespace

qint32 PhraseIds::append(const QVariant& id) {
    if (m_compact) {
        const int type = id.typeId();
        // The type is fixed only by a first ID of whole-number type. If the first ID is a string,
        // m_type stays unknown, the test below fails and the list converts at once.
        if (m_numbers.empty() && wholeNumberType(type))
            m_type = type;
        const qlonglong v = id.toLongLong();
        // For example, int IDs 1 and 2 followed by a qlonglong 3 convert the list because of the
        // type change alone. A qlonglong of 5000000000 converts it because it is out of range.
        if (wholeNumberType(type) && type == m_type && v >= std::numeric_limits<qint32>::min() &&
            v <= std::numeric_limits<qint32>::max()) {
            m_numbers.push_back(qint32(v));
            return size();
        }
        m_variants.reserve(qsizetype(m_numbers.size()) + 1);
        // The stored numbers become variants of m_type in the same order, so every phrase number
        // keeps its ID. The swap frees the vector's memory.
        for (qint32 n : m_numbers)
            m_variants.append(ofType(m_type, n));
        std::vector<qint32>().swap(m_numbers);
        m_compact = false;
    }
    m_variants.append(id);
    return size();
}

QVariant PhraseIds::at(qint32 n) const {
    if (n < 1 || n > size())
        return QVariant();
    return m_compact ? ofType(m_type, m_numbers[size_t(n - 1)]) : m_variants.at(n - 1);
}

qint32 PhraseIds::size() const {
    return m_compact ? qint32(m_numbers.size()) : qint32(m_variants.size());
}

} // namespace dict
