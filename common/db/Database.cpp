#include "Database.h"

#include "JetFunctions.h"
#include "JetSql.h"
#include "Recordset.h"
#include "Values.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

QAtomicInt g_connectionCounter;

QString quoteIdent(const QString& name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool looksLikeSqlite(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    // An empty file is a database not yet written to.
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

int jetNumberFor(int extended, const QString& message) {
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return kDuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL:
        return kRequiredNull;
    case SQLITE_CONSTRAINT_CHECK:
        return 3317;
    default:
        break;
    }
    switch (extended & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return 3260;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return 3343;
    case SQLITE_CANTOPEN:
        return kCannotOpen;
    case SQLITE_READONLY:
        return 3051;
    case SQLITE_FULL:
        return 3035;
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")))
        return 3078;
    if (message.startsWith(QLatin1String("no such column")))
        return 3061;
    if (message.startsWith(QLatin1String("no such index")))
        return kNoSuchItem;
    if (message.contains(QLatin1String("syntax error")))
        return kSyntaxError;
    if (message.contains(QLatin1String("already exists")) ||
        message.startsWith(QLatin1String("duplicate column")))
        return 3010;
    return kEngineFailure;
}

} // namespace

QString errorText(int number) {
    switch (number) {
    case kUpdateWithoutEdit:
        return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case kNoCurrentRecord:
        return QStringLiteral("No current record.");
    case kNoSuchItem:
        return QStringLiteral("Item not found in this collection.");
    case kDuplicateKey:
        return QStringLiteral(
            "The changes you requested to the table were not successful because they would "
            "create duplicate values in the index, primary key, or relationship.");
    case kRequiredNull:
        return QStringLiteral("A required field cannot contain a Null value.");
    default:
        return QStringLiteral("Database error %1.").arg(number);
    }
}

Database::Database() = default;

Database::~Database() {
    close();
}

bool Database::lockFile(OpenMode mode) {
    // SQLite's own locks say nothing about idle connections, so every connection also holds
    // an advisory lock on the file: shared ones a shared lock, the exclusive one alone.
    m_lockFd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd < 0) {
        setError(kCannotOpen, QStringLiteral("Could not open '%1'.").arg(m_path));
        return false;
    }
    const int op = (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(m_lockFd, op) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        setError(3045, QStringLiteral("Could not use '%1'; file already in use.").arg(m_path));
        return false;
    }
    return true;
}

