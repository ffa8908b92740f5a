#include "Recordset.h"

#include "Database.h"
#include "JetSql.h"
#include "Values.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace db {

namespace {

const char* const kIdColumn = "__lm_rowid";

QString quoteIdent(const QString& name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A select over one table, with no grouping, join or distinct, can be written back.
struct SingleTable {
    QString table;
    QString alias;
};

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
    if (!alias.isEmpty() && keywords.contains(alias.toLower()))
        return false;
    QString table = m.captured(2);
    if (table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    out->table = table;
    out->alias = alias;
    return true;
}

} // namespace

Recordset::Recordset(Database& db) : m_db(db) {}

Recordset::~Recordset() {
    close();
}

bool Recordset::fail(int number, const QString& text) {
    m_error.number = number;
    m_error.text = text.isEmpty() ? errorText(number) : text;
    m_error.engineErrors.clear();
    return false;
}

bool Recordset::failFromDb() {
    m_error = m_db.lastError();
    if (!m_error.isSet())
        m_error.number = kEngineFailure;
    return false;
}

void Recordset::close() {
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_positionOfId.clear();
    m_columns.clear();
    m_defs.clear();
    m_buffer.clear();
    m_dirty.clear();
    m_editMode = EditMode::None;
    m_pos = -1;
    m_db.m_recordsets.removeOne(this);
}

bool Recordset::openTable(const QString& table) {
    close();
    m_error.clear();
    const TableDef def = m_db.tableDef(table);
    if (!def.isValid())
        return fail(3078, QStringLiteral("Cannot find the table '%1'.").arg(table));
    m_type = RecordsetType::Table;
    m_table = def.name;
    m_name = def.name;
    m_jet.clear();
    m_params.clear();
    m_index.clear();
    m_indexFields.clear();
    m_sql = QStringLiteral("SELECT rowid AS \"%1\", * FROM %2 ORDER BY rowid")
                .arg(QLatin1String(kIdColumn), quoteIdent(def.name));
    return load(m_sql, {});
}

bool Recordset::open(const QString& jetSql, RecordsetType type, const QVariantList& params) {
    close();
    m_error.clear();
    const Translation t = JetSql::translate(jetSql);
    if (!t.ok())
        return fail(kSyntaxError, t.error);
    if (t.statements.size() != 1)
        return fail(kSyntaxError, QStringLiteral("A recordset needs one select statement."));
    m_type = type;
    m_jet = jetSql;
    m_params = params;
    m_table.clear();
    m_name.clear();
    m_index.clear();
    m_indexFields.clear();
    QString sql = t.statements.first();
    SingleTable single;
    if (type != RecordsetType::Snapshot && type != RecordsetType::ForwardOnly &&
        singleTableSelect(jetSql, &single) && m_db.tableExists(single.table)) {
        static const QRegularExpression lead(QStringLiteral("^\\s*select\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto m = lead.match(sql);
        if (m.hasMatch()) {
            const QString qualifier =
                single.alias.isEmpty() ? QString() : quoteIdent(single.alias) + QLatin1Char('.');
            sql = m.captured(0) + qualifier + QStringLiteral("rowid AS \"") +
                  QLatin1String(kIdColumn) + QStringLiteral("\", ") + sql.mid(m.capturedEnd());
            m_table = m_db.tableDef(single.table).name;
            m_name = m_table;
        }
    }
    m_sql = sql;
    return load(m_sql, params);
}

bool Recordset::requery() {
    if (!m_open && m_sql.isEmpty())
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    const QString sql = m_sql;
    const QVariantList params = m_params;
    m_open = false;
    m_db.m_recordsets.removeOne(this);
    m_editMode = EditMode::None;
    return load(sql, params);
}

bool Recordset::load(const QString& sql, const QVariantList& params) {
    m_rows.clear();
    m_positionOfId.clear();
    m_columns.clear();
    m_defs.clear();
    m_db.clearError();
    sqlite3_stmt* stmt = m_db.prepareNative(sql, params);
    if (!stmt)
        return failFromDb();
    const int n = sqlite3_column_count(stmt);
    const bool hasId = n > 0 && qstrcmp(sqlite3_column_name(stmt, 0), kIdColumn) == 0;
    const int first = hasId ? 1 : 0;
    TableDef def;
    if (!m_table.isEmpty())
        def = m_db.tableDef(m_table);
    bool writable = hasId && def.isValid();
    for (int c = first; c < n; ++c) {
        m_columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
        const char* origin = sqlite3_column_origin_name(stmt, c);
        const char* table = sqlite3_column_table_name(stmt, c);
        FieldDef fd;
        fd.name.clear();
        if (def.isValid() && origin && table &&
            QString::fromUtf8(table).compare(def.name, Qt::CaseInsensitive) == 0) {
            if (const FieldDef* f = def.field(QString::fromUtf8(origin)))
                fd = *f;
        } else if (origin && table) {
            // Read-only column of a join: still report its type.
            fd.name = QString::fromUtf8(origin);
            const char* decl = sqlite3_column_decltype(stmt, c);
            typeFromDeclared(QString::fromUtf8(decl ? decl : "TEXT"), &fd.type, &fd.size);
            fd.description = QString::fromUtf8(table); // origin table, for qualified names
            fd.ordinalPosition = -1;
        } else {
            writable = false;
        }
        m_defs << fd;
    }
    if (!writable)
        m_table.clear();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        row.id = hasId ? sqlite3_column_int64(stmt, 0) : m_rows.size() + 1;
        row.values.reserve(n - first);
        for (int c = first; c < n; ++c)
            row.values << columnValue(stmt, c);
        m_positionOfId.insert(row.id, m_rows.size());
        m_rows << row;
    }
    if (rc != SQLITE_DONE) {
        m_db.setEngineError(kEngineFailure);
        sqlite3_finalize(stmt);
        m_rows.clear();
        return failFromDb();
    }
    sqlite3_finalize(stmt);
    m_open = true;
    m_db.m_recordsets.append(this);
    m_pos = -1;
    m_editMode = EditMode::None;
    m_lastModified = QVariant();
    moveFirst();
    m_error.clear();
    return true;
}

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
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const FieldDef* Recordset::fieldDef(const QString& name) const {
    const int c = column(name);
    return c < 0 ? nullptr : &m_defs.at(c);
}

bool Recordset::currentValid() const {
    return m_open && m_pos >= 0 && m_pos < m_rows.size() && !m_rows.at(m_pos).deleted;
}

bool Recordset::eof() const {
    return !m_open || m_pos >= m_rows.size() || recordCount() == 0;
}

bool Recordset::bof() const {
    return !m_open || m_pos < 0 || recordCount() == 0;
}

int Recordset::recordCount() const {
    int n = 0;
    for (const Row& r : m_rows)
        n += r.deleted ? 0 : 1;
    return n;
}

int Recordset::absolutePosition() const {
    if (!currentValid())
        return -1;
    int n = 0;
    for (int i = 0; i < m_pos; ++i)
        n += m_rows.at(i).deleted ? 0 : 1;
    return n;
}

bool Recordset::setAbsolutePosition(int position) {
    m_error.clear();
    m_editMode = EditMode::None;
    int n = 0;
    for (int i = 0; i < m_rows.size() && position >= 0; ++i) {
        if (m_rows.at(i).deleted)
            continue;
        if (n++ == position) {
            m_pos = i;
            return true;
        }
    }
    return fail(kNoCurrentRecord);
}

bool Recordset::moveFirst() {
    m_error.clear();
    m_editMode = EditMode::None;
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows.at(i).deleted) {
            m_pos = i;
            return true;
        }
    m_pos = m_rows.size();
    return fail(kNoCurrentRecord);
}

bool Recordset::moveLast() {
    m_error.clear();
    m_editMode = EditMode::None;
    for (int i = m_rows.size() - 1; i >= 0; --i)
        if (!m_rows.at(i).deleted) {
            m_pos = i;
            return true;
        }
    m_pos = m_rows.size();
    return fail(kNoCurrentRecord);
}

bool Recordset::moveNext() {
    m_error.clear();
    m_editMode = EditMode::None;
    if (m_pos >= m_rows.size())
        return fail(kNoCurrentRecord);
    do {
        ++m_pos;
    } while (m_pos < m_rows.size() && m_rows.at(m_pos).deleted);
    return true;
}

bool Recordset::movePrevious() {
    m_error.clear();
    m_editMode = EditMode::None;
    if (m_pos < 0)
        return fail(kNoCurrentRecord);
    do {
        --m_pos;
    } while (m_pos >= 0 && m_rows.at(m_pos).deleted);
    return true;
}

QVariant Recordset::value(const QString& name) {
    const int c = column(name);
    if (c < 0) {
        fail(kNoSuchItem);
        return {};
    }
    return value(c);
}

QVariant Recordset::value(int c) {
    if (c < 0 || c >= m_columns.size()) {
        fail(kNoSuchItem);
        return {};
    }
    if (m_editMode != EditMode::None)
        return m_buffer.at(c);
    if (!currentValid()) {
        fail(kNoCurrentRecord);
        return {};
    }
    return m_rows.at(m_pos).values.at(c);
}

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
    if (d.name.isEmpty() || d.ordinalPosition < 0)
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (d.attributes & dbAutoIncrField)
        return fail(3164, QStringLiteral("Field cannot be updated."));
    bool ok = false;
    const QVariant value = coerce(c, v, &ok);
    if (!ok)
        return fail(3421, QStringLiteral("Data type conversion error."));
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
            bool ok = false;
            const QVariant dv =
                coerce(c, m_db.scalar(QStringLiteral("SELECT ") + d.defaultValue), &ok);
            m_buffer[c] = ok ? dv : QVariant();
        } else if (d.type == dbBoolean) {
            m_buffer[c] = false;
        }
    }
    m_db.clearError();
    m_editMode = EditMode::Add;
    return true;
}

