#include "Servers.h"

#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/Version.h"
#include "db/DbError.h"
#include "ipc/LMHelpClient.h"
#include "ui/MsgBox.h"

namespace lumira {

namespace {
// VB's number for an automation object that cannot be created.
constexpr int kCannotCreateObject = 429;
} // namespace

ipc::LMHelpClient& LMHelp() {
    static ipc::LMHelpClient client;
    return client;
}

bool CreateLMHelp(db::Error* error) {
    // A server restarted behind the user's back is worth a line in the log.
    ipc::setLogSink(LogLine);
    if (LMHelp().create(state().ProgramDir))
        return true;
    if (error) {
        error->number = kCannotCreateObject;
        error->text = LMHelp().errorText();
        error->engineErrors.clear();
    }
    return false;
}

void ReportServerNotCreated(const db::Error& error) {
    ui::MsgBox(QStringLiteral("Error %1, %2\nLumira cannot run without it and will close.")
                   .arg(error.number)
                   .arg(error.text),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
}

void ReleaseServers() {
    LMHelp().release();
}

} // namespace lumira
