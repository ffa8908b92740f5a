#include "ReviseDatabase.h"

#include "ReviewSchema.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/LoadProgress.h"
#include "helpers/Version.h"
#include "startup/Databases.h"
#include "startup/Incompatible.h"
#include "startup/ShutDown.h"
#include "ui/MsgBox.h"

#include <QLabel>

namespace lumira {

int ApplyPatch(int number) {
    if (number > ReviewSchema::kCurrentRevision)
        return 1;
    // Databases older than the current revision are not upgraded by this program yet: say so
    // rather than pretend the patch ran.
    ReviewsDb().restoreError(
        {3000,
         QStringLiteral("This version of Lumira cannot upgrade a database of revision %1.")
             .arg(number - 1),
         {}});
    return 0;
}

namespace {
// Tells the user which patch failed and why, then ends the program.
bool couldNotRevise(int patch, const db::Error& error) {
    QString text =
        QStringLiteral("Could not revise database to apply patch number ") + QString::number(patch);
    if (error.isSet())
        text += QStringLiteral("\nErr %1, %2").arg(error.number).arg(error.text);
    text += QStringLiteral("\nPlease contact Brightwater for assistance.");
    ui::MsgBox(text, ui::Icon::Critical, ui::Buttons::Ok,
               QStringLiteral("Lumira v") + VersionNumber());
    ShutDown();
    return false;
}
} // namespace

bool ReviseDatabase(QLabel* pleaseWait) {
    db::Recordset& params = SystemParameters();
    params.clearError();
    if (!params.hasField(QStringLiteral("DBRevision"))) {
        ReportIncompatibleDatabase();
        return false;
    }
    // Null counts as revision 0.
    const int revision = params.value(QStringLiteral("DBRevision")).toInt();
    const QString caption = pleaseWait ? pleaseWait->text() : QString();
    if (pleaseWait)
        pleaseWait->setText(QStringLiteral("Please Wait. Upgrading..."));

    for (int n = revision + 1;; ++n) {
        ReviewsDb().clearError();
        AdvanceLoadProgress();
        const int r = ApplyPatch(n);
        if (r == 1)
            break;
        if (r == 0)
            return couldNotRevise(n, ReviewsDb().lastError());
        // Record each patch at once, so a later failure resumes after it.
        if (!params.edit() || !params.setValue(QStringLiteral("DBRevision"), n) || !params.update())
            return couldNotRevise(n, params.lastError());
    }
    if (pleaseWait)
        pleaseWait->setText(caption);
    return true;
}

} // namespace lumira
