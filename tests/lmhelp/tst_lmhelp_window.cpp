// The tips window driven in-process through clsLMHelp.
#include "../support/Clipping.h"
#include "clsLMHelp.h"
#include "frmHelp.h"
#include "ui/Twips.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Finds page index's panel by its object name fraPage<index>. It returns null if there is none,
// and callers use the result without checking.
QFrame* panel(frmHelp* form, int index) {
    return form->findChild<QFrame*>(QStringLiteral("fraPage%1").arg(index));
}

// The Navigation button inside one page's panel; page 0's panel has one too, hidden while shown,
// as showsPage checks.
QPushButton* navigationButton(frmHelp* form, int index) {
    return panel(form, index)->findChild<QPushButton*>(QStringLiteral("cmdNavigation"));
}

// Lets tests pass plain numbers; whatever Show does to x and y stays in these copies.
void show(clsLMHelp& tips, int page, double x, double y) {
    tips.Show(page, x, y);
}

// The primary screen's work area, the bounds that the clamping checks compare the frame against.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestTipsWindow : public QObject {
    Q_OBJECT
private slots:
    void startsUnshown();
    void showsPage_data();
    void showsPage();
    void fixedTexts_data();
    void fixedTexts();
    void contentsFitTheirPage_data();
    void contentsFitTheirPage();
    void pagesReadWhole_data();
    void pagesReadWhole();
    void clampsToScreen_data();
    void clampsToScreen();
    void minusOneLeavesPosition_data();
    void minusOneLeavesPosition();
    void escapeHides_data();
    void escapeHides();
    void navigationShowsFirstPage_data();
    void navigationShowsFirstPage();
    void ignoresUnknownPages();
    void windowGoesWithObject();
};

// Building clsLMHelp creates its form without showing it. The title has no page suffix until a
// page is shown.
void TestTipsWindow::startsUnshown() {
    clsLMHelp tips;
    frmHelp* form = tips.form();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Lumira Tips"));
    // A tool window (not in the task bar) with a fixed border and no minimise or maximise box.
    QVERIFY((form->windowFlags() & Qt::Tool) == Qt::Tool);
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
}

// Sizes are in twips and converted with ui::Twips before comparing. Requesting page 3 shows page
// 2's panel, title and size.
void TestTipsWindow::showsPage_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("twips");

    QTest::newRow("0") << 0 << 0 << "Tabs & Scrolling" << QSize(7095, 4035);
    QTest::newRow("1") << 1 << 1 << "Drop Down Lists" << QSize(6495, 1875);
    QTest::newRow("2") << 2 << 2 << "Multiple Selection List" << QSize(6435, 1155);
    QTest::newRow("3 shows 2") << 3 << 2 << "Multiple Selection List" << QSize(6435, 1155);
    QTest::newRow("4") << 4 << 4 << "Tests Grid" << QSize(7275, 3135);
    QTest::newRow("5") << 5 << 5 << "PMP Drugs Grid" << QSize(7275, 3795);
    QTest::newRow("6") << 6 << 6 << "IRF Drugs Grid" << QSize(6675, 2775);
    QTest::newRow("7") << 7 << 7 << "Multiple Selection List" << QSize(6435, 1455);
}

void TestTipsWindow::showsPage() {
    QFETCH(int, requested);
    QFETCH(int, shown);
    QFETCH(QString, title);
    QFETCH(QSize, twips);

    clsLMHelp tips;
    // Show it on another page first, so what this page leaves behind is checked too.
    show(tips, shown == 5 ? 4 : 5, 1440, 1440);
    double x = 1440;
    double y = 1500;
    tips.Show(requested, x, y);
    QCOMPARE(x, 1440.0);
    QCOMPARE(y, 1500.0);

    frmHelp* form = tips.form();
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Lumira Tips - ") + title);
    // Exactly one panel may be visible: the shown one.
    for (int i = 0; i < frmHelp::PageCount; ++i)
        QCOMPARE(panel(form, i)->isVisibleTo(form), i == shown);
    // For example, page 1's 6495 x 1875 twips, converted to pixels, must be the form's size, both
    // size limits and the panel's geometry.
    const QSize pixels = ui::Twips::toPixels(twips);
    QCOMPARE(form->size(), pixels);
    QCOMPARE(form->minimumSize(), pixels);
    QCOMPARE(form->maximumSize(), pixels);
    QCOMPARE(panel(form, shown)->geometry(), QRect(QPoint(0, 0), pixels));
    // The Navigation button shows on every page except 0, the page it leads to.
    QCOMPARE(navigationButton(form, shown)->isVisibleTo(form), shown != 0);
    QCOMPARE(form->windowModality(), Qt::NonModal);
    // QTRY_VERIFY polls, because activation arrives later through the window system.
    QTRY_VERIFY(form->isActiveWindow());
}

