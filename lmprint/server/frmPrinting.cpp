/*
 * Implements the print selection dialog: printer and text font, print options, an optional date
 * range and nursing home, and a list of patient reviews to print as PMP, IRF or CMR forms or as a
 * list. Start-up is spread over timer ticks in runStep, and FinishStartUp completes it at once for
 * callers that need it. Each print runs enterBusy (the client save hand-shake), SelectionFormula,
 * PrintKind (prepare, printer, font, print or preview) and leaveBusy. The shared print state holds
 * the database, report holder and chosen font.
 */
#include "frmPrinting.h"

#include "PrinterChoice.h"
#include "SentTask.h"
#include "clsLMPrintCallback.h"
#include "designs/PrintFont.h"
#include "frmPrintHelp.h"
#include "frmReport.h"
#include "modLMPrint.h"

#include "db/Recordset.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first entry fillFacilities adds; combo index 0 stands for no facility filter in
// RefreshPatientList.
const QString AllHomes = QStringLiteral("All Nursing Homes");

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A combo box that tells its window before its list drops down, so the list can be read again.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeDropDown;
    // The hook runs before the popup opens, so items it adds or replaces are the ones the user
    // sees.
    void showPopup() override {
        if (beforeDropDown)
            beforeDropDown();
        QComboBox::showPopup();
    }
};

QList<lmprint::PrinterEntry> installedPrinters() {
    QList<lmprint::PrinterEntry> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        printers << lmprint::PrinterEntry{info.printerName(), info.description()};
    return printers;
}

// 0 gives "No reviews", 1 gives "1 review", 3 gives "3 reviews".
QString countText(int n) {
    if (n == 0)
        return QStringLiteral("No reviews");
    if (n == 1)
        return QStringLiteral("1 review");
    return QString::number(n) + QStringLiteral(" reviews");
}

} // namespace

