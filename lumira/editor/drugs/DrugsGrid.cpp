/*
 * Shows a review's drug rows in a table bound to the drugs data source through a RecordsetModel,
 * and applies the row rules as the model signals each step. Before-signal handlers run inside the
 * model's call and may change or cancel a value, a new row or a delete. Dates go through
 * ApplyDateRule, new rows copy defaults, written rows get stamps and numbers from counters the
 * caller owns, and deletes strip the drug's number from intervention rows. Lookups close the cell
 * editor, then open a dictionary or the purpose window through static hooks. Move Row and Re-sort
 * rewrite SeqDisplay, and leaving the grid writes the pending row.
 */
#include "DrugsGrid.h"

#include "DrugDateRule.h"
#include "DrugNumbers.h"
#include "InterventionLinks.h"
#include "SortOrder.h"
#include "frmPurpose.h"

#include "bound/DataSource.h"
#include "bound/RecordsetModel.h"
#include "bound/TextLimit.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "dictclient/DictionaryClient.h"
#include "dictclient/frmDictionaryClient.h"
#include "helpers/AppState.h"
#include "helpers/DrugLookupKey.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/ReviewsDb.h"
#include "helpers/SqlText.h"
#include "helpers/clsShowHourglass.h"
#include "sys/Clock.h"
#include "ui/GridColumns.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace lumira::drugs {

namespace {

// The hooks are function-local statics, so setLookup, setDictionary and setPurposeWindow affect
// every DrugsGrid. An empty hook falls back to the built-in windows.
DrugsGrid::LookupFn& lookupSlot() {
    static DrugsGrid::LookupFn fn;
    return fn;
}
// Drugs uses slot 0, and any other value uses slot 1.
DictionaryClient*& dictionarySlot(DrugsGrid::Dictionary which) {
    static DictionaryClient* clients[2] = {nullptr, nullptr};
    return clients[which == DrugsGrid::Dictionary::Drugs ? 0 : 1];
}
DrugsGrid::PurposeFn& purposeSlot() {
    static DrugsGrid::PurposeFn fn;
    return fn;
}

// With no client set for that dictionary it beeps and reports no pick. picked is written only when
// the lookup window returns true.
bool defaultLookup(DrugsGrid::Dictionary which, const QString& text, int selStart, int selLength,
                   QWidget* owner, QString* picked) {
    DictionaryClient* d = dictionarySlot(which);
    if (!d) {
        QApplication::beep();
        return false;
    }
    if (!frmDictionaryClient::Lookup(*d, text, selStart, selLength, owner, false))
        return false;
    *picked = d->SelectedPhraseText();
    return true;
}

const QString kName = QStringLiteral("NAME");
const QString kStart = QStringLiteral("START");
const QString kStop = QStringLiteral("STOP");
const QString kPrescriber = QStringLiteral("PRESCRIBER");
const QString kPurpose = QStringLiteral("PURPOSE");
const QString kSeqDisplay = QStringLiteral("SeqDisplay");
const QString kSeqAdd = QStringLiteral("SeqAdd");
// This is the bit of the patient row's WorkflowComplete mask that markWorkedOn sets.
constexpr qint32 kMedicationsWorkedOn = 32;

bool isLookupField(const QString& field) {
    // The field is upper-cased so model field names match in any case.
    const QString f = field.toUpper();
    return f == kName || f == kPrescriber || f == kPurpose;
}

} // namespace

// Cell editors of the grid: a line edit, with a "..." button in the lookup columns, taking
// no more than the column holds. The numbers the grid gives out are not edited by hand.
class DrugCellDelegate : public bound::CellDelegate {
public:
    DrugCellDelegate(DrugsGrid* grid, bound::RecordsetModel* model)
        : bound::CellDelegate(grid), m_grid(grid), m_model(model) {}

    // Returning null gives SeqAdd no editor, because its value comes from beforeUpdate. Opening
    // any other editor counts as working on the medications.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const QString field = m_model->fieldOf(index.column());
        if (field.compare(kSeqAdd, Qt::CaseInsensitive) == 0)
            return nullptr;
        m_grid->markWorkedOn();
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("txtDrugCell"));
        e->setFrame(false);
        if (isLookupField(field)) {
            QAction* button =
                e->addAction(QApplication::style()->standardIcon(QStyle::SP_ArrowDown),
                             QLineEdit::TrailingPosition);
            button->setToolTip(QStringLiteral("Look up (F4)"));
            // The lookup is queued on a zero timer so it runs after triggered has returned. It
            // does not run while the editor that owns the button is still handling the click,
            // since LookupCell closes that editor.
            QObject::connect(button, &QAction::triggered, m_grid,
                             [g = m_grid] { QTimer::singleShot(0, g, [g] { g->LookupCell(); }); });
        }
        // The grid's eventFilter sees F4 and Alt+Down typed in the editor.
        e->installEventFilter(m_grid);
        // A QPointer turns null once Qt destroys the editor, which is how editor() and
        // finishEditing tell whether a cell is open.
        m_editor = e;
        return e;
    }

    // Commits and closes the open cell editor; its text and selection come back first.
    bool finishEditing(QString* text, int* selStart, int* selLength) {
        // With no open editor the out parameters are left untouched. LookupCell relies on this to
        // keep the text it read from the model.
        if (!m_editor)
            return false;
        QLineEdit* e = m_editor;
        *text = e->text();
        *selStart = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        *selLength = int(e->selectedText().size());
        // commitData comes before closeEditor so the typed text reaches the model, with its column
        // signals, while the editor still exists.
        emit commitData(e);
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
        return true;
    }

    QLineEdit* editor() const { return m_editor; }

