/*
 * Holds the one PrintState of the process and builds its shared pieces when first needed: the
 * database opened from the data folder resolved from programDir, the callback object, and the
 * report holder, whose context is copied again from the state on every call.
 */
#include "modLMPrint.h"

#include "clsLMPrintCallback.h"

#include "sys/DataFolderRule.h"

#include <QDir>

namespace lmprint {

// A function-local static, created on its first call and kept until the process exits.
PrintState& state() {
    static PrintState s;
    return s;
}

bool OpenDatabase() {
    PrintState& s = state();
    if (s.database.isOpen())
        return true;
    const QString name = QStringLiteral("Lumira.mdb");
    QString error;
    const QString folder = sys::ResolveDataFolder(s.programDir, name, &error);
    // When no data folder is found, databasePath is left as it was and the database stays closed.
    if (folder.isEmpty())
        return false;
    s.databasePath = QDir(folder).filePath(name);
    return s.database.open(s.databasePath, db::OpenMode::Shared);
}

clsLMPrintCallback& Callback() {
    PrintState& s = state();
    if (!s.callback)
        s.callback = new clsLMPrintCallback([]() {
            // A print may come before the start-up steps opened it.
            OpenDatabase();
            return &state().database;
        });
    return *s.callback;
}

clsReport& ReportHolder() {
    PrintState& s = state();
    // The context is refreshed even when the holder already exists, so later changes to the names
    // reach it.
    s.context.database = &s.database;
    s.context.databasePath = s.databasePath;
    s.context.pharmacist = s.pharmacist;
    s.context.pharmacy = s.pharmacy;
    s.context.drugListPath = QDir(s.programDir).filePath(QStringLiteral("artg.mdb"));
    if (!s.report)
        s.report = std::make_unique<clsReport>(s.context);
    return *s.report;
}

} // namespace lmprint
