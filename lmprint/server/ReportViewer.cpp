/*
 * Shows a laid-out report one page at a time, with a toolbar for printing, export, page moves and
 * zoom. ReportSource sets the report and drops any earlier layout; ViewReport asks the report for
 * a fresh layout, which the viewer holds, and gives the page widget a pointer to it. Print and
 * Export first emit a signal carrying a flag that a receiver may clear to take the action over;
 * otherwise the viewer prints or exports itself. updatePageControls follows each change of
 * document or page, so the label and buttons match what is shown.
 */
#include "ReportViewer.h"

#include "ReportFileChooser.h"

#include "report/Render.h"
#include "report/Report.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kPageGap = 12; // grey border around the page, in pixels

// Zoom choices; 0 and -1 are "Page Width" and "Whole Page".
const int kZooms[] = {0, -1, 50, 75, 100, 150, 200};

} // namespace

// One page of the laid-out document, drawn as the printer would draw it.
class ReportPageView : public QWidget {
public:
    explicit ReportPageView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageView"));
        // Opaque painting is declared because paintEvent fills the whole widget before drawing the
        // page.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Only a pointer is kept; whoever holds the document must call this again before freeing it.
    void setPage(const report::Document* doc, int page) {
        m_doc = doc;
        m_page = page;
        update();
    }
    // Pixels per point at this zoom.
    void setZoom(qreal pixelsPerPoint) {
        // The widget is sized to the page at this scale plus the gap on each side, so the scroll
        // area scrolls over it: a 595-point-wide page at 1.5 pixels per point is 893 + 24 = 917
        // pixels wide.
        m_perPoint = pixelsPerPoint;
        if (m_doc)
            resize(qCeil(m_doc->geometry.width * m_perPoint) + 2 * kPageGap,
                   qCeil(m_doc->geometry.height * m_perPoint) + 2 * kPageGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        // With no document or a page out of range, only the grey background is painted.
        if (!m_doc || m_page < 0 || m_page >= m_doc->pages.size())
            return;
        const QRectF paper(kPageGap, kPageGap, m_doc->geometry.width * m_perPoint,
                           m_doc->geometry.height * m_perPoint);
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(paper.topLeft());
        // The page is drawn at the screen's own scale; fonts grow with the painter's scale.
        const qreal screenScale = logicalDpiX() / 72.0;
        // At 96 dpi the screen scale is 4/3, so 1.5 pixels per point gives a painter scale of
        // 1.125, and drawPage is told the 4/3 it was divided by.
        p.scale(m_perPoint / screenScale, m_perPoint / screenScale);
        report::drawPage(p, *m_doc, m_doc->pages.at(m_page), screenScale);
    }

private:
    const report::Document* m_doc = nullptr;
    int m_page = 0;
    qreal m_perPoint = 1;
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("crViewer"));
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrViewer"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets an object name and a shortcut, and is returned so the constructor can keep
    // it in a member.
    const auto action = [bar](const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        return a;
    };
    m_actPrint = action("actPrint", QStringLiteral("&Print"), QKeySequence::Print);
    m_actExport = action("actExport", QStringLiteral("&Export"), QKeySequence::Save);
    bar->addSeparator();
    m_actFirst =
        action("actFirstPage", QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_actPrevious =
        action("actPreviousPage", QStringLiteral("<"), QKeySequence::MoveToPreviousPage);
    m_lblPage = new QLabel(bar);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    m_lblPage->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_lblPage);
    m_actNext = action("actNextPage", QStringLiteral(">"), QKeySequence::MoveToNextPage);
    m_actLast = action("actLastPage", QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End));
    bar->addSeparator();
    m_cboZoom = new QComboBox(bar);
    m_cboZoom->setObjectName(QStringLiteral("cboZoom"));
    // Each item carries its zoom code as data; applyZoom and resizeEvent read that code, never the
    // text.
    for (int z : kZooms)
        m_cboZoom->addItem(z == 0    ? QStringLiteral("Page Width")
                           : z == -1 ? QStringLiteral("Whole Page")
                                     : QStringLiteral("%1%").arg(z),
                           z);
    bar->addWidget(m_cboZoom);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_actPrint, &QAction::triggered, this, [this]() {
        bool useDefault = true;
        // A receiver clears the flag to print in its own way; otherwise the report prints through
        // printOut(1) and a failure shows the report's last error.
        emit PrintButtonClicked(&useDefault);
        if (useDefault && m_report && !m_report->printOut(1))
            ui::MsgBox(m_report->lastError().description, ui::Icon::Warning, ui::Buttons::Ok,
                       QString(), this);
    });
    connect(m_actExport, &QAction::triggered, this, [this]() {
        bool useDefault = true;
        emit ExportButtonClicked(&useDefault);
        if (useDefault)
            defaultExport();
    });
    connect(m_actFirst, &QAction::triggered, this, [this]() { showPage(0); });
    connect(m_actPrevious, &QAction::triggered, this, [this]() { showPage(m_page - 1); });
    connect(m_actNext, &QAction::triggered, this, [this]() { showPage(m_page + 1); });
    connect(m_actLast, &QAction::triggered, this, [this]() { showPage(pageCount() - 1); });
    // Changing the zoom choice re-scales the current document at once.
    connect(m_cboZoom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ReportViewer::applyZoom);
    // With no document yet, the label is empty and every action is disabled.
    updatePageControls();
}

