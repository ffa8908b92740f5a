// libFuzzer target: the Jet SQL translator on any text. A text may be refused with an error,
// never crash; what it gives must be whole SQLite statements, each one statement alone (nothing
// in the text may end one and start another), which run with Jet's functions registered.
#include "db/JetFunctions.h"
#include "db/JetSql.h"

#include <QString>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

sqlite3* connection() {
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        sqlite3_open(":memory:", &h);
        db::JetFunctions::registerOn(h);
        // A few tables with the shapes the program's statements use, so names resolve.
        sqlite3_exec(h,
                     "CREATE TABLE t (a TEXT COLLATE NOCASE, b INTEGER, c REAL, d TEXT);"
                     "CREATE TABLE Reviews (ReviewID TEXT COLLATE NOCASE, Deceased INTEGER, "
                     "ReviewDate TEXT, Surname TEXT COLLATE NOCASE);"
                     "INSERT INTO t VALUES ('x', 1, 2.5, '2004-03-05 00:00:00'), (NULL, -1, 0, "
                     "NULL);"
                     "INSERT INTO Reviews VALUES ('{A}', -1, '2004-03-05 00:00:00', 'Smith');",
                     nullptr, nullptr, nullptr);
        return h;
    }();
    return db;
}

int stopLongQueries(void* steps) {
    return ++*static_cast<int*>(steps) > 200;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const db::Translation t = db::JetSql::translate(text);
    if (!t.ok())
        return 0;
    sqlite3* h = connection();
    for (const QString& statement : t.statements) {
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            continue;
        }
        // A second statement hidden in the text would run unseen by the layer.
        for (const char* p = tail; p && *p; ++p)
            if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';')
                std::abort();
        // Only reads run: the tables stay as they are for the next input.
        if (stmt && sqlite3_stmt_readonly(stmt)) {
            int steps = 0;
            sqlite3_progress_handler(h, 1000, stopLongQueries, &steps);
            for (int row = 0; row < 50 && sqlite3_step(stmt) == SQLITE_ROW; ++row) {
            }
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
        }
        sqlite3_finalize(stmt);
    }
    return 0;
}
