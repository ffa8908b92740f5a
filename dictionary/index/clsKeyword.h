#pragma once

#include <QPair>
#include <QVector>

// The words that begin with one typed keyword, in word order, and which of them the user ticked.
class clsKeyword {
public:
    void SetWords(const QVector<int>& eWords);
    // The ticked word numbers, or all of them when none is ticked.
    QVector<int> GetSelectedWords() const;
    void ClearSelection();
    // Copies a word list's ticks: one (item data, selected) pair per row. Ignored unless the
    // list has exactly WordCount rows.
    void SetSelection(const QVector<QPair<int, bool>>& rows);

    int WordCount() const { return int(m_words.size()); }
    int SelectCount() const { return m_selectCount; }
    int eWord(int i) const { return m_words.value(i, -1); }
    bool Selected(int i) const;
    void setSelected(int i, bool selected);

private:
    QVector<int> m_words;
    QVector<bool> m_selected;
    int m_selectCount = 0;
};
