#pragma once

#include <QString>
#include <Qt>

namespace lumira {

// Last placement of the main window or the review editor, shared between the two.
struct FormPlacementState {
    Qt::WindowState windowState = Qt::WindowNoState; // never minimised
    int top = 0;                                     // whole twips
    int left = 0;                                    // whole twips
    bool remembered = false;
};

// The main program's module-wide state: one instance for the process.
struct AppState {
    QString AppTitle;      // "Lumira Vers 1.0.0 - ", set by the loading window
    QString ProgramDir;    // folder of the program files; given by main() or by a test
    QString DataDir;       // databases, log and backups: worked out by DataFolder()
    QString DataDirOf;     // the ProgramDir DataDir was worked out for
    QString DataDirError;  // why there is no data folder
    QString ReviewsDbPath; // DataDir + "Lumira.mdb"
    QString NotesDbPath;   // DataDir + "LMNotes.mdb"
    QString DrugListPath;  // a converted copy of an Access drug list; empty: the program folder's
    QString CurrentReviewID;
    QString CurrentNHID;
    QString CurrentPharmacist;
    // Detected at start-up by DetectDateFormat(); these defaults only hold until then.
    QString DateFormat = QStringLiteral("DD/MM/YYYY");
    QString DateMask = QStringLiteral("99/99/9999");
    QString ShutdownCommand; // command line to start after shut-down; empty when none
    bool ShuttingDown = false;
    int ExitCode = 0;           // the process's exit status: non-zero after a failure
    bool NewReview = false;     // set by the main window before a new review opens in the editor
    QString PatientDisplayName; // given name + " " + surname
    int BusyCount = 0;          // live clsShowHourglass objects
    FormPlacementState Placement;
};

AppState& state();

} // namespace lumira