private:
    DrugsGrid* m_grid;
    bound::RecordsetModel* m_model;
    mutable QPointer<QLineEdit> m_editor;
};

void DrugsGrid::setLookup(LookupFn lookup) {
    lookupSlot() = std::move(lookup);
}

void DrugsGrid::setDictionary(Dictionary which, DictionaryClient* client) {
    dictionarySlot(which) = client;
}

void DrugsGrid::setPurposeWindow(PurposeFn fn) {
    purposeSlot() = std::move(fn);
}

// The two counters are held as references, so the caller's variables must outlive the grid. Each
// number handed out here raises them.
DrugsGrid::DrugsGrid(bound::DataSource* drugs, bound::DataSource* patient,
                     bound::DataSource* interventions, qint32& highestDrugNumber,
                     double& highestDisplayPosition, QWidget* parent)
    : QWidget(parent), m_drugs(drugs), m_patient(patient), m_interventions(interventions),
      m_highestDrugNumber(highestDrugNumber), m_highestDisplayPosition(highestDisplayPosition) {
    setObjectName(QStringLiteral("DrugsGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(
        QStringLiteral("( include herbal products, nutritional supplements, vitamins, etc.)"),
        this);
    note->setObjectName(QStringLiteral("lblDrugsNote"));
    layout->addWidget(note);

    dbgDrugs = new QTableView(this);
    dbgDrugs->setObjectName(QStringLiteral("dbgDrugs"));
    // AnyKeyPressed lets typing on a cell open its editor straight away.
    dbgDrugs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    dbgDrugs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgDrugs->setMinimumHeight(260);
    dbgDrugs->setWordWrap(false);
    dbgDrugs->verticalHeader()->setDefaultSectionSize(22);
    dbgDrugs->verticalHeader()->setFixedWidth(22);
    dbgDrugs->setFrameShadow(QFrame::Plain);
    layout->addWidget(dbgDrugs);

    m_model = new bound::RecordsetModel(drugs, this);
    m_model->bindView(dbgDrugs);
    m_delegate = new DrugCellDelegate(this, m_model);
    dbgDrugs->setItemDelegate(m_delegate);
    // The view is filtered for keys (F4, Escape, Delete), and the viewport for resizes, which
    // refit the columns.
    dbgDrugs->installEventFilter(this);
    dbgDrugs->viewport()->installEventFilter(this);
    buildColumns();

    m_buttons = new QHBoxLayout;
    chkChangeOrder = new QPushButton(QStringLiteral("Move Row"), this);
    chkChangeOrder->setObjectName(QStringLiteral("chkChangeOrder"));
    chkChangeOrder->setCheckable(true);
    chkChangeOrder->setToolTip(
        QStringLiteral("Select a row (using a row-select button at the left), click Move Row, "
                       "then select a new position for that row"));
    cmdDrugReSort = new QPushButton(QStringLiteral("Re-sort"), this);
    cmdDrugReSort->setObjectName(QStringLiteral("cmdDrugReSort"));
    cmdDrugReSort->setToolTip(
        QStringLiteral("Sort the medications according to the criteria in System Options"));
    cmdDrugReSortOptions = new QPushButton(QStringLiteral("..."), this);
    cmdDrugReSortOptions->setObjectName(QStringLiteral("cmdDrugReSortOptions"));
    cmdDrugReSortOptions->setFixedWidth(28);
    cmdDrugReSortOptions->setToolTip(
        QStringLiteral("View and change the sort criteria configuration"));
    m_buttons->addWidget(chkChangeOrder);
    m_buttons->addWidget(cmdDrugReSort);
    m_buttons->addWidget(cmdDrugReSortOptions);
    m_buttons->addStretch();
    layout->addLayout(m_buttons);

    // The before-signals use direct connections so their handlers run inside the model's call, and
    // changes to newValue or cancel take effect before the write. The after-signals use the
    // default connection.
    connect(m_model, &bound::RecordsetModel::beforeColUpdate, this, &DrugsGrid::beforeColUpdate,
            Qt::DirectConnection);
    connect(m_model, &bound::RecordsetModel::afterColUpdate, this, &DrugsGrid::afterColUpdate);
    connect(m_model, &bound::RecordsetModel::newRowStarted, this, &DrugsGrid::newRowStarted,
            Qt::DirectConnection);
    connect(m_model, &bound::RecordsetModel::beforeUpdate, this, &DrugsGrid::beforeUpdate,
            Qt::DirectConnection);
    connect(m_model, &bound::RecordsetModel::afterUpdate, this, &DrugsGrid::afterUpdate);
    connect(m_model, &bound::RecordsetModel::afterInsert, this, &DrugsGrid::drugListChanged);
    connect(m_model, &bound::RecordsetModel::afterDelete, this, [this] { emit drugListChanged(); });
    connect(m_model, &bound::RecordsetModel::beforeDelete, this, &DrugsGrid::beforeDelete,
            Qt::DirectConnection);
    // Errors numbered 3426 are not logged. All other errors go to the error log.
    connect(m_model, &bound::RecordsetModel::errorOccurred, this, [](const db::Error& e) {
        if (e.number != 3426)
            LogError(QStringLiteral("frmPMP.dbgDrugs"), e);
    });
    connect(dbgDrugs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentCellChanged(current); });
    connect(dbgDrugs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DrugsGrid::selectionChanged);
    // buildColumns sets the columns only when the model has none, but it always reapplies the
    // hidden columns and widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A re-read source: keep the selection model's signals and the columns.
        buildColumns();
    });
    connect(chkChangeOrder, &QPushButton::toggled, this, &DrugsGrid::changeOrderToggled);
    connect(cmdDrugReSort, &QPushButton::clicked, this, &DrugsGrid::ReSort);
    connect(cmdDrugReSortOptions, &QPushButton::clicked, this, &DrugsGrid::ShowSortOptions);
    // Watching application-wide focus is how the grid notices it is entered or left (see
    // focusChanged).
    connect(qApp, &QApplication::focusChanged, this, &DrugsGrid::focusChanged);
    // The grid starts in the unfocused look.
    setFocusLook(false);
}

