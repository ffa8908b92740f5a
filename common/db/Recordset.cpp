/*
 * Gives Jet-style cursor access over SQLite tables and query results, and writes edits back to
 * them. A table recordset from openTable is lazy: it keeps only a list of rowids in index or rowid
 * order, reads that list in growing batches, and fetches each row's values into a small cache when
 * the row is visited. A query recordset from open/load reads every row at once into m_rows; it
 * stays writable only when the select covers one plain table, through a hidden rowid column. The
 * place is kept as m_at (Bof, Row, Deleted, Eof) with m_pos and m_curId; a rowid list goes stale
 * when the Database's table serial, rollback epoch or data version moves past the values listTable
 * and markSeen recorded. Edits run AddNew or Edit, then SetValue, then Update, through a buffer.
 * Each public call clears m_error first and leaves a Jet error number there when it fails.
 */
#include "Recordset.h"

#include "Database.h"
#include "JetSql.h"
#include "SqlQuote.h"
#include "Values.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace db {

namespace {

// Alias of the rowid column that open() puts first in a writable select; load() recognises it only
// in column 0, keeps it out of the visible columns and uses its value as each row's id.
const char* const kIdColumn = "__lm_rowid";

// A select over one table, with no grouping, join or distinct, can be written back.
struct SingleTable {
    QString table;
    QString alias;
};

// Matches the Jet text, not its translation. For "select top 5 Name from [Order Lines] as L where
// Qty > 1" it gives table "Order Lines" and alias "L". False means the recordset will be
// read-only.
bool singleTableSelect(const QString& jet, SingleTable* out) {
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*select\\s+(?:top\\s+\\d+\\s+)?(.+?)\\s+from\\s+(\\[[^\\]]+\\]|[A-Za-z_]"
            "\\w*)(?:\\s+(?:as\\s+)?([A-Za-z_]\\w*))?(\\s+(?:where|order)\\b.*)?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(jet);
    if (!m.hasMatch())
        return false;
    const QString cols = m.captured(1);
    const QString alias = m.captured(3);
    const QString rest = m.captured(4);
    // Aggregates and distinct, grouping or join in the column list or the tail make rows that do
    // not map one-to-one onto table rows, so such a select cannot be written back.
    static const QRegularExpression notPlain(
        QStringLiteral("\\b(distinct|distinctrow|group\\s+by|having|union|join)\\b|\\b(count|max|"
                       "min|sum|avg|first|last)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    if (notPlain.match(cols).hasMatch() || notPlain.match(rest).hasMatch())
        return false;
    static const QStringList keywords = {QStringLiteral("where"), QStringLiteral("order"),
                                         QStringLiteral("group"), QStringLiteral("left"),
                                         QStringLiteral("inner"), QStringLiteral("right"),
                                         QStringLiteral("join"),  QStringLiteral("union")};
    // An "alias" that is really a keyword means the text after the table is not a plain alias, so
    // the select is not taken as single-table.
    if (!alias.isEmpty() && keywords.contains(alias.toLower()))
        return false;
    QString table = m.captured(2);
    // "[Order Lines]" becomes "Order Lines", the name tableDef and tableExists take.
    if (table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    out->table = table;
    out->alias = alias;
    return true;
}

} // namespace

Recordset::Recordset(Database& db) : m_db(db) {}

// Closing takes the recordset out of the Database's list of open recordsets, so a destroyed
// recordset is never left in it.
Recordset::~Recordset() {
    close();
}

// Always returns false, so callers can write "return fail(...)" or "moveTo(...) || fail(...)". An
// empty text takes the standard text for the number.
bool Recordset::fail(int number, const QString& text) {
    m_error.number = number;
    m_error.text = text.isEmpty() ? errorText(number) : text;
    m_error.engineErrors.clear();
    return false;
}

// When the Database has no error recorded, the number is set to kEngineFailure, so a failure never
// leaves m_error unset.
bool Recordset::failFromDb() {
    m_error = m_db.lastError();
    if (!m_error.isSet())
        m_error.number = kEngineFailure;
    return false;
}

// Calling it twice is harmless. m_type, m_table, m_lazy and the other settings chosen at opening
// are left as they are; openTable and open set them again.
void Recordset::close() {
    if (!m_open)
        return;
    m_open = false;
    m_ids.clear();
    m_rows.clear();
    m_cache.clear();
    m_currentValid = false;
    m_positionOfId.clear();
    m_positionsValid = false;
    m_columns.clear();
    m_columnOfName.clear();
    m_defs.clear();
    m_defaults.clear();
    m_readRowSql.clear();
    m_fetchBatchSql.clear();
    m_fetchOneSql.clear();
    m_declared.clear();
    m_current.clear();
    m_insertSql.clear();
    m_buffer.clear();
    m_original.clear();
    m_dirty.clear();
    m_editMode = EditMode::None;
    m_at = At::Bof;
    m_pos = -1;
    m_db.m_recordsets.removeOne(this);
}

// The id-to-position map is only marked out of date here; positionOf rebuilds it on the next
// lookup.
void Recordset::setRows(const QVector<qint64>& ids) {
    m_ids = ids;
    m_positionsValid = false;
}

// Builds the id-to-position hash lazily in const code, through mutable members. It returns -1 for
// an id that is not in the list, for example a row deleted since the list was read or, in a lazy
// list, one not read yet.
int Recordset::positionOf(qint64 id) const {
    if (!m_positionsValid) {
        m_positionOfId.clear();
        m_positionOfId.reserve(m_ids.size());
        for (int i = 0; i < m_ids.size(); ++i)
            m_positionOfId.insert(m_ids.at(i), i);
        m_positionsValid = true;
    }
    return m_positionOfId.value(id, -1);
}

// rowid is always the last key, so rows equal on the index fields still have a fixed order. An
// index on Name gives quoteName("Name") followed by ",rowid". The OFFSET reads in appendIds depend
// on this fixed order.
QString Recordset::orderBy() const {
    QStringList order;
    for (const QString& f : m_indexFields)
        order << quoteName(f);
    order << QStringLiteral("rowid");
    return order.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- opening

bool Recordset::openTable(const QString& table) {
    close();
    m_error.clear();
    // def.name gives the table's stored spelling, so "parts" opens as "Parts".
    const TableDef def = m_db.tableDef(table);
    if (!def.isValid())
        return fail(3078, QStringLiteral("Cannot find the table '%1'.").arg(table));
    m_type = RecordsetType::Table;
    m_lazy = true;
    m_keyed = true;
    m_table = def.name;
    m_name = def.name;
    m_jet.clear();
    m_sql.clear();
    m_params.clear();
    m_index.clear();
    m_indexFields.clear();
    m_autoIncrement = false;
    for (const FieldDef& f : def.fields) {
        m_columns << f.name;
        m_defs << f;
        // One auto-increment field is enough for update() to let SQLite choose the rowid on
        // insert.
        m_autoIncrement = m_autoIncrement || (f.attributes & dbAutoIncrField);
    }
    // Whether the MSysRowIds table exists decides which formula update() uses to choose the new
    // rowid of an added row.
    m_hasRowIds = m_db.tableExists(QStringLiteral("MSysRowIds"));
    m_open = true;
    // The recordset is registered before listing, so the close() on the failure path takes it out
    // of the list again.
    m_db.m_recordsets.append(this);
    m_lastModified = QVariant();
    if (!listTable()) {
        const Error e = m_error;
        close();
        m_error = e;
        return false;
    }
    // On an empty table moveFirst fails with kNoCurrentRecord and leaves the recordset at EOF.
    // Clearing the error lets the open still succeed.
    moveFirst();
    m_error.clear();
    return true;
}

// A limit of -1 reads every id. Otherwise only the first limit ids are read, and appendIds reads
// the rest later.
bool Recordset::listTable(int limit) {
    m_db.clearError();
    // Ids only: a table of memos is not read to open it; and only the first ones, so opening
    // or going back to the first row does not grow with the table.
    QString sql =
        QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(quoteName(m_table), orderBy());
    QVariantList params;
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        params << limit;
    }
    Statement stmt = m_db.prepareNative(sql, params);
    if (!stmt)
        return failFromDb();
    QVector<qint64> ids;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
        ids << sqlite3_column_int64(stmt.get(), 0);
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        return failFromDb();
    }
    setRows(ids);
    // A batch shorter than the limit means the table ended. With a limit of 100, reading 37 ids
    // gives a complete list of 37.
    m_complete = limit < 0 || ids.size() < limit;
    m_cache.clear();
    m_currentValid = false;
    m_listValid = true;
    // listTable records what the list now reflects (table serial, rollback epoch, data version).
    // The cache is tied to the same serial and epoch, because it was just emptied.
    markSeen();
    m_cacheSerial = m_seenSerial;
    m_cacheEpoch = m_seenEpoch;
    m_seenVersion = m_db.dataVersion();
    // Keep the place: the current row where it now is, or the place it was deleted from.
    if (m_at == At::Row || m_at == At::Deleted) {
        const int p = positionOf(m_curId);
        const bool beyond = m_at == At::Row ? p < 0 : m_pos > m_ids.size();
        if (beyond && !m_complete)
            return listTable(-1);
        if (p >= 0 && m_at == At::Row) {
            m_pos = p;
        } else {
            m_at = At::Deleted;
            m_pos = qBound(0, m_pos, int(m_ids.size()));
        }
    }
    return true;
}

// The next batch of ids after those read, twice as many as so far.
bool Recordset::appendIds() {
    // In index order no key marks the place, so the next batch is taken by OFFSET (the count
    // already read). Rows added or removed earlier in that order shift it, which beforeReading
    // guards against.
    if (m_complete)
        return true;
    // For example, 100 ids read already means the next batch asks for 100 more. With kFirstIds as
    // the minimum, an empty list starts with a full first batch.
    const int want = qMax(kFirstIds, int(m_ids.size()));
    QString sql;
    QVariantList params;
    if (m_indexFields.isEmpty()) {
        // In rowid order the last id read marks the place, whatever others changed meanwhile.
        sql = QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                  .arg(quoteName(m_table));
        // With no id read yet, the smallest qint64 makes the first batch start at the table's
        // lowest rowid.
        params << (m_ids.isEmpty() ? std::numeric_limits<qint64>::min() : m_ids.last()) << want;
    } else {
        sql = QStringLiteral("SELECT rowid FROM %1 ORDER BY %2 LIMIT ? OFFSET ?")
                  .arg(quoteName(m_table), orderBy());
        params << want << int(m_ids.size());
    }
    m_db.clearError();
    Statement stmt = m_db.prepareNative(sql, params);
    if (!stmt)
        return failFromDb();
    int got = 0;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        m_ids << sqlite3_column_int64(stmt.get(), 0);
        ++got;
    }
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        return failFromDb();
    }
    // A short batch ends the list. appendIds is never called again once m_complete is true.
    m_complete = got < want;
    m_positionsValid = false;
    return true;
}