frmPrinting::frmPrinting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPrinting"));
    setWindowTitle(QStringLiteral("Lumira Printing"));

    auto* printer = new QGroupBox(QStringLiteral("Printer"), this);
    printer->setObjectName(QStringLiteral("fraPrinter"));
    auto* printerCombo = new DropDownCombo(printer);
    m_cboPrinter = printerCombo;
    m_cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    // The printer list is read again each time it drops down, so printers added or removed since
    // are reflected.
    printerCombo->beforeDropDown = [this]() { FillPrinterList(); };
    auto* fontCombo = new DropDownCombo(printer);
    m_cboFont = fontCombo;
    m_cboFont->setObjectName(QStringLiteral("cboFont"));
    m_cboFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cboFont->setMinimumContentsLength(18);
    // Building the font list runs under a wait cursor, so it is skipped when the printer is the
    // same as the one it was last built for.
    fontCombo->beforeDropDown = [this]() {
        if (m_cboPrinter->currentText() != m_fontListPrinter) {
            m_fontListPrinter = m_cboPrinter->currentText();
            FillFontList();
        }
    };
    m_cboFontSize = new QComboBox(printer);
    m_cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    m_cboFontSize->addItems(lmprint::FontSizes());
    // No size is chosen yet; readSettings or FillFontList picks one.
    m_cboFontSize->setCurrentIndex(-1);
    auto* lblFont = new QLabel(QStringLiteral("Font for free-form text:"), printer);
    auto* lblSampleCaption = new QLabel(QStringLiteral("Sample:"), printer);
    m_lblSample = new QLabel(QString::fromLatin1(lmprint::FontSampleText), printer);
    m_lblSample->setObjectName(QStringLiteral("lblSample"));
    m_lblSample->setMinimumHeight(28);
    // Hidden until ShowFontSample has a real font and size to draw.
    m_lblSample->hide();
    m_picHelp = new QToolButton(printer);
    m_picHelp->setObjectName(QStringLiteral("picHelp"));
    m_picHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    m_picHelp->setAutoRaise(true);
    m_picHelp->setToolTip(QStringLiteral("Printers, Fonts, and Missing Text (F1)"));
    auto* printerLayout = new QGridLayout(printer);
    printerLayout->addWidget(m_cboPrinter, 0, 0, 1, 4);
    printerLayout->addWidget(m_picHelp, 0, 4, 2, 1, Qt::AlignTop);
    printerLayout->addWidget(lblFont, 1, 0);
    printerLayout->addWidget(m_cboFont, 1, 1);
    printerLayout->addWidget(m_cboFontSize, 1, 2);
    printerLayout->addWidget(lblSampleCaption, 2, 0);
    printerLayout->addWidget(m_lblSample, 2, 1, 1, 3);
    printerLayout->setColumnStretch(1, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_chkPrintAll = new QCheckBox(QStringLiteral("Print All &Forms"), options);
    m_chkPrintAll->setObjectName(QStringLiteral("chkPrintAll"));
    m_chkPreview = new QCheckBox(QStringLiteral("Print Pre&view"), options);
    m_chkPreview->setObjectName(QStringLiteral("chkPreview"));
    m_txtCopies = new QLineEdit(QStringLiteral("1"), options);
    m_txtCopies->setObjectName(QStringLiteral("txtCopies"));
    // The validator lets 0 to 99 be typed; editingFinished then brings the value into 1 to 9.
    m_txtCopies->setValidator(new QIntValidator(0, 99, m_txtCopies));
    m_txtCopies->setMaximumWidth(40);
    m_lblCopies = new QLabel(QStringLiteral("C&opy"), options);
    m_lblCopies->setObjectName(QStringLiteral("lblCopies"));
    m_lblCopies->setBuddy(m_txtCopies);
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(m_chkPrintAll);
    optionsLayout->addWidget(m_chkPreview);
    optionsLayout->addStretch();
    optionsLayout->addWidget(m_txtCopies);
    optionsLayout->addWidget(m_lblCopies);

    auto* dates = new QGroupBox(QStringLiteral("Set Date Range"), this);
    dates->setObjectName(QStringLiteral("fraDateRange"));
    m_chkDate = new QCheckBox(QStringLiteral("Print via &Date"), dates);
    m_chkDate->setObjectName(QStringLiteral("chkPrintViaDate"));
    m_lblFrom = new QLabel(QStringLiteral("From:"), dates);
    m_lblFrom->setObjectName(QStringLiteral("lblFrom"));
    m_txtFrom = new QLineEdit(dates);
    m_txtFrom->setObjectName(QStringLiteral("txtFromDate"));
    m_lblTo = new QLabel(QStringLiteral("To:"), dates);
    m_lblTo->setObjectName(QStringLiteral("lblTo"));
    m_txtTo = new QLineEdit(dates);
    m_txtTo->setObjectName(QStringLiteral("txtToDate"));
    m_cmdSetDate = button(dates, "cmdSetDate", QStringLiteral("Se&t"));
    auto* datesLayout = new QHBoxLayout(dates);
    datesLayout->addWidget(m_chkDate);
    datesLayout->addSpacing(8);
    for (QLineEdit* box : {m_txtFrom, m_txtTo}) {
        box->setMaxLength(11);
        // Eleven characters and a width measured on "00 MMM 0000" plus a margin, so a day, month
        // abbreviation and year fit.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) +
                             16);
        // The event filter rewrites typed keys through DateBoxKey; the boxes stay disabled until
        // Print via Date is checked.
        box->installEventFilter(this);
        box->setEnabled(false);
        // Any edit by the user enables Set, so the changed range can be applied.
        connect(box, &QLineEdit::textEdited, m_cmdSetDate,
                [this]() { m_cmdSetDate->setEnabled(true); });
    }
    datesLayout->addWidget(m_lblFrom);
    datesLayout->addWidget(m_txtFrom);
    datesLayout->addWidget(m_lblTo);
    datesLayout->addWidget(m_txtTo);
    datesLayout->addWidget(m_cmdSetDate);
    datesLayout->addStretch();
    m_lblFrom->setEnabled(false);
    m_lblTo->setEnabled(false);
    m_cmdSetDate->setEnabled(false);

    auto* lblHome = new QLabel(QStringLiteral("&Nursing Home"), this);
    m_cboNursingHome = new QComboBox(this);
    m_cboNursingHome->setObjectName(QStringLiteral("cboNursingHome"));
    lblHome->setBuddy(m_cboNursingHome);
    m_cmdAll = button(this, "cmdAll", QStringLiteral("&All"));
    m_cmdAll->setEnabled(false);
    m_chkLatest = new QCheckBox(QStringLiteral("Only show patient's latest &review"), this);
    m_chkLatest->setObjectName(QStringLiteral("chkLatestReview"));
    m_chkLatest->setChecked(true);
    m_chkDeceased = new QCheckBox(QStringLiteral("Sho&w Deceased"), this);
    m_chkDeceased->setObjectName(QStringLiteral("chkShowDeceased"));

    auto* reviews = new QGroupBox(QStringLiteral("Select Patient Reviews"), this);
    m_lstPatients = new QListWidget(reviews);
    m_lstPatients->setObjectName(QStringLiteral("lstPatients"));
    // Each click toggles one entry without clearing the others; shift-click ranges are added by
    // listClicked.
    m_lstPatients->setSelectionMode(QAbstractItemView::MultiSelection);
    (new QVBoxLayout(reviews))->addWidget(m_lstPatients);

    m_cmdSelectAll = button(this, "cmdSelectAll", QStringLiteral("S&elect All"));
    m_cmdUnselectAll = button(this, "cmdUnselectAll", QStringLiteral("&Unselect All"));
    m_cmdPrintList =
        button(this, "cmdPrintList", QStringLiteral("Print &List of selected reviews"));
    m_lblSelected = new QLabel(this);
    m_lblSelected->setObjectName(QStringLiteral("lblSelected"));
    m_cmdPMP = button(this, "cmdPMP", QStringLiteral("Print &PMP"));
    m_cmdIRF = button(this, "cmdIRF", QStringLiteral("Print &IRF"));
    m_cmdCMR = button(this, "cmdCMR", QStringLiteral("Print C&MR"));
    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("&Print"));
    // Print is shown instead of the three form buttons only while Print All Forms is checked; Stop
    // only while busy.
    m_cmdPrint->hide();
    m_cmdStop = button(this, "cmdStop", QStringLiteral("&Stop"));
    m_cmdStop->hide();
    m_cmdClose = button(this, "cmdClose", QStringLiteral("&Close"));
    for (int i = 0; i < 2; ++i) {
        m_lblProgress[i] = new QLabel(this);
        m_lblProgress[i]->setObjectName(QStringLiteral("lblProgress%1").arg(i));
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(printer, 0, 0, 1, 3);
    grid->addWidget(options, 1, 0, 1, 3);
    grid->addWidget(dates, 2, 0, 1, 3);
    auto* homeRow = new QHBoxLayout;
    homeRow->addWidget(lblHome);
    homeRow->addWidget(m_cboNursingHome, 1);
    homeRow->addWidget(m_cmdAll);
    grid->addLayout(homeRow, 3, 0, 1, 3);
    grid->addWidget(m_chkLatest, 4, 0, 1, 2);
    grid->addWidget(m_chkDeceased, 4, 2);
    grid->addWidget(reviews, 5, 0, 1, 2);
    auto* side = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_cmdPMP), static_cast<QWidget*>(m_cmdIRF),
                       static_cast<QWidget*>(m_cmdCMR), static_cast<QWidget*>(m_cmdPrint),
                       static_cast<QWidget*>(m_cmdStop)})
        side->addWidget(w);
    side->addStretch();
    side->addWidget(m_lblProgress[0]);
    side->addWidget(m_lblProgress[1]);
    side->addWidget(m_cmdClose);
    grid->addLayout(side, 5, 2);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_cmdSelectAll);
    listRow->addWidget(m_cmdUnselectAll);
    listRow->addWidget(m_lblSelected, 1);
    grid->addLayout(listRow, 6, 0, 1, 2);
    grid->addWidget(m_cmdPrintList, 7, 0, 1, 2);
    grid->setRowStretch(5, 1);
    resize(600, 640);

    connect(m_cmdClose, &QPushButton::clicked, this, &frmPrinting::reject);
    connect(m_cmdSelectAll, &QPushButton::clicked, this, [this]() {
        // The list stays where the user scrolled it, on the same entry.
        const int top = m_lstPatients->verticalScrollBar()->value();
        QListWidgetItem* current = m_lstPatients->currentItem();
        m_lstPatients->selectAll();
        if (current)
            m_lstPatients->setCurrentItem(current, QItemSelectionModel::NoUpdate);
        m_lstPatients->verticalScrollBar()->setValue(top);
        updateButtons();
    });
    connect(m_cmdUnselectAll, &QPushButton::clicked, this, [this]() {
        m_lstPatients->clearSelection();
        updateButtons();
    });
    connect(m_lstPatients, &QListWidget::itemSelectionChanged, this, &frmPrinting::updateButtons);
    connect(m_lstPatients, &QListWidget::itemClicked, this, &frmPrinting::listClicked);
    // The viewport filter records whether Shift was held at the mouse press, which listClicked
    // uses to select ranges.
    m_lstPatients->viewport()->installEventFilter(this);
    connect(m_cboPrinter, qOverload<int>(&QComboBox::activated), this,
            [this](int) { updateButtons(); });
    connect(m_cboFont, qOverload<int>(&QComboBox::activated), this, &frmPrinting::ShowFontSample);
    connect(m_cboFontSize, qOverload<int>(&QComboBox::activated), this,
            &frmPrinting::ShowFontSample);
    connect(m_picHelp, &QToolButton::clicked, this, &frmPrinting::ShowHelp);
    connect(m_chkDate, &QCheckBox::toggled, this, &frmPrinting::dateRangeToggled);
    connect(m_cmdSetDate, &QPushButton::clicked, this, &frmPrinting::RefreshPatientList);
    connect(m_cmdPMP, &QPushButton::clicked, this,
            [this]() { printButton(QStringLiteral("PMP")); });
    connect(m_cmdIRF, &QPushButton::clicked, this,
            [this]() { printButton(QStringLiteral("IRF")); });
    connect(m_cmdCMR, &QPushButton::clicked, this,
            [this]() { printButton(QStringLiteral("CMR")); });
    connect(m_cmdPrintList, &QPushButton::clicked, this,
            [this]() { printButton(QStringLiteral("PAT")); });
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmPrinting::PrintAllForms);
    connect(m_cmdStop, &QPushButton::clicked, this, [this]() {
        // m_cancel stops PrintKind before a preview and PrintReport before printing;
        // CancelPrinting reaches a report already printing.
        m_cancel = true;
        if (lmprint::state().report)
            lmprint::state().report->CancelPrinting();
    });
    connect(m_cmdAll, &QPushButton::clicked, this, [this]() {
        // Index 0 is All Nursing Homes, so All has nothing more to do until another home is
        // chosen.
        m_cboNursingHome->setCurrentIndex(0);
        m_cmdAll->setEnabled(false);
        RefreshPatientList();
    });
    connect(m_cboNursingHome, qOverload<int>(&QComboBox::activated), this, [this](int) {
        m_cmdAll->setEnabled(m_cboNursingHome->currentIndex() > 0);
        RefreshPatientList();
    });
    connect(m_chkLatest, &QCheckBox::toggled, this, &frmPrinting::RefreshPatientList);
    connect(m_chkDeceased, &QCheckBox::toggled, this, &frmPrinting::RefreshPatientList);
    // Preview and Print All Forms exclude each other: checking either unchecks the other.
    connect(m_chkPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chkPrintAll->setChecked(false);
    });
    connect(m_chkPrintAll, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chkPreview->setChecked(false);
        m_cmdPrint->setVisible(on);
        m_cmdPMP->setVisible(!on);
        m_cmdIRF->setVisible(!on);
        m_cmdCMR->setVisible(!on);
    });
    connect(m_txtCopies, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only the text "1" reads Copy; "01" or an empty box reads Copies.
        m_lblCopies->setText(text == QLatin1String("1") ? QStringLiteral("C&opy")
                                                        : QStringLiteral("C&opies"));
    });
    connect(m_txtCopies, &QLineEdit::editingFinished, this, [this]() {
        bool ok = false;
        const int n = m_txtCopies->text().toInt(&ok);
        // Empty, non-numeric or below 1 becomes 1, and above 9 becomes 9: "42" becomes "9", "0"
        // becomes "1".
        m_txtCopies->setText(QString::number(!ok || n < 1 ? 1 : qMin(n, 9)));
    });

    m_timer = new QTimer(this);
    // A 1 ms interval runs one start-up step per tick, letting the dialog draw between steps.
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, &frmPrinting::onTimer);
    m_timer->start();
    // Filled now so activated can tell whether there are no printers.
    FillPrinterList();
    updateButtons();
}