bool Recordset::edit() {
    m_error.clear();
    if (!m_open || m_table.isEmpty())
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (!currentValid())
        return fail(kNoCurrentRecord);
    m_buffer = m_rows.at(m_pos).values;
    m_dirty = QVector<bool>(m_columns.size(), false);
    m_editMode = EditMode::Edit;
    return true;
}

void Recordset::cancelUpdate() {
    m_error.clear();
    if (m_editMode == EditMode::None) {
        fail(kUpdateWithoutEdit);
        return;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_dirty.clear();
}

bool Recordset::reloadRow(int pos) {
    QStringList cols;
    for (const QString& c : m_columns)
        cols << quoteIdent(c);
    sqlite3_stmt* stmt = m_db.prepareNative(
        QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
            quoteIdent(m_table) + QStringLiteral(" WHERE rowid = ?"),
        {m_rows.at(pos).id});
    if (!stmt)
        return failFromDb();
    if (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < m_columns.size(); ++c)
            m_rows[pos].values[c] = columnValue(stmt, c);
    sqlite3_finalize(stmt);
    return true;
}

bool Recordset::update() {
    m_error.clear();
    if (m_editMode == EditMode::None)
        return fail(kUpdateWithoutEdit);
    QStringList cols;
    QVariantList values;
    for (int c = 0; c < m_columns.size(); ++c) {
        const bool include =
            m_editMode == EditMode::Add
                ? (m_dirty.at(c) || !(m_buffer.at(c).isNull() || !m_buffer.at(c).isValid()))
                : m_dirty.at(c);
        if (!include || m_defs.at(c).name.isEmpty())
            continue;
        cols << quoteIdent(m_defs.at(c).name);
        values << m_buffer.at(c);
    }
    m_db.clearError();
    if (m_editMode == EditMode::Add) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql =
            cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdent(m_table), cols.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(',')));
        if (!m_db.runNative(sql, values))
            return failFromDb();
        Row row;
        row.id = sqlite3_last_insert_rowid(m_db.handle());
        row.values = m_buffer;
        m_positionOfId.insert(row.id, m_rows.size());
        m_rows << row;
        reloadRow(m_rows.size() - 1);
        m_lastModified = row.id;
    } else {
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral(" = ?");
            values << m_rows.at(m_pos).id;
            if (!m_db.runNative(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                    .arg(quoteIdent(m_table), sets.join(QLatin1Char(','))),
                                values))
                return failFromDb();
            reloadRow(m_pos);
        }
        m_lastModified = m_rows.at(m_pos).id;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_dirty.clear();
    return true;
}

