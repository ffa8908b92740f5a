/*
 * Wraps one phrase table of a database. open checks the names, resolves them through the
 * catalogue, builds the seek SQL and classifies how new IDs are made, without reading any rows.
 * startReading, atEnd and readRow stream the ID and keywords in index order for the loading pass.
 * Seek, edit, delete and add go through a table cursor on the index, opened the first time it is
 * needed. Each failure is stored in m_error by fail, which always returns false, so callers end
 * with return fail(...).
 */
#include "PhraseTable.h"

#include "db/Catalog.h"
#include "db/SqlQuote.h"

#include <sqlite3.h>

#include <limits>

namespace dict {

namespace {
// VB's error numbers for the few failures that are not the engine's.
constexpr int kOverflow = 6;
constexpr int kInvalidName = 3265;

QString bracket(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}
} // namespace

PhraseTable::PhraseTable() = default;

PhraseTable::~PhraseTable() {
    close();
}

// When the given error carries nothing, number 3000 with the reserved message is stored instead,
// so a failure always reports something.
bool PhraseTable::fail(const db::Error& e) {
    m_error = e;
    if (!m_error.isSet()) {
        m_error.number = 3000;
        m_error.text = QStringLiteral("Reserved error (-1); there is no message for this error.");
    }
    return false;
}

bool PhraseTable::fail(int number, const QString& text) {
    db::Error e;
    e.number = number;
    e.text = text;
    return fail(e);
}

void PhraseTable::close() {
    // The reader and the cursor are released before the connection closes, since both were created
    // on m_db.
    m_opened = false;
    m_reader.reset();
    m_rs.reset();
    m_db.close();
}

bool PhraseTable::open(const QString& dbPath, const QString& table, const QString& indexName,
                       const QString& idField, const QString& keywordsField,
                       const QString& textField, bool readOnly) {
    close();
    m_error.clear();
    m_readOnly = readOnly;
    // An empty field name falls back to the other one. For example, keywords "" and text "Name"
    // make both fields "Name".
    m_keywordsField = keywordsField.isEmpty() ? textField : keywordsField;
    m_textField = textField.isEmpty() ? m_keywordsField : textField;
    m_idField = idField;
    // Each name is checked before it is placed into SQL; any failure reports 3265.
    for (const QString& name : {table, indexName, idField, m_keywordsField, m_textField})
        if (!db::isValidIdentifier(name))
            return fail(kInvalidName, QStringLiteral("Item not found in this collection."));
    if (!m_db.open(dbPath, readOnly ? db::OpenMode::ReadOnly : db::OpenMode::Shared))
        return fail(m_db.lastError());
    // Only the catalogue is read here; the rows are first touched by the loading pass, which
    // runs in the background (a damaged table then fails the load, not the caller).
    const db::TableDef def = m_db.tableDef(table);
    if (!def.isValid())
        return fail(3078, QStringLiteral("Cannot find the table '%1'.").arg(table));
    const db::IndexDef* index = def.index(indexName);
    if (!index)
        return fail(3800, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
    const db::FieldDef* id = def.field(idField);
    if (!id || !def.field(m_keywordsField) || !def.field(m_textField))
        return fail(kInvalidName, QStringLiteral("Item not found in this collection."));
    // From here on the names are stored as the catalogue gives them.
    m_table = def.name;
    m_index = index->name;
    m_idField = id->name;
    m_keywordsField = def.field(m_keywordsField)->name;
    m_textField = def.field(m_textField)->name;
    m_indexFields = index->fields;
    // The row a seek on the index finds: the first in the index's order whose first key is
    // the ID. Every name is the catalogue's, quoted.
    QStringList order;
    for (const QString& f : std::as_const(m_indexFields))
        order << db::quoteName(f);
    order << QStringLiteral("rowid");
    // For example, an index on (Code, Name) gives WHERE Code = ? ORDER BY Code, Name, rowid LIMIT
    // 1, with every name quoted. The rowid settles ties.
    m_readPhraseSql =
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %5 LIMIT 1")
            .arg(db::quoteName(m_keywordsField), db::quoteName(m_textField), db::quoteName(m_table),
                 db::quoteName(m_indexFields.value(0)), order.join(QLatin1Char(',')));
    // An autoincrement ID is assigned by the database. Any other dbLong ID is the one after
    // highestId. Every other type is supplied by the caller.
    m_idKind = (id->attributes & db::dbAutoIncrField) ? IdKind::Database
               : id->type == db::dbLong               ? IdKind::Object
                                                      : IdKind::Client;
    m_opened = true;
    return true;
}

bool PhraseTable::openCursor() {
    // The cursor is reused once it exists; before a successful open the result is 3420.
    if (m_rs)
        return true;
    if (!m_opened)
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    auto rs = std::make_unique<db::Recordset>(m_db);
    if (!rs->openTable(m_table) || !rs->setIndex(m_index))
        return fail(rs->lastError());
    m_rs = std::move(rs);
    return true;
}

bool PhraseTable::startReading() {
    if (!openCursor())
        return false;
    // One statement in the index's order: the table cursor would read row by row. Its rows
    // are stepped through as they are indexed rather than copied into memory first.
    QStringList order;
    for (const QString& f : std::as_const(m_indexFields))
        order << bracket(f);
    m_reader = std::make_unique<db::RowStream>(m_db);
    // Reset before the query runs, so a failed start leaves a row count of 0.
    m_rowCount = 0;
    const QString sql = QStringLiteral("select %1, %2 from %3 order by %4")
                            .arg(bracket(m_idField), bracket(m_keywordsField), bracket(m_table),
                                 order.join(QStringLiteral(", ")));
    if (!m_reader->open(sql)) {
        fail(m_reader->lastError());
        m_reader.reset();
        return false;
    }
    // Counted while the stream is open, so both see the same state of the file.
    const QVariant count =
        m_db.scalar(QStringLiteral("select count(*) from %1").arg(bracket(m_table)));
    if (!count.isValid()) {
        fail(m_db.lastError());
        m_reader.reset();
        return false;
    }
    m_rowCount = count.toInt();
    // An empty table drops the reader at once, so atEnd reports true straight away.
    if (m_reader->eof())
        m_reader.reset();
    return true;
}

int PhraseTable::rowCount() const {
    return m_rowCount;
}

bool PhraseTable::atEnd() const {
    return !m_reader || m_reader->eof();
}

// Needs !atEnd(). It copies the current row, then moves on. It returns false only when that move
// fails, and the error is then stored. At the end the reader is dropped so that atEnd turns true.
bool PhraseTable::readRow(QVariant* id, QString* keywords) {
    *id = m_reader->value(0);
    *keywords = m_reader->value(1).toString();
    const bool ok = m_reader->moveNext();
    if (!ok)
        fail(m_reader->lastError());
    if (m_reader->eof())
        m_reader.reset();
    return ok;
}

void PhraseTable::releaseReadMemory() {
    // Gives back the connection's cached memory, for example after the loading pass; it does
    // nothing when the database is closed.
    if (m_db.isOpen())
        sqlite3_db_release_memory(m_db.handle());
}

// A null or invalid ID never matches. It returns true only when the seek on the index found a row,
// leaving the cursor on it.
bool PhraseTable::seekPhrase(const QVariant& id) {
    if (!id.isValid() || id.isNull() || !openCursor())
        return false;
    if (!m_rs->seek(QStringLiteral("="), {id}))
        return false;
    return !m_rs->noMatch();
}

// Runs the prepared SQL instead of moving the cursor, so a seek in progress is not disturbed. With
// no matching row it returns false and records no error.
bool PhraseTable::readPhrase(const QVariant& id, QString* keywords, QString* text) {
    if (!m_opened || !id.isValid() || id.isNull() || m_indexFields.isEmpty())
        return false;
    db::Statement st = m_db.prepareNative(m_readPhraseSql, {id});
    if (!st || st.step() != SQLITE_ROW)
        return false;
    *keywords = db::columnValue(st.get(), 0).toString();
    *text = db::columnValue(st.get(), 1).toString();
    return true;
}

QString PhraseTable::keywordsText() {
    // Reads from the cursor's current row, which is valid after a successful seekPhrase.
    return m_rs->value(m_keywordsField).toString();
}

QString PhraseTable::phraseText() {
    return m_rs->value(m_textField).toString();
}

// Takes the first row whose keywords equal text exactly; any other matching rows are not looked
// at. No match returns false with no error, while a query failure is stored.
bool PhraseTable::uniqueMatch(const QString& text, QVariant* id, QString* phrase) {
    if (!m_opened)
        return false;
    db::Recordset rs(m_db);
    const QString sql = QStringLiteral("select %1, %2 from %3 where %4 = ?")
                            .arg(bracket(m_idField), bracket(m_textField), bracket(m_table),
                                 bracket(m_keywordsField));
    if (!rs.open(sql, db::RecordsetType::Snapshot, {text}))
        return fail(rs.lastError());
    if (rs.eof())
        return false;
    *id = rs.value(0);
    *phrase = rs.value(1).toString();
    return true;
}

// Adds a new row, sets the text and, when the fields are separate, the trimmed keywords. It then
// proposes an ID, lets askId replace it, writes the ID unless the database assigns it, and
// updates. Any failing step cancels the pending row. For example, an Object ID with highestId 41
// proposes 42, while highestId at qint32's maximum fails with Overflow and adds nothing.
bool PhraseTable::addPhrase(const QString& keywords, const QString& text, qint32 highestId,
                            const std::function<QVariant(const QVariant&)>& askId,
                            QVariant* newId) {
    m_error.clear();
    if (!openCursor())
        return false;
    if (!m_rs->addNew())
        return fail(m_rs->lastError());
    bool ok = m_rs->setValue(m_textField, text);
    if (ok && separateKeywords())
        ok = m_rs->setValue(m_keywordsField, keywords.trimmed());
    if (!ok) {
        const db::Error e = m_rs->lastError();
        m_rs->cancelUpdate();
        return fail(e);
    }
    QVariant proposed;
    switch (m_idKind) {
    case IdKind::Database:
        // The autoincrement value is read from the pending row and becomes the returned ID; askId
        // is still called, but its answer is not used.
        proposed = m_rs->value(m_idField);
        break;
    case IdKind::Object:
        if (highestId == std::numeric_limits<qint32>::max()) {
            m_rs->cancelUpdate();
            return fail(kOverflow, QStringLiteral("Overflow"));
        }
        proposed = qint32(highestId + 1);
        break;
    case IdKind::Client:
        // For a caller-supplied ID the proposal is an invalid QVariant, so the value written is
        // whatever askId returns.
        break;
    }
    const QVariant answered = askId ? askId(proposed) : proposed;
    if (m_idKind != IdKind::Database && !m_rs->setValue(m_idField, answered)) {
        const db::Error e = m_rs->lastError();
        m_rs->cancelUpdate();
        return fail(e);
    }
    if (!m_rs->update()) {
        const db::Error e = m_rs->lastError();
        m_rs->cancelUpdate();
        return fail(e);
    }
    *newId = m_idKind == IdKind::Database ? proposed : answered;
    return true;
}

bool PhraseTable::editPhrase(const QVariant& id, const QString& keywords, const QString& text,
                             bool* found) {
    m_error.clear();
    if (!openCursor())
        return false;
    *found = seekPhrase(id);
    // When no row matches, the result is true with *found false, unless the seek recorded an
    // error, which is then reported.
    if (!*found)
        return !m_rs->lastError().isSet() || fail(m_rs->lastError());
    // edit runs only after a successful seek, so the change applies to the matched row.
    bool ok = m_rs->edit() && m_rs->setValue(m_textField, text);
    if (ok && separateKeywords())
        ok = m_rs->setValue(m_keywordsField, keywords.trimmed());
    if (ok)
        ok = m_rs->update();
    if (!ok) {
        const db::Error e = m_rs->lastError();
        m_rs->cancelUpdate();
        return fail(e);
    }
    return true;
}

bool PhraseTable::deletePhrase(const QVariant& id, bool* found) {
    m_error.clear();
    if (!openCursor())
        return false;
    *found = seekPhrase(id);
    // As in editPhrase, a missing row is not a failure unless the seek itself recorded an error.
    if (!*found)
        return !m_rs->lastError().isSet() || fail(m_rs->lastError());
    if (!m_rs->deleteRow())
        return fail(m_rs->lastError());
    return true;
}

} // namespace dict
