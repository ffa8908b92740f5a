#pragma once

#include "Catalog.h"
#include "DbError.h"
#include "JetSql.h"

#include "LockFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Recordset;

enum class OpenMode {
    Shared,    // every process of the suite at once
    Exclusive, // refused while any other connection has the file open
    ReadOnly,  // never writes: a shipped list, read-only media, a folder the user cannot write
    Inspect    // a look before anything uses the file: writes nothing, not even side files
};

class Database;

// A prepared statement borrowed from the database's cache; reset and given back when it goes.
class Statement {
public:
    Statement() = default;
    Statement(Database* db, sqlite3_stmt* stmt, const QString& key, quint64 generation);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    int step();
    void reset();

private:
    void giveBack();
    Database* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_key;
    quint64 m_generation = 0;
};

// One open database file. Statement texts are given in the Jet dialect and translated;
// values from people and files go in as bound parameters ("?" in the text).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const QString& path, OpenMode mode = OpenMode::Shared);
    // Creates a new, empty database file readable and writable by the user only.
    bool create(const QString& path);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    QString path() const { return m_path; }

    // Runs one action or DDL text. False, with lastError() set, when it fails.
    bool execute(const QString& jetSql, const QVariantList& params = {});
    int recordsAffected() const { return m_affected; }
    // Runs a query and returns the first column of its first row (invalid when no row).
    QVariant scalar(const QString& jetSql, const QVariantList& params = {});

    const Error& lastError() const { return m_error; }
    void clearError() { m_error.clear(); }
    // Puts back an error saved before a clean-up step that would replace it.
    void restoreError(const Error& e) { m_error = e; }

    // Transactions: commit reaches the disk before it returns.
    bool beginTrans();
    bool commitTrans();
    bool rollback();
    bool inTransaction() const;

    // Ends any read still open so the next read sees other processes' commits.
    void idle();

    // Catalogue.
    QStringList tableNames(bool includeSystem = false);
    bool tableExists(const QString& name);
    TableDef tableDef(const QString& name);
    bool addField(const QString& table, const FieldDef& field);
    bool dropField(const QString& table, const QString& field);
    bool renameField(const QString& table, const QString& from, const QString& to);
    // Changes a field's type, size, default or required setting by rebuilding the table.
    bool alterField(const QString& table, const QString& field, const FieldDef& def);
    bool setFieldDescription(const QString& table, const QString& field, const QString& text);
    bool setAllowZeroLength(const QString& table, const QString& field, bool allow);
    bool createIndex(const QString& table, const IndexDef& index);
    bool dropIndex(const QString& table, const QString& index);
    bool createQueryDef(const QString& name, const QString& jetSql);
    bool deleteQueryDef(const QString& name);
    QStringList queryDefNames();

    // SQLite's quick check of the whole file: empty when sound, else what it found (a file
    // without a single page counts as damaged).
    QString quickCheck();
    // How many times any connection of this process met a damaged file (the engine's corrupt
    // or not-a-database errors, or problems found by quickCheck()).
    static quint64 damageSeen();

    // Writes a compacted copy of this database to a new file (which must not exist).
    bool compactTo(const QString& destination);

    OpenMode mode() const { return m_mode; }
    bool isReadOnly() const { return m_mode == OpenMode::ReadOnly || m_mode == OpenMode::Inspect; }

    // Adds the layer's rules to a table (rows never mistaken, Yes/No and dates stored by one
    // rule whatever wrote them, key fields never Null). Done by every CREATE and ALTER TABLE run
    // here; files made elsewhere, or by a build with other rules, get them through this.
    // The rules in the file are plain SQL, so other SQLite tools can write stored values; the
    // conversion of other values into the stored form is this connection's own (temporary).
    bool ensureTableRules(const QString& table);
    // Whether the file holds exactly the rules ensureTableRules gives the table. Reads only.
    bool tableRulesCurrent(const QString& table);

    // Changes to a table through this connection, counted; and a number that moves whenever
    // another connection commits. Recordsets compare them to know when they are stale.
    quint64 tableSerial(const QString& table) const;
    quint64 rollbackEpoch() const { return m_rollbackEpoch; }
    // Moves with every change through this connection, to any table, and every rollback.
    quint64 changeCount() const { return m_changeCount + m_rollbackEpoch; }
    quint64 dataVersion();

    // For tests.
    sqlite3* handle() const { return m_handle; }

    // Recordsets register themselves so the shut-down can close what is left open.
    const QList<Recordset*>& recordsets() const { return m_recordsets; }

    // Internal: prepares a translated Jet text (one statement), setting lastError on failure.
    Statement prepareJet(const QString& jetSql, const QVariantList& params);
    Statement prepareNative(const QString& sql, const QVariantList& params);
    // Jet text to SQLite statements, remembered for texts run again.
    Translation translate(const QString& jetSql);
    void setEngineError(int fallbackNumber, const QString& context = QString());
    void setError(int number, const QString& text);

