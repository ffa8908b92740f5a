/*
 * Shows the review's lab test rows (date, test, result) in an editable table over a
 * RecordsetModel. The ReviewID column is hidden and filled in for each new row. Edits also touch
 * the patient record: opening an editor, committing a cell, and each insert, update or delete set
 * the tests bit in WorkflowComplete, and each written row also stamps LstModDate. After a cell is
 * committed, focus moves to the next visible cell through a queued advance. Leaving the grid for
 * another widget writes any pending row.
 */
#include "editor/history/LabTestsGrid.h"

#include "bound/DataSource.h"
#include "bound/RecordsetModel.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "sys/Clock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QTimer>

namespace editor {

namespace {

// The bit this grid sets in WorkflowComplete. It is ORed in, so any other bits already set there
// are kept.
constexpr qint32 kTestsTask = 16;

// Null when there is no patient row to write to. A row being added counts even though the cursor
// is at EOF or BOF then.
db::Recordset* patientRecord(bound::DataSource* patient) {
    db::Recordset* rs = patient ? patient->recordset() : nullptr;
    if (!rs || !rs->isOpen() || ((rs->eof() || rs->bof()) && rs->editMode() != db::EditMode::Add))
        return nullptr;
    return rs;
}

} // namespace

LabTestsGrid::LabTestsGrid(bound::DataSource* tests, bound::DataSource* patient, QWidget* parent)
    : QTableView(parent), m_tests(tests), m_patient(patient) {
    setObjectName(QStringLiteral("dbgTestRes"));
    m_model = new bound::RecordsetModel(tests, this);
    m_model->setColumns({{QStringLiteral("ReviewID"), QStringLiteral("ReviewID")},
                         {QStringLiteral("DATE"), QStringLiteral("DATE")},
                         {QStringLiteral("TEST"), QStringLiteral("TEST")},
                         {QStringLiteral("RESULT"), QStringLiteral("RESULT")}});
    m_model->setAllowAddNew(true);
    m_model->setAllowDelete(true);
    m_model->bindView(this);
    // ReviewID is hidden, yet newRowStarted still fills it for each new row.
    setColumnHidden(0, true);
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(1, 90);
    setColumnWidth(2, 220);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::DoubleClicked);
    // Five rows' height plus 30 pixels.
    setMinimumHeight(verticalHeader()->defaultSectionSize() * 5 + 30);
    setLook(false);

    connect(m_model, &bound::RecordsetModel::afterColUpdate, this, [this](int row, int column) {
        testsTouched();
        askAdvance(row, column);
    });
    connect(m_model, &bound::RecordsetModel::afterUpdate, this, [this] { rowWritten(); });
    connect(m_model, &bound::RecordsetModel::afterInsert, this, [this] { rowWritten(); });
    connect(m_model, &bound::RecordsetModel::afterDelete, this, [this] { testsTouched(); });
    connect(
        m_model, &bound::RecordsetModel::newRowStarted, this,
        [this](int) {
            if (db::Recordset* rs = m_tests->recordset())
                rs->setValue(QStringLiteral("ReviewID"), lumira::state().CurrentReviewID);
        },
        Qt::DirectConnection);
    connect(m_model, &bound::RecordsetModel::errorOccurred, this,
            [](const db::Error& e) { lumira::LogError(QStringLiteral("frmPMP.dbgTestRes"), e); });
}

void LabTestsGrid::testsTouched() {
    db::Recordset* pat = patientRecord(m_patient);
    if (!pat)
        return;
    // For example, done 5 gives 5 | 16 = 21. When bit 16 is already set, the value stays the same.
    const qint32 done = pat->value(QStringLiteral("WorkflowComplete")).toInt();
    if (!db::SetFieldIfChanged(*pat, QStringLiteral("WorkflowComplete"), done | kTestsTask))
        lumira::LogError(QStringLiteral("frmPMP.dbgTestRes"), pat->lastError());
}

void LabTestsGrid::rowWritten() {
    testsTouched();
    db::Recordset* pat = patientRecord(m_patient);
    if (pat && !db::SetFieldIfChanged(*pat, QStringLiteral("LstModDate"), sys::Now()))
        lumira::LogError(QStringLiteral("frmPMP.dbgTestRes"), pat->lastError());
}

bool LabTestsGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Counts as touching the tests only when an editor actually opened. Calls made with
    // NoEditTriggers do not count.
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && trigger != QAbstractItemView::NoEditTriggers)
        testsTouched();
    return opened;
}

// Deferred by a zero-time single shot so the move runs after the current commit has returned. Only
// the latest request is kept.
void LabTestsGrid::askAdvance(int row, int column) {
    m_advanceRow = row;
    m_advanceColumn = column;
    QTimer::singleShot(0, this, &LabTestsGrid::advance);
}

void LabTestsGrid::advance() {
    const int row = m_advanceRow;
    const int column = m_advanceColumn;
    m_advanceRow = m_advanceColumn = -1;
    // Nothing happens when no request is pending, for example after an earlier queued call cleared
    // it, or when the grid has lost focus.
    if (row < 0 || !hasFocus())
        return;
    const QModelIndex here = currentIndex();
    if (here.row() != row || here.column() != column)
        return; // the user moved on already
    QCoreApplication::processEvents();
    const int columns = m_model->columnCount();
    // The next visible column in the same row is tried first. After TEST (column 2) of row 3,
    // focus goes to RESULT (3) of row 3. After RESULT it goes to DATE (1) of row 4, never to the
    // hidden column 0.
    for (int c = column + 1; c < columns; ++c)
        if (!isColumnHidden(c)) {
            setCurrentIndex(m_model->index(row, c));
            return;
        }
    // On the last row the cursor stays put instead of starting a new row.
    if (row + 1 >= m_model->rowCount())
        return;
    for (int c = 1; c < columns; ++c)
        if (!isColumnHidden(c)) {
            setCurrentIndex(m_model->index(row + 1, c));
            return;
        }
}

// True when nothing is pending or the pending row was written. After a write, the tests source is
// refreshed.
bool LabTestsGrid::WritePending() {
    if (!m_model->hasPendingChanges())
        return true;
    // A row that could not be written stays in the grid as typed; reading the rows again
    // would only fail on it once more.
    if (!m_model->updateRow()) {
        lumira::LogError(QStringLiteral("frmPMP.dbgTestRes"), m_model->lastError());
        return false;
    }
    m_tests->refresh();
    return true;
}

void LabTestsGrid::setLook(bool focused) {
    setFrameShadow(focused ? QFrame::Sunken : QFrame::Plain);
    setLineWidth(focused ? 2 : 1);
    QFont f = horizontalHeader()->font();
    f.setBold(focused);
    horizontalHeader()->setFont(f);
}

void LabTestsGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    const QModelIndex here = currentIndex();
    // Entering the grid never lands on no cell or on the hidden ReviewID column. Focus goes to
    // DATE of the current row, or of row 0 when there is none.
    if (!here.isValid() || here.column() == 0)
        setCurrentIndex(m_model->index(std::max(here.row(), 0), 1));
    setLook(true);
}

void LabTestsGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return; // a cell editor of the grid itself
    // Switching windows or opening a popup leaves the pending row, selection and focused look as
    // they are.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Rows left half-typed are written, not dropped, when the user moves elsewhere.
    WritePending();
    clearSelection();
    setLook(false);
}

} // namespace editor