DrugsGrid::~DrugsGrid() {
    // The qApp connection is dropped first, so focus changes during the widget's teardown do not
    // reach a half-destroyed grid.
    disconnect(qApp, nullptr, this, nullptr);
}

void DrugsGrid::buildColumns() {
    // fitColumns and the hiding loop rely on this order. Columns 7 to 11 are Moddate, SeqDisplay,
    // IRF#, ReviewID and DrugLookup, and all of these except IRF# are hidden.
    if (m_model->columns().isEmpty())
        m_model->setColumns({{kName, QStringLiteral("            NAME")},
                             {QStringLiteral("STRENGTH"), QStringLiteral("DIRECTIONS")},
                             {kStart, QStringLiteral("START")},
                             {kStop, QStringLiteral("STOP")},
                             {kPrescriber, QStringLiteral("PRESCRIBER")},
                             {kPurpose, QStringLiteral("PURPOSE")},
                             {QStringLiteral("COMMENTS"), QStringLiteral("COMMENTS")},
                             {QStringLiteral("Moddate"), QStringLiteral("Moddate")},
                             {kSeqDisplay, QStringLiteral("SeqDisplay")},
                             {kSeqAdd, QStringLiteral("IRF#")},
                             {QStringLiteral("ReviewID"), QStringLiteral("ReviewID")},
                             {QStringLiteral("DrugLookup"), QStringLiteral("DrugLookup")}});
    // The bookkeeping columns stay out of sight, except the drug number the IRF refers to.
    for (int c = 0; c < m_model->columnCount() && c < 12; ++c)
        dbgDrugs->setColumnHidden(c, c == 7 || c == 8 || c == 10 || c == 11);
    fitColumns();
}

void DrugsGrid::fitColumns() {
    // The window's width shared in the design's proportions, the name and directions taking
    // the most; a dated start or stop with its word stays whole.
    const QString dated = QStringLiteral("post 28/12/2008");
    // The indices follow buildColumns. Hidden columns 7, 8, 10 and 11 are left out, and IRF# (9)
    // has weight 0.
    ui::FitColumns(dbgDrugs, {{0, 34, QString()},
                              {1, 26, QString()},
                              {2, 7, dated},
                              {3, 7, dated},
                              {4, 9, QString()},
                              {5, 9, QString()},
                              {6, 8, QString()},
                              {9, 0, QString()}});
}

// For a newly opened review, this drops a pending move and any cell advance queued from the
// previous review, and reapplies the columns.
void DrugsGrid::reviewOpened() {
    releaseMoveRow();
    buildColumns();
    dbgDrugs->clearSelection();
    m_advancePending = false;
}

// An open editor is closed first so its text becomes part of the row, then the row is written.
// ReSort stops when this returns false.
bool DrugsGrid::writePendingRow() {
    if (m_delegate->editor()) {
        QString t;
        int s = 0;
        int l = 0;
        m_delegate->finishEditing(&t, &s, &l);
    }
    return m_model->updateRow();
}

