/*
 * Keeps a cache of the data source's recordset, one entry per stored row holding its bookmark and
 * its values by recordset field, and maps the grid's columns onto those fields through
 * m_columnField. Cell edits from a view go through setData into the recordset's own edit of a
 * single pending row: either a stored row (m_editRow) or a new row being added, which sits at
 * index m_rows.size(). The row is written by updateRow, usually when setCurrentRow leaves it. The
 * cache is mostly brought back into line by the source's signals rather than by the methods that
 * start an action: onReposition creates the new row, onRowWritten stores it, onRowDeleted drops a
 * row and onEditCancelled restores or removes one. bindView ties a view's current row to
 * setCurrentRow in both directions, and m_viewMoving keeps the two directions from feeding each
 * other.
 */
#include "RecordsetModel.h"

#include "FieldText.h"
#include "RowWalk.h"
#include "TextLimit.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace bound {

// The source is not owned. m_ds is a QPointer, so the null checks on it elsewhere see the source
// as gone once it is destroyed.
RecordsetModel::RecordsetModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_ds(source) {
    connectSource();
    reload();
}

// The DataSource is parented to the model, so Qt deletes it together with the model.
RecordsetModel::RecordsetModel(db::Recordset* recordset, QObject* parent)
    : QAbstractTableModel(parent), m_ds(new DataSource(this)) {
    m_ds->setRecordset(recordset);
    connectSource();
    reload();
}

void RecordsetModel::connectSource() {
    if (!m_ds)
        return;
    connect(m_ds, &DataSource::refreshed, this, &RecordsetModel::onRefreshed);
    connect(m_ds, &DataSource::reposition, this, &RecordsetModel::onReposition);
    connect(m_ds, &DataSource::rowWritten, this, &RecordsetModel::onRowWritten);
    connect(m_ds, &DataSource::rowDeleted, this, &RecordsetModel::onRowDeleted);
    connect(m_ds, &DataSource::editCancelled, this, &RecordsetModel::onEditCancelled);
    // The handler writes through the save and cancel pointers, so it has to run inside the emit,
    // before the source reads them.
    connect(m_ds, &DataSource::validate, this, &RecordsetModel::onValidate, Qt::DirectConnection);
}

// Returns false so that callers can end with "return fail(e)"; lastError() holds the same error.
bool RecordsetModel::fail(const db::Error& error) {
    m_error = error;
    emit errorOccurred(m_error);
    return false;
}

bool RecordsetModel::failFromSource() {
    // With no source, an empty error is reported.
    return fail(m_ds ? m_ds->lastError() : db::Error());
}

// ---- Reading --------------------------------------------------------------------------------

void RecordsetModel::reload() {
    // A reset drops all pending grid state. The cache is then rebuilt from whatever the recordset
    // holds now.
    beginResetModel();
    m_rows.clear();
    m_newValues.clear();
    m_adding = false;
    m_editRow = -1;
    m_rowDirty = false;
    m_fields.clear();
    m_defs.clear();
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    if (rs && rs->isOpen()) {
        m_fields = rs->fieldNames();
        for (const QString& f : std::as_const(m_fields)) {
            const db::FieldDef* def = rs->fieldDef(f);
            // A field without a definition gets a default FieldDef. Its empty name later marks it
            // as unknown: data() passes a null def, and such a field is neither editable nor
            // YesNo.
            m_defs.append(def ? *def : db::FieldDef());
        }
        walkRows(*rs, [&] { m_rows.append({rs->bookmark(), readCurrent()}); });
    }
    resolveColumns();
    endResetModel();
    // A row being added when the grid was made is the grid's new row.
    if (rs && rs->isOpen() && rs->editMode() == db::EditMode::Add)
        onReposition();
}

