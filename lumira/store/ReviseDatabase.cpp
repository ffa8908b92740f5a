/*
 * Reads DBRevision from the open System_Parameters recordset and tries each following patch number
 * through one SchemaPatches object until ApplyPatch returns 1. After each patch the new number is
 * written to DBRevision at once. A patch returning 0, or a failed write, ends the run with that
 * number and its error.
 */
#include "ReviseDatabase.h"

#include "SchemaPatches.h"
#include "db/Database.h"
#include "db/Recordset.h"

namespace lumira {

ReviseResult ReviseDatabase(db::Database& database, db::Recordset& params,
                            const ReviseProgress& progress) {
    ReviseResult result;
    params.clearError();
    if (!params.hasField(QStringLiteral("DBRevision"))) {
        result.outcome = ReviseResult::Incompatible;
        return result;
    }
    // Null counts as revision 0.
    const int revision = params.value(QStringLiteral("DBRevision")).toInt();
    if (progress.upgrading)
        progress.upgrading(true);

    // One set of patches for the run: its key map must outlive every patch.
    SchemaPatches patches(database, params, progress.advance);
    for (int n = revision + 1;; ++n) {
        database.clearError();
        if (progress.advance)
            progress.advance();
        const int r = patches.ApplyPatch(n);
        // Example: from revision 18, patches 19 and 20 run and are stored, then patch 21 returns 1
        // and the loop ends.
        if (r == 1)
            break;
        if (r == 0 || !params.isOpen() || !params.edit() ||
            !params.setValue(QStringLiteral("DBRevision"), n) || !params.update()) {
            result.outcome = ReviseResult::PatchFailed;
            result.patch = n;
            result.error = r == 0 ? patches.pendingError() : params.lastError();
            if (r != 0)
                params.cancelUpdate();
            return result;
        }
    }
    if (progress.upgrading)
        progress.upgrading(false);
    return result;
}

} // namespace lumira
