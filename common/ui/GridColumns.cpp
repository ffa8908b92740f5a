/*
 * Sizes table columns to fill a view's width. FitColumns measures each listed column's minimum
 * from its bold heading and its widest sample text, works out the room left beside the shown
 * columns that are not listed, and passes weights, minimums and room to SpreadWidths. SpreadWidths
 * shares that room by weight, keeping each column at or above its minimum.
 */
#include "GridColumns.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace ui {

QList<int> SpreadWidths(const QList<int>& weights, const QList<int>& minimums, int room) {
    const int n = int(weights.size());
    // Widths start at the minimums, so columns with weight zero or less simply keep theirs;
    // minimums needs at least as many entries as weights.
    QList<int> widths(minimums.begin(), minimums.begin() + n);
    QList<bool> fixed(n, false);
    for (int i = 0; i < n; ++i)
        fixed[i] = weights.at(i) <= 0;
    // Columns whose share falls below their minimum leave the pool until the rest all fit.
    for (bool again = true; again;) {
        again = false;
        int left = room;
        qint64 weight = 0;
        for (int i = 0; i < n; ++i) {
            if (fixed.at(i))
                left -= minimums.at(i);
            else
                weight += weights.at(i);
        }
        // Every column is now fixed, for example when the minimums exceed the room, so the widths
        // stay at their minimums.
        if (weight == 0)
            break;
        int given = 0;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (fixed.at(i))
                continue;
            // A negative left (the fixed minimums overflow the room) counts as 0. Example: room
            // 300, weights 1 and 3, minimums 120 and 0; the first pass gives 75 < 120, so column 0
            // is fixed at 120, and the next pass gives column 1 all of 180.
            widths[i] = int(qint64(qMax(left, 0)) * weights.at(i) / weight);
            given += widths.at(i);
            last = i;
            if (widths.at(i) < minimums.at(i)) {
                fixed[i] = true;
                widths[i] = minimums.at(i);
                again = true;
            }
        }
        if (!again && last >= 0)
            widths[last] += left - given; // the rounding's pixels
    }
    return widths;
}

void FitColumns(QTableView* view, const QList<ColumnShare>& shares) {
    QHeaderView* header = view->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics headingFont(bold);
    const QFontMetrics cellFont(view->font());
    const int headingMargin =
        2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    QList<int> weights;
    QList<int> minimums;
    // Room starts as the viewport less every shown column; each listed column's width is added
    // back below, leaving the room beside the unlisted ones.
    int room = view->viewport()->width();
    for (int c = 0; c < header->count(); ++c)
        if (!view->isColumnHidden(c))
            room -= view->columnWidth(c);
    QList<ColumnShare> shown;
    for (const ColumnShare& s : shares) {
        if (s.column < 0 || s.column >= header->count() || view->isColumnHidden(s.column))
            continue;
        room += view->columnWidth(s.column);
        const QString heading = view->model()->headerData(s.column, Qt::Horizontal).toString();
        // The minimum is the larger of two widths: the bold heading plus the header margins and 2,
        // or the widest text in the cell font plus the cell margin.
        minimums << qMax(headingFont.horizontalAdvance(heading) + headingMargin + 2,
                         s.widest.isEmpty() ? 0
                                            : cellFont.horizontalAdvance(s.widest) + cellMargin);
        weights << s.weight;
        shown << s;
    }
    const QList<int> widths = SpreadWidths(weights, minimums, room);
    for (int i = 0; i < shown.size(); ++i)
        view->setColumnWidth(shown.at(i).column, widths.at(i));
}

} // namespace ui
