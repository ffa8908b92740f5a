#pragma once

#include <QString>

class QLineEdit;

namespace bound {
class DataSource;
}
namespace db {
class Database;
}

namespace lumira {

// Limits each text box bound to the source to its text column's declared size, as the
// catalogue gives it (the source must be open).
void LimitBoxesToColumns(bound::DataSource& source);

// Limits an unbound box to the declared size of a text column; nothing for another kind.
void LimitBoxToColumn(QLineEdit* box, db::Database& database, const QString& table,
                      const QString& field);

} // namespace lumira