// Lookup ignores case and the first match wins; a column whose field is not found maps to -1.
// Example: fields ["ID","Name"] with columns [{"name","Who"},{"Age","Age"}] gives m_columnField
// [1,-1].
void RecordsetModel::resolveColumns() {
    m_columnField.clear();
    QList<Column> shown = m_columns;
    if (shown.isEmpty())
        for (const QString& f : std::as_const(m_fields))
            shown.append({f, f});
    for (const Column& c : std::as_const(shown)) {
        int found = -1;
        for (int i = 0; i < m_fields.size() && found < 0; ++i)
            if (m_fields.at(i).compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        m_columnField.append(found);
    }
}

QVector<QVariant> RecordsetModel::readCurrent() const {
    // A vector of Nulls sized to the field count even without a recordset, so callers can always
    // index it by field.
    QVector<QVariant> values(m_fields.size());
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    if (!rs)
        return values;
    for (int i = 0; i < m_fields.size(); ++i)
        values[i] = rs->value(i);
    rs->clearError();
    return values;
}

bool RecordsetModel::hasAddNewRow() const {
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    // The add-new row exists only under all of these conditions, and when it does it is the last
    // row.
    return m_allowAddNew && !m_readOnly && rs && rs->isOpen() && rs->isUpdatable();
}

bool RecordsetModel::isAddNewRow(int row) const {
    return hasAddNewRow() && row == rowCount() - 1;
}

int RecordsetModel::pendingRow() const {
    // A new row sits just past the stored rows; otherwise this is the stored row being edited, or
    // -1 when there is none.
    return m_adding ? int(m_rows.size()) : m_editRow;
}

const QVector<QVariant>* RecordsetModel::rowValues(int row) const {
    if (row >= 0 && row < m_rows.size())
        return &m_rows.at(row).values;
    // The add-new row has no values until typing starts, so data() shows it empty.
    if (m_adding && row == m_rows.size())
        return &m_newValues;
    return nullptr;
}

QVariant RecordsetModel::bookmarkAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).bookmark : QVariant();
}

int RecordsetModel::rowOfBookmark(const QVariant& bookmark) const {
    if (!bookmark.isValid())
        return -1;
    // A linear search over the cache; an invalid bookmark never matches.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).bookmark == bookmark)
            return i;
    return -1;
}

QVariant RecordsetModel::valueAt(int row, const QString& field) const {
    const QVector<QVariant>* values = rowValues(row);
    if (!values)
        return QVariant();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return values->at(i);
    return QVariant();
}

int RecordsetModel::currentRow() const {
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    if (!rs || !rs->isOpen())
        return -1;
    if (rs->editMode() == db::EditMode::Add)
        return int(m_rows.size());
    // -1 when the source's current row is not in the cache.
    return rowOfBookmark(rs->bookmark());
}

// ---- Columns --------------------------------------------------------------------------------

bool RecordsetModel::setColumns(const QList<Column>& columns) {
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
    // Only reported when fields are loaded: with no open recordset every column is -1 and that is
    // not an error.
    if (!m_fields.isEmpty() && m_columnField.contains(-1)) {
        db::Error e;
        e.number = db::kNoSuchItem;
        e.text = db::errorText(db::kNoSuchItem);
        return fail(e);
    }
    return true;
}