// Reads batches until the whole table is listed. MoveLast, FindLast and bookmarks to rows not yet
// read need the whole list.
bool Recordset::completeList() {
    while (!m_complete)
        if (!appendIds())
            return false;
    return true;
}

// Before a move reads ids past those read: in index order the next ones are found by their
// place, which rows others added or deleted meanwhile would shift, so the list is read again.
bool Recordset::beforeReading(int pos) {
    // No re-read is needed when the wanted position is already read, the list is complete, the
    // order is by rowid (keyset batches are not shifted), or the data version has not moved.
    // Otherwise the whole list is read, which keeps the current place.
    if (m_complete || pos < m_ids.size() || m_indexFields.isEmpty() ||
        m_db.dataVersion() == m_seenVersion)
        return true;
    return listTable(-1);
}

// Uses the cache's own serial and epoch, not the list's. A row reached by Seek is cached without
// the list being read again, so the two can differ.
bool Recordset::cacheOutdated() const {
    return m_db.tableSerial(m_table) != m_cacheSerial || m_db.rollbackEpoch() != m_cacheEpoch;
}

void Recordset::markSeen() {
    m_seenSerial = m_db.tableSerial(m_table);
    m_seenEpoch = m_db.rollbackEpoch();
}

// Query recordsets are never stale: their rows were all read at opening. checkOthers also compares
// the data version, so moves that start over (MoveFirst, RecordCount, FindFirst) see changes that
// the table serial does not count.
bool Recordset::stale(bool checkOthers) const {
    if (!m_lazy)
        return false;
    if (!m_listValid || m_db.tableSerial(m_table) != m_seenSerial ||
        m_db.rollbackEpoch() != m_seenEpoch)
        return true;
    return checkOthers && m_db.dataVersion() != m_seenVersion;
}

// A closed recordset fails with 3420. A stale list is read again with the place kept.
bool Recordset::ensureList(bool checkOthers) {
    if (!m_open)
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    if (stale(checkOthers))
        return listTable();
    return true;
}

// m_pos < 0 with m_at == Row marks a row reached by Seek whose place among the ids was not looked
// up. It is looked up in the ids read, then after a fresh listing, which also places the row when
// it finds it. The last check covers an id that is still missing.
bool Recordset::resolvePosition() {
    if (!ensureList(false))
        return false;
    if (m_at == At::Row && m_pos < 0) {
        m_pos = positionOf(m_curId);
        if (m_pos < 0 && !listTable())
            return false;
        if (m_pos < 0)
            m_pos = positionOf(m_curId);
        if (m_pos < 0) {
            m_at = At::Eof;
            m_pos = int(m_ids.size());
        }
    }
    return true;
}

