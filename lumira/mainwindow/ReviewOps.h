#pragma once

#include "workflow/WorkflowCore.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class Database;
class Recordset;
struct Error;
} // namespace db

// What the main window's review commands do to the database, without windows. Each operation
// runs in one transaction: it is done whole or not at all, and on failure *error says why.
namespace lumira {

// Copies every field of the source's current row into the target's edit buffer, except
// ReviewID. A Null goes in as Null, but into a required field as the empty text when the field
// holds a text and 0 otherwise. Fields the target lacks are skipped.
bool CopyFieldsExceptReviewID(db::Recordset& source, db::Recordset& target);

// The facility a new review goes into: nhid when it exists, else the first facility by name
// that is not a home-review one ("DMMR" in its name), else the first; empty with no facility.
QString FacilityForNewReview(db::Database& database, const QString& nhid);

// Adds a new review's rows to the six tables (Patient_Details with today's dates and the new
// review workflow, Patient_History, Medical_Problems, Therapy, Intervention_Record_Form dated
// today, Comprehensive_Med_Review dated today). Inside the caller's transaction.
bool AddReviewRows(db::Database& database, const QString& reviewId, const QString& nhid,
                   db::Error* error);

// CreateReview: a new identifier in *reviewId, the facility resolved from *nhid.
bool CreateReviewRecord(db::Database& database, QString* nhid, QString* reviewId, db::Error* error);

// Next: a new review of the same patient in the old one's facility, carrying its details,
// history, problems, therapy, tests, drugs (with their numbers) and home-review row; its
// medication review and intervention record are new and empty. *newId receives the identifier.
bool CopyReviewForward(db::Database& database, const QString& oldId, QString* newId,
                       db::Error* error);

// Removes a review's rows from its nine tables.
bool DeleteReviewRecord(db::Database& database, const QString& reviewId, db::Error* error);

// Marks every review of the patient (same surname and given name) in that facility as deceased
// or living; stamps the last-modified time. *changed receives the number of reviews.
bool SetPatientDeceased(db::Database& database, const QVariant& surname, const QVariant& name,
                        const QString& nhid, bool deceased, int* changed, db::Error* error);

// Moves every review with that surname, given name and date of birth to the facility.
bool MovePatientReviews(db::Database& database, const QVariant& surname, const QVariant& name,
                        const QVariant& dob, const QString& nhid, int* moved, db::Error* error);

// The reviews the two commands above change: that surname and given name, that date of birth
// (any when not given), in that facility (any when empty).
QStringList PatientReviewIds(db::Database& database, const QVariant& surname, const QVariant& name,
                             const std::optional<QVariant>& dob, const QString& nhid);

// The next print hand-shake number after the stored one: 1 for Null, else the low 24 bits + 1.
qint32 NextPrintSynch(const QVariant& stored);

// True when the review's Patient_Details row is still there.
bool ReviewExists(db::Database& database, const QString& reviewId);

// The review tables in the order Delete empties them.
QStringList ReviewTables();

} // namespace lumira
