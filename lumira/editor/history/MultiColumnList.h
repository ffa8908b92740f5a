#pragma once

#include <QListWidget>

class QLabel;

namespace editor {

// A multiple-selection list laid out in columns, filled down each column, whose Left and Right
// keys wrap between the last and the first column (ListArrowTarget).
class MultiColumnList : public QListWidget {
    Q_OBJECT
public:
    MultiColumnList(int columns, int visibleRows, QWidget* parent = nullptr);
    int columns() const { return m_columns; }
    int rows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCells();
    int m_columns;
    int m_visibleRows;
};

// The focus box over the current item of the focused multi-column list: a dotted frame with the
// item's text, in highlight colours when the item is selected. Hidden when no such list has the
// focus.
class ListFocusBox : public QObject {
    Q_OBJECT
public:
    explicit ListFocusBox(QObject* parent = nullptr);
    void track(MultiColumnList* list);
    // Redraws over the focused list, or hides.
    void HighlightList();
    QLabel* box() const { return m_box; }

private:
    QList<MultiColumnList*> m_lists;
    QLabel* m_box = nullptr;
};

} // namespace editor