bool Recordset::open(const QString& jetSql, RecordsetType type, const QVariantList& params) {
    close();
    m_error.clear();
    const Translation t = m_db.translate(jetSql);
    if (!t.ok())
        return fail(t.errorNumber, t.error);
    // Multi-statement translations (some DDL) cannot back a recordset.
    if (t.statements.size() != 1)
        return fail(kSyntaxError, QStringLiteral("A recordset needs one select statement."));
    m_type = type;
    m_lazy = false;
    m_jet = jetSql;
    m_params = params;
    m_table.clear();
    m_name.clear();
    m_index.clear();
    m_indexFields.clear();
    QString sql = t.statements.first();
    SingleTable single;
    // Snapshot and forward-only recordsets stay read-only even on one table. So does a name that
    // is not an existing table, for example a saved query.
    if (type != RecordsetType::Snapshot && type != RecordsetType::ForwardOnly &&
        singleTableSelect(jetSql, &single) && m_db.tableExists(single.table)) {
        static const QRegularExpression lead(QStringLiteral("^\\s*select\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
        // The id column goes right after the leading SELECT of the translated text. A text
        // beginning "SELECT Name FROM Parts P" becomes one beginning "SELECT "P".rowid AS
        // "__lm_rowid", Name". If the translation does not start with SELECT, no id column is
        // added and the rows are read-only.
        const auto m = lead.match(sql);
        if (m.hasMatch()) {
            const QString qualifier =
                single.alias.isEmpty() ? QString() : quoteName(single.alias) + QLatin1Char('.');
            sql = m.captured(0) + qualifier + QStringLiteral("rowid AS \"") +
                  QLatin1String(kIdColumn) + QStringLiteral("\", ") + sql.mid(m.capturedEnd());
            // m_table is set only tentatively; load() clears it again if any column does not come
            // from this table.
            m_table = m_db.tableDef(single.table).name;
            m_name = m_table;
        }
    }
    m_sql = sql;
    return load(m_sql, params);
}

// Any pending AddNew or Edit is dropped. A lazy recordset lists the table again from the start
// (m_at = Bof, so no place is kept); a query recordset runs its saved SQL with the same
// parameters.
bool Recordset::requery() {
    if (!m_open)
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    m_editMode = EditMode::None;
    m_at = At::Bof;
    if (m_lazy) {
        if (!listTable())
            return false;
        moveFirst();
        m_error.clear();
        return true;
    }
    return load(m_sql, m_params);
}

bool Recordset::load(const QString& sql, const QVariantList& params) {
    m_ids.clear();
    m_rows.clear();
    m_positionsValid = false;
    m_columns.clear();
    m_columnOfName.clear();
    m_defs.clear();
    m_defaults.clear();
    // The cached statement texts depend on the columns, which a requery may change, so they are
    // dropped.
    m_readRowSql.clear();
    m_fetchBatchSql.clear();
    m_fetchOneSql.clear();
    m_declared.clear();
    m_insertSql.clear();
    m_db.clearError();
    Statement stmt = m_db.prepareNative(sql, params);
    // When a requery's statement cannot be prepared, the recordset is closed, not left open with
    // no rows.
    if (!stmt) {
        const bool wasOpen = m_open;
        if (wasOpen)
            close();
        return failFromDb();
    }
    sqlite3_stmt* st = stmt.get();
    const int n = sqlite3_column_count(st);
    const bool hasId = n > 0 && qstrcmp(sqlite3_column_name(st, 0), kIdColumn) == 0;
    const int first = hasId ? 1 : 0;
    TableDef def;
    if (!m_table.isEmpty())
        def = m_db.tableDef(m_table);
    // Writing back needs both the rowid of each row and the table's definition.
    bool writable = hasId && def.isValid();
    m_autoIncrement = false;
    for (int c = first; c < n; ++c) {
        m_columns << QString::fromUtf8(sqlite3_column_name(st, c));
        const char* origin = sqlite3_column_origin_name(st, c);
        const char* table = sqlite3_column_table_name(st, c);
        FieldDef fd;
        // An empty name marks a column that update() never writes, for example a column of this
        // table that its definition does not list.
        fd.name.clear();
        // A column of this table takes the table's FieldDef. A column of another table in a join
        // gets its name and declared type, with ordinalPosition -1 (setValue refuses it) and the
        // origin table in description for "Table.Field" lookups. A computed column has no origin
        // and makes the whole recordset read-only.
        if (def.isValid() && origin && table &&
            QString::fromUtf8(table).compare(def.name, Qt::CaseInsensitive) == 0) {
            if (const FieldDef* f = def.field(QString::fromUtf8(origin)))
                fd = *f;
        } else if (origin && table) {
            // Read-only column of a join: still report its type.
            fd.name = QString::fromUtf8(origin);
            const char* decl = sqlite3_column_decltype(st, c);
            typeFromDeclared(QString::fromUtf8(decl ? decl : "TEXT"), &fd.type, &fd.size);
            fd.description = QString::fromUtf8(table); // origin table, for qualified names
            fd.ordinalPosition = -1;
        } else {
            writable = false;
        }
        m_autoIncrement = m_autoIncrement || (fd.attributes & dbAutoIncrField);
        m_defs << fd;
    }
    if (!writable)
        m_table.clear();
    m_keyed = writable;
    m_hasRowIds = writable && m_db.tableExists(QStringLiteral("MSysRowIds"));
    // The upper-cased declared type of every statement column, id column included, is passed to
    // columnValue with each value.
    QVector<QByteArray> declared;
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(st, c);
        declared << (decl ? QByteArray(decl).toUpper() : QByteArray());
    }
    int rc;
    qint64 ordinal = 0;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        QVector<QVariant> values;
        values.reserve(n - first);
        for (int c = first; c < n; ++c)
            values << columnValue(st, c, declared.at(c));
        // Without an id column, rows are numbered 1, 2, 3... so bookmarks still work inside this
        // recordset.
        m_ids << (hasId ? sqlite3_column_int64(st, 0) : ++ordinal);
        m_rows << values;
    }
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        m_ids.clear();
        m_rows.clear();
        if (m_open)
            close();
        return failFromDb();
    }
    // Registration happens only on first success; a requery of an open recordset is already in the
    // list.
    if (!m_open) {
        m_open = true;
        m_db.m_recordsets.append(this);
    }
    m_listValid = true;
    m_at = At::Bof;
    m_editMode = EditMode::None;
    m_lastModified = QVariant();
    moveFirst();
    m_error.clear();
    return true;
}

