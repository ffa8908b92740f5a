#pragma once

#include <QList>

class QWidget;

namespace lumira {

// The main program's loaded windows, oldest first. A window registers when it is loaded and
// leaves the list when it is unloaded (ShutDown, or the loading window at its hand-over); a
// deleted window drops out by itself.
void RegisterLoadedForm(QWidget* form);
void UnregisterLoadedForm(QWidget* form);
QList<QWidget*> LoadedForms();
int LoadedFormCount();

} // namespace lumira
