/*
 * Builds one reference tab from its definition and runs its list, browse, add, edit, save and
 * cancel cycle. The constructor creates a data source over the reviews database, one bound box per
 * defined field, and a list bound to the same source. A user's pick in the list finds the row by
 * key, which puts the boxes on it. Add and Edit unlock the boxes and lock the list until Save or
 * Cancel returns the page to list mode through the host's mode.
 */
#include "ReferencePage.h"

#include "frmSysOpt.h"

#include "bound/BoundList.h"
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "db/FieldHelpers.h"
#include "helpers/ErrorLog.h"
#include "helpers/NewGuidText.h"
#include "helpers/ReviewsDb.h"
#include "ui/MsgBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

ReferencePage::ReferencePage(const ReferencePageDef& def, frmSysOpt* host, QWidget* parent)
    : OptionsPage(host, parent), m_def(def) {
    setObjectName(QStringLiteral("fra") + def.name);
    // The page owns the data source; every box and the list read the same current row from it.
    m_data = new bound::DataSource(lumira::ReviewsDb(), def.source, this);
    m_data->setObjectName(QStringLiteral("dat") + def.name);

    auto* layout = new QHBoxLayout(this);
    auto* listFrame = new QGroupBox(def.listCaption, this);
    auto* listLayout = new QVBoxLayout(listFrame);
    m_list = new bound::BoundListBox(listFrame);
    m_list->setObjectName(QStringLiteral("lst") + def.name);
    m_list->setMinimumWidth(220);
    listLayout->addWidget(m_list);
    layout->addWidget(listFrame);

    auto* detail = new QGroupBox(def.detailCaption, this);
    detail->setObjectName(QStringLiteral("fra") + def.name + QStringLiteral("Details"));
    auto* form = new QFormLayout(detail);
    for (const ReferencePageDef::Box& b : def.boxes) {
        auto* box = new bound::BoundLineEdit(detail);
        box->setObjectName(QStringLiteral("txt") + b.field);
        box->setMinimumWidth(260);
        box->setDataField(b.field);
        box->setDataSource(m_data);
        if (b.caption.isEmpty())
            form->addRow(QString(), box);
        else
            form->addRow(b.caption, box);
        // The hash serves lookups by field name. The list keeps the definition's order for
        // enabling and disabling.
        m_boxes.insert(b.field, box);
        m_boxList << box;
    }
    layout->addWidget(detail, 1);

    // The rows are loaded before the list is bound to them. A failed load is only logged, so the
    // page is still built, with an empty list.
    if (!m_data->refresh())
        lumira::LogError(QStringLiteral("frmSysOpt.") + def.name, m_data->lastError());
    m_list->setRowSource(m_data);
    m_list->setListField(def.listField);
    m_list->setBoundColumn(def.keyField);
    // Only the user's choice counts: a list filled again keeps its choice without a find.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && m_list->hasFocus())
            listClicked();
    });
    // A click on the row that is already current raises no currentRowChanged, so clicks are
    // handled as well.
    connect(m_list, &QListWidget::itemClicked, this, [this] { listClicked(); });
}

void ReferencePage::setEditing(bool editing) {
    for (bound::BoundLineEdit* b : std::as_const(m_boxList))
        b->setEnabled(editing);
    // The list is locked while editing so no other row can be chosen in the middle of an edit.
    m_list->setEnabled(!editing);
}

void ReferencePage::arrive() {
    setEditing(false);
    listMode();
}

void ReferencePage::listMode() {
    m_list->clearSelection();
    host()->setMode(frmSysOpt::Mode::List);
}

QString ReferencePage::chosenKey() const {
    return m_list->boundText();
}

void ReferencePage::reload() {
    if (!m_data->refresh())
        lumira::LogError(QStringLiteral("frmSysOpt.") + m_def.name, m_data->lastError());
}

void ReferencePage::listClicked() {
    // While an edit is open, clicks are ignored, so the bound row is not moved under the user's
    // changes.
    if (host()->mode() == frmSysOpt::Mode::Edit)
        return;
    const QString key = chosenKey();
    if (key.isEmpty())
        return;
    // Browse mode is set before the find runs. A failed find is only logged and leaves the mode as
    // Browse.
    host()->setMode(frmSysOpt::Mode::Browse);
    // The key is a value: it reaches the find as a parameter.
    if (!m_data->findFirst(m_def.keyField + QStringLiteral(" = ?"), {key}))
        lumira::LogError(QStringLiteral("frmSysOpt.") + m_def.name, m_data->lastError());
}

void ReferencePage::add() {
    // A new row gets a fresh identifier text in its key column at once. If either step fails,
    // cancelUpdate drops the half-made row and the page stays as it was.
    if (!m_data->addNew() ||
        !m_data->recordset()->setValue(m_def.newKeyField, lumira::NewGuidText())) {
        lumira::LogError(QStringLiteral("frmSysOpt.") + m_def.name, m_data->lastError());
        m_data->cancelUpdate();
        return;
    }
    setEditing(true);
    if (bound::BoundLineEdit* name = box(QStringLiteral("Name")))
        name->setFocus();
    host()->setMode(frmSysOpt::Mode::Edit);
}

void ReferencePage::edit() {
    m_data->updateControls();
    db::Recordset* rs = m_data->recordset();
    if (!rs || !db::EnsureEditing(*rs)) {
        // The row went meanwhile (another copy of the program deleted it).
        const db::Error error = rs ? rs->lastError() : m_data->lastError();
        ui::MsgBox(QStringLiteral("Lumira could not edit ") + m_def.saveFailureWhat +
                       QStringLiteral(".") + QLatin1Char('\n') + QString::number(error.number) +
                       QStringLiteral(", ") + error.text,
                   ui::Icon::Warning, ui::Buttons::Ok, m_def.saveFailureTitle, this);
        // The rows are read again so the vanished row leaves the list before the page goes back to
        // list mode.
        reload();
        setEditing(false);
        listMode();
        return;
    }
    setEditing(true);
    if (bound::BoundLineEdit* first = box(m_def.editFocusField))
        first->setFocus();
    host()->setMode(frmSysOpt::Mode::Edit);
}

void ReferencePage::save() {
    bound::BoundLineEdit* name = box(QStringLiteral("Name"));
    // A blank or all-space Name blocks the save: nothing is written and the focus goes back to the
    // box. A definition without a Name box skips this check.
    if (name && name->text().trimmed().isEmpty()) {
        ui::MsgBox(m_def.emptyNameMessage, ui::Icon::None, ui::Buttons::Ok, QString(), this);
        name->setFocus();
        return;
    }
    if (!m_data->updateRecord()) {
        // The edit stays open with every value the user typed.
        const db::Error error = m_data->lastError();
        lumira::LogError(QStringLiteral("frmSysOpt.") + m_def.name, error);
        ui::MsgBox(QStringLiteral("Lumira could not save ") + m_def.saveFailureWhat +
                       QStringLiteral(".") + QLatin1Char('\n') + QString::number(error.number) +
                       QStringLiteral(", ") + error.text,
                   ui::Icon::Warning, ui::Buttons::Ok, m_def.saveFailureTitle, this);
        return;
    }
    // Only after a successful write does the page leave editing, clear the list's choice and call
    // the afterSave hook.
    setEditing(false);
    listMode();
    afterSave();
}

void ReferencePage::cancel() {
    // Discards the pending add or edit before the boxes are locked again.
    m_data->cancelUpdate();
    setEditing(false);
    listMode();
}