bool Database::open(const QString& path, OpenMode mode) {
    close();
    m_error.clear();
    m_path = path;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        setError(3024, QStringLiteral("Could not find file '%1'.").arg(path));
        return false;
    }
    if (!looksLikeSqlite(path)) {
        setError(3343, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        return false;
    }
    if (!lockFile(mode))
        return false;

    m_connectionName = QStringLiteral("lmdb-%1").arg(g_connectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        qdb.setDatabaseName(path);
        qdb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!qdb.open()) {
            setError(kCannotOpen, qdb.lastError().text());
            qdb = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            ::close(m_lockFd);
            m_lockFd = -1;
            return false;
        }
        const QVariant h = qdb.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3* const*>(h.constData());
    }
    if (!m_handle) {
        setError(kCannotOpen, QStringLiteral("No engine handle for '%1'.").arg(path));
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_handle, 1);
    JetFunctions::registerOn(m_handle);
    // A file that is not a database only shows itself on the first read.
    if (!runNative(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !runNative(QStringLiteral("PRAGMA synchronous=FULL")) ||
        !runNative(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const Error e = m_error;
        close();
        m_error = e;
        return false;
    }
    return true;
}

bool Database::create(const QString& path) {
    close();
    m_error.clear();
    // O_EXCL: never overwrite a file that is already there.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        setError(kCannotOpen, QStringLiteral("Could not create '%1': %2")
                                  .arg(path, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    ::close(fd);
    return open(path);
}

void Database::close() {
    while (!m_recordsets.isEmpty())
        m_recordsets.last()->close();
    if (m_handle && !sqlite3_get_autocommit(m_handle))
        runNative(QStringLiteral("ROLLBACK"));
    m_handle = nullptr;
    if (!m_connectionName.isEmpty()) {
        {
            QSqlDatabase qdb = QSqlDatabase::database(m_connectionName, false);
            if (qdb.isOpen())
                qdb.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void Database::setError(int number, const QString& text) {
    m_error.number = number;
    m_error.text = text;
    m_error.engineErrors.clear();
}

void Database::setEngineError(int fallbackNumber, const QString& context) {
    const int code = m_handle ? sqlite3_extended_errcode(m_handle) : SQLITE_ERROR;
    const QString msg = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
    int number = jetNumberFor(code, msg);
    if (number == kEngineFailure && fallbackNumber)
        number = fallbackNumber;
    m_error.number = number;
    m_error.text = (number == kDuplicateKey || number == kRequiredNull) ? errorText(number) : msg;
    if (!context.isEmpty())
        m_error.text += QStringLiteral(" (") + context + QLatin1Char(')');
    m_error.engineErrors = {EngineError{QStringLiteral("SQLite"), code, msg}};
}

sqlite3_stmt* Database::prepareNative(const QString& sql, const QVariantList& params) {
    if (!m_handle) {
        setError(3420, QStringLiteral("Object invalid or no longer set."));
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        setEngineError(kSyntaxError);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) { // an empty text
        setError(kSyntaxError, QStringLiteral("Invalid SQL statement."));
        return nullptr;
    }
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 0; i < n && i < params.size(); ++i)
        bindValue(stmt, i + 1, params.at(i));
    return stmt;
}

sqlite3_stmt* Database::prepareJet(const QString& jetSql, const QVariantList& params) {
    const Translation t = JetSql::translate(jetSql);
    if (!t.ok() || t.statements.size() != 1) {
        setError(kSyntaxError,
                 t.ok() ? QStringLiteral("Expected one statement: %1").arg(jetSql) : t.error);
        return nullptr;
    }
    return prepareNative(t.statements.first(), params);
}

bool Database::runNative(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = prepareNative(sql, params);
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        setEngineError(kEngineFailure);
    else
        m_affected = sqlite3_changes(m_handle);
    sqlite3_finalize(stmt);
    return ok;
}

bool Database::runStatements(const QStringList& statements, const QVariantList& params) {
    if (statements.size() == 1)
        return runNative(statements.first(), params);
    // Several statements from one text succeed or fail together.
    if (!runNative(QStringLiteral("SAVEPOINT lm_multi")))
        return false;
    QVariantList rest = params;
    int affected = 0;
    for (const QString& s : statements) {
        sqlite3_stmt* probe = prepareNative(s, {});
        if (!probe) {
            const Error e = m_error;
            runNative(QStringLiteral("ROLLBACK TO lm_multi"));
            runNative(QStringLiteral("RELEASE lm_multi"));
            m_error = e;
            return false;
        }
        const int n = sqlite3_bind_parameter_count(probe);
        sqlite3_finalize(probe);
        const QVariantList mine = rest.mid(0, n);
        rest = rest.mid(n);
        if (!runNative(s, mine)) {
            const Error e = m_error;
            runNative(QStringLiteral("ROLLBACK TO lm_multi"));
            runNative(QStringLiteral("RELEASE lm_multi"));
            m_error = e;
            return false;
        }
        affected += m_affected;
    }
    m_affected = affected;
    return runNative(QStringLiteral("RELEASE lm_multi"));
}

bool Database::execute(const QString& jetSql, const QVariantList& params) {
    m_error.clear();
    m_affected = 0;
    const Translation t = JetSql::translate(jetSql);
    if (!t.ok()) {
        setError(kSyntaxError, t.error);
        return false;
    }
    const int before = m_handle ? sqlite3_total_changes(m_handle) : 0;
    if (!runStatements(t.statements, params))
        return false;
    m_affected = sqlite3_total_changes(m_handle) - before;
    return true;
}

QVariant Database::scalar(const QString& jetSql, const QVariantList& params) {
    m_error.clear();
    sqlite3_stmt* stmt = prepareJet(jetSql, params);
    if (!stmt)
        return {};
    QVariant v;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        v = columnValue(stmt, 0);
    else if (rc != SQLITE_DONE)
        setEngineError(kEngineFailure);
    sqlite3_finalize(stmt);
    return v;
}

bool Database::inTransaction() const {
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

bool Database::beginTrans() {
    m_error.clear();
    // Take the write lock now: a read that later upgrades can fail on a busy file.
    return runNative(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Database::transactionOpen() {
    m_error.clear();
    if (inTransaction())
        return true;
    setError(3034, QStringLiteral("You tried to commit or rollback without first beginning a "
                                  "transaction."));
    return false;
}

bool Database::commitTrans() {
    return transactionOpen() && runNative(QStringLiteral("COMMIT"));
}

bool Database::rollback() {
    if (!transactionOpen())
        return false;
    const bool ok = runNative(QStringLiteral("ROLLBACK"));
    for (Recordset* rs : std::as_const(m_recordsets))
        rs->afterRollback();
    return ok;
}

void Database::idle() {
    // Recordsets read all their rows at once and finalize their statements, so outside a
    // transaction no read is left open; the next read starts a fresh snapshot.
    if (m_handle && sqlite3_get_autocommit(m_handle))
        sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

QStringList Database::tableNames(bool includeSystem) {
    QStringList names;
    sqlite3_stmt* stmt = prepareNative(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
        {});
    if (!stmt)
        return names;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString n =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (includeSystem || !n.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            names << n;
    }
    sqlite3_finalize(stmt);
    return names;
}

bool Database::tableExists(const QString& name) {
    for (const QString& t : tableNames(true))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Database::ensureFieldProps() {
    return runNative(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS MSysFieldProps (TableName VARCHAR(64) COLLATE NOCASE NOT NULL, "
        "FieldName VARCHAR(64) COLLATE NOCASE NOT NULL, Description LONGTEXT, "
        "AllowZeroLength BOOLEAN NOT NULL DEFAULT -1, PRIMARY KEY (TableName, FieldName))"));
}

TableDef Database::tableDef(const QString& name) {
    m_error.clear();
    TableDef def;
    QString actual;
    for (const QString& t : tableNames(true))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            actual = t;
    if (actual.isEmpty()) {
        setError(kNoSuchItem, errorText(kNoSuchItem));
        return def;
    }
    def.name = actual;

    QString tableSql;
    if (sqlite3_stmt* s = prepareNative(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"),
            {actual})) {
        if (sqlite3_step(s) == SQLITE_ROW)
            tableSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    const bool autoinc = tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    if (sqlite3_stmt* s = prepareNative(
            QStringLiteral("PRAGMA table_info(") + quoteIdent(actual) + QLatin1Char(')'), {})) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            FieldDef f;
            f.ordinalPosition = sqlite3_column_int(s, 0);
            f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            const QString declared =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
            typeFromDeclared(declared, &f.type, &f.size);
            f.required = sqlite3_column_int(s, 3) != 0;
            if (sqlite3_column_type(s, 4) != SQLITE_NULL) {
                QString d =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
                if (d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')) &&
                    d.size() >= 2) {
                    d = d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                    d = QLatin1Char('"') + d.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                        QLatin1Char('"');
                }
                f.defaultValue = d;
            }
            const bool pk = sqlite3_column_int(s, 5) != 0;
            f.attributes = (f.type == dbText || f.type == dbMemo) ? dbVariableField : dbFixedField;
            if (pk && autoinc && f.type == dbLong)
                f.attributes |= dbAutoIncrField;
            def.fields << f;
        }
        sqlite3_finalize(s);
    }

    if (tableExists(QStringLiteral("MSysFieldProps"))) {
        if (sqlite3_stmt* s = prepareNative(
                QStringLiteral("SELECT FieldName, Description, AllowZeroLength FROM MSysFieldProps "
                               "WHERE TableName = ?"),
                {actual})) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QString fn =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                for (FieldDef& f : def.fields) {
                    if (f.name.compare(fn, Qt::CaseInsensitive) != 0)
                        continue;
                    if (sqlite3_column_type(s, 1) != SQLITE_NULL)
                        f.description = QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
                    f.allowZeroLength = sqlite3_column_int(s, 2) != 0;
                }
            }
            sqlite3_finalize(s);
        }
    }

    if (sqlite3_stmt* s = prepareNative(
            QStringLiteral("PRAGMA index_list(") + quoteIdent(actual) + QLatin1Char(')'), {})) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString iname =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            if (iname.startsWith(QLatin1String("sqlite_")))
                continue;
            IndexDef idx;
            const QString prefix = actual + QLatin1Char('.');
            idx.name =
                iname.startsWith(prefix, Qt::CaseInsensitive) ? iname.mid(prefix.size()) : iname;
            idx.unique = sqlite3_column_int(s, 2) != 0;
            idx.primary = idx.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
            if (sqlite3_stmt* c = prepareNative(QStringLiteral("PRAGMA index_info(") +
                                                    quoteIdent(iname) + QLatin1Char(')'),
                                                {})) {
                while (sqlite3_step(c) == SQLITE_ROW)
                    idx.fields << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(c, 2)));
                sqlite3_finalize(c);
            }
            def.indexes << idx;
        }
        sqlite3_finalize(s);
    }
    std::sort(def.indexes.begin(), def.indexes.end(),
              [](const IndexDef& a, const IndexDef& b) { return a.name < b.name; });
    return def;
}

bool Database::addField(const QString& table, const FieldDef& field) {
    if (!execute(QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] ADD COLUMN ") +
                 field.jetDdl()))
        return false;
    if (!field.description.isEmpty() && !setFieldDescription(table, field.name, field.description))
        return false;
    if (!field.allowZeroLength && !setAllowZeroLength(table, field.name, false))
        return false;
    return true;
}

bool Database::hasField(const TableDef& def, const QString& field) {
    if (def.isValid() && def.field(field))
        return true;
    setError(kNoSuchItem, errorText(kNoSuchItem));
    return false;
}

bool Database::dropField(const QString& table, const QString& field) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    if (!runNative(QStringLiteral("ALTER TABLE ") + quoteIdent(def.name) +
                   QStringLiteral(" DROP COLUMN ") + quoteIdent(def.field(field)->name)))
        return false;
    if (tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("DELETE FROM MSysFieldProps WHERE TableName=? AND FieldName=?"),
                  {def.name, field});
    return true;
}