// "Parts.Name" matches a column named Name whose origin is Parts: m_table for this table's own
// columns, description for a join's. The name map is built lazily, each name pointing to the first
// column with that name regardless of case, so columns ID, Name, id map "id" to 0. The map is
// keyed by exact case; other spellings fall through to the case-insensitive scan.
int Recordset::column(const QString& name) const {
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        // "Table.Field" picks the column from that table in a join.
        const QString table = name.left(dot);
        const QString field = name.mid(dot + 1);
        for (int c = 0; c < m_columns.size(); ++c) {
            const FieldDef& d = m_defs.at(c);
            const QString origin = d.ordinalPosition < 0 ? d.description : m_table;
            if (m_columns.at(c).compare(field, Qt::CaseInsensitive) == 0 &&
                origin.compare(table, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    if (m_columnOfName.isEmpty() && !m_columns.isEmpty()) {
        for (int c = 0; c < m_columns.size(); ++c) {
            int first = 0;
            while (m_columns.at(first).compare(m_columns.at(c), Qt::CaseInsensitive) != 0)
                ++first;
            m_columnOfName.insert(m_columns.at(c), first);
        }
    }
    if (const auto hit = m_columnOfName.constFind(name); hit != m_columnOfName.cend())
        return *hit;
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const FieldDef* Recordset::fieldDef(const QString& name) const {
    const int c = column(name);
    return c < 0 ? nullptr : &m_defs.at(c);
}

// ---------------------------------------------------------------- moving

bool Recordset::eof() const {
    if (!m_open || m_at == At::Eof)
        return true;
    return m_at == At::Bof && m_listValid && m_ids.isEmpty();
}

bool Recordset::bof() const {
    if (!m_open || m_at == At::Bof)
        return true;
    return m_at == At::Eof && m_listValid && m_ids.isEmpty();
}

// ensureList(true) comes first, so the count includes changes made since the list was read, by
// this connection or another.
int Recordset::recordCount() const {
    auto* self = const_cast<Recordset*>(this);
    if (!m_open || !self->ensureList(true))
        return 0;
    if (m_complete)
        return int(m_ids.size());
    // Counting is cheaper than reading every id.
    return self->m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + quoteName(m_table)).toInt();
}

// Finds a Seek'd row's place first. -1 when not on a row, or when the row can no longer be placed.
int Recordset::absolutePosition() const {
    auto* self = const_cast<Recordset*>(this);
    if (!onRow() || !self->resolvePosition() || m_at != At::Row)
        return -1;
    return m_pos;
}

// Any move drops a pending AddNew or Edit. More ids are read until pos is covered or the table
// ends; if a batch fails, a position past the read part becomes EOF. Returns true only when it
// lands on a row.
bool Recordset::moveTo(int pos) {
    m_editMode = EditMode::None;
    while (pos >= m_ids.size() && !m_complete)
        if (!appendIds())
            break;
    if (pos < 0) {
        m_at = At::Bof;
        m_pos = -1;
    } else if (pos >= m_ids.size()) {
        m_at = At::Eof;
        m_pos = int(m_ids.size());
    } else {
        m_at = At::Row;
        m_pos = pos;
        m_curId = m_ids.at(pos);
        return true;
    }
    return false;
}

// In index order, reading past the ids read may first re-read the whole list (beforeReading). Then
// batches are appended until the position is covered.
bool Recordset::setAbsolutePosition(int position) {
    m_error.clear();
    if (!resolvePosition())
        return false;
    if (position >= 0 && !beforeReading(position))
        return false;
    while (position >= m_ids.size() && !m_complete)
        if (!appendIds())
            return false;
    if (position < 0 || position >= m_ids.size())
        return fail(kNoCurrentRecord);
    return moveTo(position);
}

bool Recordset::moveFirst() {
    m_error.clear();
    // Setting Bof skips listTable's place keeping, which could otherwise read the whole list just
    // to place a row that is about to be left.
    if (m_lazy && stale(true))
        m_at = At::Bof; // the current row's place is not needed to read the list again
    if (!ensureList(true))
        return false;
    return moveTo(m_ids.isEmpty() ? int(m_ids.size()) : 0) || fail(kNoCurrentRecord);
}

bool Recordset::moveLast() {
    m_error.clear();
    // The last row is known only once every id is read, so the whole list is read here.
    if (!ensureList(true) || !completeList())
        return false;
    return moveTo(m_ids.isEmpty() ? int(m_ids.size()) : int(m_ids.size()) - 1) ||
           fail(kNoCurrentRecord);
}

// Only an EOF or closed recordset fails. Stepping off the last row lands on EOF and still returns
// true. The position passed to beforeReading is the one about to be read: m_pos + 1 from a row,
// the same place from Deleted, 0 from BOF.
bool Recordset::moveNext() {
    m_error.clear();
    if (!m_open || m_at == At::Eof)
        return fail(kNoCurrentRecord);
    if (!resolvePosition())
        return false;
    if (!beforeReading(m_at == At::Row ? m_pos + 1 : qMax(m_pos, 0)))
        return false;
    switch (m_at) {
    case At::Bof:
        moveTo(0);
        break;
    case At::Row:
        moveTo(m_pos + 1);
        break;
    case At::Deleted:
        moveTo(m_pos); // the row after the deleted one took its place
        break;
    case At::Eof:
        break;
    }
    return true;
}

bool Recordset::movePrevious() {
    m_error.clear();
    if (!m_open || m_at == At::Bof)
        return fail(kNoCurrentRecord);
    if (!resolvePosition())
        return false;
    // From EOF the previous row is the last one, so the whole list must be read first.
    if (m_at == At::Eof && !completeList())
        return false;
    switch (m_at) {
    case At::Eof:
        moveTo(int(m_ids.size()) - 1);
        break;
    case At::Row:
    case At::Deleted:
        moveTo(m_pos - 1);
        break;
    case At::Bof:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- values

// A field's default for AddNew. A constant is worked out once per open; an expression such as
// the date of today each time.
QVariant Recordset::defaultOf(int c) {
    static const QRegularExpression constant(
        QStringLiteral("^\\s*(?:[-+]?\\d+(?:\\.\\d+)?|'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|"
                       "true|false|null)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The cache is sized again when the number of fields changed, for example after a requery.
    if (m_defaults.size() != m_defs.size())
        m_defaults = QVector<std::optional<QVariant>>(m_defs.size());
    if (m_defaults.at(c))
        return *m_defaults.at(c);
    const QString& text = m_defs.at(c).defaultValue;
    bool ok = false;
    const QVariant value = coerce(c, m_db.scalar(QStringLiteral("SELECT ") + text), &ok);
    const QVariant result = ok ? value : QVariant();
    if (constant.match(text).hasMatch())
        m_defaults[c] = result;
    return result;
}

// Reads one row fresh from the table, in m_defs order, bypassing the cache. A missing row fails
// with kRecordDeleted. The statement text is built once per column set.
bool Recordset::readRow(qint64 id, QVector<QVariant>* values) {
    if (m_readRowSql.isEmpty()) {
        QStringList cols;
        for (const FieldDef& d : std::as_const(m_defs))
            cols << quoteName(d.name);
        m_readRowSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                           .arg(cols.join(QLatin1Char(',')), quoteName(m_table));
    }
    Statement stmt = m_db.prepareNative(m_readRowSql, {id});
    if (!stmt)
        return failFromDb();
    const int rc = stmt.step();
    if (rc == SQLITE_DONE)
        return fail(kRecordDeleted);
    if (rc != SQLITE_ROW) {
        m_db.setEngineError(kEngineFailure);
        return failFromDb();
    }
    values->resize(m_defs.size());
    for (int c = 0; c < m_defs.size(); ++c)
        (*values)[c] = columnValue(stmt.get(), c);
    return true;
}

// A statement that cannot be prepared counts as no row.
bool Recordset::rowExists(qint64 id) {
    Statement stmt = m_db.prepareNative(
        QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoteName(m_table)), {id});
    return stmt && stmt.step() == SQLITE_ROW;
}

// Walking means this position directly follows the last one fetched. For example, visiting
// position 10 after 9 with 100 ids reads the rows at 10 to 41 in one statement, so positions 11 to
// 41 then come from the cache. A Seek (pos -1) or a jump reads one row.
const QVector<QVariant>* Recordset::fetchLazy(qint64 id, int pos) {
    const auto hit = m_cache.constFind(id);
    if (hit != m_cache.constEnd()) {
        m_lastFetchPos = pos;
        return &hit.value();
    }
    // A walk through the rows reads them a batch at a time; a Seek reads just its row.
    const int kBatch = 32;
    QVariantList ids{id};
    const bool walking = pos >= 0 && pos == m_lastFetchPos + 1;
    m_lastFetchPos = pos;
    if (walking)
        for (int i = pos + 1; i < m_ids.size() && ids.size() < kBatch; ++i)
            ids << m_ids.at(i);
    // A walk near the end has fewer than 32 ids; padding with Nulls, which IN never matches, keeps
    // 32 marks so the one cached batch statement always fits.
    while (walking && ids.size() < kBatch)
        ids << QVariant();
    // Clearing the whole cache past 256 rows bounds memory. m_currentValid is reset because the
    // remembered row may have come from the cache.
    if (m_cache.size() > 256)
        m_cache.clear();
    m_currentValid = false;
    if (!walking)
        ids.resize(1);
    QString& sql = walking ? m_fetchBatchSql : m_fetchOneSql;
    if (sql.isEmpty()) {
        QString marks = QStringLiteral("?");
        for (int i = 1; i < ids.size(); ++i)
            marks += QStringLiteral(",?");
        sql = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                  .arg(quoteName(m_table), marks);
    }
    Statement stmt = m_db.prepareNative(sql, ids);
    if (!stmt) {
        failFromDb();
        return nullptr;
    }
    sqlite3_stmt* st = stmt.get();
    const int n = int(m_defs.size());
    // Column 0 of "SELECT rowid, *" is the rowid, so field c's declared type is at c + 1. The
    // types are read once per column set.
    if (m_declared.size() != n) {
        m_declared.clear();
        for (int c = 0; c < n; ++c) {
            const char* decl = sqlite3_column_decltype(st, c + 1);
            m_declared << (decl ? QByteArray(decl).toUpper() : QByteArray());
        }
    }
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        QVector<QVariant> values(n);
        for (int c = 0; c < n; ++c)
            values[c] = columnValue(st, c + 1, m_declared.at(c));
        m_cache.insert(sqlite3_column_int64(st, 0), values);
    }
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        failFromDb();
        return nullptr;
    }
    const auto it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        fail(kRecordDeleted); // deleted by another connection since the ids were read
        return nullptr;
    }
    return &it.value();
}

// Lazy rows come from the cache, read in batches. A stale list is read again first; if the current
// row is gone from it, the call fails with kRecordDeleted. Query rows come straight from m_rows.
const QVector<QVariant>* Recordset::currentValues() {
    if (!m_open || m_at != At::Row) {
        fail(kNoCurrentRecord);
        return nullptr;
    }
    if (m_lazy) {
        if (m_pos < 0) {
            // A row found by Seek is read without finding its place among the ids.
            if (cacheOutdated()) {
                m_cache.clear();
                m_currentValid = false;
                m_cacheSerial = m_db.tableSerial(m_table);
                m_cacheEpoch = m_db.rollbackEpoch();
            }
            return fetchLazy(m_curId, -1);
        }
        if (stale(false)) {
            if (!listTable())
                return nullptr;
            if (m_at != At::Row) {
                fail(kRecordDeleted);
                return nullptr;
            }
        }
        return fetchLazy(m_curId, m_pos);
    }
    return &m_rows.at(m_pos);
}

QVariant Recordset::value(const QString& name) {
    const int c = column(name);
    if (c < 0) {
        fail(kNoSuchItem);
        return {};
    }
    return value(c);
}

// During AddNew or Edit, values come from the buffer, so they show what SetValue put there.
QVariant Recordset::value(int c) {
    m_error.clear();
    if (c < 0 || c >= m_columns.size()) {
        fail(kNoSuchItem);
        return {};
    }
    if (m_editMode != EditMode::None)
        return m_buffer.at(c);
    // Loops read a row's fields one after another: the row found for the first field serves
    // the others while the recordset has not moved and nothing was written through this
    // connection.
    if (m_currentValid && m_open && m_at == At::Row && m_currentId == m_curId &&
        m_currentPos == m_pos && m_currentChange == m_db.changeCount())
        return m_current.at(c);
    const QVector<QVariant>* row = currentValues();
    if (!row)
        return QVariant();
    // A lazy row is copied, because the cache entry it points to may be cleared by the next fetch.
    // Query rows are cheap to reach again and are not remembered.
    if (m_lazy) {
        m_current = *row;
        m_currentId = m_curId;
        m_currentPos = m_pos;
        m_currentChange = m_db.changeCount();
        m_currentValid = true;
    }
    return row->at(c);
}

// Converts a value to what the field c stores and sets *ok to false when it cannot. For a Yes/No
// field, "yes", "false", "" and "2" give true, false, false and true, and "abc" fails. For
// whole-number fields, "3.0" gives 3 and "3.5" fails. Dates go through Values::dateFromStorage.
// Null stays Null except for Yes/No fields.
QVariant Recordset::coerce(int c, const QVariant& v, bool* ok) {
    *ok = true;
    const FieldDef& d = m_defs.at(c);
    const bool isNull = !v.isValid() || v.isNull();
    switch (d.type) {
    case dbBoolean: {
        if (isNull)
            return false; // a Yes/No field is never Null
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("no") || s.isEmpty())
                return false;
            bool num = false;
            const double x = s.toDouble(&num);
            if (!num) {
                *ok = false;
                return {};
            }
            return x != 0;
        }
        return v.toBool();
    }
    case dbDate: {
        if (isNull)
            return QVariant();
        const QDateTime dt = Values::dateFromStorage(v);
        if (!dt.isValid()) {
            *ok = false;
            return {};
        }
        return dt;
    }
    case dbByte:
    case dbInteger:
    case dbLong: {
        if (isNull)
            return QVariant();
        bool num = false;
        const double x = v.toDouble(&num);
        if (!num || x != double(qint64(x))) {
            *ok = false;
            return {};
        }
        return qint64(x);
    }
    case dbSingle:
    case dbDouble:
    case dbCurrency: {
        if (isNull)
            return QVariant();
        bool num = false;
        const double x = v.toDouble(&num);
        if (!num) {
            *ok = false;
            return {};
        }
        return x;
    }
    default:
        if (isNull)
            return QVariant();
        return v.toString();
    }
}

bool Recordset::setValue(const QString& name, const QVariant& v) {
    m_error.clear();
    const int c = column(name);
    if (c < 0)
        return fail(kNoSuchItem);
    if (m_editMode == EditMode::None)
        return fail(kUpdateWithoutEdit);
    const FieldDef& d = m_defs.at(c);
    // Columns with no name, or taken from another table of a join (ordinalPosition -1), cannot be
    // set.
    if (d.name.isEmpty() || d.ordinalPosition < 0)
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (d.attributes & dbAutoIncrField)
        return fail(3164, QStringLiteral("Field cannot be updated."));
    bool ok = false;
    const QVariant value = coerce(c, v, &ok);
    if (!ok)
        return fail(3421, QStringLiteral("Data type conversion error."));
    // Null passes the text checks. With size 10, an 11-character text fails with 3163. "" is
    // refused unless the field allows zero length.
    if (d.type == dbText && value.isValid() && !value.isNull()) {
        const QString s = value.toString();
        if (s.size() > d.size)
            return fail(3163, QStringLiteral("The field is too small to accept the amount of "
                                             "data you attempted to add."));
        if (s.isEmpty() && !d.allowZeroLength)
            return fail(3315, QStringLiteral("Field '%1.%2' cannot be a zero-length string.")
                                  .arg(m_table, d.name));
    }
    m_buffer[c] = value;
    m_dirty[c] = true;
    return true;
}

// Nothing is written until update(); this only fills the buffer. Auto-increment fields are
// proposed one past both the highest sequence SQLite handed out and the highest value present:
// sequence 57 and max 50 give 58. They are marked dirty so that value is written. Yes/No fields
// start false, as they are never Null.
bool Recordset::addNew() {
    m_error.clear();
    if (!m_open || m_table.isEmpty())
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    m_buffer = QVector<QVariant>(m_columns.size());
    m_dirty = QVector<bool>(m_columns.size(), false);
    for (int c = 0; c < m_columns.size(); ++c) {
        const FieldDef& d = m_defs.at(c);
        if (d.attributes & dbAutoIncrField) {
            const QVariant maxSeq = m_db.scalar(
                QStringLiteral("SELECT max(seq) FROM sqlite_sequence WHERE name = ?"), {m_table});
            const QVariant maxId =
                m_db.scalar(QStringLiteral("SELECT max([%1]) FROM [%2]").arg(d.name, m_table));
            m_buffer[c] = qMax(maxSeq.toLongLong(), maxId.toLongLong()) + 1;
            m_dirty[c] = true;
        } else if (!d.defaultValue.isEmpty()) {
            m_buffer[c] = defaultOf(c);
        } else if (d.type == dbBoolean) {
            m_buffer[c] = false;
        }
    }
    m_db.clearError();
    m_editMode = EditMode::Add;
    return true;
}

// The row is read again, not taken from the cache: m_original must hold what is stored now,
// because update() writes only where those values still hold. The fresh values also replace the
// cached or stored copy.
bool Recordset::edit() {
    m_error.clear();
    if (!m_open || m_table.isEmpty())
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (m_at != At::Row)
        return fail(kNoCurrentRecord);
    // The row as it is now, not as it was read: another user may have changed it.
    QVector<QVariant> fresh;
    if (!readRow(m_curId, &fresh))
        return false;
    m_currentValid = false;
    if (m_lazy)
        m_cache.insert(m_curId, fresh);
    else if (m_pos >= 0 && m_pos < m_rows.size())
        m_rows[m_pos] = fresh;
    m_buffer = fresh;
    m_original = fresh;
    m_dirty = QVector<bool>(m_columns.size(), false);
    m_editMode = EditMode::Edit;
    return true;
}

// Drops the buffer without writing. Without a pending AddNew or Edit it fails with
// kUpdateWithoutEdit.
void Recordset::cancelUpdate() {
    m_error.clear();
    if (m_editMode == EditMode::None) {
        fail(kUpdateWithoutEdit);
        return;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_original.clear();
    m_dirty.clear();
}

bool Recordset::update() {
    m_error.clear();
    if (m_editMode == EditMode::None)
        return fail(kUpdateWithoutEdit);
    QVariantList values;
    QVector<int> written;
    for (int c = 0; c < m_columns.size(); ++c) {
        // An added row writes every field that was set or got a non-Null starting value (defaults,
        // auto-increment). An edit writes only the fields that were set.
        const bool include =
            m_editMode == EditMode::Add
                ? (m_dirty.at(c) || !(m_buffer.at(c).isNull() || !m_buffer.at(c).isValid()))
                : m_dirty.at(c);
        if (!include || m_defs.at(c).name.isEmpty())
            continue;
        values << m_buffer.at(c);
        written << c;
    }
    // The written fields' names, needed only where a statement's text is made.
    const auto writtenNames = [&] {
        QStringList cols;
        for (int c : std::as_const(written))
            cols << quoteName(m_defs.at(c).name);
        return cols;
    };
    // Our own write leaves a fresh list fresh, unless it moves a row in the list's order.
    const bool wasFresh = m_lazy && !stale(false);
    m_db.clearError();
    if (m_editMode == EditMode::Add) {
        // Rows added one after another write the same fields: their text is made once.
        const QByteArray key(reinterpret_cast<const char*>(written.constData()),
                             int(written.size() * sizeof(int)));
        QString& sql = m_insertSql[key];
        if (sql.isEmpty()) {
            QStringList cols = writtenNames();
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            if (!m_autoIncrement) {
                // The next id past every id ever given, so an old one is never handed out again.
                const QString t = quoteName(m_table);
                cols.prepend(QStringLiteral("rowid"));
                // With MSysRowIds, the new rowid is one past the larger of the table's highest
                // rowid and the HighId recorded for the table's name: max rowid 10 and HighId 15
                // give 16. The name is bound to the first mark, hence the prepend below.
                marks.prepend(
                    m_hasRowIds
                        ? QStringLiteral("(SELECT max(ifnull((SELECT max(rowid) FROM %1), 0), "
                                         "ifnull((SELECT HighId FROM MSysRowIds WHERE Name = ?), "
                                         "0)) + 1)")
                              .arg(t)
                        : QStringLiteral("(SELECT ifnull(max(rowid), 0) + 1 FROM %1)").arg(t));
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteName(m_table), cols.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(',')));
        }
        if (!m_autoIncrement && m_hasRowIds)
            values.prepend(m_table);
        if (!m_db.runNative(sql, values))
            return failFromDb();
        const qint64 id = sqlite3_last_insert_rowid(m_db.handle());
        // A lazy list in rowid order that was fresh just takes the new id. Where the list is
        // incomplete, appendIds reaches it later because its rowid comes after the last one read.
        // In index order its place is unknown, so the list is marked for re-reading.
        if (m_lazy) {
            // The row as stored is read when it is visited, like any other.
            if (wasFresh && m_indexFields.isEmpty()) {
                // The highest id: last in the list, or read with the ids not read yet.
                if (m_complete)
                    m_ids << id;
                m_positionsValid = false;
                markSeen();
            } else {
                m_listValid = false;
            }
            m_cache.remove(id);
        } else {
            // Query rows keep the stored form, defaults and triggers included, and the new row
            // goes at the end.
            QVector<QVariant> stored;
            if (!readRow(id, &stored))
                return false;
            m_ids << id;
            m_rows << stored;
            m_positionsValid = false;
        }
        m_lastModified = id;
    } else {
        if (!written.isEmpty()) {
            const QStringList cols = writtenNames();
            // Written only where the fields still hold what Edit read: a change another user
            // made meanwhile is never overwritten.
            QStringList sets;
            QStringList same;
            for (int k = 0; k < written.size(); ++k) {
                sets << cols.at(k) + QStringLiteral(" = ?");
                same << cols.at(k) + QStringLiteral(" IS ? COLLATE BINARY");
            }
            // Parameters follow the marks in order: the new values, the rowid, then the originals.
            // Field values that Edit read as Price 5 but another user changed to 6 match no row.
            // IS also matches a Null original, and BINARY makes a change of case count as a
            // change.
            QVariantList params = values;
            params << m_curId;
            for (int c : std::as_const(written))
                params << m_original.at(c);
            if (!m_db.runNative(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                    .arg(quoteName(m_table), sets.join(QLatin1Char(',')),
                                         same.join(QStringLiteral(" AND "))),
                                params))
                return failFromDb();
            // No row changed means either another user changed a field since Edit or deleted the
            // row; rowExists tells which error to report.
            if (m_db.recordsAffected() == 0)
                return fail(rowExists(m_curId) ? kDataChanged : kRecordDeleted);
        } else if (!rowExists(m_curId)) {
            return fail(kRecordDeleted);
        }
        // Writing an index field may move the row in the list's order, so the list is then read
        // again; otherwise the write leaves a fresh list fresh.
        if (m_lazy) {
            bool moves = false;
            for (int c : std::as_const(written))
                moves = moves || m_indexFields.contains(m_defs.at(c).name, Qt::CaseInsensitive);
            if (wasFresh && !moves)
                markSeen();
            else
                m_listValid = false;
            m_cache.remove(m_curId); // read again as stored when its fields are next read
        } else {
            QVector<QVariant> stored;
            if (!readRow(m_curId, &stored))
                return false;
            if (m_pos >= 0 && m_pos < m_rows.size())
                m_rows[m_pos] = stored;
        }
        m_lastModified = m_curId;
    }
    m_currentValid = false;
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_original.clear();
    m_dirty.clear();
    return true;
}

// Places a Seek'd row first; one that can no longer be placed counts as deleted. Afterwards the
// recordset sits at Deleted with m_pos unchanged, so MoveNext lands on the row that took its place
// and MovePrevious on the one before it.
bool Recordset::deleteRow() {
    m_error.clear();
    if (!m_open || m_table.isEmpty())
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (m_at != At::Row)
        return fail(kNoCurrentRecord);
    if (!resolvePosition())
        return false;
    if (m_at != At::Row)
        return fail(kRecordDeleted);
    m_editMode = EditMode::None;
    const bool wasFresh = m_lazy && !stale(false);
    m_db.clearError();
    if (!m_db.runNative(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteName(m_table)),
                        {m_curId}))
        return failFromDb();
    // No row deleted means another user removed it first. The row still leaves the list, but the
    // call reports kRecordDeleted.
    const bool gone = m_db.recordsAffected() == 0;
    // Either way the row is no longer there: take it out of the list.
    m_ids.removeAt(m_pos);
    if (!m_lazy)
        m_rows.removeAt(m_pos);
    m_cache.remove(m_curId);
    m_currentValid = false;
    m_positionsValid = false;
    m_at = At::Deleted;
    // The list already reflects the deletion, so a list that was fresh is marked as seen at the
    // new serial.
    if (wasFresh)
        markSeen();
    return gone ? fail(kRecordDeleted) : true;
}

