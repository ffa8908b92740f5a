/*
 * Builds one line naming the drug list in use. It opens the list read-only and reads each Source
 * and ListDate row of its ListSource table forward-only. Rows sharing a head, month and trailing
 * word merge into one entry, and their kinds are joined into a phrase. Failing to open the file,
 * find the table or read the rows gives an empty line. So does a list whose rows all lack a source
 * or a valid date.
 */
#include "DrugListSource.h"

#include "Database.h"
#include "Recordset.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace db {

namespace {

// "a", "a and b", "a, b and c"
QString joinedList(const QStringList& items) {
    // None or one item: value(0) gives an empty string for an empty list and the item itself for
    // one.
    if (items.size() <= 1)
        return items.value(0);
    // Example: {"a", "b", "c"} joins "a, b", then appends " and c".
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) +
           QStringLiteral(" and ") + items.last();
}

} // namespace

QString DrugListSourceLine(const QString& drugListPath) {
    if (drugListPath.isEmpty() || !QFileInfo::exists(drugListPath))
        return QString();
    Database database;
    if (!database.open(drugListPath, OpenMode::ReadOnly) ||
        !database.tableExists(QStringLiteral("ListSource")))
        return QString();
    Recordset rs(database);
    if (!rs.open(QStringLiteral("SELECT Source, ListDate FROM ListSource"),
                 RecordsetType::ForwardOnly))
        return QString();
    // Files of one source and month are named once: "Health Canada Drug Product Database,
    // marketed, approved and dormant products (May 2026)".
    struct Entry {
        QString head;
        QString month;
        QStringList kinds;
        QString ending;
    };
    QList<Entry> entries;
    for (; !rs.eof(); rs.moveNext()) {
        const QString source = rs.value(0).toString().trimmed();
        const QDateTime date = rs.value(1).toDateTime();
        // A row without both is a note about the build (no product files), not a source.
        if (source.isEmpty() || !date.isValid())
            continue;
        // The C locale keeps English month names whatever the system locale is, so the line reads
        // the same everywhere.
        const QString month = QLocale::c().toString(date.date(), QStringLiteral("MMMM yyyy"));
        QString head = source, kind, ending;
        // Example: "X, marketed products" gives head "X", kind "marketed" and ending " products",
        // with its leading space kept so it can be appended as is.
        const int comma = source.lastIndexOf(QStringLiteral(", "));
        if (comma > 0) {
            head = source.left(comma);
            kind = source.mid(comma + 2);
            const int space = kind.lastIndexOf(QLatin1Char(' '));
            if (space > 0) {
                ending = kind.mid(space);
                kind = kind.left(space);
            }
        }
        // Only rows with a kind merge, so a source without a comma always becomes an entry of its
        // own, even when it repeats.
        bool merged = false;
        for (Entry& e : entries)
            if (!kind.isEmpty() && e.head == head && e.month == month && e.ending == ending) {
                e.kinds << kind;
                merged = true;
            }
        if (!merged)
            entries.append(
                Entry{head, month, kind.isEmpty() ? QStringList() : QStringList{kind}, ending});
    }
    if (entries.isEmpty())
        return QString();
    // Entries print in the order their first row was read, each with its month in brackets.
    QStringList parts;
    for (const Entry& e : entries) {
        QString text = e.head;
        if (!e.kinds.isEmpty())
            text += QStringLiteral(", ") + joinedList(e.kinds) + e.ending;
        parts << text + QStringLiteral(" (") + e.month + QLatin1Char(')');
    }
    return QStringLiteral("Drug list in use: ") + parts.join(QStringLiteral("; "));
}

} // namespace db
