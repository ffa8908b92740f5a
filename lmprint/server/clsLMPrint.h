#pragma once

#include <QObject>
#include <QString>

class frmPrinting;

// The printing object the main program creates: it holds the print selection dialog (one per
// process, kept while any clsLMPrint lives) and passes the names the reports print.
class clsLMPrint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LMPrintCallback READ LMPrintCallback)
    Q_PROPERTY(QString Pharmacy READ Pharmacy WRITE setPharmacy)
    Q_PROPERTY(QString Pharmacist READ Pharmacist WRITE setPharmacist)
public:
    // Where the callback object is exported on each client's connection.
    static constexpr char CallbackPath[] = "/clsLMPrintCallback";

    explicit clsLMPrint(QObject* parent = nullptr);
    ~clsLMPrint() override;

    void ResetHiddenSections();
    // Exports the shared callback object on the caller's connection and returns its path.
    QString LMPrintCallback();
    void RefreshPatientList();
    QString Pharmacy() const;
    void setPharmacy(const QString& value);
    QString Pharmacist() const;
    void setPharmacist(const QString& value);
    void ShowPrintForm(const QString& sReviewID);

    // The dialog every clsLMPrint of the process shares, loaded on first use.
    static frmPrinting* form();
};
