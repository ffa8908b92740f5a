#pragma once

#include "DesignKit.h"

#include <memory>

// Parts more than one design uses.
namespace lmprint::parts {

// The first table and the tables joined to it by review (or, for the facility, by NHID).
void addTables(report::Report& r, const QStringList& joined);
// Page heading: pharmacy and report name, then the patient and facility.
report::Section* pageHeading(report::Report& r, const QString& name, const QString& reportName);
// Page footing: the drug list line when given, the print date and the page number.
report::Section* pageFooting(report::Report& r, const QString& drugListLine);

enum class DrugColumns { Profile, Review, Interventions };
std::unique_ptr<report::Report> drugsSubreport(DrugColumns columns);
std::unique_ptr<report::Report> testsSubreport();
report::SubreportObject* addSubreport(report::Section* s, const QString& name, int row,
                                      std::unique_ptr<report::Report> sub, qreal x = 0);

// Resident details of the CMR and IRF: common lines, then a facility group or a home group
// chosen by home-review test B on each format.
void residentDetails(report::Section* s);

} // namespace lmprint::parts
