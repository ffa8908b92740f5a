#include "ReviseDatabase.h"

#include "ReviewSchema.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "startup/Databases.h"
#include "startup/Incompatible.h"
#include "startup/LoadProgress.h"
#include "startup/ShutDown.h"
#include "startup/Version.h"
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

bool ReviseDatabase(QLabel* pleaseWait) {
    db::Recordset& params = SystemParameters();
    params.clearError();
    const QVariant revision = params.hasField(QStringLiteral("DBRevision"))
                                  ? params.value(QStringLiteral("DBRevision"))
                                  : QVariant();
    if (!params.hasField(QStringLiteral("DBRevision"))) {
        ReportIncompatibleDatabase();
        return false;
    }
    const QString caption = pleaseWait ? pleaseWait->text() : QString();
    if (pleaseWait)
        pleaseWait->setText(QStringLiteral("Please Wait. Upgrading..."));

    for (int n = revision.toInt() + 1;; ++n) {
        ReviewsDb().clearError();
        AdvanceLoadProgress();
        const int r = ApplyPatch(n);
        if (r == 1)
            break;
        if (r == 0) {
            QString text = QStringLiteral("Could not revise database to apply patch number ") +
                           QString::number(n);
            const db::Error& e = ReviewsDb().lastError();
            if (e.isSet())
                text += QStringLiteral("\nErr %1, %2").arg(e.number).arg(e.text);
            text += QStringLiteral("\nPlease contact Brightwater for assistance.");
            ui::MsgBox(text, ui::Icon::Critical, ui::Buttons::Ok,
                       QStringLiteral("Lumira v") + VersionNumber());
            ShutDown();
            return false;
        }
        // Record each patch at once, so a later failure resumes after it.
        if (!params.edit() || !params.setValue(QStringLiteral("DBRevision"), n) ||
            !params.update()) {
            ui::MsgBox(QStringLiteral("Could not revise database to apply patch number %1\nErr %2, "
                                      "%3\nPlease contact Brightwater for assistance.")
                           .arg(n)
                           .arg(params.lastError().number)
                           .arg(params.lastError().text),
                       ui::Icon::Critical, ui::Buttons::Ok,
                       QStringLiteral("Lumira v") + VersionNumber());
            ShutDown();
            return false;
        }
    }
    if (pleaseWait)
        pleaseWait->setText(caption);
    return true;
}

} // namespace lumira