frmPrinting::~frmPrinting() {
    // Settings are saved as the dialog is destroyed; saveSettings does nothing when the database
    // is closed.
    saveSettings();
    delete m_frmReport;
}

void frmPrinting::runStep() {
    // Once start-up is done, further ticks and FinishStartUp calls do nothing here.
    if (startUpDone())
        return;
    lmprint::PrintState& s = lmprint::state();
    // Step numbers not listed fall to default and only advance the counter.
    switch (m_step) {
    case 2:
        // The working directory is set before the database is opened.
        QDir::setCurrent(s.programDir);
        lmprint::OpenDatabase();
        break;
    case 4:
        readSettings();
        break;
    case 5:
        fillFacilities();
        break;
    case 6:
        // The counter moves past 6 before Reset because Reset calls FinishStartUp, which would
        // otherwise run step 6 again and recurse; returning here keeps step 7 from being skipped.
        m_step = 7; // Reset finishes the start-up itself
        Reset();
        return;
    case 7:
        // The report window is made once, with this dialog as its parent.
        if (!m_frmReport)
            m_frmReport = new frmReport(this);
        break;
    case 8:
        // The timer stops once start-up is over; PrintReport restarts it for progress.
        m_timer->stop();
        break;
    default:
        break;
    }
    ++m_step;
}

