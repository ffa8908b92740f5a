/*
 * Runs the review and doctor import and export commands: each asks for a file through chooseFile,
 * returns false when the choice is cancelled, and otherwise hands the file to clsImportExportLM
 * and returns its result. chooseFile uses the replacement set through setFileChooser, or, while
 * none is set, a modal file dialog.
 */
#include "ExchangeCommands.h"

#include "clsImportExportLM.h"
#include "frmChooseReviews.h"

#include "helpers/AppState.h"

#include <QFileDialog>

namespace exchange {

namespace {

QString dialogChooser(QWidget* parent, const FileChoice& choice) {
    QFileDialog dialog(parent, choice.title, QString(), choice.filter);
    // A save choice accepts a new file name; an open choice accepts only an existing file.
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix is appended to a typed name that has none.
    dialog.setDefaultSuffix(choice.defaultSuffix);
    // A cancelled dialog, or one with no file chosen, returns an empty text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

FileChooser& chooser() {
    // A function-local static, so the replacement is set up on first use; it starts empty.
    static FileChooser c;
    return c;
}

QString chooseFile(QWidget* parent, const FileChoice& choice) {
    // An empty function is false, which sends the choice to the file dialog.
    return chooser() ? chooser()(parent, choice) : dialogChooser(parent, choice);
}

const QString kReviewFilter = QStringLiteral("Lumira Reviews (*.lmx);;All Files (*)");
const QString kDoctorFilter = QStringLiteral("Lumira Doctors (*.drx);;All Files (*)");

} // namespace

void setFileChooser(FileChooser c) {
    // Moving an empty function in restores the dialog.
    chooser() = std::move(c);
}

bool ExportReviewsCommand(QWidget* parent, db::Database& database) {
    frmChooseReviews choose(database, parent);
    // The review and facility passed to the form are taken from the application state.
    choose.ShowForm(lumira::state().CurrentReviewID, lumira::state().CurrentNHID, parent);
    // Cancelling the review choice ends the export before any file is asked for.
    if (!choose.OK)
        return false;
    const QString file =
        chooseFile(parent, {true, QStringLiteral("Save Reviews to Lumira Export File..."),
                            kReviewFilter, QStringLiteral("lmx")});
    if (file.isEmpty())
        return false;
    clsImportExportLM exchange(database, parent);
    // Exports the reviews that the chosen selection's SQL lists to the chosen file.
    return exchange.Export(choose.SQLwhichListsReviewIDs(), file);
}

bool ImportReviewsCommand(QWidget* parent, db::Database& database) {
    const QString file =
        chooseFile(parent, {false, QStringLiteral("Load Reviews From Lumira Export File..."),
                            kReviewFilter, QStringLiteral("lmx")});
    if (file.isEmpty())
        return false;
    clsImportExportLM exchange(database, parent);
    return exchange.Import(file);
}

bool ExportDoctorsCommand(QWidget* parent, db::Database& database) {
    const QString file =
        chooseFile(parent, {true, QStringLiteral("Save Doctors to Lumira Export File..."),
                            kDoctorFilter, QStringLiteral("drx")});
    if (file.isEmpty())
        return false;
    clsImportExportLM exchange(database, parent);
    return exchange.ExportDoctors(file);
}

bool ImportDoctorsCommand(QWidget* parent, db::Database& database) {
    const QString file = chooseFile(
        parent, {false, QStringLiteral("Load Doctors From Lumira Doctors Export File..."),
                 kDoctorFilter, QStringLiteral("drx")});
    if (file.isEmpty())
        return false;
    clsImportExportLM exchange(database, parent);
    return exchange.ImportDoctors(file);
}

} // namespace exchange