int DrugsGrid::storedRowCount() const {
    int n = m_model->rowCount();
    // Trailing rows with no valid bookmark, such as the add-new line, are not counted. Counting
    // stops at the last row from the end that has one.
    while (n > 0 && !m_model->bookmarkAt(n - 1).isValid())
        --n;
    return n;
}

void DrugsGrid::markWorkedOn() {
    db::Recordset* pat = m_patient ? m_patient->recordset() : nullptr;
    // Nothing is written when there is no current patient row: the recordset is missing, closed,
    // or at EOF without an add or edit in progress.
    if (!pat || !pat->isOpen() || (pat->eof() && pat->editMode() == db::EditMode::None))
        return;
    const qint64 mask = pat->value(QStringLiteral("WorkflowComplete")).toLongLong();
    // Example: a mask of 5 is written as 37, and a mask of 37 returns without touching the row.
    if (mask & kMedicationsWorkedOn)
        return;
    if (!db::SetFieldIfChanged(*pat, QStringLiteral("WorkflowComplete"),
                               qint32(mask | kMedicationsWorkedOn)))
        LogError(QStringLiteral("frmPMP.dbgDrugs.Workflow"), pat->lastError());
}

// ---- Cell values ------------------------------------------------------------------------------

void DrugsGrid::beforeColUpdate(int row, int column, const QVariant& oldValue, QVariant* newValue,
                                bool* cancel) {
    // Any edit counts as work, even one refused below.
    markWorkedOn();
    const QString field = m_model->fieldOf(column).toUpper();
    // Only string values in START or STOP go through the date rules. A null value, for example a
    // cleared cell, passes unchanged.
    if ((field != kStart && field != kStop) || newValue->metaType().id() != QMetaType::QString)
        return;
    // Reads the same column n rows up in the model. Rows above the top give nullopt, and null
    // cells give an empty string.
    const RowAbove above = [this, row, field](int n) -> std::optional<QString> {
        if (row - n < 0)
            return std::nullopt;
        const QVariant v = m_model->valueAt(row - n, field);
        return v.isNull() ? QString() : v.toString();
    };
    const DateRuleResult r = ApplyDateRule(field, newValue->toString(), oldValue, above);
    switch (r.kind) {
    case DateRuleResult::Keep:
        break;
    case DateRuleResult::Rewrite:
        *newValue = r.value.isEmpty() ? QVariant() : QVariant(r.value);
        break;
    case DateRuleResult::Refuse:
        *cancel = true;
        if (!r.message.isEmpty()) {
            ui::MsgBox(r.message, ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"),
                       window());
            // The box took the focus from the cell editor, which closes now: the focus goes
            // back to the cell, not to the window's first field, and the row stays in edit.
            dbgDrugs->setCurrentIndex(m_model->index(row, column));
            dbgDrugs->setFocus();
        }
        break;
    }
}

void DrugsGrid::afterColUpdate(int row, int column) {
    // The edited cell is remembered so advanceCell can see whether the user has moved on before it
    // runs.
    m_rememberedRow = row;
    m_rememberedColumn = column;
    m_advancePending = true;
    // After the cell editor has closed and the view has settled.
    QTimer::singleShot(0, this, &DrugsGrid::advanceCell);
}

// Moves to the next visible column on the same row, or else to the first visible column after NAME
// on the next row. Example: after STOP (3) it goes to PRESCRIBER (4), and after IRF# (9), with 10
// and 11 hidden, it goes to row + 1, column 1.
void DrugsGrid::advanceCell() {
    if (!m_advancePending)
        return;
    m_advancePending = false;
    const QModelIndex at = dbgDrugs->currentIndex();
    // A closed cell editor may leave the focus nowhere; anywhere else means the user left.
    QWidget* focus = QApplication::focusWidget();
    // Gives up if the current cell is no longer the edited one, or if the focus now sits outside
    // the grid.
    if ((focus && !insideGrid(focus)) || at.row() != m_rememberedRow ||
        at.column() != m_rememberedColumn)
        return;
    // Lets queued events, such as those from the closing editor, run before the current cell is
    // moved.
    QCoreApplication::processEvents();
    int row = m_rememberedRow;
    int column = -1;
    for (int c = m_rememberedColumn + 1; c < m_model->columnCount(); ++c)
        if (!dbgDrugs->isColumnHidden(c)) {
            column = c;
            break;
        }
    if (column < 0) {
        ++row;
        for (int c = 1; c < m_model->columnCount(); ++c)
            if (!dbgDrugs->isColumnHidden(c)) {
                column = c;
                break;
            }
    }
    // Nothing happens when there is no column to go to or no row below.
    if (column < 0 || row >= m_model->rowCount())
        return;
    dbgDrugs->setCurrentIndex(m_model->index(row, column));
    // Focus is given back only when the closed editor left it nowhere.
    if (!focus)
        dbgDrugs->setFocus();
    dbgDrugs->viewport()->update();
}