// Runs the remaining start-up steps synchronously, so the database, settings, facilities and
// report window exist when this returns.
void frmPrinting::FinishStartUp() {
    while (!startUpDone())
        runStep();
}

void frmPrinting::readSettings() {
    lmprint::PrintState& s = lmprint::state();
    db::Recordset rs(s.database);
    if (!s.database.isOpen() ||
        !rs.open(QStringLiteral("select * from System_Parameters"),
                 db::RecordsetType::ForwardOnly) ||
        rs.eof())
        return;
    // Without a printer preview stays forced on, whatever was saved.
    const QVariant preview = rs.value(QStringLiteral("Preview"));
    // A null column leaves the check box as it is.
    if (!preview.isNull() && m_chkPreview->isEnabled())
        m_chkPreview->setChecked(preview.toBool());
    const QVariant all = rs.value(QStringLiteral("PrintAll"));
    if (!all.isNull() && m_chkPrintAll->isEnabled())
        m_chkPrintAll->setChecked(all.toBool());
    bool ok = false;
    const int copies = rs.value(QStringLiteral("Copies")).toInt(&ok);
    if (ok) {
        // The saved count is clamped: 0 becomes 1 and 12 becomes 9.
        s.copies = qBound(1, copies, 9);
        m_txtCopies->setText(QString::number(s.copies));
    }
    // Only the saved font: the whole list is read when it first drops down.
    const QString font = rs.value(QStringLiteral("PrintFont")).toString();
    // The list is emptied even when no font was saved, leaving no font chosen.
    m_cboFont->clear();
    if (!font.isEmpty()) {
        m_cboFont->addItem(font);
        m_cboFont->setCurrentIndex(0);
    }
    const QVariant size = rs.value(QStringLiteral("PrintFontSize"));
    // findText gives -1 for a size not in the list, which leaves no size selected.
    if (!size.isNull())
        m_cboFontSize->setCurrentIndex(m_cboFontSize->findText(QString::number(size.toInt())));
    const QVariant company = rs.value(QStringLiteral("Company"));
    // A Company value, when present, replaces the pharmacy name held in the print state.
    if (!company.isNull())
        s.pharmacy = company.toString().trimmed();
}

void frmPrinting::saveSettings() {
    lmprint::PrintState& s = lmprint::state();
    if (!s.database.isOpen())
        return;
    // Failures are ignored: the settings are a convenience.
    s.database.execute(
        QStringLiteral("update System_Parameters set Preview = ?, PrintAll = ?, "
                       "Copies = ?"),
        {m_chkPreview->isChecked(), m_chkPrintAll->isChecked(), m_txtCopies->text().toInt()});
    // Each on its own, so one that cannot be written does not keep the other.
    s.database.execute(QStringLiteral("update System_Parameters set PrintFont = ?"),
                       {m_cboFont->currentText()});
    bool isNumber = false;
    const int size = m_cboFontSize->currentText().toInt(&isNumber);
    s.database.execute(QStringLiteral("update System_Parameters set PrintFontSize = ?"),
                       {isNumber ? QVariant(size) : QVariant()});
}

void frmPrinting::fillFacilities() {
    // The current choice is kept by name and found again after the reload; a facility that has
    // gone falls back to All Nursing Homes.
    const QString current = m_cboNursingHome->currentText();
    m_cboNursingHome->clear();
    // m_nhids runs one behind the combo: combo index i maps to m_nhids[i - 1], because index 0 is
    // All Nursing Homes.
    m_nhids.clear();
    m_cboNursingHome->addItem(AllHomes);
    db::Recordset rs(lmprint::state().database);
    if (lmprint::state().database.isOpen() &&
        rs.open(QStringLiteral("SELECT * FROM Nursing_Home ORDER BY name"),
                db::RecordsetType::ForwardOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            m_cboNursingHome->addItem(rs.value(QStringLiteral("Name")).toString());
            m_nhids << rs.value(QStringLiteral("NHID")).toString();
        }
    }
    const int i = m_cboNursingHome->findText(current);
    m_cboNursingHome->setCurrentIndex(i < 0 ? 0 : i);
}

void frmPrinting::RefreshFacilities() {
    fillFacilities();
    // Clearing the list and the remembered key makes RefreshPatientList run its query again even
    // if nothing else changed.
    m_lstPatients->clear();
    m_lastQuery.clear();
    RefreshPatientList();
}

void frmPrinting::Reset() {
    FinishStartUp();
    {
        // Signals are blocked so unchecking does not run dateRangeToggled, which would refresh the
        // list before the fields below are reset.
        const QSignalBlocker block(m_chkDate);
        m_chkDate->setChecked(false);
    }
    for (QLineEdit* box : {m_txtFrom, m_txtTo}) {
        box->clear();
        box->setEnabled(false);
    }
    m_lblFrom->setEnabled(false);
    m_lblTo->setEnabled(false);
    m_cmdSetDate->setEnabled(false);
    m_cboNursingHome->setCurrentIndex(0);
    m_cmdAll->setEnabled(false);
    RefreshPatientList();
}

