/*
 * Starts the main program: records the program folder and lets only one copy run per data folder
 * (or per program folder when there is none). A second copy asks the first to raise its window and
 * exits with 0; the first opens the loading window and runs the event loop.
 */
#include "ProgramEntry.h"

#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "frmLoad.h"
#include "helpers/AppState.h"
#include "helpers/DataFolder.h"
#include "ui/MsgBox.h"

#include <QApplication>

namespace lumira {

void ShowAlreadyRunning() {
    ui::MsgBox(QStringLiteral("Lumira is already running.\n\nYou can use the \"Task Bar\"\nor the "
                              "Alt-TAB keys to\nswitch to Lumira."),
               ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Lumira"));
}

int RunLumira(const QString& programDir) {
    state().ProgramDir = programDir;
    // Without a data folder the loading window's first step says why and ends.
    const QString data = DataFolder();
    SingleInstance instance(data.isEmpty() ? programDir : data);
    if (!instance.acquire()) {
        instance.askToRaise();
        ShowAlreadyRunning();
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::raiseRequested, []() { RaiseRunningWindow(); });

    // termination stays alive until exec returns, covering the whole run.
    TerminationSignals termination;
    auto* load = new frmLoad();
    load->show();
    return QApplication::exec();
}

} // namespace lumira
