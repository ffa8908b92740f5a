/*
 * Sends each save-file request either to a replaceable chooser function or to a Qt save dialog.
 * The chooser is a function-local static, created on first use; setSaveFileChooser overwrites it,
 * and an empty function makes ChooseSaveFile fall back to the dialog.
 */
#include "ReportFileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace lmprint {

namespace {

SaveFileChooser& chooser() {
    static SaveFileChooser c;
    return c;
}

// "Acrobat PDF|*.pdf" as the dialog writes it: "Acrobat PDF (*.pdf)".
QString dialogFilter(const QString& filter) {
    // Only the first bar splits the text; without a bar the text is handed to the dialog
    // unchanged.
    const int bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

QString dialogChooser(QWidget* parent, const SaveFileRequest& r) {
    QFileDialog dialog(parent, r.title, r.folder, dialogFilter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation stays on, so choosing an existing file asks before returning it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(r.suffix);
    dialog.selectFile(QDir(r.folder).filePath(r.fileName));
    // A cancelled dialog, or one that returns no file, yields an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
    return chooser() ? chooser()(parent, request) : dialogChooser(parent, request);
}

void setSaveFileChooser(SaveFileChooser c) {
    chooser() = std::move(c);
}

} // namespace lmprint