void frmPrinting::RefreshPatientList() {
    lmprint::Filter filter;
    if (m_chkDate->isChecked()) {
        if (!validateDateRange(&filter.from, &filter.to)) {
            // The list keeps its entries; nothing is printed by the filters until fixed.
            m_filter = lmprint::Condition();
            m_cmdSetDate->setEnabled(true);
            return;
        }
        m_cmdSetDate->setEnabled(false);
    }
    const int home = m_cboNursingHome->currentIndex();
    // Index 0, or an index with no matching NHID, drops the facility filter and puts the combo
    // back on All Nursing Homes.
    if (home > 0 && home - 1 < m_nhids.size())
        filter.nhid = m_nhids.at(home - 1);
    else {
        m_cboNursingHome->setCurrentIndex(0);
        m_cmdAll->setEnabled(false);
    }
    filter.showDeceased = m_chkDeceased->isChecked();
    filter.latestOnly = m_chkLatest->isChecked();
    m_filter = lmprint::FilterCondition(filter);
    const QString query = lmprint::ListQuery(m_filter);
    // The facility and dates are bound: the query text alone does not tell two lists apart.
    QString key = query;
    for (const QVariant& p : m_filter.params)
        key += QLatin1Char('\n') + p.toString();
    // With the same key and a non-empty list no query is run; an empty list is queried again each
    // time.
    if (key == m_lastQuery && m_lstPatients->count() > 0) {
        m_anchor = m_lstPatients->currentRow();
        updateButtons();
        return;
    }
    m_lastQuery = key;
    m_lstPatients->clear();
    m_reviewIds.clear();
    db::Recordset rs(lmprint::state().database);
    if (lmprint::state().database.isOpen() &&
        rs.open(query, db::RecordsetType::ForwardOnly, m_filter.params)) {
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant date = rs.value(2);
            // Each entry shows columns 0 and 1, a dash, and the date from column 2 in the system
            // short format; a null date leaves the text ending in " - ".
            auto* item = new QListWidgetItem(
                rs.value(0).toString() + QStringLiteral(", ") + rs.value(1).toString() +
                    QStringLiteral(" - ") +
                    (date.isNull()
                         ? QString()
                         : QLocale::system().toString(date.toDate(), QLocale::ShortFormat)),
                m_lstPatients);
            // The row stores an index into m_reviewIds rather than the id itself; ListPatReviewID
            // resolves it.
            item->setData(Qt::UserRole, int(m_reviewIds.size()));
            // The date is kept as data for SingleSelection, apart from its formatted text.
            item->setData(Qt::UserRole + 1, date.toDate());
            m_reviewIds << rs.value(3).toString();
        }
    }
    m_anchor = m_lstPatients->currentRow();
    updateButtons();
}

bool frmPrinting::validateDateRange(QDate* from, QDate* to) {
    const lmprint::DateRange range = lmprint::CheckDateRange(m_txtFrom->text(), m_txtTo->text());
    // Neither date entered gives one warning and no range.
    if (range.bothEmpty) {
        ui::MsgBox(QStringLiteral("To use the \"Date Range\" feature you must enter at least one "
                                  "of the \"From\" and \"To\" dates."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Date Range"), this);
        return false;
    }
    // Both boxes are looked at, so both faults are told at once.
    const struct {
        QLineEdit* box;
        bool invalid;
        const char* name;
    } boxes[] = {{m_txtFrom, range.fromInvalid, "Start Date"},
                 {m_txtTo, range.toInvalid, "Finish Date"}};
    for (const auto& b : boxes) {
        if (!b.invalid)
            continue;
        ui::MsgBox(QStringLiteral("The date you entered is not valid."), ui::Icon::Warning,
                   ui::Buttons::Ok,
                   QLatin1Char('"') + QString::fromLatin1(b.name) + QStringLiteral("\" Date Field"),
                   this);
        // When both dates are invalid, focus ends on the finish date, the last one handled.
        b.box->setFocus();
    }
    // Valid boxes are rewritten with CheckDateRange's text even when the other box failed.
    if (!range.fromInvalid)
        m_txtFrom->setText(range.fromText);
    if (!range.toInvalid)
        m_txtTo->setText(range.toText);
    if (!range.ok())
        return false;
    *from = range.from;
    *to = range.to;
    return true;
}

void frmPrinting::dateRangeToggled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(m_lblFrom), static_cast<QWidget*>(m_lblTo),
                       static_cast<QWidget*>(m_txtFrom), static_cast<QWidget*>(m_txtTo),
                       static_cast<QWidget*>(m_cmdSetDate)})
        w->setEnabled(on);
    // Turning the range on only enables and focuses the boxes; the list changes when Set is
    // pressed.
    if (on) {
        m_txtFrom->setFocus();
        return;
    }
    m_cboNursingHome->setFocus();
    m_txtFrom->clear();
    m_txtTo->clear();
    RefreshPatientList();
}

