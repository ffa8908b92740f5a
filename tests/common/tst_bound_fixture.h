#pragma once

// A small database for the bound-control and grid tests, and a raw look at what is stored.
#include "bound/DateText.h"
#include "db/Database.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace boundtest {

// People: one row per kind of field the reviews database uses. Code refuses "" (like a field
// whose zero-length setting is off); Homes is a row source of facilities.
inline bool makeDatabase(db::Database& d, const QString& path) {
    if (!d.create(path))
        return false;
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE People (ID Long not null, Surname Text(10), Given Text(50), "
                       "Code Text(5), DOB Date, Deceased YesNo not null, Visits Long, "
                       "Score Double, Notes Memo, NHID Text(40), "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
        QStringLiteral("CREATE TABLE Homes (NHID Text(40) not null, Name Text(50), "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (NHID))"),
        QStringLiteral("INSERT INTO Homes VALUES ('H-1', 'Banksia Lodge')"),
        QStringLiteral("INSERT INTO Homes VALUES ('H-2', 'Acacia House')"),
        QStringLiteral("INSERT INTO Homes VALUES ('H-3', 'Wattle Court')"),
        QStringLiteral("INSERT INTO People (ID, Surname, Given, Code, DOB, Deceased, Visits, "
                       "Score, Notes, NHID) VALUES (1, 'Smith', Null, 'A', "
                       "#5 Mar 2004#, True, 12, 2.5, 'first', 'H-2')"),
        QStringLiteral("INSERT INTO People (ID, Surname, Given, Code, Deceased) "
                       "VALUES (2, 'Brown', 'Ann', '', False)"),
        QStringLiteral("INSERT INTO People (ID, Surname, Deceased) VALUES (3, 'Green', False)"),
    };
    for (const QString& s : ddl)
        if (!d.execute(s)) {
            qWarning() << s << d.lastError().text;
            return false;
        }
    return d.setAllowZeroLength(QStringLiteral("People"), QStringLiteral("Code"), false);
}

// "type:value" of one stored field, read past the layer: text:..., integer:..., real:..., null:
inline QString stored(db::Database& d, const QString& field, int id,
                      const QString& table = QStringLiteral("People")) {
    const QByteArray sql = QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM \"%2\" WHERE ID = %3")
                               .arg(field, table)
                               .arg(id)
                               .toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d.handle(), sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        return QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(d.handle()));
    QString result = QStringLiteral("none:");
    if (sqlite3_step(s) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) +
                 QLatin1Char(':') +
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    return result;
}

inline int rowCount(db::Database& d, const QString& table = QStringLiteral("People")) {
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d.handle(), sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        return -1;
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

// Rows changed on the connection so far: an unchanged count proves nothing was written.
inline int changes(db::Database& d) {
    return sqlite3_total_changes(d.handle());
}

} // namespace boundtest
