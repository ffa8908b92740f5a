#pragma once

#include "report/Report.h"

#include <QString>

#include <memory>

namespace db {
class Database;
}

namespace lmprint {

// What report preparation needs of the printing server's state.
struct PrintContext {
    db::Database* database = nullptr; // the server's own connection to the reviews database
    QString databasePath;             // the report tables are pointed at it
    QString pharmacist;               // trimmed
    QString pharmacy;                 // trimmed
    QString drugListPath;             // artg.mdb, named in the PMP and CMR footings
};

// Holds one report object per design, each made on first use and kept until the holder goes.
class clsReport {
public:
    explicit clsReport(const PrintContext& context);
    ~clsReport();
    clsReport(const clsReport&) = delete;
    clsReport& operator=(const clsReport&) = delete;

    // Readies the report of that kind ("PMP", "CMR", "IRF", "PAT") for the records the formula
    // selects. False for any other kind.
    bool Prepare(const QString& kind, const QString& formula);
    // Asks the current report to stop printing; failures are ignored.
    void CancelPrinting();
    report::Report* Report() const { return m_report; }
    QString Kind() const { return m_kind; }

private:
    const PrintContext& m_context;
    std::unique_ptr<report::Report> m_crPMP, m_crCMR, m_crIRF, m_crPAT;
    QString m_kind;
    report::Report* m_report = nullptr;
};

// The section a ReportSections title switches: "Other Information / Comments" gives
// "secOtherInformationComments".
QString SectionKeyOf(const QString& title);
// Hides the "sec" sections whose rows in ReportSections do not print, shows the others.
void ApplySectionSettings(report::Report& report, db::Database& database);
// The Pharmacy parameter: "pharmacist, pharmacy", or whichever of the two is set.
QString PharmacyParameter(const QString& pharmacist, const QString& pharmacy);

} // namespace lmprint
