/*
 * Finds who a report on a selection of reviews can be mailed to, stores edited addresses back, and
 * gathers the final list of addresses. LookupRecipients first reads the smallest and largest
 * facility and doctor keys over the selected Patient_Details rows; equal bounds mean the rows
 * share one, and only then is that facility or doctor looked up. RememberAddresses writes only to
 * rows the Recipients from that lookup mark as known, and every address read or written passes
 * through CleanAddress.
 */
#include "ReportRecipients.h"

#include "PrintSelection.h"

#include "db/Database.h"
#include "db/Recordset.h"

namespace lmprint {

// Quotes are removed anywhere and spaces only at the ends: " \"a@b\" " becomes "a@b".
QString CleanAddress(const QString& address) {
    QString a = address;
    a.remove(QLatin1Char('"'));
    return a.trimmed();
}

Recipients LookupRecipients(db::Database& database, const QString& selectionSql,
                            const QVariantList& params) {
    Recipients r;
    // An empty condition or a closed database gives an all-unknown result, not an error.
    if (selectionSql.isEmpty() || !database.isOpen())
        return r;
    QString minNh, maxNh, minDr, maxDr;
    {
        db::Recordset rs(database);
        // selectionSql is appended after the table, which it can call pd, and params are bound to
        // its marks; a failed query or no row leaves everything unknown.
        if (!rs.open(QStringLiteral("select max(NHID) as MaxNHID, min(NHID) as MinNHID, "
                                    "max(DocKey) as MaxDr, min(DocKey) as MinDr "
                                    "from Patient_Details pd ") +
                         selectionSql,
                     db::RecordsetType::Snapshot, params) ||
            rs.eof())
            return r;
        maxNh = rs.value(QStringLiteral("MaxNHID")).toString();
        minNh = rs.value(QStringLiteral("MinNHID")).toString();
        maxDr = rs.value(QStringLiteral("MaxDr")).toString();
        minDr = rs.value(QStringLiteral("MinDr")).toString();
    }
    // The identifier goes to the database as a value, and only in its own shape.
    if (!minNh.isEmpty() && minNh == maxNh && IsIdentifierText(minNh)) {
        db::Recordset rs(database);
        if (rs.open(QStringLiteral("select * from Nursing_Home where NHID = ?"),
                    db::RecordsetType::Snapshot, {minNh}) &&
            !rs.eof()) {
            r.facilityKnown = true;
            r.nhid = minNh;
            r.facilityName = rs.value(QStringLiteral("Name")).toString();
            r.facilityEmail = CleanAddress(rs.value(QStringLiteral("EMail")).toString());
        }
    }
    // DocKey is compared with Doctor.Name, and the DoctorID read here is what RememberAddresses
    // later updates by.
    if (!minDr.isEmpty() && minDr == maxDr) {
        db::Recordset rs(database);
        if (rs.open(QStringLiteral("select * from Doctor where Name = ?"),
                    db::RecordsetType::Snapshot, {minDr}) &&
            rs.recordCount() == 1) {
            r.doctorKnown = true;
            r.doctorName = rs.value(QStringLiteral("Name")).toString();
            r.doctorEmail = CleanAddress(rs.value(QStringLiteral("EMail")).toString());
            r.doctorId = rs.value(QStringLiteral("DoctorID")).toString();
        }
    }
    return r;
}

void RememberAddresses(db::Database& database, const Recipients& known, const QString& doctorBox,
                       const QString& facilityBox) {
    if (!database.isOpen())
        return;
    const QString doctor = CleanAddress(doctorBox);
    // An emptied box or an unchanged address writes nothing; the execute result is not checked.
    if (known.doctorKnown && !doctor.isEmpty() && doctor != known.doctorEmail)
        database.execute(QStringLiteral("update doctor set EMail = ? where DoctorID = ?"),
                         {doctor, known.doctorId});
    const QString facility = CleanAddress(facilityBox);
    if (known.facilityKnown && !facility.isEmpty() && facility != known.facilityEmail)
        database.execute(QStringLiteral("update nursing_home set EMail = ? where NHID = ?"),
                         {facility, known.nhid});
}

QStringList MailRecipients(bool doctorChecked, const QString& doctorBox, bool facilityChecked,
                           const QString& facilityBox, const QString& others) {
    QStringList to;
    // Addresses are kept in order with duplicates, so an address both ticked and typed appears
    // twice.
    const auto add = [&to](const QString& address) {
        const QString a = address.trimmed();
        // Parts without "@", including empty ones from ",," or a trailing comma, are dropped
        // silently.
        if (a.contains(QLatin1Char('@')))
            to << a;
    };
    if (doctorChecked)
        add(doctorBox);
    if (facilityChecked)
        add(facilityBox);
    if (others.contains(QLatin1Char('@')))
        for (const QString& part : others.split(QLatin1Char(',')))
            add(part);
    return to;
}

} // namespace lmprint
