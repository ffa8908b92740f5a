/*
 * Binds a checklist's selection to the Prob fields of the record behind a data source. Restore
 * copies the fields into the selection when the source repositions, a click or Space puts the
 * record into editing, and Validate writes each changed selection back as a save step. Selection
 * changes made by code run behind signal blockers, so only user actions start an edit.
 */
#include "editor/history/MedProblemsChecklist.h"

#include "bound/DataSource.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "review/MedicalProblems.h"

namespace editor {

namespace {

QString probField(int item) {
    return QStringLiteral("Prob") + QString::number(item);
}

// There is no record when the source or its recordset is absent or closed, or when the cursor is
// past either end, unless a new row is being added.
db::Recordset* record(bound::DataSource* source) {
    db::Recordset* rs = source ? source->recordset() : nullptr;
    if (!rs || !rs->isOpen())
        return nullptr;
    if ((rs->eof() || rs->bof()) && rs->editMode() != db::EditMode::Add)
        return nullptr;
    return rs;
}

} // namespace

QStringList MedicalProblemItems() {
    QStringList items;
    for (const char* t : review::kMedicalProblems)
        items << QStringLiteral("     ") + QLatin1String(t);
    // The two blank fillers come after the problems, so they take indices kProblems and above,
    // which clicked keeps unselected.
    items << QStringLiteral(" ") << QStringLiteral(" ");
    return items;
}

MedProblemsChecklist::MedProblemsChecklist(bound::DataSource* source, QWidget* parent)
    : MultiColumnList(3, 12, parent), m_source(source) {
    setObjectName(QStringLiteral("lstMedProb"));
    addItems(MedicalProblemItems());
    connect(source, &bound::DataSource::reposition, this, &MedProblemsChecklist::Restore);
    connect(this, &QListWidget::itemPressed, this, &MedProblemsChecklist::clicked);
    // Space toggles the current item like a click.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (hasFocus())
            clicked();
    });
}

void MedProblemsChecklist::Restore() {
    const QSignalBlocker quiet(selectionModel());
    clearSelection();
    if (db::Recordset* rs = record(m_source))
        for (int i = 1; i <= kProblems; ++i)
            item(i - 1)->setSelected(rs->value(probField(i)).toBool());
    setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void MedProblemsChecklist::clicked() {
    for (int i = kProblems; i < count(); ++i)
        if (item(i)->isSelected()) {
            // Blocked so that deselecting a filler does not re-enter clicked through
            // selectionChanged.
            const QSignalBlocker quiet(selectionModel());
            item(i)->setSelected(false);
            viewport()->update();
        }
    if (db::Recordset* rs = record(m_source))
        db::EnsureEditing(*rs);
}

bool MedProblemsChecklist::Validate() {
    db::Recordset* rs = record(m_source);
    // Without a record or its Prob1 field there is nothing to write, and that counts as success.
    if (!rs || !rs->hasField(probField(1)))
        return true;
    for (int i = 1; i <= kProblems; ++i) {
        const bool on = item(i - 1)->isSelected();
        if (rs->value(probField(i)).toBool() != on) {
            if (!db::EnsureEditing(*rs) || !rs->setValue(probField(i), on))
                return false;
        }
    }
    return true;
}

} // namespace editor
