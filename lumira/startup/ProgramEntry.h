#pragma once

#include <QString>

namespace lumira {

// Program entry of the main program: the single-copy check, then the loading window and the
// event loop. Returns the process's exit code.
int RunLumira(const QString& programDir);

// The already-running message and its ending, for a second copy.
void ShowAlreadyRunning();

} // namespace lumira
