/*
 * Builds the home-review section inside a sheet and keeps it in step with the DMMR record of the
 * current review. The memos are bound fields, but the dose radio buttons and the two lists are
 * not. Restore reads them from the record whenever the data source repositions, and doseChosen
 * writes SelfMedicated at once. List clicks only put the record into edit mode, so that Validate,
 * at save, copies each item's selection into its field. Row i of each list pairs with field i from
 * fieldsOf, so item order and field order must match.
 */
#include "editor/history/HomeReviewSection.h"

#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "editor/history/MultiColumnList.h"
#include "helpers/AppState.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace editor {

// The first character is dropped, then the remaining blanks, then everything from "/". For
// example, "   Cognition/Memory" gives "IssueCognition" and "   Vision" gives "IssueVision".
QString IssueFieldOf(const QString& itemText) {
    QString t = itemText.mid(1);
    int i = 0;
    while (i < t.size() && t.at(i) == QLatin1Char(' '))
        ++i;
    t = t.mid(i);
    const int slash = int(t.indexOf(QLatin1Char('/')));
    if (slash >= 0)
        t = t.left(slash);
    return QStringLiteral("Issue") + t;
}

QStringList HomeIssueItems() {
    QStringList items;
    for (const char* t : {"Vision", "Hearing", "Literacy", "Swallowing", "Cognition/Memory",
                          "Dexterity/Coordination"})
        items << QStringLiteral("   ") + QLatin1String(t);
    return items;
}

QStringList VaccinationItems() {
    QStringList items;
    for (const char* t :
         {"Tetanus", "Rubella", "Influenza", "Hepatitis A", "Hepatitis B", "Pneumococcal"})
        items << QStringLiteral("   ") + QLatin1String(t);
    return items;
}

// Same order as VaccinationItems, because the list's row i is stored in field i.
QStringList VaccinationFields() {
    return {QStringLiteral("VaccTetanus"), QStringLiteral("VaccRubella"),
            QStringLiteral("VaccFlu"),     QStringLiteral("VaccHepA"),
            QStringLiteral("VaccHepB"),    QStringLiteral("VaccPneumococcal")};
}

namespace {

bound::BoundPlainTextEdit* memo(QWidget* parent, const char* name, bound::DataSource* source,
                                const char* field) {
    auto* m = new bound::BoundPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setTabChangesFocus(true);
    m->setFixedHeight(54);
    m->setDataField(QLatin1String(field));
    m->setDataSource(source);
    return m;
}

QStringList fieldsOf(const MultiColumnList* list, const MultiColumnList* issues) {
    // Any list other than the issues list is taken to be the vaccinations list. Issue fields come
    // from the items' own texts.
    if (list != issues)
        return VaccinationFields();
    QStringList fields;
    for (int i = 0; i < list->count(); ++i)
        fields << IssueFieldOf(list->item(i)->text());
    return fields;
}

} // namespace

HomeReviewSection::HomeReviewSection(QFrame* sheet, bound::DataSource* dmmr, ListFocusBox* focus)
    : QObject(sheet), m_source(dmmr) {
    // Assumes the sheet already has a QVBoxLayout; this section's grid is appended below what it
    // holds.
    auto* layout = static_cast<QVBoxLayout*>(sheet->layout());
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    auto* dose = new QGroupBox(QStringLiteral("Dose Administered By"), sheet);
    dose->setObjectName(QStringLiteral("fraDMMRDose"));
    auto* dl = new QHBoxLayout(dose);
    optDMMRMedicateSelf = new QRadioButton(QStringLiteral("Self"), dose);
    optDMMRMedicateSelf->setObjectName(QStringLiteral("optDMMRMedicateSelf"));
    optDMMRMedicateCarer = new QRadioButton(QStringLiteral("Partner / Carer"), dose);
    optDMMRMedicateCarer->setObjectName(QStringLiteral("optDMMRMedicateCarer"));
    dl->addWidget(optDMMRMedicateSelf);
    dl->addWidget(optDMMRMedicateCarer);
    dl->addStretch();
    grid->addWidget(dose, 0, 0, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Equipment / Aids Used:"), sheet), 1, 0);
    txtDMMREquipment = memo(sheet, "txtDMMREquipment", dmmr, "AidsEquip");
    grid->addWidget(txtDMMREquipment, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Storage / Handling / Expiry:"), sheet), 1, 1);
    txtDMMRHandling = memo(sheet, "txtDMMRHandling", dmmr, "HandlingAndExpiry");
    grid->addWidget(txtDMMRHandling, 2, 1);

    auto* issues = new QGroupBox(QStringLiteral("Issues Affecting Medication Use"), sheet);
    issues->setObjectName(QStringLiteral("fraDMMRIssues"));
    auto* il = new QVBoxLayout(issues);
    lstDMMRIssues = new MultiColumnList(2, 3, issues);
    lstDMMRIssues->setObjectName(QStringLiteral("lstDMMRIssues"));
    lstDMMRIssues->addItems(HomeIssueItems());
    il->addWidget(lstDMMRIssues);
    il->addWidget(new QLabel(QStringLiteral("Other Issues:"), issues));
    txtDMMRIssueOther = memo(issues, "txtDMMRIssueOther", dmmr, "IssueOther");
    il->addWidget(txtDMMRIssueOther);
    grid->addWidget(issues, 3, 0);

    auto* vacc = new QGroupBox(QStringLiteral("Vaccinations Up-To-Date"), sheet);
    vacc->setObjectName(QStringLiteral("fraDMMRVacc"));
    auto* vl = new QVBoxLayout(vacc);
    lstDMMRVacc = new MultiColumnList(2, 3, vacc);
    lstDMMRVacc->setObjectName(QStringLiteral("lstDMMRVacc"));
    lstDMMRVacc->addItems(VaccinationItems());
    vl->addWidget(lstDMMRVacc);
    vl->addWidget(new QLabel(QStringLiteral("Other Vaccinations / Comments:"), vacc));
    txtDMMROtherVacc = memo(vacc, "txtDMMROtherVacc", dmmr, "VaccOther");
    vl->addWidget(txtDMMROtherVacc);
    grid->addWidget(vacc, 3, 1);

    focus->track(lstDMMRIssues);
    focus->track(lstDMMRVacc);
    // Each repositioning of the DMMR source refreshes the unbound controls from the new row.
    connect(dmmr, &bound::DataSource::reposition, this, &HomeReviewSection::Restore);
    connect(optDMMRMedicateSelf, &QRadioButton::clicked, this, &HomeReviewSection::doseChosen);
    connect(optDMMRMedicateCarer, &QRadioButton::clicked, this, &HomeReviewSection::doseChosen);
    for (MultiColumnList* l : {lstDMMRIssues, lstDMMRVacc}) {
        // itemPressed catches mouse picks and selectionChanged catches keyboard moves. The focus
        // test keeps changes made by code from counting as edits.
        connect(l, &QListWidget::itemPressed, this, [this, l] { listClicked(l); });
        connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, l] {
            if (l->hasFocus())
                listClicked(l);
        });
    }
}