private:
    friend class Recordset;
    friend class Statement;
    friend class ReadSnapshot;
    bool runNative(const QString& sql, const QVariantList& params = {});
    bool runDdl(const QStringList& statements, const QVariantList& params);
    bool abandonSavepoint(const QString& name);
    bool dropTableRules(const QString& table);
    QStringList tableRuleStatements(const TableDef& def);
    QStringList conversionStatements(const TableDef& def);
    // This connection's conversions of one table, or of every table (on open).
    bool installConversions(const QString& table);
    bool installConversions();
    void keepTemporariesInMemory();
    void finalizeCache();
    static void updateHook(void* self, int op, const char* dbName, const char* table,
                           long long rowid);
    // True when the table has the field; otherwise sets error 3265.
    bool hasField(const TableDef& def, const QString& field);
    // True inside a transaction; otherwise sets error 3034.
    bool transactionOpen();
    // Tells the recordsets that what was written since beginTrans is gone.
    void rolledBack();
    bool runStatements(const QStringList& statements, const QVariantList& params);
    bool ensureFieldProps();
    bool rebuildTable(const TableDef& def, const QString& renamedFrom = QString(),
                      const QString& renamedTo = QString());
    bool openHandle(const QString& path, OpenMode mode, bool immutable);

    QString m_path;
    OpenMode m_mode = OpenMode::Shared;
    sqlite3* m_handle = nullptr;
    LockFile m_lock;
    int m_affected = 0;
    Error m_error;
    QList<Recordset*> m_recordsets;
    quint64 m_generation = 1;
    QHash<QString, QList<sqlite3_stmt*>> m_stmtCache;
    int m_cachedStatements = 0;
    QHash<QString, Translation> m_translations;
    struct TableCounter {
        QByteArray name;
        QString text; // the same name, for callers' names
        quint64 serial = 0;
    };
    QVector<TableCounter> m_tableSerials;
    quint64 m_changeCount = 0;
    quint64 m_rollbackEpoch = 0;
    // beginTrans opened a transaction that is not yet committed or rolled back.
    bool m_writeTransaction = false;
};

// Reads that belong together, on one state of the file: the file is locked for reading once
// instead of once per statement. Nothing may be written meanwhile. Inside a transaction it
// does nothing (the transaction already is one state). The database's pending error is kept.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    // True while this object holds a read transaction of its own.
    bool isActive() const { return m_began; }

private:
    Database& m_db;
    bool m_began = false;
};

// Before a database file is created, copied over, renamed or swapped: removes the side files
// ("-wal", "-shm", "-journal") a former file left behind, so they are never replayed into the
// new one. Refuses (error 3045, nothing removed) while any process of the suite holds the
// database.
bool clearSideFiles(const QString& path, Error* error = nullptr);

// Jet error texts for the numbers callers test.
QString errorText(int number);
// Binds one value to a prepared statement, converting to the stored form (common/db/Values.h).
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads one column; declared types decide dates and Yes/No.
QVariant columnValue(sqlite3_stmt* stmt, int column);
// The same with the column's declared type already known (upper case), for many rows.
QVariant columnValue(sqlite3_stmt* stmt, int column, const QByteArray& declared);

} // namespace db
