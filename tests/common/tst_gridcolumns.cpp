// Sharing a grid's width between its columns by weight, none below its minimum.
#include "ui/GridColumns.h"

#include <QtTest>

using Widths = QList<int>;

class tst_GridColumns : public QObject {
    Q_OBJECT

private slots:
    void spreadWidths_data() {
        QTest::addColumn<Widths>("weights");
        QTest::addColumn<Widths>("minimums");
        QTest::addColumn<int>("room");
        QTest::addColumn<Widths>("expected");
        QTest::newRow("by weight") << Widths{3, 1} << Widths{10, 10} << 400 << Widths{300, 100};
        // Three equal weights of 100 give 33 each with 1 pixel left over; that pixel goes to the
        // last column, 33 + 33 + 34.
        QTest::newRow("rounding pixels go to the last")
            << Widths{1, 1, 1} << Widths{0, 0, 0} << 100 << Widths{33, 33, 34};
        // 9:1 of 400 would give the second column 40, below its 80; it keeps 80 and the first
        // takes the remaining 320.
        QTest::newRow("a small share keeps its minimum")
            << Widths{9, 1} << Widths{10, 80} << 400 << Widths{320, 80};
        QTest::newRow("a fixed column keeps its minimum")
            << Widths{1, 0, 1} << Widths{10, 40, 10} << 240 << Widths{100, 40, 100};
        QTest::newRow("too little room: the minimums")
            << Widths{1, 1} << Widths{150, 100} << 200 << Widths{150, 100};
        // 4:4:1:1 of 500 gives 200, 200, 50, 50; both light columns rise to their 90, and the 320
        // left is split 4:4 as 160 each.
        QTest::newRow("a column pushed out frees room for the others")
            << Widths{4, 4, 1, 1} << Widths{10, 10, 90, 90} << 500 << Widths{160, 160, 90, 90};
    }

    void spreadWidths() {
        QFETCH(Widths, weights);
        QFETCH(Widths, minimums);
        QFETCH(int, room);
        QFETCH(Widths, expected);
        QCOMPARE(ui::SpreadWidths(weights, minimums, room), expected);
    }
};

QTEST_MAIN(tst_GridColumns)
#include "tst_gridcolumns.moc"
