#pragma once

#include <QList>
#include <QString>

namespace lumira {

// One report layout row, as read at start-up.
struct ReportSection {
    QString ReportName; // upper case: "PMP", "CMR"
    int SecSeq = 0;
    QString SecTitle;
    bool SecOptional = false;
    bool SecPrint = false;
    QString SectionKey; // SecTitle without characters of code 64 or below
};

QList<ReportSection>& ReportSectionList();

// "    Smoking History" -> "SmokingHistory": the key that ties editor sections to reports.
QString SectionKey(const QString& title);

// Fills ReportSectionList from ReportSections in report name, then section number order.
// False with the database error pending when the table cannot be read.
bool LoadReportSections();

// The entry with this key (compared without regard to case), or null.
const ReportSection* FindReportSection(const QString& reportName, const QString& key);

} // namespace lumira
