#pragma once

#include "db/Catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The reviews and notes databases as a new installation gets them. The build makes the
// template files from this same code, so templates and program never disagree.
namespace ReviewSchema {

// The schema revision this program writes and expects.
inline constexpr int kCurrentRevision = 20;

// The Jet statements that make an empty reviews database: tables, indexes, the report layouts
// and the settings row, in order.
QStringList ReviewsSchemaStatements();
QStringList NotesSchemaStatements();
// The notes' key index, as a new file has it; a converted file may lack it.
QString NotesIdIndexStatement();

// The tables, and the indexes with the table each belongs to, that the statements above make.
QStringList ReviewsSchemaTables();
struct SchemaIndex {
    QString table;
    db::IndexDef index;
};
QList<SchemaIndex> ReviewsSchemaIndexes();

// Creates every table, index and default row of a reviews database in an empty database.
bool CreateReviewsSchema(db::Database& database);
// Creates the notes (clinical statements) table in an empty database.
bool CreateNotesSchema(db::Database& database);

// The pharmacist's own drug names, offered by the drugs dictionary beside the drug list. They
// live in the notes database, the pharmacist's own dictionary file: a new drug list replaces
// artg.mdb without touching them, and the notes backup keeps them.
inline constexpr char kOwnDrugsTable[] = "OwnDrugs";
// Adds the table to a notes database made before it existed; true when it is there.
bool AddOwnDrugsTable(db::Database& database);

enum class Kind { Reviews, Notes };
// Makes a new database file at path (which must not exist) holding the empty schema.
// On failure the partial file is removed and *error says why.
bool CreateDatabaseFile(const QString& path, Kind kind, QString* error);

} // namespace ReviewSchema
