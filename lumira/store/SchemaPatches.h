#pragma once

#include "OldKeyMap.h"
#include "db/DbError.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace db {
class Database;
class Recordset;
} // namespace db

namespace lumira {

// The numbered patches that bring a reviews database of an older revision to the current
// one, and the column routines they share. Statements run with their failures ignored unless a
// patch depends on them, so a patch can run again over a database it left half done.
class SchemaPatches {
public:
    // systemParameters is the start-up's open System_Parameters table; patches that change
    // that table close and reopen it. advance moves the loading window's bar (may be empty).
    SchemaPatches(db::Database& database, db::Recordset& systemParameters,
                  std::function<void()> advance = {});

    // -1: applied, 0: failed (pendingError() says why when known), 1: no such patch.
    int ApplyPatch(int number);

    // The last failure of a statement since the patch began (cleared by a reopen).
    const db::Error& pendingError() const { return m_pending; }

    // Drops the index named like the column, then the column; both may be missing.
    void DropColumnAndIndex(const QString& table, const QString& column);
    // A required text column, empty text allowed and its default.
    bool AddTextColumn(const QString& table, const QString& column, int size);
    // -1 when the column has (or now has) that size with its rows kept, 0 when it failed.
    int ResizeTextColumn(const QString& table, const QString& column, int size);
    // Replaces old numeric keys by identifier texts: reviewKey holds a review's number,
    // ownKey the row's own number, newKey names the row's new identifier column (each may be
    // empty). -1 when the table ends converted, 0 when it failed.
    int ConvertKeyColumns(const QString& table, bool primaryKey, const QString& reviewKey,
                          const QString& ownKey, const QString& newKey);
    // Old numbers of reviews, facilities and pharmacists all started at 1: each kind of
    // identifier (the new column's name) has a map of its own, so that review 1 and facility 1
    // do not end with the same identifier.
    QString MapOldKey(const QVariant& value, const QString& kind) {
        return m_keys[kind.toLower()].MapOldKey(value);
    }

    // How often a statement of the key conversion is tried while the file is busy.
    static constexpr int kConvertAttempts = 3;

private:
    // Runs a statement, remembering a failure as pending; true when it ran.
    bool run(const QString& jetSql, const QVariantList& params = {});
    // ADD COLUMN unless the column is there already; false only when adding failed.
    bool addColumn(const QString& table, const QString& column, const QString& jetType);
    // A column added "not null" got a default only so SQLite could fill the existing rows;
    // a new database has none.
    bool dropFillDefault(const QString& table, const QString& column);
    bool hasField(const QString& table, const QString& column);
    bool hasIndex(const QString& table, const QString& index);
    void closeParams();
    bool reopen();
    bool check() const { return !m_pending.isSet(); }
    void advance();
    // Runs step, again while it fails because the file is busy.
    bool retried(const std::function<bool()>& step);
    // Runs a row-by-row walk as one transaction: one write to disk instead of one per row,
    // and an interrupted walk leaves no half-converted table behind.
    int inOneTransaction(const std::function<int()>& walk);
    int failWith(const db::Error& error); // 0, with error pending

    int patch1();
    int patch2();
    int patch3();
    int patch4();
    int patch7();
    int patch9();
    int patch10();
    int patch11();
    int patch12();
    int patch13();
    int patch14();
    int patch15();
    int patch16();
    int patch17();
    int patch18();
    int patch19();
    int patch20();

    db::Database& m_db;
    db::Recordset& m_params;
    std::function<void()> m_advance;
    QHash<QString, OldKeyMap> m_keys;
    db::Error m_pending;
};

} // namespace lumira
