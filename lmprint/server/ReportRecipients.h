#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {
class Database;
}

// Who a mailed report goes to: the doctor and the facility of the selection when it covers only
// one of each, their stored addresses, and the addresses the message is finally sent to.
namespace lmprint {

struct Recipients {
    bool facilityKnown = false;
    QString nhid;
    QString facilityName;
    QString facilityEmail; // stored, cleaned
    bool doctorKnown = false;
    QString doctorId;
    QString doctorName;
    QString doctorEmail; // stored, cleaned
};

// An address without double quotes, trimmed.
QString CleanAddress(const QString& address);

// The facility and the doctor of the reviews the selection condition (" where ...", its values
// bound) picks, each known only when the reviews share one; a doctor name that two doctor rows
// carry leaves the doctor unknown.
Recipients LookupRecipients(db::Database& database, const QString& selectionSql,
                            const QVariantList& params);

// Stores the boxes' addresses of the known doctor and facility when they differ from the stored
// ones; an emptied box never clears a stored address. Failures are ignored.
void RememberAddresses(db::Database& database, const Recipients& known, const QString& doctorBox,
                       const QString& facilityBox);

// The "To" addresses: the doctor's and the facility's boxes when ticked, and each comma-separated
// part of the other addresses; only those holding "@", trimmed.
QStringList MailRecipients(bool doctorChecked, const QString& doctorBox, bool facilityChecked,
                           const QString& facilityBox, const QString& others);

} // namespace lmprint
