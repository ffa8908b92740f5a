#pragma once

#include <QString>

namespace lmprint {

// Says which drug list the names on a report came from: each product file's source and month,
// as recorded in the drug list itself.
QString DrugListSourceLine(const QString& drugListPath);

} // namespace lmprint
