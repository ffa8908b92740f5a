#include "ReviseDatabase.h"

#include "ReviewSchema.h"
#include "db/Database.h"
#include "db/Recordset.h"

namespace lumira {

int ApplyPatch(db::Database& database, int number) {
    if (number > ReviewSchema::kCurrentRevision)
        return 1;
    // Databases older than the current revision are not upgraded by this program yet: say so
    // rather than pretend the patch ran.
    database.restoreError(
        {3000,
         QStringLiteral("This version of Lumira cannot upgrade a database of revision %1.")
             .arg(number - 1),
         {}});
    return 0;
}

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

    for (int n = revision + 1;; ++n) {
        database.clearError();
        if (progress.advance)
            progress.advance();
        const int r = ApplyPatch(database, n);
        if (r == 1)
            break;
        if (r == 0 || !params.edit() || !params.setValue(QStringLiteral("DBRevision"), n) ||
            !params.update()) {
            result.outcome = ReviseResult::PatchFailed;
            result.patch = n;
            result.error = r == 0 ? database.lastError() : params.lastError();
            return result;
        }
    }
    if (progress.upgrading)
        progress.upgrading(false);
    return result;
}

} // namespace lumira
