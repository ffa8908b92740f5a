#pragma once

#include <QString>

namespace lumira {

inline constexpr char kDrugListName[] = "artg.mdb";

// The file the drugs dictionary opens: a list the user brought up to date in the data folder,
// else the converted copy of an Access drug list when start-up made one, else the program
// folder's drug list.
QString DrugListPath();
// Where an update puts the new list: the data folder's artg.mdb (the program folder's own when
// the two are one).
QString UpdatedDrugListPath();

// Putting a checked new list in place of the one in use, while no dictionary holds it. The old
// list is kept beside it as "<list>.previous" until the new one has opened. False with *why.
bool ReplaceDrugList(const QString& newPath, const QString& listPath, QString* why);
// The new list did not open: the old one goes back.
bool RestorePreviousDrugList(const QString& listPath, QString* why);
// The new list opened: the old one is no longer needed.
void DropPreviousDrugList(const QString& listPath);

} // namespace lumira
