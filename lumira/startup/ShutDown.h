#pragma once

#include <QString>
#include <functional>

namespace lumira {

// The single exit path of the main program. Runs once: a second call (a signal, or the return
// of a message box the first one ended) does nothing.
void ShutDown();
// ShutDown after a failure the user has been told of: the process ends with a non-zero status.
void ShutDownAfterFailure();

// How the process ends after ShutDown (tests record it instead of ending).
void setProcessEnd(std::function<void()> end);
// How ShutdownCommand is started (tests record it); returns false when it cannot start.
void setCommandStarter(std::function<bool(const QString& commandLine)> starter);

} // namespace lumira
