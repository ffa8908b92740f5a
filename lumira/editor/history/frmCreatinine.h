#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace editor {

// The creatinine clearance calculator (Cockcroft and Gault). The caller fills age, weight,
// serum and gender, shows it modally, then reads GotValue, the result and its unit.
class frmCreatinine : public QDialog {
    Q_OBJECT
public:
    explicit frmCreatinine(QWidget* owner = nullptr);

    // A result is shown and the user copied it to the review.
    bool GotValue() const { return m_gotValue; }
    // The result with its unit as it goes into the review ("44.2mL/min").
    QString ResultWithUnit() const;

    QLineEdit* txtAge;
    QLineEdit* txtWeight;
    QLineEdit* txtSerum;
    QRadioButton* optSerumPerMilL;
    QRadioButton* optSerumPerMicL;
    QRadioButton* optMale;
    QRadioButton* optFemale;
    QLineEdit* txtResult;
    QRadioButton* optClearancePerMin;
    QRadioButton* optClearancePerSec;
    QPushButton* cmdCopy;
    QPushButton* cmdCancel;

    // Cancel, Escape and closing the window: no value.
    void reject() override;

private:
    void recompute();
    bool m_gotValue = false;
};

// The calculator of the review editor: loaded on first use, then only hidden, so that it keeps
// its unit and gender choices.
frmCreatinine* CreatinineCalculator(QWidget* owner);

} // namespace editor
