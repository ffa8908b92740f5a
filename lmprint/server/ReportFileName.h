#pragma once

#include <QDate>
#include <QString>

// The name a saved or mailed report file gets: its default, the characters the name box takes,
// and where the file goes.
namespace lmprint {

// Space, "-", digits, "A" to "Z", "_" and "a" to "z".
bool IsFileNameChar(QChar c);

// The text without the characters the name box refuses; *removedBefore (when given) counts
// those that stood before position caret.
QString CleanFileName(const QString& text, int caret = -1, int* removedBefore = nullptr);

// The one selected review's entry text and review date, when exactly one is selected.
struct SelectedEntry {
    bool single = false;
    QString text; // "surname, name - date"
    QDate date;   // the review date the entry shows; invalid when it shows none
};

// The default name: the single review's name and date (yyyyMMdd), else the facility's name and
// today, else "MMRs" and today; cleaned of refused characters.
QString DefaultReportFileName(const SelectedEntry& entry, const QString& facilityText,
                              const QDate& today);

// A name the user typed may name a file in the reports folder only: not empty, no folder
// separators, no "..".
bool IsPlainReportName(const QString& name);

// The reports folder of a data folder: "Reports" in it.
QString ReportsFolder(const QString& dataFolder);

// folder/name.pdf or folder/name.rtf; empty when the name is not a plain one.
QString ReportFilePath(const QString& folder, const QString& name, bool rtf);

} // namespace lmprint
