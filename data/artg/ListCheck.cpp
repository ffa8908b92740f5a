/*
 * Opens a finished drug list read-only through SQLite and runs a fixed sequence of checks,
 * stopping at the first failure with a message that starts with the path. Reader owns the
 * connection and answers single-value queries. checkDrugList asks it, in order, for the integrity
 * result, the tblDrugs index, the row count, the ListSource product total and one match per sample
 * word.
 */
#include "ListCheck.h"

#include <QFile>

#include <optional>

#include <sqlite3.h>

namespace artg {

namespace {

// One read-only connection, closed whatever happens.
class Reader {
public:
    // sqlite3_open_v2 can hand back a handle even when opening fails, so the handle is closed
    // before being cleared, and isOpen then reports false.
    explicit Reader(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    // sqlite3_close accepts a null handle, so a reader that never opened is closed without effect.
    ~Reader() { sqlite3_close(db_); }
    bool isOpen() const { return db_ != nullptr; }
    // The first column of the first row as text; nullopt when there is no row or it failed.
    std::optional<QString> value(const char* sql, const QString& param = QString()) {
        std::optional<QString> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            return out;
        const QByteArray utf8 = param.toUtf8();
        // A null param means the statement has no placeholder. SQLITE_STATIC is enough because
        // utf8 lives until the statement is finalized below.
        if (!param.isNull())
            sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        // A row whose first column is SQL NULL still sets out, so callers testing for presence
        // learn only whether a row came back.
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace

QStringList sampleLookups() {
    return {QStringLiteral("simvastatin"), QStringLiteral("amoxicillin"),
            QStringLiteral("metformin"), QStringLiteral("paracetamol")};
}

bool checkDrugList(const QString& path, int expectedRows, const QStringList& samples,
                   QString* why) {
    const auto fail = [&](const QString& text) {
        *why = QStringLiteral("%1: %2").arg(path, text);
        return false;
    };
    Reader db(path);
    if (!db.isOpen())
        return fail(QStringLiteral("cannot be opened"));
    // A sound file answers "ok" in quick_check's first row. A nullopt, as when the file is not a
    // database, is reported as "not a database".
    const std::optional<QString> check = db.value("PRAGMA quick_check");
    if (check != QStringLiteral("ok"))
        return fail(
            QStringLiteral("damaged (%1)").arg(check.value_or(QStringLiteral("not a database"))));
    if (!db.value("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tblDrugs' "
                  "AND name = 'tblDrugs.ARTGID'"))
        return fail(QStringLiteral("no table tblDrugs with its index ARTGID"));
    // A failed query counts as 0 rows. A negative expectedRows skips this comparison.
    const int rows = db.value("SELECT count(*) FROM tblDrugs").value_or(QString()).toInt();
    if (expectedRows >= 0 && rows != expectedRows)
        return fail(QStringLiteral("%1 drugs instead of %2").arg(rows).arg(expectedRows));
    // SQLite's total() gives 0.0 rather than NULL over no rows, so an empty ListSource passes only
    // with an empty tblDrugs. The sum is read as a double and truncated to int.
    const int products =
        int(db.value("SELECT total(Products) FROM ListSource").value_or(QString()).toDouble());
    if (products != rows)
        return fail(
            QStringLiteral("its sources account for %1 of %2 drugs").arg(products).arg(rows));
    // LIKE with '%' on both sides finds the word anywhere in Drug, ignoring ASCII case by SQLite's
    // default. One match per word is enough, and an empty sample list checks nothing.
    for (const QString& word : samples)
        if (!db.value("SELECT ARTGID FROM tblDrugs WHERE Drug LIKE ? LIMIT 1",
                      QLatin1Char('%') + word + QLatin1Char('%')))
            return fail(QStringLiteral("no drug named with %1").arg(word));
    return true;
}

} // namespace artg
