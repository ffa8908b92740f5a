#include "Servers.h"

#include "db/DbError.h"
#include "helpers/AppState.h"
#include "ipc/LMHelpClient.h"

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
    if (LMHelp().create(state().ProgramDir))
        return true;
    if (error) {
        error->number = kCannotCreateObject;
        error->text = LMHelp().errorText();
        error->engineErrors.clear();
    }
    return false;
}

void ReleaseServers() {
    LMHelp().release();
}

} // namespace lumira
