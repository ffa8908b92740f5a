#pragma once

#include "PrintSelection.h"
#include "ReportFileName.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QToolButton;
class frmReport;

// "Lumira Printing": the print selection dialog of the printing server.
class frmPrinting : public QDialog {
    Q_OBJECT
public:
    explicit frmPrinting(QWidget* parent = nullptr);
    ~frmPrinting() override;

    // Use count: each clsLMPrint holds the dialog while it lives.
    void Use() { ++m_uses; }
    int Release() { return m_uses = qMax(0, m_uses - 1); }
    int uses() const { return m_uses; }

    // Runs what is left of the stepped start-up.
    void FinishStartUp();
    bool startUpDone() const { return m_step > LastStep; }

    void Reset();
    void RefreshPatientList();
    // The facility list read again, then the review list built anew.
    void RefreshFacilities();
    void ShowPrintForm(const QString& sReviewID);

    QString ListPatReviewID(int index) const;
    QString SelectionSQL() const { return m_selection.sql; }
    // The values bound to SelectionSQL's marks.
    QVariantList SelectionParams() const { return m_selection.params; }
    QString lastListQuery() const { return m_lastQuery; }
    void ShowProgress(const QString& text, int line);

    // The selection as a formula: InvalidFormula when the hand-shake refused.
    QString SelectionFormula();
    // Prints (or previews) one report; true when a print run was started.
    bool PrintKind(const QString& kind, const QString& formula, bool partOfPrintAll = false);
    void PrintAllForms();
    // Prints the prepared report on the chosen printer with the copies asked for; false when
    // Stop was pressed first or the print was refused. Printing a review's forms ticks its "Posted
    // / sent" task when the forms are finished.
    bool PrintReport();

    // What the save window names its file after: the one selected entry, the facility shown.
    lmprint::SelectedEntry SingleSelection() const;
    QString FacilityText() const;
    frmReport* preview() const { return m_frmReport; }

    QListWidget* list() const { return m_lstPatients; }

    // The "Printer" frame.
    void FillPrinterList();
    void FillFontList();
    void ShowFontSample();
    // Before each print: the chosen printer, still there, becomes the one printed on.
    bool SelectChosenPrinter();
    void ShowHelp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int LastStep = 8;

    void runStep();
    void onTimer();
    void progressTick();
    void activated();
    // Checks the date boxes, telling the user what is wrong; false when the range cannot be used.
    bool validateDateRange(QDate* from, QDate* to);
    void dateRangeToggled(bool on);
    void listClicked(QListWidgetItem* item);
    void fillFacilities();
    void readSettings();
    void saveSettings();
    bool enterBusy();
    void leaveBusy();
    void updateButtons();
    void printButton(const QString& kind);
    QStringList selectedIds() const;
    QString chosenPrinter() const;

    QComboBox* m_cboPrinter;
    QComboBox* m_cboFont;
    QComboBox* m_cboFontSize;
    QLabel* m_lblSample;
    QToolButton* m_picHelp;
    QCheckBox* m_chkDate;
    QLabel* m_lblFrom;
    QLabel* m_lblTo;
    QLineEdit* m_txtFrom = nullptr;
    QLineEdit* m_txtTo = nullptr;
    QPushButton* m_cmdSetDate = nullptr;
    QCheckBox* m_chkPrintAll;
    QCheckBox* m_chkPreview;
    QLineEdit* m_txtCopies;
    QLabel* m_lblCopies;
    QComboBox* m_cboNursingHome;
    QPushButton* m_cmdAll;
    QCheckBox* m_chkLatest;
    QCheckBox* m_chkDeceased;
    QListWidget* m_lstPatients = nullptr;
    QPushButton* m_cmdSelectAll;
    QPushButton* m_cmdUnselectAll;
    QPushButton* m_cmdPrintList;
    QLabel* m_lblSelected;
    QPushButton* m_cmdPMP;
    QPushButton* m_cmdIRF;
    QPushButton* m_cmdCMR;
    QPushButton* m_cmdPrint;
    QPushButton* m_cmdStop;
    QPushButton* m_cmdClose;
    QLabel* m_lblProgress[2];
    QTimer* m_timer;
    frmReport* m_frmReport = nullptr;

    QStringList m_printerQueues; // the queue of each printer entry
    QString m_fontListPrinter;   // the printer text the font list was built for
    QStringList m_nhids;         // facility identifier of each combo entry after the first
    QStringList m_reviewIds;
    lmprint::Condition m_filter;
    QString m_lastQuery;
    lmprint::Condition m_selection;
    int m_step = 1;
    int m_uses = 0;
    bool m_busy = false;
    bool m_cancel = false;
    bool m_warned = false;
    int m_anchor = -1;
    bool m_shiftClick = false; // the click on the list came with Shift held
    bool m_printing = false;   // a print run's status is followed by the timer
    int m_printAllPosition = 0;
    int m_printAllCount = 0;
    QString m_lastProgress;
};