bool Recordset::deleteRow() {
    m_error.clear();
    if (!m_open || m_table.isEmpty())
        return fail(3027, QStringLiteral("Cannot update. Database or object is read-only."));
    if (!currentValid())
        return fail(kNoCurrentRecord);
    m_editMode = EditMode::None;
    m_db.clearError();
    if (!m_db.runNative(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table)),
                        {m_rows.at(m_pos).id}))
        return failFromDb();
    m_rows[m_pos].deleted = true;
    return true;
}

bool Recordset::find(const QString& criteria, const QVariantList& params, int from, int step) {
    m_error.clear();
    m_noMatch = true;
    if (!m_open)
        return fail(3420, QStringLiteral("Object invalid or no longer set."));
    m_editMode = EditMode::None;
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
        cols << QStringLiteral("? COLLATE NOCASE AS ") + quoteIdent(m_columns.at(c));
    }
    const Translation t =
        JetSql::translate(QStringLiteral("SELECT 1 FROM lm_find_row WHERE ") + criteria);
    if (!t.ok() || t.statements.size() != 1)
        return fail(kSyntaxError, t.ok() ? QStringLiteral("Invalid criteria.") : t.error);
    const QString sql = QStringLiteral("WITH lm_find_row AS (SELECT ") +
                        (cols.isEmpty() ? QStringLiteral("1") : cols.join(QLatin1Char(','))) +
                        QStringLiteral(") ") + t.statements.first();
    sqlite3_stmt* stmt = m_db.prepareNative(sql, {});
    if (!stmt)
        return failFromDb();
    bool found = false;
    for (int i = from; i >= 0 && i < m_rows.size(); i += step) {
        const Row& row = m_rows.at(i);
        if (row.deleted)
            continue;
        sqlite3_reset(stmt);
        int k = 1;
        for (int c : used)
            bindValue(stmt, k++, row.values.at(c));
        for (const QVariant& p : params)
            bindValue(stmt, k++, p);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            m_pos = i;
            found = true;
            break;
        }
        if (rc != SQLITE_DONE) {
            m_db.setEngineError(kEngineFailure);
            sqlite3_finalize(stmt);
            return failFromDb();
        }
    }
    sqlite3_finalize(stmt);
    m_noMatch = !found;
    return true;
}

