/*
 * Builds the tips window from a fixed table of page definitions and shows one page at a time. Each
 * page is a QFrame laid out once in the constructor at the window's top-left corner; ShowPage only
 * toggles which frame is visible and resizes the window to it. After each resize and move,
 * clampToScreen keeps the framed window inside the available screen area. moveEvent clamps again
 * once the window manager adds a frame. Esc, whether it reaches the window or a Navigation button,
 * and the close box all hide the window and emit dismissed.
 */
#include "frmHelp.h"

#include "ui/Twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A run of lines. Key lines keep to one line each; prose wraps within its column.
struct Block {
    // Lines of the block, one label each, in order.
    QStringList lines;
    // True makes the block's labels wrap; false keeps each line on one line.
    bool prose = false;
};
using Column = QList<Block>;

struct PageDef {
    QString title;
    // Page size in twips, converted to pixels when the page is built, e.g. 7095 x 4035 for the
    // first page.
    QSize twips;
    // Side by side, left to right; empty for a page that has only notes.
    QList<Column> columns;
    QList<Block> notes; // under the columns, beside the Navigation button
};

Block keys(const QStringList& lines) {
    return {lines, false};
}

Block prose(const QStringList& lines) {
    return {lines, true};
}

QList<PageDef> makePageDefs() {
    // Shared by the Tests Grid and PMP Drugs Grid pages, which both list it as their first column.
    const Block gridMoving =
        keys({"MOVING AROUND:", "Arrows - Move to a cell", "Home / End - First / last column",
              "Ctrl+Tab - Go to the next section"});
    // The position in this list is the page number that ShowPage and buildPage use, so it needs at
    // least PageCount entries; there are eight, and the fourth has no title and no content.
    return {
        {"Tabs & Scrolling",
         {7095, 4035},
         {{keys({"GETTING AROUND:", "Ctrl+Tab - Next section", "Shift+Ctrl+Tab - Previous section",
                 "Tab - Next field", "Shift+Tab - Previous field",
                 "PgUp / PgDn - Scroll the review", "Alt+T - Turn Tab display on or off",
                 "Alt+V - Turn Text Viewport on or off"}),
           keys({"WORKING WITH TEXT:", "Ctrl+Arrow - Move between words",
                 "Shift+Arrows - Select text ( try with Ctrl as well )",
                 "Ctrl+C - Copy highlighted text", "Ctrl+V - Paste copied text at cursor",
                 "Alt-A - Expand abbrev. at cursor", "Alt-N - Open Notes dictionary"})},
          {prose({"CAUTION: while a drop-down list is open, PgUp / PgDn move through the list, "
                  "not the review. Check the entry before you go on."}),
           prose({"SECTION TABS:", "- Click a tab to jump to the start of its section.",
                  "- The tab of the section you are working in is highlighted.",
                  "- Only the forms chosen on the toolbar (PMP, IRF, CMR) have tabs.",
                  "- A section switched off in the report layouts has no tab."})}},
         {}},
        {"Drop Down Lists",
         {6495, 1875},
         {{keys({"Alt+DownArrow - Drop down the list", "Arrows,PgUp/Down - Scroll list",
                 "Enter - Choose the highlighted entry", "Esc - Close the list, no change",
                 "Tab - Keep the entry, go to next field"})},
          {prose({"NEW FACILITY: type its name and press Tab; Lumira offers to add it.",
                  "NEW DOCTOR: type the name; pick or add the doctor in the list that opens."})}},
         {}},
        {"Multiple Selection List",
         {6435, 1155},
         {{keys({"Arrows - Move around list", "SpaceBar - Change selections"})},
          {keys({"Tab - Next field", "Shift+Tab - Previous field"})}},
         {prose({"Ctrl+Tab, PgUp / PgDn and the other keys of the Navigation page work here "
                 "too."})}},
        {QString(), {3075, 375}, {}, {}},
        {"Tests Grid",
         {7275, 3135},
         {{gridMoving},
          {keys({"EDITING A CELL:", "F2 - Start editing ( or just type )",
                 "Esc - Undo changes in the cell", "ESC again - Undo changes in the whole row",
                 "Enter/Tab - Keep the change, move on"})}},
         {prose({"ADDING AND DELETING TESTS:", "Add a test by typing in the empty last row.",
                 "Delete a test: click the button at the left of its row, then press Del."})}},
        {"PMP Drugs Grid",
         {7275, 3795},
         {{gridMoving},
          {keys({"EDITING A CELL:", "F2 - Start editing ( or just type )",
                 "Alt+DownArrow - Drop down a list", "Esc - Undo changes in the cell",
                 "ESC again - Undo changes in the whole row",
                 "Enter/Tab - Keep the change, move on"})}},
         {prose({"ADDING AND DELETING DRUGS:", "Add a drug by typing in the empty last row.",
                 "Delete a drug: click the button at the left of its row, then press Del."}),
          keys({"MOVING A ROW:", "1. Select the row", "2. Click the Move Row button",
                "3. Click a new row position. The original",
                "row will be inserted BEFORE this row."})}},
        {"IRF Drugs Grid",
         {6675, 2775},
         {{keys({"Up/Down Arrows - Select drug row", "Tab/Right Arrow - Edit drug comments",
                 "Alt+G - Returns to the IRF drug grid"})}},
         {prose({"INTERVENTIONS: select a drug row, then tick the items that apply to that drug "
                 "in the lists below the grid. The drug's IRF# links it to its interventions."}),
          prose({"COMMENTS: the comments field opens over the drug's row and expands while you "
                 "type longer comments."})}},
        {"Multiple Selection List",
         {6435, 1455},
         {{keys({"Arrows - Move around lists", "SpaceBar - Change selections",
                 "Alt+G - Return to the drugs grid"})}},
         {prose({"Arrow past the edge of a list to move into the list beside it."})}},
    };
}

