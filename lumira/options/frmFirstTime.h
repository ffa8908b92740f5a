#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The welcome window of a first start: the pharmacy name and a first pharmacist. OK saves the
// pharmacy name; the main window then takes the pharmacist as if typed into its own box.
class frmFirstTime : public QDialog {
    Q_OBJECT
public:
    explicit frmFirstTime(QWidget* owner = nullptr);

    QString pharmacist() const;

    QLineEdit* txtPharmacy;
    QLineEdit* txtPharmacist;
    QPushButton* cmdOK;

private:
    void ok();
};