// One row per text a page must show; the row name carries the page and the text, so a failure
// names what is missing.
void TestTipsWindow::fixedTexts_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");

    const QStringList page0 = {"GETTING AROUND:",
                               "Ctrl+Tab - Next section",
                               "Shift+Ctrl+Tab - Previous section",
                               "Tab - Next field",
                               "Shift+Tab - Previous field",
                               "PgUp / PgDn - Scroll the review",
                               "Alt+T - Turn Tab display on or off",
                               "Alt+V - Turn Text Viewport on or off",
                               "WORKING WITH TEXT:",
                               "Ctrl+Arrow - Move between words",
                               "Shift+Arrows - Select text ( try with Ctrl as well )",
                               "Ctrl+C - Copy highlighted text",
                               "Ctrl+V - Paste copied text at cursor",
                               "Alt-A - Expand abbrev. at cursor",
                               "Alt-N - Open Notes dictionary"};
    for (const QString& text : page0)
        QTest::addRow("0: %s", qPrintable(text)) << 0 << text;
    const QList<QPair<int, QString>> others = {
        {1, "Alt+DownArrow - Drop down the list"},
        {1, "Arrows,PgUp/Down - Scroll list"},
        {2, "Arrows - Move around list"},
        {2, "SpaceBar - Change selections"},
        {4, "ESC again - Undo changes in the whole row"},
        {5, "ESC again - Undo changes in the whole row"},
        {5, "Alt+DownArrow - Drop down a list"},
        {5, "1. Select the row"},
        {5, "2. Click the Move Row button"},
        {5, "3. Click a new row position. The original"},
        {5, "row will be inserted BEFORE this row."},
        {6, "Up/Down Arrows - Select drug row"},
        {6, "Tab/Right Arrow - Edit drug comments"},
        {6, "Alt+G - Returns to the IRF drug grid"},
        {7, "Arrows - Move around lists"},
        {7, "SpaceBar - Change selections"},
        {7, "Alt+G - Return to the drugs grid"},
    };
    for (const auto& [page, text] : others)
        QTest::addRow("%d: %s", page, qPrintable(text)) << page << text;
    // One row per page from 1 upward for the Navigation... button; page 0's button text is not
    // checked here.
    for (int page = 1; page < frmHelp::PageCount; ++page)
        QTest::addRow("%d: button", page) << page << "Navigation...";
}

// Uses frmHelp directly, never shown. It gathers every label text in the panel; for the button row
// it checks only the button's own text.
void TestTipsWindow::fixedTexts() {
    QFETCH(int, page);
    QFETCH(QString, text);

    frmHelp form;
    QStringList texts;
    for (const QLabel* label : panel(&form, page)->findChildren<QLabel*>())
        texts << label->text();
    if (text == QLatin1String("Navigation..."))
        texts = QStringList{navigationButton(&form, page)->text()};
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QLatin1Char('|'))));
}

void TestTipsWindow::contentsFitTheirPage_data() {
    QTest::addColumn<int>("page");
    for (int page = 0; page < frmHelp::PageCount; ++page)
        QTest::addRow("%d", page) << page;
}

