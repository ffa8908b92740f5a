#pragma once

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

// File names in the program folder.
inline constexpr const char* kReviewsDbName = "Lumira.mdb";
inline constexpr const char* kNotesDbName = "LMNotes.mdb";
inline constexpr const char* kReviewsTemplateName = "LMBlank.mdb";
inline constexpr const char* kNotesTemplateName = "LMNtsBlk.mdb";

} // namespace lumira
