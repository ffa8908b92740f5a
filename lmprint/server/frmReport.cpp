/*
 * Preview window of the print dialog. Display takes the report held in the shared print state,
 * shows it in a ReportViewer and runs modally. The viewer's Print and Export buttons hand the work
 * back to the owning frmPrinting, which prints the report or opens the save window. Closing,
 * printing or finding no report hides the window, reactivates the dialog and drops the report from
 * the shared state.
 */
#include "frmReport.h"

#include "ReportViewer.h"
#include "frmPrinting.h"
#include "frmSaveReport.h"
#include "modLMPrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

frmReport::frmReport(frmPrinting* dialog) : QDialog(dialog), m_dialog(dialog) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Lumira Report Preview"));
    setSizeGripEnabled(true);
    m_viewer = new ReportViewer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
    resize(900, 700);
    connect(m_viewer, &ReportViewer::PrintButtonClicked, this, &frmReport::onPrint);
    connect(m_viewer, &ReportViewer::ExportButtonClicked, this, &frmReport::onExport);
}

void frmReport::Display() {
    lmprint::PrintState& s = lmprint::state();
    report::Report* report = s.report ? s.report->Report() : nullptr;
    // With a holder but no report, the holder is still reset, so nothing stale stays in the shared
    // state.
    if (!report) {
        closePreview();
        dropReport();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_viewer->ReportSource(report);
    m_viewer->ViewReport();
    // The dialog's busy cursor goes too: the preview takes the user's input now.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void frmReport::closePreview() {
    hide();
    if (m_dialog && m_dialog->isVisible())
        m_dialog->activateWindow();
}

void frmReport::dropReport() {
    m_viewer->ReportSource(nullptr);
    lmprint::state().report.reset();
}

void frmReport::onPrint(bool* useDefault) {
    *useDefault = false;
    closePreview();
    if (m_dialog)
        m_dialog->PrintReport();
    // Dropped only after PrintReport, which still needs the prepared report.
    dropReport();
}

void frmReport::onExport(bool* useDefault) {
    *useDefault = false;
    if (!m_dialog)
        return;
    frmSaveReport save(*m_dialog, this);
    save.exec();
}

void frmReport::closeEvent(QCloseEvent* event) {
    // The window stays loaded: closing only hides it and lets the report go.
    if (lmprint::state().report)
        lmprint::state().report->CancelPrinting();
    // Ignoring the event keeps the window loaded; closePreview only hides it.
    event->ignore();
    closePreview();
    dropReport();
}

void frmReport::reject() {
    close();
}
