#pragma once

#include "ReportRecipients.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmPrinting;

// "Save / Send Report": the current report exported as PDF or RTF, saved to a file or attached
// to a new e-mail to the review's doctor, the facility and other addresses. A new one each time.
class frmSaveReport : public QDialog {
    Q_OBJECT
public:
    frmSaveReport(frmPrinting& dialog, QWidget* parent = nullptr);

    // The default name and the recipients as found at load.
    const lmprint::Recipients& recipients() const { return m_known; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableEmailControls();
    void nameEdited(const QString& text);
    void ok();
    bool exportTo(const QString& path);
    QString reportsFolder() const;

    QRadioButton* m_optPDF;
    QRadioButton* m_optRTF;
    QRadioButton* m_optEmail;
    QRadioButton* m_optFile;
    QLineEdit* m_txtFileName;
    QGroupBox* m_fraEmail;
    QCheckBox* m_chkDoctor;
    QLabel* m_lblDoctor;
    QLineEdit* m_txtDoctor;
    QCheckBox* m_chkFacility;
    QLabel* m_lblFacility;
    QLineEdit* m_txtFacility;
    QLabel* m_lblOther;
    QLineEdit* m_txtOther;
    QCheckBox* m_chkRemember;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdCancel;

    lmprint::Recipients m_known;
};
