#pragma once

#include <QList>

namespace db {
class Database;
class Recordset;
} // namespace db

// The reviews database the main program opens once at start-up, and its settings row.
namespace lumira {

db::Database& ReviewsDb();
// The single System_Parameters row, open as a table for the life of the process.
db::Recordset& SystemParameters();

// Opens the System_Parameters table as SystemParameters. False with the error pending.
bool OpenSystemParameters();

// The databases the main program holds open, its default workspace: ReviewsDb first, then any
// a window keeps open beyond one call. ShutDown counts and closes them.
void AddToWorkspace(db::Database* database);
void RemoveFromWorkspace(db::Database* database);
QList<db::Database*> WorkspaceDatabases();

// File names: the databases in the data folder, the templates in the program folder.
inline constexpr const char* kReviewsDbName = "Lumira.mdb";
inline constexpr const char* kNotesDbName = "LMNotes.mdb";
inline constexpr const char* kReviewsTemplateName = "LMBlank.mdb";
inline constexpr const char* kNotesTemplateName = "LMNtsBlk.mdb";

} // namespace lumira
