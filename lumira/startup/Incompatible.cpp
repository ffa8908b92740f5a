/*
 * Warns the user that the reviews database at ReviewsDbPath is incompatible with this program
 * version, naming both, then ends the run through ShutDown.
 */
#include "Incompatible.h"

#include "ShutDown.h"
#include "helpers/AppState.h"
#include "helpers/Version.h"
#include "ui/MsgBox.h"

namespace lumira {

void ReportIncompatibleDatabase() {
    ui::MsgBox(QStringLiteral("The database ") + state().ReviewsDbPath +
                   QStringLiteral("\n is incompatible with ") + VersionTitle() +
                   QStringLiteral("\nFor further assistance, contace Lumira support."),
               ui::Icon::Warning, ui::Buttons::Ok, VersionTitle());
    ShutDown();
}

} // namespace lumira