// True only when the source sits on a real row whose ReviewID equals the review open in the app. A
// row of another review is then neither shown nor written.
bool HomeReviewSection::ourRecord() const {
    db::Recordset* rs = m_source->recordset();
    if (!rs || !rs->isOpen() || rs->eof() || rs->bof())
        return false;
    return rs->value(QStringLiteral("ReviewID")).toString() == lumira::state().CurrentReviewID;
}

void HomeReviewSection::Restore() {
    // Neither choice until the record says which.
    for (QRadioButton* r : {optDMMRMedicateSelf, optDMMRMedicateCarer}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    for (MultiColumnList* l : {lstDMMRIssues, lstDMMRVacc}) {
        // Blocking the selection model keeps these changes from reaching listClicked, so they do
        // not put the record into edit mode.
        const QSignalBlocker quiet(l->selectionModel());
        l->clearSelection();
        l->viewport()->update();
    }
    // The section stays blank when the source is not on this review's row.
    if (!ourRecord())
        return;
    db::Recordset* rs = m_source->recordset();
    const bool self = rs->value(QStringLiteral("SelfMedicated")).toBool();
    (self ? optDMMRMedicateSelf : optDMMRMedicateCarer)->setChecked(true);
    for (MultiColumnList* l : {lstDMMRIssues, lstDMMRVacc}) {
        const QStringList fields = fieldsOf(l, lstDMMRIssues);
        const QSignalBlocker quiet(l->selectionModel());
        // Both bounds guard against a list and its field list having different lengths. Extra
        // items or fields are ignored.
        for (int i = 0; i < l->count() && i < fields.size(); ++i)
            l->item(i)->setSelected(rs->value(fields.at(i)).toBool());
        // NoUpdate moves the current item to the first row without changing the restored
        // selection.
        l->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        l->viewport()->update();
    }
}

void HomeReviewSection::doseChosen() {
    if (!ourRecord())
        return;
    db::Recordset* rs = m_source->recordset();
    const bool self = optDMMRMedicateSelf->isChecked();
    // Writes only on a real change, so clicking the option that is already chosen does not start
    // an edit.
    if (rs->value(QStringLiteral("SelfMedicated")).toBool() == self)
        return;
    // The value is set only when db::EnsureEditing reports success.
    if (db::EnsureEditing(*rs))
        rs->setValue(QStringLiteral("SelfMedicated"), self);
}

void HomeReviewSection::listClicked(MultiColumnList* list) {
    // Items with blank text may not stay selected in the vaccinations list. They are deselected
    // with signals blocked, so the deselection does not re-enter here.
    if (list == lstDMMRVacc) {
        const QSignalBlocker quiet(list->selectionModel());
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected() && list->item(i)->text().trimmed().isEmpty())
                list->item(i)->setSelected(false);
    }
    // Selections are not written here. Putting the record in edit mode is what makes Validate copy
    // them at save.
    db::Recordset* rs = m_source->recordset();
    if (ourRecord())
        db::EnsureEditing(*rs);
}

bool HomeReviewSection::Validate() {
    db::Recordset* rs = m_source->recordset();
    // Without an open record in edit mode there is nothing to write, and saving may go on.
    if (!rs || !rs->isOpen() || rs->editMode() == db::EditMode::None)
        return true;
    for (MultiColumnList* l : {lstDMMRIssues, lstDMMRVacc}) {
        const QStringList fields = fieldsOf(l, lstDMMRIssues);
        for (int i = 0; i < l->count() && i < fields.size(); ++i)
            if (!rs->setValue(fields.at(i), l->item(i)->isSelected()))
                return false;
    }
    return true;
}

} // namespace editor
