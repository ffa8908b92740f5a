#pragma once

#include "db/DbError.h"

#include <QString>

namespace db {
class Database;
}

namespace lumira {

// The reviews of a facility: how many Patient_Details rows name it.
int FacilityReviewCount(db::Database& database, const QString& nhid);

// Deletes a facility with everything that belongs to it, in one transaction: the rows of every
// table with a ReviewID column that belong to the facility's reviews, then the rows of every
// table with an NHID column (the reviews and the facility itself). On any failure nothing is
// deleted and *error says why.
bool DeleteFacilityCascade(db::Database& database, const QString& nhid, db::Error* error);

} // namespace lumira
