// libFuzzer target: the Access conversion's reading of what the mdbtools programs print (a
// table's schema, the indexes, the exported rows) on any text. Output may be refused, never
// crash; whatever is accepted must make exactly the table it describes, with the statements
// the conversion runs, whatever names and defaults the output held.
#include "db/JetFunctions.h"
#include "db/JetSql.h"
#include "store/JetImport.h"

#include <QRegularExpression>
#include <QString>
#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using lumira::JetImport;
using lumira::JetTable;

namespace {

// Runs one Jet statement as the conversion does; false when it is refused.
bool run(sqlite3* h, const QString& jet) {
    const db::Translation t = db::JetSql::translate(jet);
    if (!t.ok())
        return false;
    for (const QString& statement : t.statements) {
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK ||
            !stmt) {
            sqlite3_finalize(stmt);
            return false;
        }
        // Nothing in a name or a default may end the statement and start another.
        for (const char* p = tail; p && *p; ++p)
            if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';')
                std::abort();
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return false;
    }
    return true;
}

int count(sqlite3* h, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

// One connection with Jet's functions for every input (opening one and registering the
// functions cost more than the rest of a run); each input works inside a savepoint that is
// rolled back, and the schema must be empty again after it.
sqlite3* connection() {
    static sqlite3* h = [] {
        sqlite3* c = nullptr;
        sqlite3_open(":memory:", &c);
        db::JetFunctions::registerOn(c);
        return c;
    }();
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three outputs, split by NUL bytes: mdb-schema's table, its indexes, mdb-export's rows.
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString schema = QString::fromUtf8(parts.value(0));
    // The table's name as mdb-tables would list it: the one the schema names, when plain.
    static const QRegularExpression created(
        QStringLiteral("^CREATE TABLE \\[([A-Za-z0-9_ ]{1,64})\\]"),
        QRegularExpression::MultilineOption);
    const auto m = created.match(schema);
    const QString name = m.hasMatch() ? m.captured(1) : QStringLiteral("tblDrugs");
    JetTable table;
    QString error;
    if (!JetImport::parseTableSchema(name, schema, &table, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    QList<JetTable> tables{table};
    JetImport::parseIndexes(QString::fromUtf8(parts.value(1)), &tables);
    table = tables.first();
    QList<QVariantList> rows;
    if (!JetImport::typedRows(table, QString::fromUtf8(parts.value(2)), &rows, &error) &&
        error.isEmpty())
        std::abort();
    for (const QVariantList& row : std::as_const(rows))
        if (row.size() != table.fields.size())
            std::abort();

    sqlite3* h = connection();
    if (sqlite3_exec(h, "SAVEPOINT input", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    if (run(h, JetImport::createTableText(table))) {
        // The table made has exactly the columns read, in order.
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(h, "SELECT name FROM pragma_table_info(?) ORDER BY cid", -1, &info,
                           nullptr);
        const QByteArray tableName = name.toUtf8();
        sqlite3_bind_text(info, 1, tableName.constData(), int(tableName.size()), SQLITE_TRANSIENT);
        int column = 0;
        while (sqlite3_step(info) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
            if (column >= table.fields.size() || name != table.fields.at(column).name)
                std::abort();
            ++column;
        }
        sqlite3_finalize(info);
        if (column != table.fields.size())
            std::abort();
        for (const db::IndexDef& index : std::as_const(table.indexes))
            run(h, JetImport::indexText(table, index));
        if (count(h, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'") != 1)
            std::abort();
    }
    // Nothing the statements did outlives the savepoint (no statement ended it).
    if (sqlite3_exec(h, "ROLLBACK TO input; RELEASE input", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        !sqlite3_get_autocommit(h) || count(h, "SELECT count(*) FROM sqlite_schema") != 0)
        std::abort();
    return 0;
}