int RecordsetModel::columnOf(const QString& field) const {
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOf(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// With explicit columns the configured name is returned even when it did not resolve to a field.
QString RecordsetModel::fieldOf(int column) const {
    if (column < 0 || column >= m_columnField.size())
        return QString();
    if (!m_columns.isEmpty())
        return m_columns.at(column).field;
    return m_fields.value(m_columnField.at(column));
}

void RecordsetModel::setAllowAddNew(bool allow) {
    // A reset is needed because the row count (the add-new row) and every cell's flags depend on
    // this.
    beginResetModel();
    m_allowAddNew = allow;
    endResetModel();
}

void RecordsetModel::setReadOnly(bool readOnly) {
    beginResetModel();
    m_readOnly = readOnly;
    endResetModel();
}

bool RecordsetModel::isYesNo(int field) const {
    return field >= 0 && field < m_defs.size() && m_defs.at(field).type == db::dbBoolean &&
           !m_defs.at(field).name.isEmpty();
}

bool RecordsetModel::editable(int field) const {
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    if (m_readOnly || field < 0 || !rs || !rs->isOpen() || !rs->isUpdatable())
        return false;
    const db::FieldDef& def = m_defs.at(field);
    // The field must have a definition and a non-negative ordinal position, and must not be an
    // autoincrement field. The index always comes from m_columnField, so it is within m_defs.
    return !def.name.isEmpty() && def.ordinalPosition >= 0 &&
           !(def.attributes & db::dbAutoIncrField);
}

// ---- Model interface ------------------------------------------------------------------------

int RecordsetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Example: 3 stored rows while adding, with add-new allowed, gives 5 rows: the new row is 3
    // and the add-new row is 4.
    return int(m_rows.size()) + (m_adding ? 1 : 0) + (hasAddNewRow() ? 1 : 0);
}

int RecordsetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columnField.size());
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columnField.size())
        return QVariant();
    const int field = m_columnField.at(index.column());
    if (field < 0)
        return QVariant();
    // A null def makes textOf go by the value's own type.
    const db::FieldDef* def = m_defs.at(field).name.isEmpty() ? nullptr : &m_defs.at(field);
    // The add-new row too: its editor takes no more than a stored row's.
    if (role == MaxLengthRole)
        return maxTextLength(def);
    const QVector<QVariant>* values = rowValues(index.row());
    if (!values)
        return QVariant();
    const QVariant& v = values->at(field);
    const bool yesNo = isYesNo(field);
    switch (role) {
    case Qt::DisplayRole:
        // A YesNo cell shows no text, only its check state.
        return yesNo ? QVariant() : QVariant(textOf(v, def));
    case Qt::EditRole:
        return yesNo ? QVariant(truthOf(v)) : QVariant(textOf(v, def));
    case Qt::CheckStateRole:
        if (yesNo)
            return truthOf(v) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int field = m_columnField.value(index.column(), -1);
    if (!editable(field))
        return f;
    // A YesNo cell is toggled through CheckStateRole rather than through an editor.
    return f | (isYesNo(field) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return isAddNewRow(section) ? QStringLiteral("*") : QString();
    if (section < 0 || section >= m_columnField.size())
        return QVariant();
    if (!m_columns.isEmpty())
        return m_columns.at(section).caption;
    return m_fields.value(m_columnField.at(section));
}

// Order matters. The value is converted first, so a text that cannot be read fails before any row
// edit starts and the add-new row does not become a new row. Next, beforeColUpdate may change the
// value or cancel. Then the row edit opens, which may first write another pending row, and only
// then is the value set.
bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    m_error.clear();
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    const int row = index.row();
    const int field = m_columnField.value(index.column(), -1);
    if (!editable(field) || (!rowValues(row) && !isAddNewRow(row)))
        return false;
    const db::FieldDef& def = m_defs.at(field);
    QVariant newValue;
    if (role == Qt::CheckStateRole) {
        if (!isYesNo(field))
            return false;
        // PartiallyChecked, like Unchecked, gives false.
        newValue = value.toInt() == Qt::Checked;
    } else if (value.metaType().id() == QMetaType::QString) {
        db::Error e;
        // Read by the same storage rules the bound text boxes use. Values that are not strings,
        // such as a bool from a check-box editor, pass through unchanged.
        if (!valueOf(value.toString(), &def, &newValue, &e))
            return fail(e);
    } else {
        newValue = value;
    }
    const QVector<QVariant>* before = rowValues(row);
    // Null for the add-new row before it has started.
    const QVariant oldValue = before ? before->at(field) : QVariant();
    bool cancel = false;
    emit beforeColUpdate(row, index.column(), oldValue, &newValue, &cancel);
    if (cancel)
        return false;
    if (!beginRowEdit(row))
        return false;
    // Taken after the edit has begun, so it is the row the recordset is now editing.
    const int at = pendingRow();
    db::Recordset* rs = m_ds->recordset();
    if (!rs->setValue(m_fields.at(field), newValue))
        return fail(rs->lastError());
    m_rowDirty = true;
    // The cache is re-read from the recordset, so the cell shows the value as stored rather than
    // as typed.
    refreshPending();
    emit afterColUpdate(at, index.column());
    return true;
}