const QList<PageDef>& pageDefs() {
    // Built on the first call and kept for the program's lifetime, so each page reads the same
    // definitions.
    static const QList<PageDef> defs = makePageDefs();
    return defs;
}

// Headings are capitalised lines ending in a colon.
bool isHeading(const QString& line) {
    // For example "SECTION TABS:" is a heading, while "Ctrl+Tab - Next section" and "CAUTION:
    // while a drop-down list is open, ..." are not, because neither one ends in a colon.
    return line.endsWith(QLatin1Char(':')) && line == line.toUpper();
}

// Labels are parented to the panel, while the returned layout has no parent until the caller adds
// it to one; lines inside a block sit with no spacing, and consecutive blocks are 6 pixels apart.
QVBoxLayout* blockLayout(QWidget* panel, const QList<Block>& blocks) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    for (int b = 0; b < blocks.size(); ++b) {
        if (b > 0)
            layout->addSpacing(6);
        for (const QString& line : blocks.at(b).lines) {
            auto* label = new QLabel(line, panel);
            // Plain text keeps Qt from treating a line as rich text, so characters such as & and <
            // show as typed.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(blocks.at(b).prose);
            if (isHeading(line)) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
            }
            layout->addWidget(label);
        }
    }
    return layout;
}

} // namespace

// A tool window whose frame shows only a title and a close button.
frmHelp::frmHelp(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Lumira Tips"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Every page is built now; only page 0 is visible, and the window starts at page 0's size.
    for (int i = 0; i < PageCount; ++i) {
        buildPage(i);
        m_pages.at(i)->setVisible(i == 0);
    }
    setFixedSize(m_pages.at(0)->size());
}

// All panels sit at (0, 0) on top of each other, and only the visible one shows. The page title is
// stored in the panel's "tag" property, which pageTitle reads back.
void frmHelp::buildPage(int index) {
    const PageDef& def = pageDefs().at(index);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("fraPage%1").arg(index));
    panel->setProperty("tag", def.title);
    panel->setFixedSize(ui::Twips::toPixels(def.twips));
    panel->move(0, 0);
    m_pages[index] = panel;

    auto* button = new QPushButton(QStringLiteral("Navigation..."), panel);
    button->setObjectName(QStringLiteral("cmdNavigation"));
    button->setAutoDefault(false);
    // Page 0 is the page the button leads to, so the button is hidden there.
    button->setVisible(index != 0);
    connect(button, &QPushButton::clicked, this, [this] { ShowPage(0); });
    // The filter lets Esc dismiss the window even when this button has focus.
    button->installEventFilter(this);

    auto* outer = new QVBoxLayout(panel);
    // The page without columns gets a 1-pixel margin instead of 6.
    const int margin = def.columns.isEmpty() ? 1 : 6;
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(8);
    if (!def.columns.isEmpty()) {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(12);
        for (const Column& column : def.columns) {
            QVBoxLayout* layout = blockLayout(panel, column);
            layout->addStretch(1);
            // A column whose first block is prose gets stretch 1 and takes the spare width, while
            // key columns keep their natural width.
            columns->addLayout(layout, column.first().prose ? 1 : 0);
        }
        outer->addLayout(columns);
    }
    // Notes follow the keys; the button keeps to the bottom right corner.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    QVBoxLayout* notes = blockLayout(panel, def.notes);
    notes->addStretch(1);
    bottom->addLayout(notes, 1);
    bottom->addWidget(button, 0, Qt::AlignRight | Qt::AlignBottom);
    // Stretch 1 gives the bottom row the remaining height, so its notes stretch and the button
    // sits at the bottom right.
    outer->addLayout(bottom, 1);
}

