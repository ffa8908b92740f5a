#pragma once

#include <QList>
#include <QString>

class QTableView;

namespace ui {

// Widths for columns that share room by weight, none below its minimum: a column whose share
// would be too small keeps its minimum and the others share the rest. When the minimums alone
// exceed the room every column gets its minimum (the grid then scrolls). The widths add up to
// the room whenever any column has weight.
QList<int> SpreadWidths(const QList<int>& weights, const QList<int>& minimums, int room);

// One column of a grid: its share of the width, and a text its cells must show whole (a date
// with its prefix, say); the heading always fits, bold as a focused grid shows it.
struct ColumnShare {
    int column;
    int weight;
    QString widest;
};

// Sizes the listed columns to fill the view's width; columns not listed keep their width.
void FitColumns(QTableView* view, const QList<ColumnShare>& shares);

} // namespace ui
