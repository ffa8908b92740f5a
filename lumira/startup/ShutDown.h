#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lumira {

// The single exit path of the main program.
void ShutDown();

// Windows of the main program register when loaded, so ShutDown can unload them most recent
// first. A deleted window drops out by itself.
void RegisterLoadedForm(QWidget* form);
int LoadedFormCount();

// How the process ends after ShutDown (tests record it instead of ending).
void setProcessEnd(std::function<void()> end);
// How ShutdownCommand is started (tests record it); returns false when it cannot start.
void setCommandStarter(std::function<bool(const QString& commandLine)> starter);

} // namespace lumira