// Compares the panel's layout needs with the panel's fixed size. Height-for-width is used when
// wrapped labels make height depend on width.
void TestTipsWindow::contentsFitTheirPage() {
    QFETCH(int, page);

    // Texts squeezed below what they need would be cut off.
    frmHelp form;
    QFrame* frame = panel(&form, page);
    QLayout* layout = frame->layout();
    const QSize minimum = layout->totalMinimumSize();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(frame->width())
                                                   : minimum.height();
    QVERIFY2(minimum.width() <= frame->width(), qPrintable(QString::number(minimum.width())));
    QVERIFY2(height <= frame->height(), qPrintable(QString::number(height)));
}

// The same one-row-per-page table as contentsFitTheirPage.
void TestTipsWindow::pagesReadWhole_data() {
    contentsFitTheirPage_data();
}

// Each page as shown reads whole; its picture goes to LUMIRA_SHOTS.
void TestTipsWindow::pagesReadWhole() {
    QFETCH(int, page);
    clsLMHelp tips;
    show(tips, page, 1500, 3000);
    // Waits until the window is exposed, so the picture and the clipping check see it painted.
    QVERIFY(QTest::qWaitForWindowExposed(tips.form()));
    QVERIFY(clipping::saveShot(tips.form(), QStringLiteral("tips-page%1.png").arg(page)));
    const QStringList cut = clipping::clippedTexts(tips.form());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Expected edges: a pixel position, or FlushRight / FlushBottom for "ends at the screen's edge".
constexpr int FlushRight = -100000;
// Shares FlushRight's value; each is only compared in its own column, and the value lies far
// outside any real screen position.
constexpr int FlushBottom = -100000;

// x and y are given in twips, as Show takes them, while the expected left and top are in pixels of
// the frame.
void TestTipsWindow::clampsToScreen_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    const QRect area = available();
    // 480 twips is the lowest top the window may take, in pixels here.
    const int minTop = ui::Twips::toPixelsY(480);
    // 20 pixels inside the right edge, converted to twips, so any page starting there must be
    // pulled back to end at the edge.
    const double nearRight = ui::Twips::fromPixelsX(area.right() - 20);
    const double nearBottom = ui::Twips::fromPixelsY(area.bottom() - 20);

    QTest::newRow("inside") << 2 << 1500.0 << 3000.0 << ui::Twips::toPixelsX(1500)
                            << ui::Twips::toPixelsY(3000);
    QTest::newRow("near bottom-right") << 0 << nearRight << nearBottom << FlushRight << FlushBottom;
    QTest::newRow("past the right edge only")
        << 2 << nearRight << 3000.0 << FlushRight << ui::Twips::toPixelsY(3000);
    QTest::newRow("past the bottom only")
        << 5 << 1500.0 << nearBottom << ui::Twips::toPixelsX(1500) << FlushBottom;
    QTest::newRow("above the top") << 2 << 1500.0 << 0.0 << ui::Twips::toPixelsX(1500) << minTop;
    // 465 twips, just under the 480 minimum, is raised to it like a top of 0.
    QTest::newRow("just under 480 twips")
        << 2 << 1500.0 << 465.0 << ui::Twips::toPixelsX(1500) << minTop;
    // A negative x is clamped to a left edge of 0.
    QTest::newRow("left of the screen")
        << 2 << -3000.0 << 3000.0 << 0 << ui::Twips::toPixelsY(3000);
}

void TestTipsWindow::clampsToScreen() {
    QFETCH(int, page);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, left);
    QFETCH(int, top);

    clsLMHelp tips;
    show(tips, page, x, y);
    // frameGeometry includes the window border, so "flush" means the outer border meets the edge
    // of the work area.
    const QRect frame = tips.form()->frameGeometry();
    const QRect area = available();
    if (left == FlushRight)
        QCOMPARE(frame.right(), area.right());
    else
        QCOMPARE(frame.left(), left);
    if (top == FlushBottom)
        QCOMPARE(frame.bottom(), area.bottom());
    else
        QCOMPARE(frame.top(), top);
    // Whatever the row, the frame never leaves the work area on the left, right or bottom.
    QVERIFY(frame.left() >= 0);
    QVERIFY(frame.right() <= area.right());
    QVERIFY(frame.bottom() <= area.bottom());
}