QString frmHelp::pageTitle(int index) const {
    // Empty for the fourth page, whose definition has no title.
    return m_pages.at(index)->property("tag").toString();
}

void frmHelp::ShowPage(int p) {
    // Out-of-range page numbers are ignored, and the window stays as it was.
    if (p < 0 || p >= PageCount)
        return;
    // Page 3 is never shown on its own.
    if (p == 3)
        p = 2;
    for (int i = 0; i < PageCount; ++i)
        m_pages.at(i)->setVisible(i == p);
    // The window is hidden while pages, title and size change; the show() below also brings back a
    // window that was dismissed.
    hide();
    setWindowTitle(QStringLiteral("Lumira Tips - ") + pageTitle(p));
    setFixedSize(m_pages.at(p)->size());
    // This first clamp uses whatever frame the window has before it is shown, which is zero the
    // first time.
    clampToScreen();
    show();
    // A window shown for the first time learns its frame only now.
    clampToScreen();
    raise();
    activateWindow();
    // Focus goes to the Navigation button when the page shows it; otherwise the window itself
    // takes focus, so that Esc still reaches keyPressEvent.
    QPushButton* button = m_pages.at(p)->findChild<QPushButton*>(QStringLiteral("cmdNavigation"));
    if (button && button->isVisibleTo(this))
        button->setFocus();
    else
        setFocus();
}

// Keeps x at least 0 and y at least 480 twips for the chosen screen, then pulls the framed window
// back inside that screen's available area. For example, a 500 x 300 window with a 10 x 30 frame
// is 510 x 330 outside; at x = 1700 on a 1920-wide area it ends at 2210, so x becomes 1410. The
// right and bottom limits are applied last, so they win when the window is larger than the area.
void frmHelp::clampToScreen() {
    // The frame is known once the window has been shown; before that it counts as none.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Recorded so moveEvent can tell whether the frame has changed since this clamp.
    m_clampedFrame = frame;
    const QSize outer = size() + frame;
    QPoint topLeft = pos();
    // The screen is chosen by a point just inside the window's top-left corner, with the primary
    // screen as a fallback; if there is still no screen, only the lower bounds apply.
    const QScreen* screen = QGuiApplication::screenAt(topLeft + QPoint(1, 1));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    topLeft.setX(std::max(topLeft.x(), 0));
    topLeft.setY(std::max(topLeft.y(), ui::Twips::toPixelsY(480, screen)));
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (topLeft.x() + outer.width() > area.x() + area.width())
            topLeft.setX(area.x() + area.width() - outer.width());
        if (topLeft.y() + outer.height() > area.y() + area.height())
            topLeft.setY(area.y() + area.height() - outer.height());
    }
    move(topLeft);
}

void frmHelp::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A window manager frames the window some time after it is shown; the frame then counts,
    // so that the window still ends inside the screen.
    if (isVisible() && frameGeometry().size() - geometry().size() != m_clampedFrame)
        clampToScreen();
}

void frmHelp::dismiss() {
    // Hiding does not close the window; the signal tells the owner that the user is done with it.
    hide();
    emit dismissed();
}

// Installed on each Navigation button; the Esc key press is consumed, so the button never handles
// it.
bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
    // The window sees Esc before its buttons do.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmHelp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmHelp::closeEvent(QCloseEvent* event) {
    // Accepted: the window is only hidden, and refusing would also stop the application quitting.
    QWidget::closeEvent(event);
    // Emitted after the base handler, so a close through the title bar reports dismissed just as
    // Esc does.
    emit dismissed();
}
