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

} // namespace lumira
