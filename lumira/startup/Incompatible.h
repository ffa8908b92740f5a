#pragma once

namespace lumira {

// Tells the user the reviews database belongs to another program version, then ShutDown.
void ReportIncompatibleDatabase();

} // namespace lumira
