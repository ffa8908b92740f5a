#include "frmPrinting.h"

#include "SentTask.h"
#include "clsLMPrintCallback.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString AllHomes = QStringLiteral("All Nursing Homes");

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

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
    m_cboPrinter = new QComboBox(printer);
    m_cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        m_cboPrinter->addItem(info.printerName());
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty())
        m_cboPrinter->setCurrentText(def);
    (new QVBoxLayout(printer))->addWidget(m_cboPrinter);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_chkPrintAll = new QCheckBox(QStringLiteral("Print All &Forms"), options);
    m_chkPrintAll->setObjectName(QStringLiteral("chkPrintAll"));
    m_chkPreview = new QCheckBox(QStringLiteral("Print Pre&view"), options);
    m_chkPreview->setObjectName(QStringLiteral("chkPreview"));
    m_txtCopies = new QLineEdit(QStringLiteral("1"), options);
    m_txtCopies->setObjectName(QStringLiteral("txtCopies"));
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
    auto* homeRow = new QHBoxLayout;
    homeRow->addWidget(lblHome);
    homeRow->addWidget(m_cboNursingHome, 1);
    homeRow->addWidget(m_cmdAll);
    grid->addLayout(homeRow, 2, 0, 1, 3);
    grid->addWidget(m_chkLatest, 3, 0, 1, 2);
    grid->addWidget(m_chkDeceased, 3, 2);
    grid->addWidget(reviews, 4, 0, 1, 2);
    auto* side = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_cmdPMP), static_cast<QWidget*>(m_cmdIRF),
                       static_cast<QWidget*>(m_cmdCMR), static_cast<QWidget*>(m_cmdPrint),
                       static_cast<QWidget*>(m_cmdStop)})
        side->addWidget(w);
    side->addStretch();
    side->addWidget(m_lblProgress[0]);
    side->addWidget(m_lblProgress[1]);
    side->addWidget(m_cmdClose);
    grid->addLayout(side, 4, 2);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_cmdSelectAll);
    listRow->addWidget(m_cmdUnselectAll);
    listRow->addWidget(m_lblSelected, 1);
    grid->addLayout(listRow, 5, 0, 1, 2);
    grid->addWidget(m_cmdPrintList, 6, 0, 1, 2);
    grid->setRowStretch(4, 1);
    resize(560, 520);

    connect(m_cmdClose, &QPushButton::clicked, this, &frmPrinting::reject);
    connect(m_cmdSelectAll, &QPushButton::clicked, this, [this]() {
        m_lstPatients->selectAll();
        updateButtons();
    });
    connect(m_cmdUnselectAll, &QPushButton::clicked, this, [this]() {
        m_lstPatients->clearSelection();
        updateButtons();
    });
    connect(m_lstPatients, &QListWidget::itemSelectionChanged, this, &frmPrinting::updateButtons);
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
        m_cancel = true;
        if (lmprint::state().report)
            lmprint::state().report->CancelPrinting();
    });
    connect(m_cmdAll, &QPushButton::clicked, this, [this]() {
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
        m_lblCopies->setText(text == QLatin1String("1") ? QStringLiteral("C&opy")
                                                        : QStringLiteral("C&opies"));
    });
    connect(m_txtCopies, &QLineEdit::editingFinished, this, [this]() {
        bool ok = false;
        const int n = m_txtCopies->text().toInt(&ok);
        m_txtCopies->setText(QString::number(!ok || n < 1 ? 1 : qMin(n, 9)));
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, &frmPrinting::runStep);
    m_timer->start();
    updateButtons();
}

frmPrinting::~frmPrinting() {
    saveSettings();
    delete m_frmReport;
}

void frmPrinting::runStep() {
    if (startUpDone())
        return;
    lmprint::PrintState& s = lmprint::state();
    switch (m_step) {
    case 2:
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
        m_step = 7; // Reset finishes the start-up itself
        Reset();
        return;
    case 7:
        if (!m_frmReport)
            m_frmReport = new frmReport(this);
        break;
    case 8:
        m_timer->stop();
        break;
    default:
        break;
    }
    ++m_step;
}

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
    const QVariant preview = rs.value(QStringLiteral("Preview"));
    if (!preview.isNull())
        m_chkPreview->setChecked(preview.toBool());
    const QVariant all = rs.value(QStringLiteral("PrintAll"));
    if (!all.isNull())
        m_chkPrintAll->setChecked(all.toBool());
    bool ok = false;
    const int copies = rs.value(QStringLiteral("Copies")).toInt(&ok);
    if (ok) {
        s.copies = qBound(1, copies, 9);
        m_txtCopies->setText(QString::number(s.copies));
    }
    s.printFont = rs.value(QStringLiteral("PrintFont")).toString().trimmed();
    s.printFontSize = rs.value(QStringLiteral("PrintFontSize")).toInt();
    const QVariant company = rs.value(QStringLiteral("Company"));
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
}

