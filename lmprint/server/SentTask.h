#pragma once

#include "report/Formula.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace db {
class Database;
}

namespace lmprint {

// After a review's forms were printed: each of the reviews whose forms are finished gets its
// "Posted / sent" task ticked and Sent set to the day, unless the pharmacist set that task by
// hand. Identifiers of any other shape are skipped. Returns the reviews ticked.
QStringList TickSentTask(db::Database& database, const QStringList& reviewIds, const QDate& day);

// The review identifiers a printed report's records carry, each once, in order.
QStringList PrintedReviews(const std::vector<report::RecordValues>& records);

} // namespace lmprint
