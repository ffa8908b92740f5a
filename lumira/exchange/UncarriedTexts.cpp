/*
 * Finds text values that the exchange code page cannot hold and groups them by the record that
 * owns them, so the user can be told which entries would lose characters. scan runs one query and,
 * for each row, collects the characters CanCarry rejects and the field they were in. It files them
 * under an owner keyed by the query's most telling id column, and owners keep the order in which
 * they were first found. describe then turns each owner into one line and looks up a readable name
 * for review, doctor and nursing-home ids.
 */
#include "UncarriedTexts.h"

#include "ExchangeFormat.h"
#include "MetaFieldName.h"

#include "helpers/DateEntry.h"

#include "db/Database.h"
#include "db/Recordset.h"

#include <sqlite3.h>

namespace exchange {

namespace {

// Fields that say whose a row is, the most telling first.
const QStringList kOwnerFields = {QStringLiteral("reviewid"), QStringLiteral("doctorid"),
                                  QStringLiteral("nhid")};

bool allAscii(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

QString textOf(sqlite3_stmt* st, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    // Uses the byte count so embedded NUL bytes are kept; a null pointer gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, column)) : QString();
}

} // namespace

UncarriedTexts::Owner& UncarriedTexts::ownerOf(const QString& keyField, const QString& key) {
    // Joins the field and the key with "]", so the same key under different key fields stays
    // separate; m_index holds each owner's position.
    const QString id = keyField + QLatin1Char(']') + key;
    const auto found = m_index.constFind(id);
    if (found != m_index.constEnd())
        return m_owners[*found];
    m_index.insert(id, m_owners.size());
    m_owners.append({keyField, key, {}, {}});
    return m_owners.last();
}

bool UncarriedTexts::scan(db::Database& database, const QString& jetSql, db::Error* error) {
    database.clearError();
    db::Statement stmt = database.prepareJet(jetSql, {});
    // Copies the prepare error to *error, which must not be null.
    if (!stmt) {
        *error = database.lastError();
        return false;
    }
    sqlite3_stmt* st = stmt.get();
    const int n = sqlite3_column_count(st);
    QStringList fieldNames;
    int ownerColumn = -1;
    // Starts past the last rank, so any owner field found beats it. If none is found, value()
    // gives an empty field name and every row falls under one owner with an empty key.
    qsizetype ownerRank = kOwnerFields.size();
    for (int c = 0; c < n; ++c) {
        const QString table = QString::fromUtf8(sqlite3_column_table_name(st, c));
        const QString field = QString::fromUtf8(sqlite3_column_origin_name(st, c));
        // Shown to the user as table.field for a table column, or the result column's name for an
        // expression.
        fieldNames << (table.isEmpty() ? QString::fromUtf8(sqlite3_column_name(st, c))
                                       : table + QLatin1Char('.') + field);
        QString t, f;
        // Qualifying the name yields the field part in lower case, so "ReviewID" matches
        // "reviewid".
        SplitQualifiedName(QualifiedFieldName(table, field), &t, &f);
        const qsizetype rank = kOwnerFields.indexOf(f);
        // The lower rank wins; e.g. a query with both doctorid and reviewid columns is owned by
        // reviewid.
        if (rank >= 0 && rank < ownerRank) {
            ownerRank = rank;
            ownerColumn = c;
        }
    }
    const QString ownerField = kOwnerFields.value(ownerRank);

    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(st, c) != SQLITE_TEXT)
                continue;
            // Nearly every text is plain ASCII, which the code page holds.
            const unsigned char* p = sqlite3_column_text(st, c);
            // Only texts with a non-ASCII byte are decoded and checked.
            if (allAscii(p, sqlite3_column_bytes(st, c)))
                continue;
            QString lacking;
            for (const QChar ch : textOf(st, c))
                if (!CanCarry(ch) && !lacking.contains(ch))
                    lacking += ch;
            if (lacking.isEmpty())
                continue;
            // Rows with the same owner key share one owner; fields and characters are added
            // without duplicates.
            Owner& owner =
                ownerOf(ownerField, ownerColumn >= 0 ? textOf(st, ownerColumn) : QString());
            if (!owner.fields.contains(fieldNames.at(c)))
                owner.fields << fieldNames.at(c);
            for (const QChar ch : std::as_const(lacking))
                if (!owner.characters.contains(ch))
                    owner.characters += ch;
        }
    }
    // A step that ends in anything but SQLITE_DONE is reported as an engine failure; owners found
    // before it are kept.
    if (rc != SQLITE_DONE) {
        database.setEngineError(db::kEngineFailure);
        *error = database.lastError();
        return false;
    }
    return true;
}

QStringList UncarriedTexts::describe(db::Database& database, int maxLines) const {
    QStringList lines;
    for (const Owner& owner : m_owners) {
        // With more owners than maxLines, the first maxLines owners get lines and one summary
        // follows: 5 owners with maxLines 3 give 3 lines and "... and 2 more".
        if (lines.size() == maxLines && m_owners.size() > maxLines) {
            lines << QStringLiteral("... and %1 more").arg(m_owners.size() - maxLines);
            break;
        }
        QString who;
        if (owner.keyField == QLatin1String("reviewid")) {
            db::Recordset rs(database);
            // A review owner is named from its patient details, with the review date appended when
            // one is set.
            if (rs.open(QStringLiteral("select Surname, Name, IVRDate from Patient_Details where "
                                       "ReviewID = ?"),
                        db::RecordsetType::Snapshot, {owner.key}) &&
                !rs.eof()) {
                const QString name = rs.value(0).toString().trimmed();
                const QString given = rs.value(1).toString().trimmed();
                who = name.isEmpty() && given.isEmpty() ? QStringLiteral("<No Name>")
                                                        : name + QStringLiteral(", ") + given;
                if (!rs.value(2).isNull())
                    who +=
                        QStringLiteral(" (review of %1)").arg(lumira::FormatDateValue(rs.value(2)));
            }
        } else if (owner.keyField == QLatin1String("nhid")) {
            who = database
                      .scalar(QStringLiteral("select Name from Nursing_home where NHID = ?"),
                              {owner.key})
                      .toString();
        } else if (owner.keyField == QLatin1String("doctorid")) {
            who = database
                      .scalar(QStringLiteral("select Name from Doctor where DoctorID = ?"),
                              {owner.key})
                      .toString();
        }
        // Falls back to the raw key, or to "<No Name>" when there is none, as for an owner without
        // an id column.
        if (who.isEmpty())
            who = owner.key.isEmpty() ? QStringLiteral("<No Name>") : owner.key;
        QStringList shown;
        for (const QChar ch : owner.characters)
            shown << QLatin1Char('"') + ch + QLatin1Char('"');
        // One line per owner: who, the fields involved, and each character the code page lacks, in
        // quotes.
        lines << who + QStringLiteral(": ") + owner.fields.join(QStringLiteral(", ")) +
                     QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return lines;
}

} // namespace exchange