ReportViewer::~ReportViewer() = default;

// A new source discards the old layout and clears the widget's pointer to it; nothing is shown
// until ViewReport lays the new report out.
void ReportViewer::ReportSource(report::Report* report) {
    m_report = report;
    m_doc.reset();
    m_page = 0;
    m_view->setPage(nullptr, 0);
    updatePageControls();
}

// Returns false when there is no report or its layout gives none; the controls are updated either
// way, so they disable.
bool ReportViewer::ViewReport() {
    m_doc.reset();
    m_page = 0;
    if (m_report)
        m_doc = m_report->layout();
    m_view->setPage(m_doc.get(), 0);
    // Zoom is applied after setPage, so setZoom sizes the widget from the new document's geometry.
    applyZoom();
    updatePageControls();
    return m_doc != nullptr;
}

int ReportViewer::pageCount() const {
    return m_doc ? int(m_doc->pages.size()) : 0;
}

void ReportViewer::showPage(int page) {
    // Moves past either end are ignored; each accepted move scrolls the view back to the top of
    // the page.
    if (!m_doc || page < 0 || page >= pageCount())
        return;
    m_page = page;
    m_view->setPage(m_doc.get(), page);
    m_scroll->verticalScrollBar()->setValue(0);
    updatePageControls();
}

void ReportViewer::updatePageControls() {
    const int n = pageCount();
    // Pages show one-based: m_page 0 of 3 reads "Page 1 of 3".
    m_lblPage->setText(n == 0 ? QString() : QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(n));
    m_actFirst->setEnabled(m_page > 0);
    m_actPrevious->setEnabled(m_page > 0);
    m_actNext->setEnabled(m_page + 1 < n);
    m_actLast->setEnabled(m_page + 1 < n);
    m_actPrint->setEnabled(m_doc != nullptr);
    m_actExport->setEnabled(m_doc != nullptr);
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Page Width and Whole Page follow the window.
    if (m_cboZoom->currentData().toInt() <= 0)
        applyZoom();
}

void ReportViewer::applyZoom() {
    if (!m_doc)
        return;
    const int z = m_cboZoom->currentData().toInt();
    // The room leaves out both gaps and a vertical scrollbar's width, so a page fitted to the
    // width needs no horizontal scrollbar when the vertical one shows; each side counts as at
    // least 100 pixels.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap) -
                       QSize(m_scroll->verticalScrollBar()->sizeHint().width(), 0);
    const qreal byWidth = qMax(100, room.width()) / m_doc->geometry.width;
    const qreal byHeight = qMax(100, room.height()) / m_doc->geometry.height;
    // With room 600 by 400 and a 595 by 842 point page, Page Width gives about 1.008 pixels per
    // point and Whole Page takes the smaller 0.475; a fixed 100% at 96 dpi gives 96/72, about
    // 1.333.
    const qreal perPoint = z == 0    ? byWidth
                           : z == -1 ? qMin(byWidth, byHeight)
                                     : z / 100.0 * logicalDpiX() / 72.0;
    m_view->setZoom(perPoint);
}

void ReportViewer::defaultExport() {
    if (!m_report)
        return;
    lmprint::SaveFileRequest request;
    request.title = QStringLiteral("Export");
    // The report's title is offered as the file name, and no folder is given.
    request.fileName = m_report->title();
    request.filter = QStringLiteral("Acrobat PDF|*.pdf");
    request.suffix = QStringLiteral("pdf");
    const QString path = lmprint::ChooseSaveFile(this, request);
    // An empty path means the dialog was cancelled, so nothing is exported.
    if (!path.isEmpty() && !m_report->exportToFile(report::ExportFormat::Pdf, path))
        ui::MsgBox(m_report->lastError().description, ui::Icon::Warning, ui::Buttons::Ok, QString(),
                   this);
}