// The pending row is written before another row's edit opens; if that write fails, the user stays
// on the pending row.
bool RecordsetModel::beginRowEdit(int row) {
    if (row == pendingRow())
        return true;
    if (pendingRow() >= 0 && !updateRow())
        return false;
    db::Recordset* rs = m_ds->recordset();
    if (isAddNewRow(row)) {
        // The source's reposition makes this the grid's new row (onReposition).
        if (!m_ds->addNew())
            return failFromSource();
        // m_adding is set only by onReposition, so if the source did not report the reposition
        // there is no new row to edit.
        if (!m_adding)
            return false;
        emit newRowStarted(pendingRow());
        refreshPending();
        return true;
    }
    if (row < 0 || row >= m_rows.size())
        return false;
    // The source moves only when it is not already on the row, and an edit is opened only when
    // none is open.
    if (rs->bookmark() != m_rows.at(row).bookmark && !m_ds->setBookmark(m_rows.at(row).bookmark))
        return failFromSource();
    if (rs->editMode() == db::EditMode::None && !rs->edit())
        return fail(rs->lastError());
    m_editRow = row;
    // onEditCancelled puts these values back if the edit is dropped.
    m_editOriginal = m_rows.at(row).values;
    m_rowDirty = false;
    return true;
}

void RecordsetModel::refreshPending() {
    const int row = pendingRow();
    if (row < 0)
        return;
    if (m_adding)
        m_newValues = readCurrent();
    else
        m_rows[row].values = readCurrent();
    emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
}

// With no pending row there is nothing to write. m_inUpdate is held across beforeUpdate and the
// source's write, so onValidate, reached from inside updateRecord, does not raise beforeUpdate a
// second time.
bool RecordsetModel::updateRow() {
    m_error.clear();
    const int row = pendingRow();
    if (row < 0)
        return true;
    if (!m_rowDirty) {
        // Nothing was typed into it: an edit the grid opened is dropped, not written.
        cancelRow();
        return true;
    }
    bool cancel = false;
    m_inUpdate = true;
    emit beforeUpdate(row, &cancel);
    if (cancel) {
        m_inUpdate = false;
        db::Error e;
        e.number = 3426;
        e.text = QStringLiteral("This action was cancelled by an associated object.");
        return fail(e);
    }
    // When it succeeds, onRowWritten normally clears the pending state; for a stored row it clears
    // it only if the row's bookmark is found.
    const bool ok = m_ds->updateRecord();
    m_inUpdate = false;
    if (!ok)
        return failFromSource();
    // The edit had already ended elsewhere: nothing is pending any more.
    if (pendingRow() >= 0)
        onEditCancelled();
    return true;
}

void RecordsetModel::cancelRow() {
    // The add-new row's removal happens in onEditCancelled, once the source reports the cancel
    // through editCancelled.
    if (pendingRow() < 0)
        return;
    if (m_adding) {
        m_ds->cancelUpdate();
        return;
    }
    // Only the grid's edit is dropped; changed bound controls on the row keep their text.
    db::Recordset* rs = m_ds->recordset();
    // This cancel goes to the recordset and not through the source, so the model restores the row
    // itself.
    if (rs && rs->editMode() != db::EditMode::None)
        rs->cancelUpdate();
    onEditCancelled();
}

