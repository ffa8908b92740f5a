/*
 * Keeps one keyword's word numbers with a parallel tick list and a running count of ticks, so
 * GetSelectedWords and ClearSelection can act without scanning when nothing is ticked.
 */
#include "clsKeyword.h"

void clsKeyword::SetWords(const QVector<int>& eWords) {
    m_words = eWords;
    // A new word list drops every earlier tick.
    m_selected = QVector<bool>(eWords.size(), false);
    m_selectCount = 0;
}

QVector<int> clsKeyword::GetSelectedWords() const {
    if (m_selectCount == 0)
        return m_words;
    QVector<int> out;
    out.reserve(m_selectCount);
    for (int i = 0; i < m_words.size(); ++i)
        if (m_selected[i])
            out.append(m_words[i]);
    return out;
}

void clsKeyword::ClearSelection() {
    if (m_selectCount == 0)
        return;
    m_selected.fill(false);
    m_selectCount = 0;
}

void clsKeyword::SetSelection(const QVector<QPair<int, bool>>& rows) {
    if (rows.size() != m_words.size())
        return;
    QVector<bool> flags(m_words.size(), false);
    int count = 0;
    // Rows are placed by their item data, not their order; indexes outside the list are skipped.
    for (const auto& row : rows) {
        if (row.first < 0 || row.first >= flags.size())
            continue;
        flags[row.first] = row.second;
        count += row.second ? 1 : 0;
    }
    m_selected = flags;
    m_selectCount = count;
}

bool clsKeyword::Selected(int i) const {
    return i >= 0 && i < m_selected.size() && m_selected[i];
}

void clsKeyword::setSelected(int i, bool selected) {
    // Unchanged or out-of-range calls return early so m_selectCount stays equal to the number of
    // true flags.
    if (i < 0 || i >= m_selected.size() || m_selected[i] == selected)
        return;
    m_selected[i] = selected;
    m_selectCount += selected ? 1 : -1;
}