bool frmPrinting::eventFilter(QObject* watched, QEvent* event) {
    if (m_lstPatients && watched == m_lstPatients->viewport() &&
        event->type() == QEvent::MouseButtonPress)
        m_shiftClick = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
    if ((watched == m_txtFrom || watched == m_txtTo) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Tab, Delete, Backspace) do what they always do.
        if (text.size() != 1 || !text.at(0).isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return QDialog::eventFilter(watched, event);
        // DateBoxKey gives the character to insert, and a null result drops the key; in both cases
        // the original key is consumed by returning true.
        const QChar typed = lmprint::DateBoxKey(text.at(0));
        if (!typed.isNull()) {
            auto* box = static_cast<QLineEdit*>(watched);
            box->insert(typed);
            m_cmdSetDate->setEnabled(true);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPrinting::listClicked(QListWidgetItem* item) {
    const int clicked = m_lstPatients->row(item);
    if (clicked < 0)
        return;
    // A range is applied only with Shift held at the press and a valid anchor other than the
    // clicked row: anchor 2 and a selected row 5 set rows 2, 3 and 4 selected, row 5 already being
    // so.
    if (m_shiftClick && m_anchor >= 0 && m_anchor != clicked && m_anchor < m_lstPatients->count()) {
        // Everything from the anchor up to the clicked entry takes the clicked entry's state.
        const int top = m_lstPatients->verticalScrollBar()->value();
        const bool state = item->isSelected();
        const int step = clicked > m_anchor ? 1 : -1;
        // Signals are blocked so each row change does not run updateButtons; it runs once at the
        // end.
        const QSignalBlocker block(m_lstPatients);
        for (int i = m_anchor; i != clicked; i += step)
            m_lstPatients->item(i)->setSelected(state);
        m_lstPatients->verticalScrollBar()->setValue(top);
    }
    // The clicked row becomes the anchor for the next shift-click.
    m_anchor = clicked;
    updateButtons();
}

void frmPrinting::ShowPrintForm(const QString& sReviewID) {
    // Reset clears the date range and the nursing home choice before the review is looked for.
    Reset();
    if (!sReviewID.isEmpty()) {
        for (int i = 0; i < m_lstPatients->count(); ++i) {
            QListWidgetItem* item = m_lstPatients->item(i);
            // Every entry is set or cleared, so only rows with this id stay selected; an empty id
            // leaves the selection as Reset left it.
            const bool match = ListPatReviewID(i) == sReviewID;
            item->setSelected(match);
            if (match)
                m_lstPatients->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    updateButtons();
    // An open preview window comes to the front instead of this dialog.
    if (m_frmReport && m_frmReport->isVisible()) {
        m_frmReport->raise();
        m_frmReport->activateWindow();
    } else {
        show();
        raise();
        activateWindow();
    }
}

QString frmPrinting::ListPatReviewID(int index) const {
    if (index < 0 || index >= m_lstPatients->count())
        return QString();
    const int at = m_lstPatients->item(index)->data(Qt::UserRole).toInt();
    // Out-of-range rows and stored indexes give an empty id.
    return at >= 0 && at < m_reviewIds.size() ? m_reviewIds.at(at) : QString();
}

QStringList frmPrinting::selectedIds() const {
    QStringList ids;
    for (int i = 0; i < m_lstPatients->count(); ++i)
        if (m_lstPatients->item(i)->isSelected())
            ids << ListPatReviewID(i);
    return ids;
}

void frmPrinting::ShowProgress(const QString& text, int line) {
    if (line < 0 || line > 1)
        return;
    m_lblProgress[line]->setText(text);
    if (text.isEmpty())
        m_lblProgress[1]->clear();
}

void frmPrinting::FillPrinterList() {
    const QString remembered = m_cboPrinter->currentText();
    // Signals are blocked while the combo is emptied and refilled.
    const QSignalBlocker block(m_cboPrinter);
    m_cboPrinter->clear();
    m_printerQueues.clear();
    const QList<lmprint::PrinterEntry> printers = installedPrinters();
    if (printers.isEmpty()) {
        // Nothing to print on: only a preview can be asked for, and it needs no printer fonts.
        m_chkPreview->setChecked(true);
        m_chkPreview->setEnabled(false);
        m_chkPrintAll->setEnabled(false);
        m_cboFont->clear();
        m_cboFont->setEnabled(false);
        m_cboFontSize->setEnabled(false);
        m_lblSample->hide();
        return;
    }
    m_chkPreview->setEnabled(true);
    m_chkPrintAll->setEnabled(true);
    const lmprint::PrinterList list =
        lmprint::BuildPrinterList(printers, remembered, QPrinterInfo::defaultPrinterName());
    m_cboPrinter->addItems(list.texts);
    m_printerQueues = list.queues;
    m_cboPrinter->setCurrentIndex(list.selected);
}

void frmPrinting::FillFontList() {
    const int printer = m_cboPrinter->currentIndex();
    // Without a valid printer the font controls are disabled and their contents left as they are.
    if (printer < 0 || printer >= m_printerQueues.size()) {
        m_cboFont->setEnabled(false);
        m_cboFontSize->setEnabled(false);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool isNumber = false;
    int size = m_cboFontSize->currentText().toInt(&isNumber);
    // No size chosen, or one that is not a number, falls back to DefaultFontSize for the font
    // test.
    if (m_cboFontSize->currentIndex() < 0 || !isNumber)
        size = lmprint::DefaultFontSize;
    const QString keep = m_cboFont->currentText().isEmpty()
                             ? QString::fromLatin1(lmprint::DefaultFontText)
                             : m_cboFont->currentText();
    // The printer is sent the same fonts the screen draws with (they are embedded in the job),
    // so its fonts are the system's fonts that write Latin text.
    const QStringList fonts = lmprint::UsableFonts(QFontDatabase::families(),
                                                   QFontDatabase::families(QFontDatabase::Latin),
                                                   size, lmprint::MakeSystemFont);
    {
        const QSignalBlocker block(m_cboFont);
        m_cboFont->clear();
        m_cboFont->addItems(fonts);
        // The current font, or DefaultFontText when none, is found again in the new list; if
        // missing, the first entry is taken.
        m_cboFont->setCurrentIndex(m_cboFont->findText(keep));
        if (m_cboFont->currentIndex() < 0)
            m_cboFont->setCurrentIndex(0);
    }
    if (m_cboFontSize->currentIndex() < 0)
        m_cboFontSize->setCurrentIndex(1);
    ShowFontSample();
    m_cboFont->setEnabled(true);
    m_cboFontSize->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void frmPrinting::ShowFontSample() {
    const QString font = m_cboFont->currentText();
    // No sample is shown when either combo has no choice or the font is the default entry.
    if (m_cboFont->currentIndex() < 0 || m_cboFontSize->currentIndex() < 0 || font.isEmpty() ||
        font == QLatin1String(lmprint::DefaultFontText)) {
        m_lblSample->hide();
        return;
    }
    QFont sample(font, m_cboFontSize->currentText().toInt());
    // NoFontMerging keeps missing characters from being drawn in another font, so the sample shows
    // the chosen font as it is.
    sample.setStyleStrategy(QFont::NoFontMerging);
    m_lblSample->setFont(sample);
    m_lblSample->show();
}

bool frmPrinting::SelectChosenPrinter() {
    const QString remembered = m_cboPrinter->currentText();
    // The list is read again so a printer removed since it was chosen is caught before printing.
    FillPrinterList();
    const int chosen = m_cboPrinter->currentIndex();
    if (chosen < 0 || chosen >= m_printerQueues.size()) {
        ui::MsgBox(lmprint::NoPrinterText(remembered), ui::Icon::Warning, ui::Buttons::Ok,
                   QStringLiteral("Lumira - Print Report"), this);
        m_cboPrinter->setFocus();
        return false;
    }
    // The queue name, not the displayed text, is passed to the report.
    report::setCurrentPrinterName(m_printerQueues.at(chosen));
    return true;
}

bool frmPrinting::PrintReport() {
    // A Stop pressed earlier ends here without printing.
    if (m_cancel)
        return false;
    report::Report* r = lmprint::state().report ? lmprint::state().report->Report() : nullptr;
    if (!r)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_printing = true;
    // Stop and the progress line stay alive while the pages are made.
    r->setYield([]() { QApplication::processEvents(); });
    // The start-up timer, its steps done, now ticks every 250 ms into progressTick while
    // m_printing is set.
    m_timer->setInterval(250);
    m_timer->start();
    // Copies are clamped to 1 to 9 again; an empty box gives 1.
    const bool printed = r->printOut(qBound(1, m_txtCopies->text().toInt(), 9));
    r->setYield(nullptr);
    QApplication::restoreOverrideCursor();
    // The list of reviews is not a review's forms: it posts nothing.
    lmprint::PrintState& s = lmprint::state();
    // Only a print that succeeded and is not the review list ticks the sent task, for the reviews
    // in the printed records.
    if (printed && s.report->Kind() != QLatin1String("PAT"))
        lmprint::TickSentTask(s.database, lmprint::PrintedReviews(r->records()), sys::Today());
    return printed;
}

void frmPrinting::onTimer() {
    if (!startUpDone()) {
        runStep();
        return;
    }
    // When not printing, a tick stops the timer.
    if (m_printing)
        progressTick();
    else
        m_timer->stop();
}

void frmPrinting::progressTick() {
    const report::Report* r = lmprint::state().report ? lmprint::state().report->Report() : nullptr;
    const report::PrintingStatus status = r ? r->printingStatus() : report::PrintingStatus();
    // A completed status ends the progress display and the timer.
    if (status.completed) {
        m_timer->stop();
        m_printing = false;
        m_lastProgress.clear();
        ShowProgress(QString(), 0);
        return;
    }
    // During Print All Forms the count is of reviews, such as "2 of 5"; otherwise of records
    // within the report.
    const QString progress =
        m_printAllCount > 0
            ? QStringLiteral("%1 of %2").arg(m_printAllPosition).arg(m_printAllCount)
            : QStringLiteral("%1 of %2").arg(status.recordsDone).arg(status.recordsTotal);
    // The label is rewritten only when the text changes.
    if (progress != m_lastProgress) {
        m_lastProgress = progress;
        ShowProgress(QStringLiteral("Review ") + progress, 1);
    }
    // Lets Stop and repaints be handled between ticks.
    QApplication::processEvents();
}

void frmPrinting::ShowHelp() {
    lmprint::frmHelp help(this);
    help.exec();
}

void frmPrinting::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPrinting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Deferred with a zero timer so activated runs after the window has been shown.
    QTimer::singleShot(0, this, &frmPrinting::activated);
}

void frmPrinting::activated() {
    // The no-printers warning is shown once for each dialog.
    if (!m_warned && m_cboPrinter->count() == 0) {
        m_warned = true;
        // Not the dialog's child: the main program may release the dialog while the box is open.
        const QPointer<frmPrinting> self(this);
        ui::MsgBox(QStringLiteral("There are no printers configured on\n"
                                  "this computer.  Before you can print\n"
                                  "or preview you must configure at least\n"
                                  "one printer and restart Lumira."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira Printing"));
        // The dialog may have been deleted while the box was open; nothing more is touched then.
        if (!self)
            return;
    }
    m_lstPatients->setFocus();
    updateButtons();
}

void frmPrinting::updateButtons() {
    const int n = int(m_lstPatients->selectedItems().size());
    m_lblSelected->setText(QStringLiteral("(") + countText(n) + QStringLiteral(" selected)"));
    // Print buttons need not busy, at least one printer and at least one selected review; 3
    // selected with a printer enables them.
    const bool on = !m_busy && m_cboPrinter->count() > 0 && n > 0;
    for (QPushButton* b : {m_cmdPrintList, m_cmdPrint, m_cmdCMR, m_cmdIRF, m_cmdPMP})
        b->setEnabled(on);
}

bool frmPrinting::enterBusy() {
    m_busy = true;
    updateButtons();
    m_cmdStop->show();
    m_cmdClose->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowProgress(QStringLiteral("Processing"), 0);
    ShowProgress(QStringLiteral("Refreshing..."), 1);
    // The save hand-shake may block for the client's answer and then the token wait.
    const bool ok = lmprint::Callback().RequestUpdateBeforePrintOk();
    activateWindow();
    repaint();
    // On refusal the busy cursor is removed here; on success it stays until leaveBusy.
    if (!ok)
        QApplication::restoreOverrideCursor();
    ShowProgress(QString(), 0);
    return ok;
}

void frmPrinting::leaveBusy() {
    m_cmdStop->hide();
    m_cmdClose->setEnabled(true);
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_busy = false;
    updateButtons();
}

QString frmPrinting::SelectionFormula() {
    if (!enterBusy())
        return QString::fromLatin1(lmprint::InvalidFormula);
    const int selected = int(m_lstPatients->selectedItems().size());
    lmprint::Condition c;
    // A partial selection, or no filter condition, prints the selected ids; all entries or none
    // selected with a filter uses the list's filter, so all 40 entries of one home print by its
    // condition instead of 40 ids.
    if ((selected > 0 && selected < m_lstPatients->count()) || m_filter.sql.isEmpty()) {
        c = lmprint::ReviewsCondition(selectedIds());
    } else {
        c = m_filter;
        // Formulas that test the Selected column need it set: every row is cleared, then the rows
        // the filter matches are set, using the filter's SQL tail and parameters.
        if (lmprint::NeedsSelectedColumn(c.formula)) {
            db::Database& d = lmprint::state().database;
            d.execute(QStringLiteral(
                "update Patient_Details set Selected = False where Selected = True"));
            d.execute(QStringLiteral("update Patient_Details pd set Selected = True") + c.sql,
                      c.params);
        }
    }
    m_selection = c;
    return c.formula;
}

QString frmPrinting::chosenPrinter() const {
    return m_cboPrinter->currentText();
}

void frmPrinting::printButton(const QString& kind) {
    PrintKind(kind, SelectionFormula());
}

bool frmPrinting::PrintKind(const QString& kind, const QString& formula, bool partOfPrintAll) {
    // A refused hand-shake arrives as InvalidFormula; it ends the busy state unless Print All
    // Forms owns it.
    if (formula == QLatin1String(lmprint::InvalidFormula)) {
        if (!partOfPrintAll)
            leaveBusy();
        return false;
    }
    bool started = false;
    // Too long a formula, as many separately selected ids give, is refused with advice on
    // narrowing the selection.
    if (formula.size() > lmprint::MaxFormulaLength) {
        ui::MsgBox(QStringLiteral("You have selected too many individual reviews to report.\n"
                                  "Try doing one or more of the following:\n"
                                  "- Choose only one Facility / Nursing Home at a time\n"
                                  "- Choose ALL the reviews displayed in the list\n"
                                  "- Choose blocks of reviews by sections of the alphabet"),
                   ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Lumira Reporting"), this);
    } else if (chosenPrinter().isEmpty()) {
        ui::MsgBox(QStringLiteral("You must select a printer before printing or previewing"),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira - Print Report"),
                   this);
    } else {
        m_cancel = false;
        ShowProgress(QStringLiteral("Processing ") + kind, 0);
        ShowProgress(QStringLiteral("Loading..."), 1);
        lmprint::clsReport& holder = lmprint::ReportHolder();
        // Each step must succeed in order: preparing the report, having a report object, then a
        // printer still present.
        if (holder.Prepare(kind, formula) && holder.Report() && SelectChosenPrinter()) {
            const lmprint::PrintFont font =
                lmprint::TakePrintFont(m_cboFont->currentText(), m_cboFontSize->currentText());
            lmprint::state().printFont = font.name;
            lmprint::state().printFontSize = font.size;
            if (!m_chkPreview->isChecked()) {
                started = PrintReport();
            } else {
                ShowProgress(QStringLiteral("Previewing"), 1);
                // Makes sure the report window exists before it is used.
                FinishStartUp();
                m_frmReport->setWindowTitle(QStringLiteral("Lumira Report Preview - ") + kind);
                QApplication::processEvents();
                // processEvents lets a pending Stop be seen before the preview opens.
                if (!m_cancel) {
                    started = true;
                    // Modal: the report holder may be gone when it returns.
                    m_frmReport->Display();
                }
            }
        }
    }
    ShowProgress(QString(), 0);
    // Within Print All Forms the busy state is left once, by PrintAllForms, after every review.
    if (!partOfPrintAll)
        leaveBusy();
    return started;
}

lmprint::SelectedEntry frmPrinting::SingleSelection() const {
    lmprint::SelectedEntry entry;
    const QList<QListWidgetItem*> selected = m_lstPatients->selectedItems();
    // Only exactly one selected entry fills the result; otherwise single stays false.
    if (selected.size() == 1) {
        entry.single = true;
        entry.text = selected.first()->text();
        entry.date = selected.first()->data(Qt::UserRole + 1).toDate();
    }
    return entry;
}

QString frmPrinting::FacilityText() const {
    return m_cboNursingHome->currentText();
}

void frmPrinting::PrintAllForms() {
    if (!enterBusy()) {
        // A refused hand-shake still needs leaveBusy to undo what enterBusy set.
        leaveBusy();
        return;
    }
    const QStringList ids = selectedIds();
    // The total counts every id, including ones skipped below, while the position counts only
    // those printed.
    m_printAllCount = int(ids.size());
    int n = 0;
    for (const QString& id : ids) {
        if (!lmprint::IsIdentifierText(id))
            continue;
        m_printAllPosition = ++n;
        ShowProgress(QStringLiteral("Review %1 of %2").arg(n).arg(ids.size()), 1);
        // The id passed IsIdentifierText before it is quoted into the formula.
        const QString formula =
            QStringLiteral("{patient_details.ReviewID} = '") + id + QLatin1Char('\'');
        // Forms print in PMP, IRF, CMR order; the first one that does not start, such as after
        // Stop, ends the whole run.
        if (!PrintKind(QStringLiteral("PMP"), formula, true) ||
            !PrintKind(QStringLiteral("IRF"), formula, true) ||
            !PrintKind(QStringLiteral("CMR"), formula, true))
            break;
    }
    // Zeroed so progress counts records again for single prints.
    m_printAllPosition = 0;
    m_printAllCount = 0;
    leaveBusy();
}

// While any user holds the dialog, Esc and Close only hide it; with none it is rejected normally.
void frmPrinting::reject() {
    // Held by the main program: only hidden.
    if (m_uses > 0)
        hide();
    else
        QDialog::reject();
}

void frmPrinting::closeEvent(QCloseEvent* event) {
    // The window close is refused and the dialog hidden while any user holds it.
    if (m_uses > 0) {
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}
