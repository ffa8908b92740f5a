#pragma once

#include "review/WorkflowStage.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {
class Database;
class Recordset;
} // namespace db

// Workflow tasks of a review: three masks over one bit layout (required, complete, set by hand),
// shared with System_Parameters.WorkflowDefault and ReportSections.Workflow.
namespace lumira {

using WorkflowMask = review::WorkflowMask;
namespace wf = review::wf;

// A Long field as a mask: Null (or anything unreadable) is 0; negative Longs keep their bits.
WorkflowMask MaskFromValue(const QVariant& value);
// The mask as the Long the database stores (bit 31 gives a negative number).
qint32 MaskToLong(WorkflowMask mask);

// The complete mask of a review: the patient row's WorkflowComplete plus the tasks whose fields
// are filled in (patient DocKey, RelSocHist; history SigMedHist/SigSurgHist; problems
// ExistingProb; medication review Findings, Actions_interventions, Recommendations; intervention
// REC). Bits are only added. medReview and intervention may be null (not considered). One row
// holding all those fields may be passed for every argument. A missing field counts as empty.
WorkflowMask ComputeWorkflowComplete(db::Recordset& patient, db::Recordset& history,
                                     db::Recordset& problems, db::Recordset* medReview,
                                     db::Recordset* intervention);

// The same from any reader of a review's current values (the editor reads its open rows, edits
// included): field(table, column) for "Patient_Details", "Patient_History", "Medical_Problems",
// "Comprehensive_Med_Review" and "Intervention_Record_Form"; start is the stored mask.
using ReviewFieldReader = std::function<QVariant(const char* table, const char* column)>;
WorkflowMask ComputeWorkflowComplete(WorkflowMask start, const ReviewFieldReader& field,
                                     bool withMedReview, bool withIntervention);

// Settings from System_Parameters that decide the tree images; 0 means "never".
struct WorkflowSettings {
    int warnReviewDaysOld = 0;
    int followUpDaysOld = 0;
};
// Reads them from the database's System_Parameters row (0 when missing or Null).
WorkflowSettings ReadWorkflowSettings(db::Database& database);

// What the image of a review depends on, from its Patient_Details row.
struct ReviewWorkflowFacts {
    bool deceased = false;
    QDateTime reviewDate; // IVRDate; invalid when Null
    QDateTime sent;       // invalid when Null
    bool billed = false;  // Billed is not Null
};
ReviewWorkflowFacts ReviewWorkflowFactsFrom(db::Recordset& patient);

// The image key of a review's tree node: the next thing to do. One of "OldReview", "PMP",
// "IRF", "CMR", "Send", "FollowUp", "Bill", "Complete". olderReview: an older review of its
// patient (never "OldReview").
QString WorkflowIconKey(WorkflowMask required, WorkflowMask complete,
                        const ReviewWorkflowFacts& review, bool olderReview,
                        const WorkflowSettings& settings, const QDateTime& now);
// The same against the program's reviews database settings and the clock (sys::Now).
QString WorkflowIconKey(WorkflowMask required, WorkflowMask complete, db::Recordset& patient,
                        bool olderReview);

// The day the follow-up count of a new review starts from: day 1 of the scale whose day 0 is
// 30 December 1899.
QDate NewReviewSentDate();

// Gives a Patient_Details row being added or edited the workflow of a new review: required =
// workflowDefault, complete 0, manual = follow-up and bill, Sent = NewReviewSentDate().
// False, with the recordset's error, when a value cannot be written.
bool ApplyNewReviewWorkflow(db::Recordset& patient, WorkflowMask workflowDefault);
// The same with System_Parameters.WorkflowDefault of the program's reviews database; false, with
// the database's error, when that cannot be read.
bool ApplyNewReviewWorkflow(db::Recordset& patient);

} // namespace lumira
