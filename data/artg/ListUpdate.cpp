/*
 * Builds a replacement drug list through a DrugListBuilder, then reads it back before reporting
 * success. build refuses the whole set when any path is not an existing file that classifyListFile
 * recognises. Otherwise it lends the builder a progress callback that spreads reading over 0 to 80
 * percent, and then runs checkDrugList with sampleLookups for the last steps. error_ and rows_ are
 * reset on every call, and rows_ is set only once the check has passed.
 */
#include "ListUpdate.h"

#include "ListCheck.h"

#include <QFile>
#include <QFileInfo>

namespace artg {

ListUpdate::ListUpdate(DrugListBuilder::Opener opener) : builder_(std::move(opener)) {}

bool ListUpdate::build(const QStringList& files, const QString& newPath, const Progress& progress) {
    error_.clear();
    rows_ = 0;
    const auto report = [&](int percent, const QString& step) {
        if (progress)
            progress(percent, step);
    };
    // Every bad path is gathered before the refusal, so one message names them all, joined as
    // "a.txt, b.zip".
    QStringList refused;
    for (const QString& f : files)
        if (!QFileInfo(f).isFile() || !classifyListFile(f))
            refused << QFileInfo(f).fileName();
    if (files.isEmpty() || !refused.isEmpty()) {
        error_ = files.isEmpty()
                     ? QStringLiteral("No product files were chosen.")
                     : QStringLiteral("Not a product file of the US Orange Book or Health Canada "
                                      "Drug Product Database: %1")
                           .arg(refused.join(QStringLiteral(", ")));
        return false;
    }
    // The builder's progress counts files: with 3 files and 1 done, 80 * 1 / 3 gives 26 percent.
    // An empty file name is shown as the writing step.
    builder_.setProgress([&](int done, int total, const QString& file) {
        report(total > 0 ? 80 * done / total : 0,
               file.isEmpty() ? QStringLiteral("Writing the new list")
                              : QStringLiteral("Reading %1").arg(QFileInfo(file).fileName()));
    });
    const bool built = builder_.build(files, newPath);
    // The callback holds report by reference, and report lives only in this call, so the callback
    // is cleared before anything returns.
    builder_.setProgress({});
    if (!built) {
        error_ = builder_.errorText();
        return false;
    }
    report(90, QStringLiteral("Checking the new list"));
    // A list that fails the read-back is deleted from newPath, and checkDrugList has already put
    // the reason in error_.
    if (!checkDrugList(newPath, builder_.rowCount(), sampleLookups(), &error_)) {
        QFile::remove(newPath);
        return false;
    }
    rows_ = builder_.rowCount();
    report(100, QStringLiteral("The new list is ready"));
    return true;
}

} // namespace artg