void DrugsGrid::newRowStarted(int row) {
    db::Recordset* rs = m_drugs->recordset();
    const int last = storedRowCount() - 1;
    // Acts only when the new row lies below at least one stored row.
    if (!rs || last < 0 || last >= row)
        return;
    // Non-empty START and PRESCRIBER values of the last stored row are written into the new record
    // as defaults.
    for (const QString& field : {kStart, kPrescriber}) {
        const QVariant v = m_model->valueAt(last, field);
        if (!v.isNull() && !v.toString().isEmpty())
            rs->setValue(field, v);
    }
}

// Each written row is stamped with the current review, the time and a lookup key made from NAME,
// where a null NAME gives an empty string.
void DrugsGrid::beforeUpdate(int, bool*) {
    markWorkedOn();
    db::Recordset* rs = m_drugs->recordset();
    if (!rs)
        return;
    rs->setValue(QStringLiteral("ReviewID"), state().CurrentReviewID);
    rs->setValue(QStringLiteral("ModDate"), sys::Now());
    rs->setValue(
        QStringLiteral("DrugLookup"),
        DrugLookupKey(rs->value(kName).isNull() ? QString() : rs->value(kName).toString()));
    // Example: with SeqAdd null and the highest values at 7 and 7, the row gets 8 and 8, and the
    // caller's counters become 8.
    if (NeedsDrugNumber(rs->value(kSeqAdd))) {
        const DrugNumbers n = NextDrugNumbers(m_highestDrugNumber, m_highestDisplayPosition);
        rs->setValue(kSeqAdd, n.seqAdd);
        rs->setValue(kSeqDisplay, n.seqDisplay);
    }
}

void DrugsGrid::afterUpdate(int) {
    emit drugListChanged();
    // Touches the patient row's LstModDate, under the same current-row checks as markWorkedOn.
    db::Recordset* pat = m_patient ? m_patient->recordset() : nullptr;
    if (pat && pat->isOpen() && !(pat->eof() && pat->editMode() == db::EditMode::None) &&
        !db::SetFieldIfChanged(*pat, QStringLiteral("LstModDate"), sys::Now()))
        LogError(QStringLiteral("frmPMP.dbgDrugs.LstModDate"), pat->lastError());
}

// ---- Deleting ---------------------------------------------------------------------------------

void DrugsGrid::beforeDelete(int row, bool* cancel) {
    // The default button is the second one (No), and any answer but Yes cancels the delete.
    if (ui::MsgBox(QStringLiteral("Do you wish to delete the selected drug and\nany Intervention "
                                  "Record links to this drug?"),
                   ui::Icon::Question, ui::Buttons::YesNo, QStringLiteral("Lumira"), window(),
                   ui::DefaultButton::Second) != ui::Answer::Yes) {
        *cancel = true;
        return;
    }
    clsShowHourglass busy;
    markWorkedOn();
    const QVariant seqAdd = m_model->valueAt(row, kSeqAdd);
    // A row without a number has no links to remove. If the links cannot be cleaned, the delete is
    // cancelled.
    if (!NeedsDrugNumber(seqAdd) && !cleanInterventionLinks(seqAdd.toInt()))
        *cancel = true;
}

bool DrugsGrid::cleanInterventionLinks(qint32 seqAdd) {
    // What is typed on the intervention sheet goes to the table first, and is read back after.
    if (m_interventions && m_interventions->isOpen() && m_interventions->dataChanged() &&
        !m_interventions->updateRecord()) {
        LogError(QStringLiteral("frmPMP.dbgDrugs.BeforeDelete"), m_interventions->lastError());
        return false;
    }
    // Every intervention row of the current review is scanned. In each drug-list field
    // RemoveDrugNumber takes out seqAdd, and a row is put into edit on its first changed field and
    // updated once after all its fields.
    db::Recordset rs(ReviewsDb());
    if (!rs.open(QStringLiteral("SELECT * FROM Intervention_Record_Form WHERE ReviewID = ?"),
                 db::RecordsetType::Dynaset, {state().CurrentReviewID})) {
        LogError(QStringLiteral("frmPMP.dbgDrugs.BeforeDelete"), rs.lastError());
        return false;
    }
    const QStringList fields = rs.fieldNames();
    for (; !rs.eof(); rs.moveNext()) {
        bool editing = false;
        for (const QString& f : fields) {
            const QVariant v = rs.value(f);
            if (v.isNull() || !IsDrugListField(f))
                continue;
            const QString cleaned = RemoveDrugNumber(v.toString(), seqAdd);
            if (cleaned == v.toString())
                continue;
            if (!editing && !rs.edit()) {
                LogError(QStringLiteral("frmPMP.dbgDrugs.BeforeDelete"), rs.lastError());
                // A failure returns false at once, and intervention rows updated before it keep
                // their changes.
                return false;
            }
            editing = true;
            rs.setValue(f, cleaned);
        }
        if (editing && !rs.update()) {
            LogError(QStringLiteral("frmPMP.dbgDrugs.BeforeDelete"), rs.lastError());
            return false;
        }
    }
    rs.close();
    // The open sheet is re-read so it shows the cleaned lists.
    if (m_interventions && m_interventions->isOpen())
        m_interventions->refresh();
    return true;
}

