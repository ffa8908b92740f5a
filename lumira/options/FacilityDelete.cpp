/*
 * Counts and deletes a facility's data in the reviews database. DeleteFacilityCascade first builds
 * every delete statement from the catalogue, then runs them in one transaction, each bound to the
 * same NHID parameter. It rolls back at the first failure.
 */
#include "FacilityDelete.h"

#include "db/Catalog.h"
#include "db/Database.h"

#include <QStringList>

namespace lumira {

namespace {

// The tables having that column, by the catalogue. Names that could not be written safely
// between brackets are not used.
QStringList tablesWithField(db::Database& database, const QString& field) {
    QStringList tables;
    for (const QString& table : database.tableNames()) {
        if (!db::isValidIdentifier(table))
            continue;
        if (database.tableDef(table).field(field))
            tables << table;
    }
    return tables;
}

} // namespace

int FacilityReviewCount(db::Database& database, const QString& nhid) {
    return database
        .scalar(QStringLiteral("select count(*) from Patient_Details where NHID = ?"), {nhid})
        .toInt();
}

bool DeleteFacilityCascade(db::Database& database, const QString& nhid, db::Error* error) {
    QStringList statements;
    // Patient_Details is skipped here because the subquery reads its ReviewIDs from it. Emptying
    // it before the other ReviewID tables would leave their deletes matching nothing.
    for (const QString& table : tablesWithField(database, QStringLiteral("ReviewID")))
        if (table.compare(QLatin1String("Patient_Details"), Qt::CaseInsensitive) != 0)
            statements << QStringLiteral("delete * from [") + table +
                              QStringLiteral("] where ReviewID in (select ReviewID from "
                                             "Patient_Details where NHID = ?)");
    // Patient_Details and Nursing_home themselves have an NHID column: they go last.
    for (const QString& table : tablesWithField(database, QStringLiteral("NHID")))
        statements << QStringLiteral("delete * from [") + table +
                          QStringLiteral("] where NHID = ?");
    if (!database.beginTrans()) {
        *error = database.lastError();
        return false;
    }
    // Each statement holds exactly one placeholder, so the single NHID value serves every one of
    // them.
    for (const QString& statement : std::as_const(statements)) {
        if (!database.execute(statement, {nhid})) {
            *error = database.lastError();
            database.rollback();
            return false;
        }
    }
    // A refused commit also ends in a rollback before false is returned.
    if (!database.commitTrans()) {
        *error = database.lastError();
        database.rollback();
        return false;
    }
    return true;
}

} // namespace lumira
