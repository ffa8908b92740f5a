/*
 * Keeps one recordset over a database for a window and keeps the attached bound controls in step
 * with its current row. refresh opens or re-reads the record source, on a database the program
 * gives or one opened here from a path. Every move, find, add, delete, refresh and close first
 * runs leaveRow, which emits validate and then writes or drops pending changes. writeRow collects
 * the changed controls' values, skips those equal to what is stored, and writes the rest in one
 * edit and update; updateControls then reloads every control. Failures go through fail, which
 * records lastError and emits errorOccurred.
 */
#include "DataSource.h"

#include "BoundControl.h"
#include "FieldText.h"

#include <QRegularExpression>

namespace bound {

namespace {

db::Error makeError(int number, const QString& text) {
    db::Error e;
    e.number = number;
    e.text = text;
    return e;
}

// A record source that names a table: a plain or bracketed name.
QString tableNameOf(const QString& source) {
    // The whole source must be one bracketed name or one identifier, with optional spaces and a
    // trailing semicolon; "[Stock Items]" gives "Stock Items", "Stock;" gives "Stock", and "SELECT
    // * FROM Stock" gives an empty text.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:\\[([^\\]]+)\\]|([A-Za-z_]\\w*))\\s*;?\\s*$"));
    const auto m = re.match(source);
    if (!m.hasMatch())
        return QString();
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

} // namespace

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(db::Database& database, const QString& recordSource, QObject* parent)
    : QObject(parent), m_db(&database), m_source(recordSource) {}

DataSource::~DataSource() {
    // Each attached control keeps a pointer back to this source; it is cleared so no control
    // reaches the destroyed source.
    for (BoundControl* c : std::as_const(m_controls))
        c->m_source = nullptr;
}

void DataSource::setDatabase(db::Database& database) {
    if (m_db == &database)
        return;
    // The recordset and database this source opened itself are dropped, and a handed-over
    // recordset stops counting as handed over, so the next refresh opens the record source on the
    // new database.
    closeOwnRecordset();
    m_ownRs.reset();
    m_ownDb.reset();
    m_db = &database;
    m_databaseName = database.path();
    m_handedOver = false;
}

void DataSource::setDatabaseName(const QString& path) {
    // Returns early only when no program database is set and the path is unchanged; a path set
    // after setDatabase detaches from that database, and the path is opened at the next refresh.
    if (!m_db && path == m_databaseName)
        return;
    closeOwnRecordset();
    m_ownRs.reset();
    m_ownDb.reset();
    m_db = nullptr;
    m_databaseName = path;
    m_handedOver = false;
}

QString DataSource::databaseName() const {
    return m_db ? m_db->path() : m_databaseName;
}

db::Database* DataSource::database() const {
    return m_db ? m_db : m_ownDb.get();
}

void DataSource::setRecordSource(const QString& text, const QVariantList& params) {
    m_source = text;
    m_params = params;
    m_handedOver = false; // the next refresh opens this text
}

void DataSource::closeOwnRecordset() {
    // m_rs is cleared only when it points at the owned recordset, so a handed-over recordset stays
    // current.
    if (m_ownRs && m_rs == m_ownRs.get())
        m_rs = nullptr;
    if (m_ownRs)
        m_ownRs->close();
}

bool DataSource::fail(const db::Error& error) {
    m_error = error;
    // A failure with no error set is reported as an engine failure, so lastError is set after each
    // false return through here.
    if (!m_error.isSet())
        m_error = makeError(db::kEngineFailure, db::errorText(db::kEngineFailure));
    emit errorOccurred(m_error);
    return false;
}

bool DataSource::failFromRecordset() {
    return fail(m_rs ? m_rs->lastError() : db::Error());
}

bool DataSource::cancelled() {
    return fail(
        makeError(3426, QStringLiteral("This action was cancelled by an associated object.")));
}

bool DataSource::notOpen() {
    return fail(makeError(3420, QStringLiteral("Object invalid or no longer set.")));
}

bool DataSource::refresh() {
    m_error.clear();
    // What was typed is written before the rows are read again; a failed write leaves the
    // source as it was, edits included.
    if (isOpen() && !leaveRow(Action::Refresh, true))
        return false;
    // Three paths: a handed-over recordset is re-read; the owned one is re-read when it is already
    // open with the same source, parameters and type; otherwise it is opened anew.
    bool ok = false;
    if (m_rs && m_handedOver) {
        ok = m_rs->requery();
    } else {
        // The path is opened only here, in m_openMode, and the database is kept only when opening
        // succeeds.
        if (!database()) {
            if (m_databaseName.isEmpty())
                return notOpen();
            auto own = std::make_unique<db::Database>();
            if (!own->open(m_databaseName, m_openMode))
                return fail(own->lastError());
            m_ownDb = std::move(own);
        }
        // The owned recordset is created once and reused on later refreshes and database opens.
        if (!m_ownRs)
            m_ownRs = std::make_unique<db::Recordset>(*database());
        m_rs = m_ownRs.get();
        if (m_rs->isOpen() && m_openSource == m_source && m_openParams == m_params &&
            m_openType == m_type) {
            ok = m_rs->requery();
        } else {
            const QString table = tableNameOf(m_source);
            // A source naming an existing table opens that table directly, as a table recordset or
            // as a select of every row with the name in brackets; anything else, including a name
            // with no such table, goes to the engine as a query with its parameters.
            if (!table.isEmpty() && database()->tableExists(table)) {
                ok = m_type == db::RecordsetType::Table
                         ? m_rs->openTable(table)
                         : m_rs->open(QStringLiteral("SELECT * FROM [") + table + QLatin1Char(']'),
                                      m_type);
            } else {
                ok = m_rs->open(m_source, m_type, m_params);
            }
            // Recorded even when the open failed; the isOpen check above then keeps the next
            // refresh from re-reading instead of reopening.
            m_openSource = m_source;
            m_openParams = m_params;
            m_openType = m_type;
        }
    }
    if (!ok) {
        // The error is taken before updateControls, which may clear the recordset's error while it
        // loads the controls.
        const db::Error e = m_rs->lastError();
        updateControls();
        return fail(e);
    }
    emit refreshed();
    // refreshed is emitted before the controls are loaded; reposition follows once they are.
    repositioned();
    return true;
}

void DataSource::setRecordset(db::Recordset* recordset) {
    // Setting the same recordset again does nothing, not even a reload of the controls.
    if (m_rs == recordset)
        return;
    closeOwnRecordset();
    m_rs = recordset;
    // A null recordset leaves the source closed, and the controls then load blank.
    m_handedOver = recordset != nullptr;
    if (recordset && recordset->isOpen())
        emit refreshed();
    repositioned();
}

void DataSource::repositioned() {
    updateControls();
    emit reposition();
}

// Used by every move and find: validate and save the row being left, then move; a failed save or
// cancel leaves the position and the edits as they were.
template <typename Move> bool DataSource::moveWith(Action action, Move move, bool onlyIfFound) {
    m_error.clear();
    if (!isOpen())
        return notOpen();
    if (!leaveRow(action, true))
        return false;
    if (!move())
        return failFromRecordset();
    // A find without a match does not reload the controls or emit reposition; it still returns
    // true, and noMatch tells the caller.
    if (onlyIfFound && m_rs->noMatch())
        return true;
    repositioned();
    return true;
}

bool DataSource::moveFirst() {
    return moveWith(Action::MoveFirst, [this] { return m_rs->moveFirst(); });
}

bool DataSource::moveLast() {
    return moveWith(Action::MoveLast, [this] { return m_rs->moveLast(); });
}

bool DataSource::moveNext() {
    return moveWith(Action::MoveNext, [this] { return m_rs->moveNext(); });
}

bool DataSource::movePrevious() {
    return moveWith(Action::MovePrevious, [this] { return m_rs->movePrevious(); });
}

bool DataSource::setBookmark(const QVariant& bookmark) {
    return moveWith(Action::Bookmark, [&] { return m_rs->setBookmark(bookmark); });
}

bool DataSource::setAbsolutePosition(int position) {
    // An absolute position is validated with the same action as a bookmark move.
    return moveWith(Action::Bookmark, [&] { return m_rs->setAbsolutePosition(position); });
}

bool DataSource::findFirst(const QString& criteria, const QVariantList& params) {
    return moveWith(
        Action::Find, [&] { return m_rs->findFirst(criteria, params); }, true);
}

bool DataSource::findLast(const QString& criteria, const QVariantList& params) {
    return moveWith(
        Action::Find, [&] { return m_rs->findLast(criteria, params); }, true);
}

bool DataSource::findNext(const QString& criteria, const QVariantList& params) {
    return moveWith(
        Action::Find, [&] { return m_rs->findNext(criteria, params); }, true);
}

bool DataSource::findPrevious(const QString& criteria, const QVariantList& params) {
    return moveWith(
        Action::Find, [&] { return m_rs->findPrevious(criteria, params); }, true);
}

bool DataSource::addNew() {
    m_error.clear();
    if (!isOpen())
        return notOpen();
    if (!leaveRow(Action::AddNew, true))
        return false;
    if (!m_rs->addNew())
        return failFromRecordset();
    repositioned();
    return true;
}

bool DataSource::deleteRow() {
    m_error.clear();
    if (!isOpen())
        return notOpen();
    // A new row not yet written has nothing stored to delete, so it is dropped as by cancelUpdate,
    // with no Validate and no rowDeleted.
    if (m_rs->editMode() == db::EditMode::Add) {
        cancelUpdate();
        return true;
    }
    // saveByDefault is false: pending changes to a row about to be deleted are dropped unless a
    // handler sets save.
    if (!leaveRow(Action::Delete, false))
        return false;
    // The bookmark is taken while the deleted row is still current, for rowDeleted.
    const QVariant deleted = m_rs->bookmark();
    if (!m_rs->deleteRow())
        return failFromRecordset();
    emit rowDeleted(deleted);
    // The row after the deleted one, else the new last row, becomes current.
    m_rs->moveNext();
    if (m_rs->eof())
        m_rs->moveLast();
    // The moves after a delete may fail on an emptied recordset; their results are not checked and
    // their error is cleared.
    m_rs->clearError();
    repositioned();
    return true;
}

void DataSource::cancelUpdate() {
    // Checked before dropChanges, which ends the add; reposition is emitted only after an add is
    // dropped.
    const bool adding = isOpen() && m_rs->editMode() == db::EditMode::Add;
    dropChanges();
    if (adding)
        emit reposition();
}

void DataSource::dropChanges() {
    if (isOpen() && m_rs->editMode() != db::EditMode::None) {
        m_rs->cancelUpdate();
        emit editCancelled();
    }
    // The controls reload even when the recordset had no edit, which discards text typed into
    // them.
    updateControls();
}

bool DataSource::dataChanged() const {
    if (isOpen() && m_rs->editMode() != db::EditMode::None)
        return true;
    // Controls with no field do not count as changed.
    for (const BoundControl* c : m_controls)
        if (!c->dataField().isEmpty() && c->isDataChanged())
            return true;
    return false;
}

bool DataSource::leaveRow(Action action, bool saveByDefault) {
    if (!isOpen())
        return true;
    // A handler may change both: save false drops the changes, cancel stops the action with error
    // 3426.
    bool save = saveByDefault && dataChanged();
    bool cancel = false;
    emit validate(action, &save, &cancel);
    if (cancel)
        return cancelled();
    if (save)
        return writeRow();
    // Nothing saved: pending changes are dropped so the next row does not show them.
    if (dataChanged())
        dropChanges();
    return true;
}

bool DataSource::updateRecord() {
    m_error.clear();
    if (!isOpen())
        return notOpen();
    // Unlike leaving a row, save starts true even when nothing changed; writeRow then writes
    // nothing and returns true.
    bool save = true;
    bool cancel = false;
    emit validate(Action::Update, &save, &cancel);
    if (cancel)
        return cancelled();
    if (!save) {
        dropChanges();
        return true;
    }
    return writeRow();
}

bool DataSource::writeRow() {
    struct Write {
        BoundControl* control;
        QVariant value;
    };
    QList<Write> writes;
    // m_errorControl follows the control being converted, so a conversion failure points at that
    // control.
    m_errorControl = nullptr;
    // When the recordset is already in an edit or add, no edit is started here and a missing
    // stored row is not an error.
    const bool editing = m_rs->editMode() != db::EditMode::None;
    for (BoundControl* c : std::as_const(m_controls)) {
        if (c->dataField().isEmpty() || !c->isDataChanged())
            continue;
        m_errorControl = c;
        const db::FieldDef* def = m_rs->fieldDef(c->dataField());
        if (!def)
            return fail(makeError(db::kNoSuchItem, db::errorText(db::kNoSuchItem)));
        QVariant value;
        db::Error error;
        if (!c->valueToWrite(def, &value, &error))
            return fail(error);
        m_rs->clearError();
        // Reading the stored value also detects a missing current row; that only fails when no
        // edit is open.
        const QVariant stored = m_rs->value(c->dataField());
        if (!editing && m_rs->lastError().number == db::kNoCurrentRecord)
            return failFromRecordset();
        // An unchanged value is not written, so a row nobody changed is not rewritten.
        if (!sameValue(value, stored, def))
            writes.append({c, value});
    }
    // Until each value is set, a refusal of the row as a whole is laid to the first control
    // written.
    m_errorControl = writes.isEmpty() ? nullptr : writes.first().control;
    bool started = false;
    // An edit is started only when some value differs and none is open yet.
    if (!writes.isEmpty() && !editing) {
        if (!m_rs->edit())
            return failFromRecordset();
        started = true;
    }
    for (const Write& w : std::as_const(writes)) {
        if (!m_rs->setValue(w.control->dataField(), w.value)) {
            const db::Error e = m_rs->lastError();
            // Only an edit started here is cancelled; an edit or add opened before keeps its
            // values.
            if (started)
                m_rs->cancelUpdate();
            m_errorControl = w.control;
            return fail(e);
        }
    }
    // No edit open means nothing differed and nothing was pending: nothing is written, but the
    // controls reload.
    if (m_rs->editMode() == db::EditMode::None) {
        m_errorControl = nullptr;
        updateControls();
        return true;
    }
    const bool adding = m_rs->editMode() == db::EditMode::Add;
    if (!m_rs->update())
        return failFromRecordset();
    m_errorControl = nullptr;
    QVariant written = m_rs->bookmark();
    // After an add, the recordset's last-modified bookmark is taken and set, so the added row is
    // current when rowWritten carries its bookmark.
    if (adding) {
        written = m_rs->lastModified();
        m_rs->setBookmark(written);
    }
    updateControls();
    emit rowWritten(written, adding);
    // reposition follows only an add; an edit stays on the same row.
    if (adding)
        emit reposition();
    return true;
}

void DataSource::updateControls() {
    for (BoundControl* c : std::as_const(m_controls))
        updateControl(c);
}

void DataSource::updateControl(BoundControl* control) {
    // A control with no field is left as it is.
    const QString field = control->dataField();
    if (field.isEmpty())
        return;
    if (!isOpen()) {
        control->load(QVariant(), nullptr);
        return;
    }
    const db::FieldDef* def = m_rs->fieldDef(field);
    // An unknown field blanks its control and reports no-such-item, but the loop in updateControls
    // still loads the other controls.
    if (!def) {
        control->load(QVariant(), nullptr);
        fail(makeError(db::kNoSuchItem, db::errorText(db::kNoSuchItem)));
        return;
    }
    m_rs->clearError();
    QVariant value = m_rs->value(field);
    // A read error, such as no current row, shows as a blank control and is cleared so it does not
    // carry into the next read.
    if (m_rs->lastError().isSet()) {
        value = QVariant();
        m_rs->clearError();
    }
    control->load(value, def);
}

bool DataSource::close(Action action) {
    m_error.clear();
    if (!isOpen())
        return true;
    if (!leaveRow(action, true))
        return false;
    // Only the owned recordset is closed; a handed-over one is let go, and the next refresh opens
    // the record source anew.
    if (m_rs == m_ownRs.get())
        m_ownRs->close();
    m_rs = nullptr;
    m_handedOver = false;
    // Clearing the opened source makes the next refresh reopen rather than re-read.
    m_openSource.clear();
    updateControls();
    return true;
}

void DataSource::attach(BoundControl* control) {
    // Attaching twice keeps one entry, so each control loads once per update.
    if (!m_controls.contains(control))
        m_controls.append(control);
}

void DataSource::detach(BoundControl* control) {
    m_controls.removeAll(control);
    // The error control is cleared on detach, so it never names a control this source no longer
    // holds.
    if (m_errorControl == control)
        m_errorControl = nullptr;
}

} // namespace bound