void DrugsGrid::deleteSelectedRows() {
    QList<int> rows;
    for (const QModelIndex& i : dbgDrugs->selectionModel()->selectedRows())
        rows << i.row();
    // Rows are removed from the highest index down so each removal leaves the indices still to
    // come unchanged. Removal stops at the first refused row, for example when No is answered in
    // beforeDelete.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        if (!m_model->removeRows(r, 1))
            break;
}

// ---- Lookups ----------------------------------------------------------------------------------

void DrugsGrid::LookupCell() {
    const QModelIndex at = dbgDrugs->currentIndex();
    if (!at.isValid())
        return;
    // The cell is remembered before the editor closes, because closing it can move the current
    // index.
    m_rememberedRow = at.row();
    m_rememberedColumn = at.column();
    const QString field = m_model->fieldOf(at.column()).toUpper();
    if (!isLookupField(field))
        return;
    markWorkedOn();
    // The model's value is the fallback. finishEditing replaces it with the editor's text and
    // selection only when a cell editor is open, otherwise the selection stays 0, 0.
    QString text = at.data(Qt::EditRole).toString();
    int selStart = 0;
    int selLength = 0;
    m_delegate->finishEditing(&text, &selStart, &selLength);
    // The row is kept no higher than the model's last row, which may have changed while the editor
    // was closing.
    const int row = qMin(m_rememberedRow, m_model->rowCount() - 1);
    if (field == kPurpose) {
        openPurpose(row);
        return;
    }
    const Dictionary which = field == kName ? Dictionary::Drugs : Dictionary::Doctors;
    QString picked;
    // Uses the installed hook when there is one, otherwise defaultLookup.
    const LookupFn& fn = lookupSlot() ? lookupSlot() : LookupFn(defaultLookup);
    if (!fn(which, text, selStart, selLength, window(), &picked))
        return;
    // The current cell is set back to the remembered cell before the pick is written into it.
    dbgDrugs->setCurrentIndex(m_model->index(row, m_rememberedColumn));
    setCell(row, field, picked);
    dbgDrugs->setFocus();
}

void DrugsGrid::setCell(int row, const QString& field, const QVariant& value) {
    const int column = m_model->columnOf(field);
    if (column < 0)
        return;
    m_model->setData(m_model->index(row, column), value);
}