// ---------------------------------------------------------------- finding

bool Recordset::findInTable(const QString& criteria, const QVariantList& params, int from,
                            int step) {
    if (!completeList())
        return false;
    // A table recordset's fields are the table's: the engine evaluates the criteria there.
    const Translation t = m_db.translate(QStringLiteral("SELECT rowid FROM [") + m_table +
                                         QStringLiteral("] WHERE ") + criteria);
    if (!t.ok() || t.statements.size() != 1)
        return fail(t.ok() ? kSyntaxError : t.errorNumber,
                    t.ok() ? QStringLiteral("Invalid criteria.") : t.error);
    Statement stmt = m_db.prepareNative(t.statements.first(), params);
    if (!stmt)
        return failFromDb();
    QSet<qint64> hits;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
        hits.insert(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        return failFromDb();
    }
    for (int i = from; i >= 0 && i < m_ids.size(); i += step) {
        if (hits.contains(m_ids.at(i))) {
            moveTo(i);
            m_noMatch = false;
            return true;
        }
    }
    return true;
}

// m_noMatch is set before anything else, so every failure also reports no match.
bool Recordset::find(const QString& criteria, const QVariantList& params, int from, int step) {
    m_error.clear();
    m_noMatch = true;
    if (!m_open)
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    m_editMode = EditMode::None;
    if (m_lazy)
        return findInTable(criteria, params, from, step);
    // Each row's values are bound into a one-row table named as the recordset's fields, and
    // the criteria are evaluated on it by the engine, so they mean what they mean in a query.
    QStringList cols;
    QStringList seen;
    QVector<int> used;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (seen.contains(m_columns.at(c), Qt::CaseInsensitive))
            continue;
        seen << m_columns.at(c);
        used << c;
        cols << QStringLiteral("? COLLATE NOCASE AS ") + quoteName(m_columns.at(c));
    }
    const Translation t =
        m_db.translate(QStringLiteral("SELECT 1 FROM lm_find_row WHERE ") + criteria);
    if (!t.ok() || t.statements.size() != 1)
        return fail(t.ok() ? kSyntaxError : t.errorNumber,
                    t.ok() ? QStringLiteral("Invalid criteria.") : t.error);
    // The criteria's own parameters come after the column marks in the text, so each row binds its
    // values first and then params. With columns Name and Qty and criteria "Qty > ?" with 5, the
    // binds are the row's Name, its Qty, then 5.
    const QString sql = QStringLiteral("WITH lm_find_row AS (SELECT ") +
                        (cols.isEmpty() ? QStringLiteral("1") : cols.join(QLatin1Char(','))) +
                        QStringLiteral(") ") + t.statements.first();
    Statement stmt = m_db.prepareNative(sql, {});
    if (!stmt)
        return failFromDb();
    sqlite3_stmt* st = stmt.get();
    for (int i = from; i >= 0 && i < m_ids.size(); i += step) {
        const QVector<QVariant>& row = m_rows.at(i);
        // One prepared statement serves every row; it is reset and bound again for each row until
        // the first one that yields a result.
        sqlite3_reset(st);
        int k = 1;
        for (int c : std::as_const(used))
            bindValue(st, k++, row.at(c));
        for (const QVariant& p : params)
            bindValue(st, k++, p);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            moveTo(i);
            m_noMatch = false;
            return true;
        }
        if (rc != SQLITE_DONE) {
            m_db.setEngineError(kEngineFailure);
            return failFromDb();
        }
    }
    return true;
}

