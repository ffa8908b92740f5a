#pragma once

#include "designs/clsReport.h"

#include "db/Database.h"

#include <QString>
#include <memory>

class clsLMPrintCallback;

namespace lmprint {

// What one printing server process holds for its whole life.
struct PrintState {
    QString programDir;
    db::Database database; // the reviews database, opened once and kept
    QString databasePath;  // the data folder's "Lumira.mdb"
    QString pharmacist;    // trimmed
    QString pharmacy;      // trimmed
    int copies = 1;        // 1 to 9
    QString printFont;     // empty: the designs' own fonts
    int printFontSize = 0;
    PrintContext context;              // what report preparation reads, kept in step with the above
    std::unique_ptr<clsReport> report; // dropped to read the section settings again
    clsLMPrintCallback* callback = nullptr; // made on first use, shared by every clsLMPrint
};

PrintState& state();

// Opens the reviews database of the data folder of state().programDir; false when it cannot.
bool OpenDatabase();

// The shared callback object, made on first use.
clsLMPrintCallback& Callback();

// The report holder, made on first use with the current names.
clsReport& ReportHolder();

} // namespace lmprint
