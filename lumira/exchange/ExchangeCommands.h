#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace db {
class Database;
}

// What the main window's "&Import..." and "Ex&port..." and the doctors tab's file buttons do:
// choose the file and run the import or export.
namespace exchange {

struct FileChoice {
    bool save = false; // a file to write (else one to read)
    QString title;
    QString filter;        // e.g. "Lumira Reviews (*.lmx)"
    QString defaultSuffix; // e.g. "lmx"
};

// Chooses a file; an empty text is a cancelled choice. Tests replace it; an empty function
// restores the file dialog.
using FileChooser = std::function<QString(QWidget* parent, const FileChoice& choice)>;
void setFileChooser(FileChooser chooser);

// "Choose Reviews" from the current review and facility, then the file, then the export.
bool ExportReviewsCommand(QWidget* parent, db::Database& database);
bool ImportReviewsCommand(QWidget* parent, db::Database& database);
bool ExportDoctorsCommand(QWidget* parent, db::Database& database);
bool ImportDoctorsCommand(QWidget* parent, db::Database& database);

} // namespace exchange
