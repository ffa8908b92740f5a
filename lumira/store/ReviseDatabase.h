#pragma once

class QLabel;

namespace lumira {

// Brings the reviews database to the current schema revision, one numbered patch at a time.
// Returns false when the start-up must end (the user has been told and ShutDown has run).
bool ReviseDatabase(QLabel* pleaseWait);

// -1: applied, 0: failed (error pending in the database), 1: no such patch.
int ApplyPatch(int number);

} // namespace lumira
