#include "CheckedPhrases.h"

namespace dict {

namespace {
// Rows kept at most; a long session of lookups starts again past it.
constexpr int kMostRows = 4096;
} // namespace

void CheckedPhrases::begin(db::Database& database) {
    const quint64 version = database.dataVersion();
    const quint64 changes = database.changeCount();
    if (!m_marked || version != m_version || changes != m_changes || m_rows.size() > kMostRows)
        m_rows.clear();
    m_version = version;
    m_changes = changes;
    m_marked = true;
}

const CheckedPhrases::Row* CheckedPhrases::find(qint32 phrase) const {
    const auto it = m_rows.constFind(phrase);
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

void CheckedPhrases::store(qint32 phrase, const Row& row) {
    m_rows.insert(phrase, row);
}

void CheckedPhrases::clear() {
    m_rows.clear();
    m_marked = false;
}

} // namespace dict