bool Recordset::findFirst(const QString& criteria, const QVariantList& params) {
    if (!ensureList(true))
        return false;
    return find(criteria, params, 0, 1);
}

bool Recordset::findLast(const QString& criteria, const QVariantList& params) {
    if (!ensureList(true) || !completeList())
        return false;
    return find(criteria, params, int(m_ids.size()) - 1, -1);
}

bool Recordset::findNext(const QString& criteria, const QVariantList& params) {
    if (!resolvePosition())
        return false;
    // Search starts after the current row, at the place of a deleted row (the row that took it),
    // at 0 from BOF, and past the end from EOF, which finds nothing.
    const int from = m_at == At::Row       ? m_pos + 1
                     : m_at == At::Deleted ? m_pos
                     : m_at == At::Bof     ? 0
                                           : int(m_ids.size());
    return find(criteria, params, from, 1);
}

bool Recordset::findPrevious(const QString& criteria, const QVariantList& params) {
    if (!resolvePosition() || (m_at == At::Eof && !completeList()))
        return false;
    // From BOF the start is -1, so nothing is searched.
    const int from = m_at == At::Row || m_at == At::Deleted ? m_pos - 1
                     : m_at == At::Eof                      ? int(m_ids.size()) - 1
                                                            : -1;
    return find(criteria, params, from, -1);
}

