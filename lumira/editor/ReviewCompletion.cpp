/*
 * Computes a review's workflow mask by adding a bit for each task whose review field holds a
 * value, starting from start. No bit is ever cleared. A fixed table maps each bit to the table and
 * column that show the task done. Where several columns share a bit, any one filled column sets
 * it. Rows in group 1 or 2 are skipped unless withCmr or withIrf is true.
 */
#include "ReviewCompletion.h"

#include "bound/FieldText.h"

namespace editor {

namespace {
// A value counts only when it is non-null and its text is non-empty, so a field holding only
// spaces still counts as filled.
bool filled(const QVariant& v) {
    return !bound::isNull(v) && !v.toString().isEmpty();
}
} // namespace

qint64 CompletedTasks(qint64 start, const ReviewField& field, bool withCmr, bool withIrf) {
    struct Task {
        qint64 bit;
        const char* table;
        const char* column;
        int group; // 0 always, 1 with the CMR row, 2 with the intervention row
    };
    // Bits 4 and 512 each have two columns. Example: start 0, withCmr false, with SigSurgHist and
    // Findings filled, gives 4, because the Findings row is skipped.
    static const Task tasks[] = {
        {1, "Patient_Details", "DocKey", 0},
        {2, "Patient_Details", "RelSocHist", 0},
        {4, "Patient_History", "SigMedHist", 0},
        {4, "Patient_History", "SigSurgHist", 0},
        {8, "Medical_Problems", "ExistingProb", 0},
        {256, "Comprehensive_Med_Review", "Findings", 1},
        {512, "Comprehensive_Med_Review", "Actions_interventions", 1},
        {512, "Comprehensive_Med_Review", "Recommendations", 1},
        {4096, "Intervention_Record_Form", "REC", 2},
    };
    qint64 mask = start;
    for (const Task& t : tasks) {
        if ((t.group == 1 && !withCmr) || (t.group == 2 && !withIrf))
            continue;
        // Once a bit is set, its other columns are not read, so field is not called for them.
        if (!(mask & t.bit) && filled(field(t.table, t.column)))
            mask |= t.bit;
    }
    return mask;
}

} // namespace editor