void DrugsGrid::openPurpose(int row) {
    // A blank NAME only beeps. The window may change both name and purpose, and only changed
    // values are written, purpose first.
    const QVariant nameValue = m_model->valueAt(row, kName);
    QString name = nameValue.isNull() ? QString() : nameValue.toString();
    if (name.trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    const QVariant purposeValue = m_model->valueAt(row, kPurpose);
    QString purpose = purposeValue.isNull() ? QString() : purposeValue.toString();
    const QString oldName = name;
    const QString oldPurpose = purpose;
    const bool ok = purposeSlot() ? purposeSlot()(window(), name, purpose)
                                  : frmPurpose::GetPurpose(window(), name, purpose);
    if (!ok)
        return;
    if (purpose != oldPurpose)
        setCell(row, kPurpose, purpose);
    if (name != oldName)
        setCell(row, kName, name);
    dbgDrugs->setFocus();
}

void DrugsGrid::currentCellChanged(const QModelIndex& current) {
    // Invalid indexes and the NAME column are ignored.
    if (!current.isValid() || current.column() == 0)
        return;
    // Only on the row being added.
    const int row = current.row();
    // Acts only on a row below the stored ones that is not the add-new line.
    if (row < storedRowCount() || m_model->isAddNewRow(row))
        return;
    const QString field = m_model->fieldOf(current.column()).toUpper();
    if (field == kName || field == kPrescriber) {
        // Only a repaint here.
        dbgDrugs->viewport()->update();
    } else if (field == kPurpose) {
        db::Recordset& sp = SystemParameters();
        // With the LookupPurpose option on and a NAME present, the purpose window opens once the
        // cell change has settled, and only if the user is still on that row.
        const bool lookupPurpose =
            sp.isOpen() && !sp.eof() && sp.value(QStringLiteral("LookupPurpose")).toBool();
        const QVariant name = m_model->valueAt(row, kName);
        if (lookupPurpose && !name.isNull() && !name.toString().trimmed().isEmpty())
            QTimer::singleShot(0, this, [this, row] {
                if (dbgDrugs->currentIndex().row() == row)
                    openPurpose(row);
            });
    }
}

// ---- Move Row and Re-sort ---------------------------------------------------------------------

void DrugsGrid::changeOrderToggled(bool pressed) {
    // Unchecking forgets the row. Checking needs exactly one selected stored row (one with a
    // bookmark), otherwise the button is unchecked and the rule is explained.
    if (!pressed) {
        chkChangeOrder->setText(QStringLiteral("Move Row"));
        m_moveBookmark = QVariant();
    } else {
        const QModelIndexList rows = dbgDrugs->selectionModel()->selectedRows();
        const QVariant bookmark =
            rows.size() == 1 ? m_model->bookmarkAt(rows.first().row()) : QVariant();
        if (bookmark.isValid()) {
            chkChangeOrder->setText(QStringLiteral("Select Position"));
            m_moveBookmark = bookmark;
        } else {
            chkChangeOrder->setChecked(false);
            // Lets the unchecked button repaint before the message box opens.
            QCoreApplication::processEvents();
            ui::MsgBox(QStringLiteral("You must select a single drugs row first.\nTo select a "
                                      "row, use the blank button at\nthe left of the row you "
                                      "want to move."),
                       ui::Icon::Information, ui::Buttons::Ok,
                       QStringLiteral("Lumira - Move Drugs Row"), window());
        }
    }
    // Focus goes back to the grid so the next click there picks the position.
    if (chkChangeOrder->hasFocus())
        dbgDrugs->setFocus();
}

void DrugsGrid::releaseMoveRow() {
    // setChecked(false) also runs changeOrderToggled(false). The text and bookmark are reset here
    // as well for the case where the button was not checked.
    if (chkChangeOrder->isChecked())
        chkChangeOrder->setChecked(false);
    chkChangeOrder->setText(QStringLiteral("Move Row"));
    m_moveBookmark = QVariant();
}

void DrugsGrid::selectionChanged() {
    // m_inMove ignores selection changes made by moveTo itself, and m_moveQueued folds several
    // changes into one decision.
    if (!chkChangeOrder->isChecked() || !m_moveBookmark.isValid() || m_inMove || m_moveQueued)
        return;
    // The view changes the selection before it moves its current cell.
    m_moveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_moveQueued = false;
        decideMove();
    });
}

void DrugsGrid::decideMove() {
    if (!chkChangeOrder->isChecked() || !m_moveBookmark.isValid() || m_inMove)
        return;
    const QModelIndexList rows = dbgDrugs->selectionModel()->selectedRows();
    const int current = dbgDrugs->currentIndex().row();
    const int seqColumn = m_model->columnOf(kSeqDisplay);
    // A null SeqDisplay reads as 0.
    auto seqAt = [this](int row) { return m_model->valueAt(row, kSeqDisplay).toDouble(); };
    auto isMoving = [this](int row) { return m_model->bookmarkAt(row) == m_moveBookmark; };
    MoveTarget target;
    // The new line is the add-new row or any row past the stored ones.
    const bool onNewLine =
        current >= 0 && (m_model->isAddNewRow(current) || current >= storedRowCount());
    // A drop on the new line, with nothing else selected, puts the row after the last stored row.
    if (onNewLine && (rows.isEmpty() || (rows.size() == 1 && rows.first().row() == current))) {
        const int above = storedRowCount() - 1;
        target = MoveOntoNewRow(above >= 0 ? std::optional<double>(seqAt(above)) : std::nullopt,
                                above >= 0 && isMoving(above));
        // The highest display position is raised so the next new row lands below the moved one.
        // Example: last stored 12, highest 12, so the move gets 13, the highest becomes 13, and
        // the next new row gets 14.
        if (target.kind == MoveTarget::MoveTo && m_highestDisplayPosition < target.position)
            m_highestDisplayPosition = target.position;
    } else if (rows.size() == 1 && rows.first().row() == current && seqColumn >= 0) {
        target = MoveOntoRow(seqAt(current), isMoving(current),
                             current > 0 ? std::optional<double>(seqAt(current - 1)) : std::nullopt,
                             current > 0 && isMoving(current - 1));
    } else {
        return;
    }
    if (target.kind == MoveTarget::Cancel)
        releaseMoveRow();
    else if (target.kind == MoveTarget::MoveTo)
        moveTo(target.position);
    dbgDrugs->setFocus();
}

void DrugsGrid::moveTo(double position) {
    m_inMove = true;
    // The bookmark is copied because releaseMoveRow clears it.
    const QVariant bookmark = m_moveBookmark;
    releaseMoveRow();
    const int row = m_model->rowOfBookmark(bookmark);
    QVariant seqAdd;
    // Writes the new SeqDisplay and the row, then re-reads the source so the row takes its new
    // place. The row is then found again by its SeqAdd and selected.
    if (row >= 0 && m_model->setCurrentRow(row)) {
        setCell(row, kSeqDisplay, position);
        seqAdd = m_model->valueAt(row, kSeqAdd);
        if (!m_model->updateRow())
            LogError(QStringLiteral("frmPMP.chkChangeOrder"), m_model->lastError());
    }
    m_drugs->refresh();
    dbgDrugs->clearSelection();
    for (int r = 0; r < storedRowCount(); ++r)
        if (m_model->valueAt(r, kSeqAdd) == seqAdd) {
            dbgDrugs->setCurrentIndex(m_model->index(r, 0));
            dbgDrugs->selectRow(r);
            break;
        }
    m_inMove = false;
}