bool RecordsetModel::setCurrentRow(int row) {
    m_error.clear();
    // Order: an unchanged pending row is accepted as it is; otherwise the pending row is written
    // first. The add-new row and the current row need no move, so on the add-new row the source
    // stays where it was.
    if (row < 0 || row >= rowCount())
        return false;
    if (row == pendingRow())
        return true;
    if (pendingRow() >= 0 && !updateRow())
        return false;
    if (isAddNewRow(row) || row == currentRow())
        return true;
    // Rows past the stored ones, other than the add-new row, have no bookmark to move to.
    if (row >= m_rows.size())
        return false;
    // fail() returns false, so this returns false with the source's error set.
    return m_ds->setBookmark(m_rows.at(row).bookmark) || failFromSource();
}

bool RecordsetModel::removeRows(int row, int count, const QModelIndex& parent) {
    m_error.clear();
    if (parent.isValid() || count <= 0 || row < 0 || !m_allowDelete || m_readOnly || !m_ds)
        return false;
    // Runs from the last row to the first, so removing a row in onRowDeleted does not shift rows
    // still to come. Example: row 1, count 2 deletes 2, then 1. A count past the end is clamped to
    // rowCount.
    for (int r = qMin(row + count, rowCount()) - 1; r >= row; --r) {
        if (isAddNewRow(r))
            continue;
        // A pending new row is not stored, so it is cancelled rather than deleted.
        if (m_adding && r == m_rows.size()) {
            cancelRow();
            continue;
        }
        if (pendingRow() >= 0 && pendingRow() != r && !updateRow())
            return false;
        bool cancel = false;
        emit beforeDelete(r, &cancel);
        if (cancel)
            return false;
        if (currentRow() != r && !m_ds->setBookmark(m_rows.at(r).bookmark))
            return failFromSource();
        // The source is moved onto the row first, because deleteRow acts on its current row.
        if (!m_ds->deleteRow())
            return failFromSource();
    }
    return true;
}

// ---- Following the data source ---------------------------------------------------------------

void RecordsetModel::onRefreshed() {
    // A full reload; any pending grid state is dropped.
    reload();
}

void RecordsetModel::onReposition() {
    db::Recordset* rs = m_ds ? m_ds->recordset() : nullptr;
    const bool adding = rs && rs->isOpen() && rs->editMode() == db::EditMode::Add;
    // Entered when the source has just begun an AddNew. Example: 3 rows, add-new row at 3. A row
    // is inserted at 4, and row 3, repainted by dataChanged, becomes the new row.
    if (adding && !m_adding) {
        const int row = int(m_rows.size());
        // A fresh add-new row appears under the new row (or the new row itself, without one).
        const int inserted = hasAddNewRow() ? row + 1 : row;
        beginInsertRows(QModelIndex(), inserted, inserted);
        m_adding = true;
        m_editRow = -1;
        m_rowDirty = false;
        m_newValues = readCurrent();
        endInsertRows();
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
    }
    // Emitted on every reposition so that bound views follow.
    emit currentRowChanged(currentRow());
}

void RecordsetModel::onRowWritten(const QVariant& bookmark, bool added) {
    // A new row written from the grid stays at its index as a stored row. No insert is needed,
    // because rowCount already counted it as the new row.
    if (added && m_adding) {
        const int row = int(m_rows.size());
        m_rows.append({bookmark, readCurrent()});
        m_adding = false;
        m_newValues.clear();
        m_rowDirty = false;
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
        emit afterUpdate(row);
        emit afterInsert(row);
        return;
    }
    const int row = rowOfBookmark(bookmark);
    if (row >= 0) {
        m_rows[row].values = readCurrent();
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
        // A write of the grid's edited row ends that edit.
        if (row == m_editRow) {
            m_editRow = -1;
            m_rowDirty = false;
            emit afterUpdate(row);
        }
        return;
    }
    // A row added by someone else is appended at the end of the cache.
    if (added) {
        const int at = int(m_rows.size());
        beginInsertRows(QModelIndex(), at, at);
        m_rows.append({bookmark, readCurrent()});
        endInsertRows();
        emit afterInsert(at);
    }
}

