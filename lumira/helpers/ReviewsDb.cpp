/*
 * Function-local statics give the process one reviews database and one settings recordset bound to
 * it. A list of extra open databases is kept too, and WorkspaceDatabases reports it after the
 * reviews database.
 */
#include "ReviewsDb.h"

#include "db/Database.h"
#include "db/Recordset.h"

namespace lumira {

db::Database& ReviewsDb() {
    static db::Database database;
    return database;
}

db::Recordset& SystemParameters() {
    static db::Recordset rs(ReviewsDb());
    return rs;
}

bool OpenSystemParameters() {
    return SystemParameters().openTable(QStringLiteral("System_Parameters"));
}

namespace {
QList<db::Database*>& others() {
    static QList<db::Database*> list;
    return list;
}
} // namespace

void AddToWorkspace(db::Database* database) {
    // Null, the reviews database itself and duplicates are refused, so the reviews database
    // appears exactly once, first.
    if (database && database != &ReviewsDb() && !others().contains(database))
        others().append(database);
}

void RemoveFromWorkspace(db::Database* database) {
    others().removeAll(database);
}

QList<db::Database*> WorkspaceDatabases() {
    return QList<db::Database*>{&ReviewsDb()} + others();
}

} // namespace lumira
