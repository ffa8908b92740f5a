/*
 * Computes, from the item count, the column count and the size alone, where an item of a list
 * filled down its columns is drawn and where Left and Right wrap at the edge columns.
 */
#include "editor/history/ListCells.h"

#include <cmath>

namespace editor {

QRect ListFocusCell(int itemCount, int columns, QSize listSize, int index) {
    columns = std::max(columns, 1);
    // Rows round up: 36 items in 3 columns give 12, so item 13 sits in column 1, row 1.
    const int rows = std::max((columns + itemCount - 1) / columns, 1);
    const int cellWidth = (listSize.width() - 4) / columns;
    const int cellHeight = (listSize.height() - 4) / rows;
    const int column = index / rows;
    const int row = index % rows;
    return QRect(cellWidth * column, cellHeight * row, cellWidth + 4, cellHeight + 4);
}

int ListArrowTarget(int index, int itemCount, int columns, bool right) {
    if (columns < 1 || itemCount < 1)
        return -1;
    const int rows = int(std::lround(double(itemCount) / columns));
    if (rows < 1)
        return -1;
    const int column = index / rows;
    if (right && column == columns - 1 && index != itemCount - 1)
        return (index + rows) % itemCount + 1;
    if (!right && column == 0 && index != 0)
        return index + rows * (columns - 1) - 1;
    return -1;
}

} // namespace editor