void DrugsGrid::ReSort() {
    // The pending row is written first, and nothing is re-sorted if that fails.
    if (!writePendingRow())
        return;
    SortOrder order;
    db::Recordset& sp = SystemParameters();
    if (sp.isOpen() && !sp.eof())
        order.setEncoded(sp.value(QStringLiteral("DrugSortOrder")).toString());
    // SeqDisplay is always the last sort key so ties keep their current order. Example: a by of
    // "NAME" gives "ORDER BY NAME,SeqDisplay", and an empty by gives "ORDER BY SeqDisplay".
    const QString by = order.orderBy();
    db::Recordset rs(ReviewsDb());
    if (!rs.open(QStringLiteral("select * from drugs WHERE ReviewID = ? ORDER BY ") +
                     (by.isEmpty() ? QString() : by + QLatin1Char(',')) + kSeqDisplay,
                 db::RecordsetType::Dynaset, {state().CurrentReviewID})) {
        LogError(QStringLiteral("frmPMP.cmdDrugReSort"), rs.lastError());
        return;
    }
    // Rows are renumbered 1, 2, 3 and so on in that order. The first failure stops the loop, and
    // the later rows keep their old values.
    int n = 0;
    for (; !rs.eof(); rs.moveNext()) {
        if (!rs.edit() || !rs.setValue(kSeqDisplay, ++n) || !rs.update()) {
            LogError(QStringLiteral("frmPMP.cmdDrugReSort"), rs.lastError());
            break;
        }
    }
    rs.close();
    m_drugs->refresh();
    dbgDrugs->setFocus();
}

void DrugsGrid::ShowSortOptions() {
    // The sort criteria are kept with the other options, in the options window.
    if (lumira::MainWindowLink* main = lumira::MainWindow())
        main->ShowOptions(lumira::kMedicationsOptionsTab);
}

// ---- Keys and focus ---------------------------------------------------------------------------

bool DrugsGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dbgDrugs->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &DrugsGrid::fitColumns);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    // Only Alt, Ctrl and Shift are compared, so other modifier flags such as keypad do not stop
    // the keys below.
    const auto mods = e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    // F4 or Alt+Down opens the lookup from the view, the viewport or an open cell editor.
    if ((e->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
        (e->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
        LookupCell();
        return true;
    }
    // The remaining keys are handled only on the view itself, not in a cell editor.
    if (watched != dbgDrugs)
        return QWidget::eventFilter(watched, event);
    // Escape with unwritten changes cancels the row, except in a lookup column.
    if (e->key() == Qt::Key_Escape && m_model->hasPendingChanges() &&
        !isLookupField(m_model->fieldOf(dbgDrugs->currentIndex().column()))) {
        m_model->cancelRow();
        return true;
    }
    // Delete with whole rows selected removes them, and each removal goes through beforeDelete's
    // question.
    if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier &&
        !dbgDrugs->selectionModel()->selectedRows().isEmpty()) {
        deleteSelectedRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool DrugsGrid::insideGrid(QWidget* w) const {
    // Children such as cell editors count as inside the grid.
    return w && (w == dbgDrugs || dbgDrugs->isAncestorOf(w));
}

// Focus moving to nowhere, to the Move Row button or to another window does not count as leaving.
// Leaving for another widget of the same window cancels a pending move, writes the pending row and
// clears the selection.
void DrugsGrid::focusChanged(QWidget* old, QWidget* now) {
    const bool was = insideGrid(old);
    const bool is = insideGrid(now);
    if (is && !was) {
        setFocusLook(true);
        return;
    }
    // A message box, a lookup or the purpose window is not leaving the grid.
    if (!was || is || !now || now == chkChangeOrder || now->window() != window())
        return;
    releaseMoveRow();
    if (m_model->hasPendingChanges() && !m_model->updateRow())
        LogError(QStringLiteral("frmPMP.dbgDrugs.LostFocus"), m_model->lastError());
    dbgDrugs->clearSelection();
    setFocusLook(false);
}

void DrugsGrid::setFocusLook(bool focused) {
    // A sunken frame and a bold header mark the focused grid.
    dbgDrugs->setFrameShadow(focused ? QFrame::Sunken : QFrame::Plain);
    QFont f = dbgDrugs->horizontalHeader()->font();
    f.setBold(focused);
    dbgDrugs->horizontalHeader()->setFont(f);
}

} // namespace lumira::drugs
