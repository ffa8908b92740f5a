#include "clsShowHourglass.h"

#include "AppState.h"

#include <QCursor>
#include <QGuiApplication>

namespace lumira {

namespace {
// Whether our hourglass sits on the application's override-cursor stack, so that a counter
// reset elsewhere never pops somebody else's cursor.
bool g_pushed = false;
} // namespace

clsShowHourglass::clsShowHourglass() {
    ++state().BusyCount;
    if (!g_pushed && qGuiApp) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        g_pushed = true;
    }
}

clsShowHourglass::~clsShowHourglass() {
    if (--state().BusyCount > 0)
        return;
    state().BusyCount = 0;
    if (g_pushed && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
    g_pushed = false;
}

} // namespace lumira
