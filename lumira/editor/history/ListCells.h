#pragma once

#include <QRect>
#include <QSize>

namespace editor {

// Geometry of the focus box drawn over the current item of a multi-column list: the cell of
// item index (0-based, filled down the columns) in a list of the given size, widened by the
// box's border; relative to the list's top-left corner.
QRect ListFocusCell(int itemCount, int columns, QSize listSize, int index);

// Left and Right across the edge columns of a multi-column list: the item that becomes
// current, or -1 when the list's own movement applies.
int ListArrowTarget(int index, int itemCount, int columns, bool right);

} // namespace editor
