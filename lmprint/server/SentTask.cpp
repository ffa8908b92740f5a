/*
 * Ticks the "Posted / sent" workflow task for printed reviews and collects the review identifiers
 * a printed report carries. TickSentTask reads each review's required, complete and manual
 * workflow masks and its deceased flag, skips any review whose sent bit is already set by the
 * program or by hand, and writes the sent bit with the given day only when FormStage reports no
 * form stage left. PrintedReviews builds the identifier list that the printing dialog passes to
 * TickSentTask after a successful print.
 */
#include "SentTask.h"

#include "PrintSelection.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "review/WorkflowStage.h"

namespace lmprint {

namespace {

// A Long mask as stored; a negative Long keeps its bits.
review::WorkflowMask maskOf(const QVariant& v) {
    return v.isNull() ? 0 : review::WorkflowMask(v.toLongLong());
}

} // namespace

QStringList TickSentTask(db::Database& database, const QStringList& reviewIds, const QDate& day) {
    QStringList ticked;
    if (!database.isOpen())
        return ticked;
    for (const QString& id : reviewIds) {
        // Identifiers that fail the shape check never reach a query and never appear in the
        // returned list.
        if (!IsIdentifierText(id))
            continue;
        review::WorkflowMask required = 0, complete = 0, manual = 0;
        bool deceased = false;
        {
            // The recordset lives only in this block, so it is destroyed before the update below
            // runs on the same database.
            db::Recordset rs(database);
            if (!rs.open(QStringLiteral("select WorkflowRequired, WorkflowComplete, "
                                        "WorkflowManual, Deceased from Patient_Details "
                                        "where ReviewID = ?"),
                         db::RecordsetType::Snapshot, {id}) ||
                rs.eof())
                continue;
            required = maskOf(rs.value(0));
            complete = maskOf(rs.value(1));
            manual = maskOf(rs.value(2));
            deceased = rs.value(3).toBool();
        }
        // The pharmacist's own tick or untick stays as it is.
        if ((complete & review::wf::kSent) || (manual & review::wf::kSent))
            continue;
        // A review counts as finished only when FormStage returns empty text for its required and
        // done masks; any stage text leaves it unticked.
        const review::WorkflowMask done = review::DoneTasks(required, complete, deceased);
        if (!review::FormStage(required, done).isEmpty())
            continue;
        // The complete bits already stored are kept and the sent bit is added to them; a failed
        // update leaves the id out of the result.
        if (database.execute(QStringLiteral("update Patient_Details set WorkflowComplete = ?, "
                                            "Sent = ? where ReviewID = ?"),
                             {qint32(complete | review::wf::kSent), day, id}))
            ticked << id;
    }
    return ticked;
}

QStringList PrintedReviews(const std::vector<report::RecordValues>& records) {
    QStringList ids;
    const QString key = QStringLiteral("patient_details.reviewid");
    for (const report::RecordValues& r : records) {
        // Records with no such key or an empty id are skipped, and the contains check keeps
        // first-seen order: records with ids A, B, A give A, B.
        const QString id = r.value(key).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

} // namespace lmprint
