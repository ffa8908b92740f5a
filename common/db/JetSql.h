#pragma once

#include <QString>
#include <QStringList>

// The program's statement texts are written in Jet's dialect; this turns each into the
// SQLite statements that do the same on our files (see Values.h for how values are stored).
//
// Expressions: "text" and 'text' become '...' literals, #dates# stored-date literals,
// [names] "names", True/False -1/0, & a concatenation that reads Null as empty text,
// Mod %, / a real division, Like patterns LIKE ... ESCAPE '\' (GLOB for character lists),
// switch() a CASE, Jet's functions the ones JetFunctions registers. A comparison used as a
// value gives -1/0 as in Jet. And/Or between two comparisons are logical; between two plain
// values (masks, Yes/No fields) they are Jet's bitwise & and |, and Not of a plain value is ~.
// Statements: select top N (LIMIT N), delete * from, update T alias set, insert, and the DDL
// (CREATE TABLE/INDEX, DROP TABLE/INDEX, ALTER TABLE ADD/DROP COLUMN, ADD/DROP CONSTRAINT).
// A text that starts with no statement word is read as a criteria expression.
// ? and :name placeholders stay as they are.
namespace db {

struct Translation {
    QStringList statements; // one Jet text may become several SQLite statements (run in order)
    QString error;          // non-empty: the text could not be translated
    int errorNumber = 3075; // Jet's number for that error (a syntax error unless said)
    bool ok() const { return error.isEmpty(); }
};

namespace JetSql {

Translation translate(const QString& jetText);

// Jet index names are per table while SQLite's are per database: "table.index".
QString indexName(const QString& table, const QString& index);

} // namespace JetSql
} // namespace db