bool Recordset::findFirst(const QString& criteria, const QVariantList& params) {
    return find(criteria, params, 0, 1);
}

bool Recordset::findLast(const QString& criteria, const QVariantList& params) {
    return find(criteria, params, int(m_rows.size()) - 1, -1);
}

bool Recordset::findNext(const QString& criteria, const QVariantList& params) {
    return find(criteria, params, qMax(m_pos + 1, 0), 1);
}

bool Recordset::findPrevious(const QString& criteria, const QVariantList& params) {
    return find(criteria, params, qMin(m_pos, int(m_rows.size())) - 1, -1);
}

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
    // The engine reads the rows in index order, using the index itself.
    QStringList order;
    for (const QString& f : std::as_const(m_indexFields))
        order << quoteIdent(f);
    order << QStringLiteral("rowid");
    m_sql = QStringLiteral("SELECT rowid AS \"%1\", * FROM %2 ORDER BY %3")
                .arg(QLatin1String(kIdColumn), quoteIdent(m_table), order.join(QLatin1Char(',')));
    m_open = false;
    m_db.m_recordsets.removeOne(this);
    return load(m_sql, {});
}

bool Recordset::seek(const QString& op, const QVariantList& keys) {
    m_error.clear();
    m_noMatch = true;
    if (m_type != RecordsetType::Table || m_index.isEmpty())
        return fail(3019, QStringLiteral("Operation invalid without a current index."));
    if (op.trimmed() != QLatin1String("="))
        return fail(3251, QStringLiteral("Operation is not supported for this type of object."));
    m_editMode = EditMode::None;
    // The index finds the row; its place among the rows read is then looked up.
    QStringList where;
    QVariantList values;
    for (int k = 0; k < keys.size() && k < m_indexFields.size(); ++k) {
        const int c = column(m_indexFields.at(k));
        bool ok = false;
        const QVariant key = c >= 0 ? coerce(c, keys.at(k), &ok) : QVariant();
        if (!ok)
            return fail(3421, QStringLiteral("Data type conversion error."));
        where << quoteIdent(m_indexFields.at(k)) + QStringLiteral(" = ?");
        values << key;
    }
    QStringList order;
    for (const QString& f : std::as_const(m_indexFields))
        order << quoteIdent(f);
    order << QStringLiteral("rowid");
    sqlite3_stmt* stmt =
        m_db.prepareNative(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3")
                               .arg(quoteIdent(m_table), where.join(QStringLiteral(" AND ")),
                                    order.join(QLatin1Char(','))),
                           values);
    if (!stmt)
        return failFromDb();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto it = m_positionOfId.constFind(sqlite3_column_int64(stmt, 0));
        if (it != m_positionOfId.constEnd() && !m_rows.at(*it).deleted) {
            m_pos = *it;
            m_noMatch = false;
            break;
        }
    }
    sqlite3_finalize(stmt);
    if (m_noMatch)
        m_pos = m_rows.size();
    return true;
}

QVariant Recordset::bookmark() const {
    if (!currentValid())
        return {};
    return m_rows.at(m_pos).id;
}

bool Recordset::setBookmark(const QVariant& bookmark) {
    m_error.clear();
    const auto it = m_positionOfId.constFind(bookmark.toLongLong());
    if (!bookmark.isValid() || it == m_positionOfId.constEnd() || m_rows.at(*it).deleted)
        return fail(3159, QStringLiteral("Not a valid bookmark."));
    m_editMode = EditMode::None;
    m_pos = *it;
    return true;
}

void Recordset::afterRollback() {
    const QVariant current = bookmark();
    if (requery() && current.isValid())
        setBookmark(current);
    m_error.clear();
}

} // namespace db
