#pragma once

#include "PriorPurposes.h"

#include <QDialog>
#include <QVector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The drug purpose window: up to five purposes entered earlier for the same drug in any review,
// newest first, to copy with Alt+1..5; the drug name can be corrected too.
class frmPurpose : public QDialog {
    Q_OBJECT
public:
    // True when the user pressed OK: the two texts then hold the window's name and purpose;
    // otherwise they are left as they were. An empty name returns false at once.
    static bool GetPurpose(QWidget* frmOwner, QString& sDrugName, QString& sPurpose);
    // The window, once loaded (tests drive it while it is shown).
    static frmPurpose* loaded();

    QLineEdit* txtName;
    QPlainTextEdit* txtPurpose;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QVector<QPlainTextEdit*> txtPriorPurpose;
    QVector<QPushButton*> cmdCopyPurpose;

    int priorCount() const { return int(m_prior.shown().size()); }
    // Copies prior purpose box number index into the purpose; beeps when there is none.
    void CopyPurpose(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    explicit frmPurpose(QWidget* owner);
    void CollectPriorPurposes(const QString& drugName);
    void offerFrom(const QString& sql, const QString& value);

    lumira::drugs::PriorPurposes m_prior;
    bool m_accepted = false;
};
