/*
 * Works out where a review stands in its workflow, held as a bitmask of tasks that is stored as a
 * signed 32-bit long. ComputeWorkflowComplete adds to the stored completed mask the bit of each
 * task whose text field is filled in. WorkflowIconKey then tests stages in a fixed order to choose
 * an icon key. The overloads that take recordsets gather the fields, the System_Parameters
 * settings and the clock, then call the versions that take plain values. ApplyNewReviewWorkflow
 * resets a fresh review's workflow fields from the default mask.
 */
#include "WorkflowCore.h"

#include "db/Database.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "db/Values.h"
#include "helpers/ReviewsDb.h"
#include "helpers/SqlText.h"
#include "sys/Clock.h"

namespace lumira {

namespace {

// Reading a field the row lacks must not leave its error behind for the caller.
QVariant fieldOf(db::Recordset& rs, const char* name) {
    const QString field = QString::fromLatin1(name);
    if (!rs.hasField(field))
        return {};
    return rs.value(field);
}

// A null or non-numeric value gives 0, and other values are clamped into int range, so 5000000000
// becomes INT_MAX.
int wholeNumber(const QVariant& v) {
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok && !v.isNull() ? int(qBound(qlonglong(INT_MIN), n, qlonglong(INT_MAX))) : 0;
}

// Calendar days between the two dates, as the review dates are counted.
qint64 daysBetween(const QDateTime& from, const QDateTime& to) {
    return from.date().daysTo(to.date());
}

} // namespace

WorkflowMask MaskFromValue(const QVariant& value) {
    if (value.isNull())
        return 0;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Only the low 32 bits are kept, so a stored long of -1 becomes 0xFFFFFFFF, with every task
    // bit set.
    return ok ? WorkflowMask(quint64(n) & 0xFFFFFFFFu) : 0;
}

qint32 MaskToLong(WorkflowMask mask) {
    // A mask with its top bit set is stored as a negative long: 0x80000000 becomes INT_MIN, and
    // MaskFromValue turns that back into 0x80000000.
    return qint32(mask);
}

WorkflowMask ComputeWorkflowComplete(WorkflowMask start, const ReviewFieldReader& field,
                                     bool withMedReview, bool withIntervention) {
    struct Task {
        WorkflowMask bit;
        const char* table;
        const char* column;
        int group; // 0 always, 1 with the medication review row, 2 with the intervention row
    };
    // A bit can appear in several rows, as kMedicalHistory and kActionsComments do, and a filled
    // field in any one of those rows sets it.
    static const Task tasks[] = {
        {wf::kPatientDetails, "Patient_Details", "DocKey", 0},
        {wf::kSocialHistory, "Patient_Details", "RelSocHist", 0},
        {wf::kMedicalHistory, "Patient_History", "SigMedHist", 0},
        {wf::kMedicalHistory, "Patient_History", "SigSurgHist", 0},
        {wf::kExistingConditions, "Medical_Problems", "ExistingProb", 0},
        {wf::kReviewFindings, "Comprehensive_Med_Review", "Findings", 1},
        {wf::kActionsComments, "Comprehensive_Med_Review", "Actions_interventions", 1},
        {wf::kActionsComments, "Comprehensive_Med_Review", "Recommendations", 1},
        {wf::kIrfComments, "Intervention_Record_Form", "REC", 2},
    };
    WorkflowMask mask = start;
    for (const Task& t : tasks) {
        // When the medication review or intervention row is absent, the bits of its group keep
        // whatever start held.
        if ((t.group == 1 && !withMedReview) || (t.group == 2 && !withIntervention))
            continue;
        // Bits are only ever added: a task already marked done in start stays done even if its
        // field is now blank.
        if ((mask & t.bit) == 0 && !IsBlank(field(t.table, t.column)))
            mask |= t.bit;
    }
    return mask;
}

WorkflowMask ComputeWorkflowComplete(db::Recordset& patient, db::Recordset& history,
                                     db::Recordset& problems, db::Recordset* medReview,
                                     db::Recordset* intervention) {
    auto field = [&](const char* table, const char* column) -> QVariant {
        const QLatin1String t(table);
        // Any table name not matched above falls to intervention, which may be null, and a null
        // recordset yields an empty value.
        db::Recordset* rs = t == QLatin1String("Patient_Details")            ? &patient
                            : t == QLatin1String("Patient_History")          ? &history
                            : t == QLatin1String("Medical_Problems")         ? &problems
                            : t == QLatin1String("Comprehensive_Med_Review") ? medReview
                                                                             : intervention;
        return rs ? fieldOf(*rs, column) : QVariant();
    };
    // The starting point is the WorkflowComplete value already stored on the patient row.
    return ComputeWorkflowComplete(MaskFromValue(fieldOf(patient, "WorkflowComplete")), field,
                                   medReview != nullptr, intervention != nullptr);
}

WorkflowSettings ReadWorkflowSettings(db::Database& database) {
    WorkflowSettings s;
    db::Recordset rs(database);
    // If the query fails or returns no row, both settings keep the values WorkflowSettings starts
    // with.
    if (rs.open(QStringLiteral("SELECT WarnReviewDaysOld, FollowUpDaysOld FROM System_Parameters"),
                db::RecordsetType::Snapshot) &&
        !rs.eof()) {
        s.warnReviewDaysOld = wholeNumber(rs.value(0));
        s.followUpDaysOld = wholeNumber(rs.value(1));
    }
    return s;
}

ReviewWorkflowFacts ReviewWorkflowFactsFrom(db::Recordset& patient) {
    ReviewWorkflowFacts f;
    f.deceased = fieldOf(patient, "Deceased").toBool();
    f.reviewDate = db::Values::dateFromStorage(fieldOf(patient, "IVRDate"));
    f.sent = db::Values::dateFromStorage(fieldOf(patient, "Sent"));
    // A missing Billed field reads as null here, so it counts as not billed.
    f.billed = !fieldOf(patient, "Billed").isNull();
    return f;
}

QString WorkflowIconKey(WorkflowMask required, WorkflowMask complete,
                        const ReviewWorkflowFacts& review, bool olderReview,
                        const WorkflowSettings& settings, const QDateTime& now) {
    // A task that is not required counts as done.
    const WorkflowMask c = ::review::DoneTasks(required, complete, review.deceased);
    // The age warning outranks every other stage, and a setting of 0 turns it off. For example,
    // with warnReviewDaysOld 30, a review dated 1 March is flagged from 31 March onward.
    if (!review.deceased && !olderReview && settings.warnReviewDaysOld > 0 &&
        review.reviewDate.isValid() &&
        daysBetween(review.reviewDate, now) >= settings.warnReviewDaysOld)
        return QStringLiteral("OldReview");
    const QString stage = ::review::FormStage(required, c);
    if (!stage.isEmpty())
        return stage;
    if ((c & wf::kSent) == 0)
        return QStringLiteral("Send");
    // A follow-up is due only once the review is sent. For example, with followUpDaysOld 14, a
    // review sent on 1 May shows FollowUp from 15 May until the kFollowUp task is done.
    if ((c & wf::kFollowUp) == 0 && settings.followUpDaysOld > 0 && review.sent.isValid() &&
        daysBetween(review.sent, now) >= settings.followUpDaysOld)
        return QStringLiteral("FollowUp");
    // Either the bill task bit or any value in the Billed field counts as billed.
    if ((c & wf::kBill) != 0 || review.billed)
        return QStringLiteral("Complete");
    return QStringLiteral("Bill");
}

QString WorkflowIconKey(WorkflowMask required, WorkflowMask complete, db::Recordset& patient,
                        bool olderReview) {
    // The settings are read from the database again on every call.
    return WorkflowIconKey(required, complete, ReviewWorkflowFactsFrom(patient), olderReview,
                           ReadWorkflowSettings(ReviewsDb()), sys::Now());
}

QDate NewReviewSentDate() {
    return QDate(1899, 12, 31);
}

bool ApplyNewReviewWorkflow(db::Recordset& patient, WorkflowMask workflowDefault) {
    // The setValue calls in the && chain stop at the first failure, and fields already set before
    // it stay changed.
    if (!db::EnsureEditing(patient))
        return false;
    return patient.setValue(QStringLiteral("WorkflowRequired"), MaskToLong(workflowDefault)) &&
           patient.setValue(QStringLiteral("WorkflowComplete"), 0) &&
           patient.setValue(QStringLiteral("WorkflowManual"), MaskToLong(wf::kNewReviewManual)) &&
           patient.setValue(QStringLiteral("Sent"), NewReviewSentDate());
}

bool ApplyNewReviewWorkflow(db::Recordset& patient) {
    const QVariant def =
        ReviewsDb().scalar(QStringLiteral("SELECT WorkflowDefault FROM System_Parameters"));
    // Without the default a new review would require nothing and look finished.
    if (!def.isValid())
        return false;
    return ApplyNewReviewWorkflow(patient, MaskFromValue(def));
}

} // namespace lumira
