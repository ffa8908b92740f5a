#pragma once

#include <QDialog>

class ReportViewer;
class frmPrinting;

// "Lumira Report Preview": the prepared report in the viewer, which fills the window. Loaded
// once with the print selection dialog and hidden, not unloaded, when closed.
class frmReport : public QDialog {
    Q_OBJECT
public:
    explicit frmReport(frmPrinting* dialog);

    // Shows the current report modally; closes the preview when there is none.
    void Display();
    ReportViewer* viewer() const { return m_viewer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void closePreview();
    void dropReport();
    void onPrint(bool* useDefault);
    void onExport(bool* useDefault);

    frmPrinting* m_dialog;
    ReportViewer* m_viewer;
};
