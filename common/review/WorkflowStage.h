#pragma once

#include <QString>
#include <QtGlobal>

// Workflow task bits of a review (WorkflowRequired, WorkflowComplete, WorkflowManual,
// System_Parameters.WorkflowDefault and ReportSections.Workflow share them), and the form stage
// a review has reached: the main program's tree and the printing server both judge by it.
namespace review {

using WorkflowMask = quint32;

namespace wf {
inline constexpr WorkflowMask kPatientDetails = 0x1;          // "PMPrd"
inline constexpr WorkflowMask kSocialHistory = 0x2;           // "PMPsh"
inline constexpr WorkflowMask kMedicalHistory = 0x4;          // "PMPmh"
inline constexpr WorkflowMask kExistingConditions = 0x8;      // "PMPec"
inline constexpr WorkflowMask kLabTests = 0x10;               // "PMPlt"
inline constexpr WorkflowMask kMedications = 0x20;            // "PMPdr"
inline constexpr WorkflowMask kReviewFindings = 0x100;        // "CMRrf"
inline constexpr WorkflowMask kActionsComments = 0x200;       // "CMRar"
inline constexpr WorkflowMask kIrfComments = 0x1000;          // "IRFAll"
inline constexpr WorkflowMask kOnlyOneOfIrfOrCmr = 0x1000000; // an option, in required masks only
inline constexpr WorkflowMask kSent = 0x2000000;              // "Sent"
inline constexpr WorkflowMask kFollowUp = 0x4000000;          // "FUp"
inline constexpr WorkflowMask kBill = 0x8000000;              // "Bill"

inline constexpr WorkflowMask kPmpTasks = 0x3F;
inline constexpr WorkflowMask kCmrTasks = 0x300;
inline constexpr WorkflowMask kAllTasks = 0x0E00133F;
// What a new review leaves to the pharmacist: follow-up and billing.
inline constexpr WorkflowMask kNewReviewManual = 0x0C000000;
// A deceased patient's review: everything but posting and billing counts as done.
inline constexpr WorkflowMask kDeceasedDone = 0xF5FFFFFF;
} // namespace wf

// The tasks that count as done: the completed ones, those not required, and for a deceased
// patient everything but posting and billing.
inline WorkflowMask DoneTasks(WorkflowMask required, WorkflowMask complete, bool deceased) {
    WorkflowMask c = complete | ~required;
    if (deceased)
        c |= wf::kDeceasedDone;
    return c;
}

// The first form still to finish, "PMP", "IRF" or "CMR", given the done tasks; empty when the
// forms are finished and the review waits to be posted.
inline QString FormStage(WorkflowMask required, WorkflowMask done) {
    if ((done & wf::kPmpTasks) != wf::kPmpTasks)
        return QStringLiteral("PMP");
    const bool irfDone = (done & wf::kIrfComments) != 0;
    const bool cmrDone = (done & wf::kCmrTasks) == wf::kCmrTasks;
    if ((required & wf::kOnlyOneOfIrfOrCmr) == 0) {
        if (!irfDone)
            return QStringLiteral("IRF");
        if (!cmrDone)
            return QStringLiteral("CMR");
    } else if (!irfDone && !cmrDone) {
        return QStringLiteral("CMR");
    }
    return QString();
}

} // namespace review
