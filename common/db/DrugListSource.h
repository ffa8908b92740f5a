#pragma once

#include <QString>

namespace db {

// Says which drug list the names on a report came from: each product file's source and month,
// as recorded in the drug list itself. Empty when no source with its date is recorded (no list,
// a list without product files, a list from elsewhere): a clinical report prints no build notes.
// The reports, the drugs lookup and the About window say it the same way.
QString DrugListSourceLine(const QString& drugListPath);

} // namespace db
