/*
 * Holds the report layout rows in one process-wide list. LoadReportSections refills it from the
 * database and derives each row's key with SectionKey; FindReportSection then searches it by
 * report name and key.
 */
#include "ReportSections.h"

#include "ReviewsDb.h"
#include "db/Recordset.h"

namespace lumira {

QList<ReportSection>& ReportSectionList() {
    static QList<ReportSection> list;
    return list;
}

QString SectionKey(const QString& title) {
    QString key;
    // Only code points above 64 are kept, so spaces, digits and most punctuation are dropped:
    // "Section 2: Notes" gives "SectionNotes".
    for (const QChar c : title)
        if (c.unicode() > 64)
            key += c;
    return key;
}

bool LoadReportSections() {
    QList<ReportSection>& list = ReportSectionList();
    // The list is cleared before the query, so a failed load leaves it empty rather than stale.
    list.clear();
    db::Recordset rs(ReviewsDb());
    if (!rs.open(QStringLiteral("SELECT * FROM ReportSections ORDER BY ReportName, SecSeq"),
                 db::RecordsetType::Snapshot))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        ReportSection s;
        s.ReportName = rs.value(QStringLiteral("ReportName")).toString().toUpper();
        s.SecSeq = rs.value(QStringLiteral("SecSeq")).toInt();
        s.SecTitle = rs.value(QStringLiteral("SecTitle")).toString();
        s.SecOptional = rs.value(QStringLiteral("SecOptional")).toBool();
        s.SecPrint = rs.value(QStringLiteral("SecPrint")).toBool();
        s.SectionKey = SectionKey(s.SecTitle);
        list << s;
    }
    return true;
}

// The result points into the shared list. A later LoadReportSections clears that list and leaves
// the pointer dangling.
const ReportSection* FindReportSection(const QString& reportName, const QString& key) {
    for (const ReportSection& s : ReportSectionList())
        if (s.ReportName.compare(reportName, Qt::CaseInsensitive) == 0 &&
            s.SectionKey.compare(key, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace lumira
