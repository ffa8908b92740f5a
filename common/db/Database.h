#pragma once

#include "Catalog.h"
#include "DbError.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Recordset;

enum class OpenMode {
    Shared,   // every process of the suite at once
    Exclusive // refused while any other connection has the file open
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

    // SQLite's quick check of the whole file: empty when sound, else what it found.
    QString quickCheck();

    // Writes a compacted copy of this database to a new file (which must not exist).
    bool compactTo(const QString& destination);

    // Escape hatches for the GUI's model classes and for tests.
    QSqlDatabase connection() const { return QSqlDatabase::database(m_connectionName, false); }
    sqlite3* handle() const { return m_handle; }

    // Recordsets register themselves so the shut-down can close what is left open.
    const QList<Recordset*>& recordsets() const { return m_recordsets; }

    // Internal: prepares a translated Jet text (one statement), setting lastError on failure.
    sqlite3_stmt* prepareJet(const QString& jetSql, const QVariantList& params);
    sqlite3_stmt* prepareNative(const QString& sql, const QVariantList& params);
    void setEngineError(int fallbackNumber, const QString& context = QString());
    void setError(int number, const QString& text);

private:
    friend class Recordset;
    bool runNative(const QString& sql, const QVariantList& params = {});
    // True when the table has the field; otherwise sets error 3265.
    bool hasField(const TableDef& def, const QString& field);
    // True inside a transaction; otherwise sets error 3034.
    bool transactionOpen();
    bool runStatements(const QStringList& statements, const QVariantList& params);
    bool ensureFieldProps();
    bool rebuildTable(const TableDef& def, const QString& renamedFrom = QString(),
                      const QString& renamedTo = QString());
    bool lockFile(OpenMode mode);

    QString m_path;
    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    int m_lockFd = -1;
    int m_affected = 0;
    Error m_error;
    QList<Recordset*> m_recordsets;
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

} // namespace db
