/*
 * Implements the column list's layout and keys, and a single focus box that follows whichever
 * tracked list has the focus. The list sizes its grid so that all columns fit the viewport. Its
 * keys move the current item without changing the selection, except Space, which toggles it.
 * ListFocusBox redraws on every focus change and on each current-item or selection change of a
 * tracked list, placing a label over the current item inside the list's parent.
 */
#include "editor/history/MultiColumnList.h"

#include "editor/history/ListCells.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace editor {

MultiColumnList::MultiColumnList(int columns, int visibleRows, QWidget* parent)
    : QListWidget(parent), m_columns(std::max(columns, 1)), m_visibleRows(visibleRows) {
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits visibleRows lines, two pixels more per line, plus a frame: a font height of
    // 13 with 12 rows gives 186.
    setFixedHeight(fontMetrics().height() * visibleRows + 6 + visibleRows * 2);
}

int MultiColumnList::rows() const {
    return std::max((m_columns + count() - 1) / m_columns, 1);
}

void MultiColumnList::fitCells() {
    // Splits the viewport, less one pixel, among the columns and the rows; the minimums stop cells
    // from collapsing in a very small viewport.
    const int w = (viewport()->width() - 1) / m_columns;
    const int h = (viewport()->height() - 1) / std::max(rows(), 1);
    setGridSize(QSize(std::max(w, 10), std::max(h, 8)));
}

void MultiColumnList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    fitCells();
}

void MultiColumnList::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        const int target =
            ListArrowTarget(currentRow(), count(), m_columns, event->key() == Qt::Key_Right);
        if (target >= 0 && target < count()) {
            // NoUpdate moves the current item without selecting it, so moving never toggles an
            // item.
            setCurrentRow(target, QItemSelectionModel::NoUpdate);
            event->accept();
            return;
        }
        // Across the columns in between, as the list draws them.
        const int step = event->key() == Qt::Key_Right ? rows() : -rows();
        const int next = currentRow() + step;
        if (next >= 0 && next < count())
            setCurrentRow(next, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The list is filled down its columns, so one step from the bottom of a column lands at
        // the top of the next.
        const int next = currentRow() + (event->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < count())
            setCurrentRow(next, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Toggles the current item only: the list's own Space also searches for the typed
        // character, and every item text starts with blanks.
        if (QListWidgetItem* it = currentItem())
            it->setSelected(!it->isSelected());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

ListFocusBox::ListFocusBox(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this] { HighlightList(); });
}

void ListFocusBox::track(MultiColumnList* list) {
    m_lists << list;
    connect(list, &QListWidget::currentRowChanged, this, [this] { HighlightList(); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { HighlightList(); });
    connect(list, &QObject::destroyed, this, [this, list] { m_lists.removeAll(list); });
}

void ListFocusBox::HighlightList() {
    MultiColumnList* list = nullptr;
    for (MultiColumnList* l : std::as_const(m_lists))
        if (l->hasFocus())
            list = l;
    if (!list) {
        if (m_box)
            m_box->hide();
        return;
    }
    // An empty list leaves the box as it was.
    if (list->count() == 0)
        return;
    if (list->currentRow() < 0)
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QWidget* container = list->parentWidget();
    // The box is a child of the list's parent, hence the translation by the list's position below.
    // It is recreated when the focused list sits in a different parent.
    if (!m_box || m_box->parentWidget() != container) {
        delete m_box;
        m_box = new QLabel(container);
        m_box->setObjectName(QStringLiteral("picHighlight"));
        m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_box->setAutoFillBackground(true);
    }
    const int index = list->currentRow();
    QRect cell = ListFocusCell(list->count(), list->columns(), list->size(), index);
    cell.translate(list->pos());
    m_box->setGeometry(cell);
    QListWidgetItem* item = list->item(index);
    const bool selected = item && item->isSelected();
    QPalette p = m_box->palette();
    // The colours come from a default palette rather than the list's own, and the style sheet
    // repeats them so that the border and the text share the text colour.
    const QPalette sys;
    p.setColor(QPalette::Window, sys.color(selected ? QPalette::Highlight : QPalette::Base));
    p.setColor(QPalette::WindowText,
               sys.color(selected ? QPalette::HighlightedText : QPalette::Text));
    m_box->setPalette(p);
    m_box->setFont(list->font());
    m_box->setText(item ? item->text() : QString());
    m_box->setStyleSheet(
        QStringLiteral("QLabel { border: 2px dotted %1; background: %2; color: %1; "
                       "padding-left: 1px; }")
            .arg(p.color(QPalette::WindowText).name(), p.color(QPalette::Window).name()));
    m_box->show();
    m_box->raise();
}

} // namespace editor