bool Database::renameField(const QString& table, const QString& from, const QString& to) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, from))
        return false;
    if (!runNative(QStringLiteral("ALTER TABLE ") + quoteIdent(def.name) +
                   QStringLiteral(" RENAME COLUMN ") + quoteIdent(from) + QStringLiteral(" TO ") +
                   quoteIdent(to)))
        return false;
    if (tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("UPDATE MSysFieldProps SET FieldName=? WHERE TableName=? AND "
                                 "FieldName=?"),
                  {to, def.name, from});
    return true;
}

bool Database::alterField(const QString& table, const QString& field, const FieldDef& newDef) {
    m_error.clear();
    TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    for (FieldDef& f : def.fields) {
        if (f.name.compare(field, Qt::CaseInsensitive) == 0) {
            const QString oldName = f.name;
            f = newDef;
            return rebuildTable(def, oldName, newDef.name);
        }
    }
    return false;
}

bool Database::rebuildTable(const TableDef& def, const QString& renamedFrom,
                            const QString& renamedTo) {
    // SQLite cannot change a column's type or size in place: copy the rows into a new table
    // of the wanted shape, then put the indexes back.
    const QString temp = def.name + QStringLiteral("_lm_rebuild");
    QStringList cols;
    QStringList newCols;
    QStringList oldCols;
    for (const FieldDef& f : def.fields) {
        cols << f.jetDdl();
        newCols << quoteIdent(f.name);
        const QString source =
            (!renamedTo.isEmpty() && f.name.compare(renamedTo, Qt::CaseInsensitive) == 0)
                ? renamedFrom
                : f.name;
        oldCols << quoteIdent(source);
    }
    if (!runNative(QStringLiteral("SAVEPOINT lm_rebuild")))
        return false;
    auto fail = [&]() {
        const Error e = m_error;
        runNative(QStringLiteral("ROLLBACK TO lm_rebuild"));
        runNative(QStringLiteral("RELEASE lm_rebuild"));
        m_error = e;
        return false;
    };
    runNative(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    const bool ok = execute(QStringLiteral("CREATE TABLE [") + temp + QStringLiteral("] (") +
                            cols.join(QStringLiteral(", ")) + QLatin1Char(')')) &&
                    runNative(QStringLiteral("INSERT INTO ") + quoteIdent(temp) +
                              QStringLiteral(" (") + newCols.join(QLatin1Char(',')) +
                              QStringLiteral(") SELECT ") + oldCols.join(QLatin1Char(',')) +
                              QStringLiteral(" FROM ") + quoteIdent(def.name)) &&
                    runNative(QStringLiteral("DROP TABLE ") + quoteIdent(def.name)) &&
                    runNative(QStringLiteral("ALTER TABLE ") + quoteIdent(temp) +
                              QStringLiteral(" RENAME TO ") + quoteIdent(def.name));
    runNative(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
    if (!ok)
        return fail();
    for (IndexDef idx : def.indexes) {
        for (QString& c : idx.fields)
            if (!renamedTo.isEmpty() && c.compare(renamedFrom, Qt::CaseInsensitive) == 0)
                c = renamedTo;
        if (!createIndex(def.name, idx))
            return fail();
    }
    if (!renamedTo.isEmpty() && renamedTo.compare(renamedFrom, Qt::CaseInsensitive) != 0 &&
        tableExists(QStringLiteral("MSysFieldProps")))
        runNative(QStringLiteral("UPDATE MSysFieldProps SET FieldName=? WHERE TableName=? AND "
                                 "FieldName=?"),
                  {renamedTo, def.name, renamedFrom});
    return runNative(QStringLiteral("RELEASE lm_rebuild"));
}

bool Database::setFieldDescription(const QString& table, const QString& field,
                                   const QString& text) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    return ensureFieldProps() &&
           runNative(
               QStringLiteral("INSERT INTO MSysFieldProps (TableName, FieldName, Description) "
                              "VALUES (?, ?, ?) ON CONFLICT (TableName, FieldName) DO UPDATE "
                              "SET Description = excluded.Description"),
               {def.name, def.field(field)->name, text});
}

bool Database::setAllowZeroLength(const QString& table, const QString& field, bool allow) {
    m_error.clear();
    const TableDef def = tableDef(table);
    if (!hasField(def, field))
        return false;
    return ensureFieldProps() &&
           runNative(QStringLiteral("INSERT INTO MSysFieldProps (TableName, FieldName, "
                                    "AllowZeroLength) VALUES (?, ?, ?) ON CONFLICT (TableName, "
                                    "FieldName) DO UPDATE SET AllowZeroLength = "
                                    "excluded.AllowZeroLength"),
                     {def.name, def.field(field)->name, allow});
}

bool Database::createIndex(const QString& table, const IndexDef& index) {
    m_error.clear();
    QStringList cols;
    for (const QString& c : index.fields)
        cols << quoteIdent(c);
    return runNative(QStringLiteral("CREATE ") +
                     ((index.unique || index.primary) ? QStringLiteral("UNIQUE ") : QString()) +
                     QStringLiteral("INDEX ") + quoteIdent(JetSql::indexName(table, index.name)) +
                     QStringLiteral(" ON ") + quoteIdent(table) + QStringLiteral(" (") +
                     cols.join(QLatin1Char(',')) + QLatin1Char(')'));
}

bool Database::dropIndex(const QString& table, const QString& index) {
    m_error.clear();
    return runNative(QStringLiteral("DROP INDEX ") + quoteIdent(JetSql::indexName(table, index)));
}

bool Database::createQueryDef(const QString& name, const QString& jetSql) {
    m_error.clear();
    const Translation t = JetSql::translate(jetSql);
    if (!t.ok() || t.statements.size() != 1) {
        setError(kSyntaxError, t.ok() ? QStringLiteral("Invalid query.") : t.error);
        return false;
    }
    return runNative(QStringLiteral("CREATE VIEW ") + quoteIdent(name) + QStringLiteral(" AS ") +
                     t.statements.first());
}

bool Database::deleteQueryDef(const QString& name) {
    m_error.clear();
    for (const QString& q : queryDefNames())
        if (q.compare(name, Qt::CaseInsensitive) == 0)
            return runNative(QStringLiteral("DROP VIEW ") + quoteIdent(q));
    setError(kNoSuchItem, errorText(kNoSuchItem));
    return false;
}

QStringList Database::queryDefNames() {
    QStringList names;
    if (sqlite3_stmt* s = prepareNative(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name"), {})) {
        while (sqlite3_step(s) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    return names;
}

QString Database::quickCheck() {
    m_error.clear();
    QStringList problems;
    sqlite3_stmt* s = prepareNative(QStringLiteral("PRAGMA quick_check"), {});
    if (!s)
        return m_error.text.isEmpty() ? QStringLiteral("unreadable") : m_error.text;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const QString line =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE) {
        setEngineError(3343);
        problems << m_error.text;
    }
    sqlite3_finalize(s);
    return problems.join(QLatin1Char('\n'));
}

bool clearSideFiles(const QString& path, Error* error) {
    // TODO(lock protocol): refuse while the database is held.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !QFile::remove(side)) {
            if (error) {
                error->number = 3045;
                error->text = QStringLiteral("Could not remove '%1'.").arg(side);
            }
            return false;
        }
    }
    return true;
}

bool Database::compactTo(const QString& destination) {
    m_error.clear();
    if (QFileInfo::exists(destination)) {
        setError(3204, QStringLiteral("Database '%1' already exists.").arg(destination));
        return false;
    }
    if (!runNative(QStringLiteral("VACUUM INTO ?"), {destination}))
        return false;
    ::chmod(QFile::encodeName(destination).constData(), S_IRUSR | S_IWUSR);
    return true;
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    const QVariant v = Values::toStorage(value);
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return QVariant();
    const char* decl = sqlite3_column_decltype(stmt, column);
    const QByteArray declared = decl ? QByteArray(decl).toUpper() : QByteArray();
    if (declared.startsWith("BOOLEAN"))
        return sqlite3_column_int64(stmt, column) != 0;
    switch (type) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(stmt, column);
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return n;
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default: {
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
        // Dates, also from expressions such as Max(IVRDate), come back as dates.
        if (s.size() == 19 && (declared.isEmpty() || declared.startsWith("DATETIME"))) {
            const QDateTime dt = Values::dateFromStorage(s);
            if (dt.isValid())
                return dt;
        }
        return s;
    }
    }
}

} // namespace db
