/*
 * Serves the word list from a row count and a callback that makes a row's text on demand; setWords
 * resets the whole model each time.
 */
#include "WordListModel.h"

void WordListModel::setWords(int count, TextAt textAt) {
    beginResetModel();
    m_count = count;
    m_textAt = std::move(textAt);
    endResetModel();
}

void WordListModel::clear() {
    // Already empty: skips a reset the views would redraw for.
    if (m_count == 0 && !m_textAt)
        return;
    setWords(0, nullptr);
}

int WordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count)
        return {};
    if (role == Qt::DisplayRole)
        return m_textAt ? m_textAt(index.row()) : QString();
    if (role == Qt::SizeHintRole && m_rowHeight > 0)
        return QSize(0, m_rowHeight);
    return {};
}
