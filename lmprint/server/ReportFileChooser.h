#pragma once

#include <QString>
#include <functional>

class QWidget;

// The save dialog a report file's destination is chosen in; tests put their own answer in.
namespace lmprint {

struct SaveFileRequest {
    QString title;
    QString folder;   // where the dialog opens
    QString fileName; // proposed name, without folder
    QString filter;   // "Acrobat PDF|*.pdf"
    QString suffix;   // added when the user types none: "pdf"
};

// The chosen path, or empty when cancelled.
using SaveFileChooser = std::function<QString(QWidget* parent, const SaveFileRequest& request)>;
QString ChooseSaveFile(QWidget* parent, const SaveFileRequest& request);
// An empty function restores the real dialog.
void setSaveFileChooser(SaveFileChooser chooser);

} // namespace lmprint