// The window was first placed at 2000, 3000 twips. Only -1 for both keeps that position; a lone -1
// x is clamped to 0, and a lone -1 y is raised to the 480 twip minimum.
void TestTipsWindow::minusOneLeavesPosition_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QPoint>("expected");

    const QPoint before(ui::Twips::toPixelsX(2000), ui::Twips::toPixelsY(3000));
    QTest::newRow("both -1") << -1.0 << -1.0 << before;
    QTest::newRow("only x -1") << -1.0 << 4500.0 << QPoint(0, ui::Twips::toPixelsY(4500));
    QTest::newRow("only y -1") << 3000.0 << -1.0
                               << QPoint(ui::Twips::toPixelsX(3000), ui::Twips::toPixelsY(480));
}

void TestTipsWindow::minusOneLeavesPosition() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QPoint, expected);

    clsLMHelp tips;
    show(tips, 1, 2000, 3000);
    show(tips, 4, x, y);
    // pos() is compared rather than the frame, the same measure before comes from.
    QCOMPARE(tips.form()->pos(), expected);
    // Confirms that page 4 was shown even when the position was left alone.
    QCOMPARE(tips.form()->windowTitle(), QStringLiteral("Lumira Tips - Tests Grid"));
}

void TestTipsWindow::escapeHides_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("onButton");

    QTest::newRow("window, page 0") << 0 << false;
    QTest::newRow("window, page 6") << 6 << false;
    QTest::newRow("Navigation button") << 5 << true;
}

// Escape hides the window and emits dismissed once, whether it is pressed on the form or on the
// Navigation button. Show with -1, -1 brings the window back.
void TestTipsWindow::escapeHides() {
    QFETCH(int, page);
    QFETCH(bool, onButton);

    clsLMHelp tips;
    show(tips, page, 1500, 1500);
    frmHelp* form = tips.form();
    QSignalSpy dismissed(form, &frmHelp::dismissed);
    // The cast gives both branches of the conditional the common type QWidget*.
    QWidget* target = onButton ? static_cast<QWidget*>(navigationButton(form, page)) : form;
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QCOMPARE(dismissed.count(), 1);

    // The next Show brings it back.
    show(tips, page, -1, -1);
    QVERIFY(form->isVisible());
}

// Every page that shows a Navigation button; 0 has it hidden and 3 is shown as page 2.
void TestTipsWindow::navigationShowsFirstPage_data() {
    QTest::addColumn<int>("page");
    for (int page : {1, 2, 4, 5, 6, 7})
        QTest::addRow("%d", page) << page;
}

void TestTipsWindow::navigationShowsFirstPage() {
    QFETCH(int, page);

    clsLMHelp tips;
    show(tips, page, 1500, 1500);
    frmHelp* form = tips.form();
    // Clicking switches the same window to page 0 and resizes it to page 0's 7095 x 4035 twips.
    QTest::mouseClick(navigationButton(form, page), Qt::LeftButton);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Lumira Tips - Tabs & Scrolling"));
    for (int i = 0; i < frmHelp::PageCount; ++i)
        QCOMPARE(panel(form, i)->isVisibleTo(form), i == 0);
    QCOMPARE(form->size(), ui::Twips::toPixels(QSize(7095, 4035)));
}

// Pages 8 and -1 are ignored entirely: the window stays hidden and the title gets no suffix.
void TestTipsWindow::ignoresUnknownPages() {
    clsLMHelp tips;
    show(tips, 8, 1500, 1500);
    show(tips, -1, 1500, 1500);
    QVERIFY(!tips.form()->isVisible());
    QCOMPARE(tips.form()->windowTitle(), QStringLiteral("Lumira Tips"));
}

// Deleting clsLMHelp must destroy its form too; the QPointer turns null once the form is deleted.
void TestTipsWindow::windowGoesWithObject() {
    auto* tips = new clsLMHelp;
    show(*tips, 1, 1500, 1500);
    QPointer<frmHelp> form = tips->form();
    QVERIFY(form->isVisible());
    delete tips;
    QVERIFY(form.isNull());
}

QTEST_MAIN(TestTipsWindow)
#include "tst_lmhelp_window.moc"