// Only table recordsets have indexes. The list is read again in the new order, from the start.
bool Recordset::setIndex(const QString& indexName) {
    m_error.clear();
    if (m_type != RecordsetType::Table)
        return fail(3251, QStringLiteral("Operation is not supported for this type of object."));
    const TableDef def = m_db.tableDef(m_table);
    const IndexDef* idx = def.index(indexName);
    if (!idx)
        return fail(3800, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
    m_index = idx->name;
    m_indexFields = idx->fields;
    m_at = At::Bof;
    if (!listTable())
        return false;
    moveFirst();
    m_error.clear();
    return true;
}

// Only "=" is supported. Keys are coerced to the fields' types. Fewer keys than index fields match
// on the leading fields, and extra keys are ignored. A key for a field the recordset lacks fails
// with 3421.
bool Recordset::seek(const QString& op, const QVariantList& keys) {
    m_error.clear();
    m_noMatch = true;
    if (m_type != RecordsetType::Table || m_index.isEmpty())
        return fail(3019, QStringLiteral("Operation invalid without a current index."));
    if (op.trimmed() != QLatin1String("="))
        return fail(3251, QStringLiteral("Operation is not supported for this type of object."));
    m_editMode = EditMode::None;
    // The index finds the row in the table as it is now; its place in the list is found when
    // a move needs it.
    QStringList where;
    QVariantList values;
    for (int k = 0; k < keys.size() && k < m_indexFields.size(); ++k) {
        const int c = column(m_indexFields.at(k));
        bool ok = false;
        const QVariant key = c >= 0 ? coerce(c, keys.at(k), &ok) : QVariant();
        if (!ok)
            return fail(3421, QStringLiteral("Data type conversion error."));
        where << quoteName(m_indexFields.at(k)) + QStringLiteral(" = ?");
        values << key;
    }
    // LIMIT 1 with the list's order picks the first matching row in index order, then rowid order.
    Statement stmt = m_db.prepareNative(
        QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
            .arg(quoteName(m_table), where.join(QStringLiteral(" AND ")), orderBy()),
        values);
    if (!stmt)
        return failFromDb();
    if (stmt.step() == SQLITE_ROW) {
        m_curId = sqlite3_column_int64(stmt.get(), 0);
        m_at = At::Row;
        m_noMatch = false;
        // Its place in the list is found when a move needs it.
        m_pos = stale(false) ? -1 : positionOf(m_curId);
    } else {
        m_at = At::Eof;
        m_pos = int(m_ids.size());
    }
    return true;
}

// The rowid, or the row number for a query without an id column, as load() assigned it.
QVariant Recordset::bookmark() const {
    if (!onRow())
        return {};
    return m_curId;
}

bool Recordset::setBookmark(const QVariant& bookmark) {
    m_error.clear();
    if (!bookmark.isValid() || !resolvePosition())
        return fail(3159, QStringLiteral("Not a valid bookmark."));
    // A bookmark to a row not yet read makes the whole list be read before it is refused.
    if (positionOf(bookmark.toLongLong()) < 0 && !completeList())
        return false;
    const int p = positionOf(bookmark.toLongLong());
    if (p < 0)
        return fail(3159, QStringLiteral("Not a valid bookmark."));
    return moveTo(p);
}

// Lazy recordsets only mark the list and cache for re-reading. Query recordsets run again and
// return to the same row if it still exists; any error from that is dropped.
void Recordset::afterRollback() {
    // What was written since the transaction began is gone: read again.
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_original.clear();
    m_dirty.clear();
    if (m_lazy) {
        m_listValid = false;
        m_cache.clear();
        m_currentValid = false;
        return;
    }
    const QVariant current = bookmark();
    if (requery() && current.isValid())
        setBookmark(current);
    m_error.clear();
}

} // namespace db