void frmPrinting::fillFacilities() {
    const QString current = m_cboNursingHome->currentText();
    m_cboNursingHome->clear();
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
    m_lstPatients->clear();
    m_lastQuery.clear();
    RefreshPatientList();
}

void frmPrinting::Reset() {
    FinishStartUp();
    m_cboNursingHome->setCurrentIndex(0);
    m_cmdAll->setEnabled(false);
    RefreshPatientList();
}

void frmPrinting::RefreshPatientList() {
    lmprint::Filter filter;
    const int home = m_cboNursingHome->currentIndex();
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
    // The facility is bound: the query text alone does not tell two lists apart.
    const QString key = query + QLatin1Char('\n') + filter.nhid;
    if (key == m_lastQuery && m_lstPatients->count() > 0) {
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
            auto* item = new QListWidgetItem(
                rs.value(0).toString() + QStringLiteral(", ") + rs.value(1).toString() +
                    QStringLiteral(" - ") +
                    (date.isNull()
                         ? QString()
                         : QLocale::system().toString(date.toDate(), QLocale::ShortFormat)),
                m_lstPatients);
            item->setData(Qt::UserRole, int(m_reviewIds.size()));
            item->setData(Qt::UserRole + 1, date.toDate());
            m_reviewIds << rs.value(3).toString();
        }
    }
    updateButtons();
}

void frmPrinting::ShowPrintForm(const QString& sReviewID) {
    Reset();
    if (!sReviewID.isEmpty()) {
        for (int i = 0; i < m_lstPatients->count(); ++i) {
            QListWidgetItem* item = m_lstPatients->item(i);
            const bool match = ListPatReviewID(i) == sReviewID;
            item->setSelected(match);
            if (match)
                m_lstPatients->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    updateButtons();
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

void frmPrinting::updateButtons() {
    const int n = int(m_lstPatients->selectedItems().size());
    m_lblSelected->setText(QStringLiteral("(") + countText(n) + QStringLiteral(" selected)"));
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
    const bool ok = lmprint::Callback().RequestUpdateBeforePrintOk();
    activateWindow();
    repaint();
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
    if ((selected > 0 && selected < m_lstPatients->count()) || m_filter.sql.isEmpty()) {
        c = lmprint::ReviewsCondition(selectedIds());
    } else {
        c = m_filter;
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
    if (formula == QLatin1String(lmprint::InvalidFormula)) {
        if (!partOfPrintAll)
            leaveBusy();
        return false;
    }
    bool started = false;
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
        if (holder.Prepare(kind, formula) && holder.Report()) {
            if (!m_chkPreview->isChecked()) {
                started = PrintReport();
            } else {
                ShowProgress(QStringLiteral("Previewing"), 1);
                FinishStartUp();
                m_frmReport->setWindowTitle(QStringLiteral("Lumira Report Preview - ") + kind);
                QApplication::processEvents();
                if (!m_cancel) {
                    started = true;
                    // Modal: the report holder may be gone when it returns.
                    m_frmReport->Display();
                }
            }
        }
    }
    ShowProgress(QString(), 0);
    if (!partOfPrintAll)
        leaveBusy();
    return started;
}

bool frmPrinting::PrintReport() {
    lmprint::PrintState& s = lmprint::state();
    report::Report* r = s.report ? s.report->Report() : nullptr;
    if (m_cancel || !r)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPrinter printer(QPrinterInfo::printerInfo(chosenPrinter()));
    const bool printed = r->printTo(printer, qBound(1, m_txtCopies->text().toInt(), 9));
    QApplication::restoreOverrideCursor();
    // The list of reviews is not a review's forms: it posts nothing.
    if (printed && s.report->Kind() != QLatin1String("PAT"))
        lmprint::TickSentTask(s.database, lmprint::PrintedReviews(r->records()), sys::Today());
    return printed;
}

lmprint::SelectedEntry frmPrinting::SingleSelection() const {
    lmprint::SelectedEntry entry;
    const QList<QListWidgetItem*> selected = m_lstPatients->selectedItems();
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
        leaveBusy();
        return;
    }
    const QStringList ids = selectedIds();
    int n = 0;
    for (const QString& id : ids) {
        if (!lmprint::IsIdentifierText(id))
            continue;
        ++n;
        ShowProgress(QStringLiteral("Review %1 of %2").arg(n).arg(ids.size()), 1);
        const QString formula =
            QStringLiteral("{patient_details.ReviewID} = '") + id + QLatin1Char('\'');
        if (!PrintKind(QStringLiteral("PMP"), formula, true) ||
            !PrintKind(QStringLiteral("IRF"), formula, true) ||
            !PrintKind(QStringLiteral("CMR"), formula, true))
            break;
    }
    leaveBusy();
}

void frmPrinting::reject() {
    // Held by the main program: only hidden.
    if (m_uses > 0)
        hide();
    else
        QDialog::reject();
}

void frmPrinting::closeEvent(QCloseEvent* event) {
    if (m_uses > 0) {
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}