void RecordsetModel::onRowDeleted(const QVariant& bookmark) {
    const int row = rowOfBookmark(bookmark);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    // An edited row below the removed one moves up by one.
    if (m_editRow > row)
        --m_editRow;
    endRemoveRows();
    emit afterDelete(row);
}

void RecordsetModel::onEditCancelled() {
    // The reverse of onReposition. With the add-new row present, the last row is removed and the
    // new row's index repaints as the add-new row.
    if (m_adding) {
        const int row = int(m_rows.size());
        const int removed = hasAddNewRow() ? row + 1 : row;
        beginRemoveRows(QModelIndex(), removed, removed);
        m_adding = false;
        m_newValues.clear();
        m_rowDirty = false;
        endRemoveRows();
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
        return;
    }
    if (m_editRow >= 0) {
        const int row = m_editRow;
        m_editRow = -1;
        m_rowDirty = false;
        // The stored row shows again the values it had when the grid's edit began.
        m_rows[row].values = m_editOriginal;
        emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
    }
}

void RecordsetModel::onValidate(DataSource::Action, bool* save, bool* cancel) {
    // The pending row is about to be written by someone else (the window saving, a bound
    // control's source moving): the grid's "before update" still has its say.
    if (m_inUpdate || pendingRow() < 0 || !m_rowDirty || !*save || *cancel)
        return;
    // Skipped while updateRow is itself writing, when nothing was typed, or when the save is
    // already off or cancelled.
    emit beforeUpdate(pendingRow(), cancel);
}

// ---- The view -------------------------------------------------------------------------------

void RecordsetModel::syncView(QAbstractItemView* view, int row, int column) {
    // NoUpdate moves the current index without changing the selection, and the column is clamped
    // to the existing columns. m_viewMoving stops the view's own currentRowChanged handler from
    // calling setCurrentRow back. Its earlier value is restored, so a nested call keeps the outer
    // setting.
    QItemSelectionModel* sel = view->selectionModel();
    if (!sel || row < 0 || row >= rowCount())
        return;
    const bool wasMoving = m_viewMoving;
    m_viewMoving = true;
    sel->setCurrentIndex(index(row, qBound(0, column, qMax(0, columnCount() - 1))),
                         QItemSelectionModel::NoUpdate);
    m_viewMoving = wasMoving;
}

void RecordsetModel::bindView(QAbstractItemView* view) {
    if (view->model() != this)
        view->setModel(this);
    // An existing CellDelegate is kept; any other delegate is replaced.
    if (!qobject_cast<CellDelegate*>(view->itemDelegate()))
        view->setItemDelegate(new CellDelegate(view));
    // The queued call below can run after the view is gone; the QPointer turns it into a no-op
    // then.
    QPointer<QAbstractItemView> guarded(view);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, guarded](const QModelIndex& current, const QModelIndex&) {
                if (m_viewMoving || !current.isValid())
                    return;
                m_viewMoving = true;
                const bool moved = setCurrentRow(current.row());
                m_viewMoving = false;
                if (moved)
                    return;
                // The row to return to is the pending row if there is one, or else the source's
                // current row.
                const int back = pendingRow() >= 0 ? pendingRow() : currentRow();
                const int column = current.column();
                // Put the view back once it has finished its own move.
                QMetaObject::invokeMethod(
                    this,
                    [this, guarded, back, column] {
                        if (guarded)
                            syncView(guarded, back, column);
                    },
                    Qt::QueuedConnection);
            });
    // The view follows moves made elsewhere, but not moves it caused itself (m_viewMoving) or rows
    // it is already on.
    connect(this, &RecordsetModel::currentRowChanged, view, [this, guarded](int row) {
        if (!guarded || m_viewMoving || row < 0 || guarded->currentIndex().row() == row)
            return;
        syncView(guarded, row, guarded->currentIndex().column());
    });
}

} // namespace bound
