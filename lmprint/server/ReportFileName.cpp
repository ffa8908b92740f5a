/*
 * Derives report file names and paths. CleanFileName keeps only what IsFileNameChar accepts,
 * DefaultReportFileName proposes a name from the single selected review or else the facility, and
 * ReportFilePath joins a checked name to a folder with the format's extension. ReportFilePath
 * refuses any name IsPlainReportName rejects, so a typed name cannot point outside the folder.
 */
#include "ReportFileName.h"

#include <QDir>

namespace lmprint {

namespace {

const QString kDateName = QStringLiteral("yyyyMMdd");

} // namespace

bool IsFileNameChar(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
           (u >= 'a' && u <= 'z');
}

// caret lets a name box keep its cursor in place: for "a/b" with caret 2 the "/" stands before it,
// so removedBefore is 1 and the cursor moves to 1. The default caret of -1 counts nothing.
QString CleanFileName(const QString& text, int caret, int* removedBefore) {
    QString out;
    out.reserve(text.size());
    int before = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (IsFileNameChar(text.at(i)))
            out += text.at(i);
        else if (i < caret)
            ++before;
    }
    if (removedBefore)
        *removedBefore = before;
    return out;
}

QString DefaultReportFileName(const SelectedEntry& entry, const QString& facilityText,
                              const QDate& today) {
    QString name;
    if (entry.single) {
        name = entry.text;
        // lastIndexOf finds the final " - ", so a dash inside the name part is kept.
        const int dash = name.lastIndexOf(QLatin1String(" - "));
        // "Smith, Ann - 5/03/2004" reads "Smith, Ann 20040305".
        if (dash >= 0 && entry.date.isValid())
            name = name.left(dash) + QLatin1Char(' ') + entry.date.toString(kDateName);
    }
    // A facility text starting "All " stands for every facility and gives no name.
    if (name.isEmpty() && !facilityText.isEmpty() &&
        !facilityText.startsWith(QLatin1String("All ")))
        name = facilityText + QLatin1Char(' ') + today.toString(kDateName);
    name = CleanFileName(name);
    // The fallback also catches a name left with only spaces, or nothing, after cleaning.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("MMRs") + today.toString(kDateName);
    return name;
}

bool IsPlainReportName(const QString& name) {
    const QString n = name.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.contains(QChar(0));
}

QString ReportsFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Reports"));
}

QString ReportFilePath(const QString& folder, const QString& name, bool rtf) {
    if (!IsPlainReportName(name))
        return QString();
    // The name is trimmed before the extension is added: " Smith " becomes "Smith.pdf".
    return QDir(folder).filePath(name.trimmed() +
                                 (rtf ? QStringLiteral(".rtf") : QStringLiteral(".pdf")));
}

} // namespace lmprint
