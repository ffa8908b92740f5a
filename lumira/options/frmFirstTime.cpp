/*
 * A welcome dialog asks for a pharmacy name and a pharmacist. On OK it stores the pharmacy name in
 * the settings row and, once that succeeds, passes it to the print client. The pharmacist's name
 * is not stored here; the caller reads it back through pharmacist(). OK closes the dialog as
 * accepted whether or not the name was stored.
 */
#include "frmFirstTime.h"

#include "bound/TextLimit.h"
#include "db/Database.h"
#include "printclient/LMPrintClient.h"

#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/ErrorLog.h"
#include "helpers/ReviewsDb.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace lumira;

frmFirstTime::frmFirstTime(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFirstTime"));
    setWindowTitle(QStringLiteral("Welcome"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral(" Welcome to Lumira"), this);
    QFont big = heading->font();
    big.setBold(true);
    // The heading is bold at 1.6 times the default size; for example, 9 points becomes 14.4.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    heading->setFont(big);
    layout->addWidget(heading);
    auto* intro = new QLabel(QStringLiteral("Please enter either or both of a pharmacy name and a "
                                            "pharmacist.  Whatever you enter here will appear on "
                                            "your printed reviews."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout();
    txtPharmacy = new QLineEdit(this);
    txtPharmacy->setObjectName(QStringLiteral("txtPharmacy"));
    txtPharmacy->setMinimumWidth(320);
    // Each box is limited by its database field's definition: the pharmacy by Company in
    // System_Parameters, the pharmacist by Name in User_Details.
    bound::limitToField(
        txtPharmacy,
        ReviewsDb().tableDef(QStringLiteral("System_Parameters")).field(QStringLiteral("Company")));
    txtPharmacist = new QLineEdit(this);
    txtPharmacist->setObjectName(QStringLiteral("txtPharmacist"));
    bound::limitToField(
        txtPharmacist,
        ReviewsDb().tableDef(QStringLiteral("User_Details")).field(QStringLiteral("Name")));
    form->addRow(QStringLiteral("Pharmacy:"), txtPharmacy);
    form->addRow(QStringLiteral("Pharmacist:"), txtPharmacist);
    layout->addLayout(form);
    auto* later = new QLabel(QStringLiteral("(You will be able to change these details any time or "
                                            "add additional pharmacists in the Lumira Options "
                                            "screens.)"),
                             this);
    later->setWordWrap(true);
    layout->addWidget(later);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumWidth(90);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmFirstTime::ok);
    // The width is fixed at 440 pixels or the layout's preferred width, whichever is larger.
    setFixedWidth(qMax(440, sizeHint().width()));
}

QString frmFirstTime::pharmacist() const {
    return txtPharmacist->text();
}

void frmFirstTime::ok() {
    db::Recordset& sp = SystemParameters();
    // Nothing is written when the settings recordset is closed or has no row.
    if (sp.isOpen()) {
        // Moves to the first row only when no edit is open, so an edit already open keeps its
        // place.
        if (sp.editMode() == db::EditMode::None)
            sp.moveFirst();
        // The row is updated only if setting Company left it in an edit. An unchanged name writes
        // nothing and still counts as success.
        if (!sp.eof() &&
            (!db::SetFieldIfChanged(sp, QStringLiteral("Company"), txtPharmacy->text()) ||
             (sp.editMode() != db::EditMode::None && !sp.update()))) {
            // The name can be entered again in the options window.
            LogError(QStringLiteral("frmFirstTime.cmdOK"), sp.lastError());
            sp.cancelUpdate();
        } else if (!sp.eof()) {
            // The printing server read the empty name when it started.
            LMPrint().setPharmacy(txtPharmacy->text());
        }
    }
    // The dialog is accepted even when the name could not be stored.
    accept();
}
