/*
 * A modal window around the sort-order control. The constructor loads the encoded criteria from
 * the system-parameters record into the control. OK calls Save and closes only when it succeeds,
 * while Cancel closes without writing anything. Show centres the window on its owner and reports
 * whether it was accepted.
 */
#include "frmDrugSortOrder.h"

#include "usrSortOrder.h"

#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/ErrorLog.h"
#include "helpers/ReviewsDb.h"
#include "ui/MsgBox.h"

#include <QBoxLayout>
#include <QPushButton>

frmDrugSortOrder::frmDrugSortOrder(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDrugSortOrder"));
    setWindowTitle(QStringLiteral("Lumira - Medication Sort Order"));
    auto* layout = new QVBoxLayout(this);
    sortOrder = new usrSortOrder(this);
    layout->addWidget(sortOrder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    db::Recordset& sp = lumira::SystemParameters();
    // With no open or current system-parameters row, the control keeps its default criteria; the
    // first field is selected in either case.
    if (sp.isOpen() && !sp.eof())
        sortOrder->setEncoded(sp.value(QStringLiteral("DrugSortOrder")).toString());
    sortOrder->lstSortFields->setCurrentRow(0);
}

bool frmDrugSortOrder::Save() {
    db::Recordset& sp = lumira::SystemParameters();
    // With no row to write to, Save fails without a message, so OK leaves the window open.
    if (!sp.isOpen() || sp.eof())
        return false;
    // The update is tried only when the record is in an edit mode after the field is set. A
    // failure in either step is logged and the pending edit is cancelled before the warning is
    // shown.
    if (!db::SetFieldIfChanged(sp, QStringLiteral("DrugSortOrder"), sortOrder->Encoded()) ||
        (sp.editMode() != db::EditMode::None && !sp.update())) {
        const db::Error error = sp.lastError();
        lumira::LogError(QStringLiteral("frmDrugSortOrder.Save"), error);
        sp.cancelUpdate();
        // The window stays open with the user's choice, which would otherwise vanish unsaid.
        ui::MsgBox(QStringLiteral("The sort order could not be saved.") + QLatin1Char('\n') +
                       QString::number(error.number) + QStringLiteral(", ") + error.text,
                   ui::Icon::Warning, ui::Buttons::Ok, windowTitle(), this);
        return false;
    }
    return true;
}

bool frmDrugSortOrder::Show(QWidget* owner) {
    // The window is local to this call and is destroyed once exec returns.
    frmDrugSortOrder w(owner);
    if (owner)
        w.move(owner->geometry().center() - w.rect().center());
    return w.exec() == QDialog::Accepted;
}
