/*
 * Fills a database with generated review data and reads tables back as sorted text for comparison.
 * insertFor builds a parameterised INSERT from a table definition, and valueFor supplies a random
 * value for each field by its type. addFacilities must run before addReviews, which picks each
 * review's NHID from the facility ids gathered in the shared Generated. All randomness comes from
 * one caller-supplied QRandomGenerator, so the same seed and schema give the same data. rowsOf
 * compares values in their exchange form, while exactContents keeps each stored value's own text
 * and marks Null.
 */
#pragma once

// Realistic reviews for the exchange tests and benchmark: every column of the review tables
// filled the way the editor fills it (names, dates, ticks, free text with accents and the
// Windows quotes), with some fields left Null or empty as real reviews leave them.

#include "db/Catalog.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "exchange/MetaValue.h"
#include "store/ReviewSchema.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QUuid>
#include <algorithm>

namespace reviewdata {

// Takes sixteen bytes from the shared generator, so ids repeat with the seed, and renders them
// upper-case without braces.
inline QString newId(QRandomGenerator& rng) {
    QByteArray b(16, 0);
    for (char& c : b)
        c = char(rng.bounded(256));
    return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces).toUpper();
}

// Built once on first call and then shared; it mixes accented letters, symbols and typographic
// punctuation so text columns carry more than plain ASCII.
inline const QStringList& words() {
    static const QStringList w = {
        "patient",  "reports", "dizziness", "on",     "standing",   "reviewed", "with",
        "daughter", "café",    "naïve",     "€5",     "co-payment", "it’s",     "“as",
        "needed”",  "twice",   "daily",     "renal",  "function",   "eGFR",     "45",
        "mL/min",   "falls",   "risk",      "µg",     "dose",       "reduced",  "to",
        "10°C",     "monitor", "BP",        "weekly", "nocte",      "mane",     "and",
        "GP",       "aware",   "Zoë",       "Müller", "résumé",     "—",        "pain"};
    return w;
}

// Adds space-separated words until the next one would pass maxChars, or stops with chance one in
// three once past half of it. Example: with maxChars 60 it never exceeds 60 and may stop anywhere
// after 30. If the first word drawn is longer than maxChars, the result is empty.
inline QString phrase(QRandomGenerator& rng, int maxChars) {
    QString s;
    while (true) {
        const QString& w = words().at(rng.bounded(int(words().size())));
        if (s.size() + 1 + w.size() > maxChars)
            break;
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += w;
        if (s.size() > maxChars / 2 && rng.bounded(3) == 0)
            break;
    }
    return s;
}

// The day is a fixed start plus 0 to 3599 days. With a time, the hour is 8 to 17 and minutes and
// seconds are 0 to 59; without one, it is midnight.
inline QDateTime someTime(QRandomGenerator& rng, bool withTime) {
    const QDate d = QDate(2015, 1, 1).addDays(rng.bounded(3600));
    return QDateTime(d, withTime ? QTime(rng.bounded(8, 18), rng.bounded(60), rng.bounded(60))
                                 : QTime(0, 0));
}

// A value for one field: by type, with the sizes the schema allows; about one field in six
// left Null (or empty text) as unfilled fields are.
inline QVariant valueFor(QRandomGenerator& rng, const db::FieldDef& f) {
    // Required fields are never blank. Booleans ignore the blank draw and are true about one time
    // in three.
    const bool blank = !f.required && rng.bounded(6) == 0;
    switch (f.type) {
    case db::dbBoolean:
        return rng.bounded(3) == 0;
    case db::dbDate:
        return blank ? QVariant() : QVariant(someTime(rng, rng.bounded(2) == 0));
    case db::dbLong:
    case db::dbInteger:
    case db::dbByte:
        // One value in three is 0; the rest are 1 to 69999.
        return blank ? QVariant() : QVariant(rng.bounded(3) == 0 ? 0 : rng.bounded(1, 70000));
    case db::dbDouble:
    case db::dbSingle:
    case db::dbCurrency:
        // Quarter steps from 0.25 up to 99.75.
        return blank ? QVariant() : QVariant(rng.bounded(1, 400) / 4.0);
    case db::dbMemo:
        // When not blank, one memo in eight is empty text rather than Null; the others get a
        // phrase of up to 400 characters.
        return blank ? QVariant() : QVariant(rng.bounded(8) == 0 ? QString() : phrase(rng, 400));
    default:
        if (blank)
            return QVariant();
        // Short text fields get a number from 1 to 99 cut to the field size; for example, size 1
        // keeps only "4" of 42.
        if (f.size <= 3)
            return QString::number(rng.bounded(1, 100)).left(f.size);
        // Longer text takes a phrase capped at 60 characters or the field size, whichever is
        // smaller.
        return phrase(rng, std::min(f.size, 60));
    }
}

// The fields and defs lists keep the table definition's order, and each parameter list must follow
// that same order.
struct Insert {
    QString sql;
    QStringList fields;
    QList<db::FieldDef> defs;
};

inline Insert insertFor(db::Database& d, const QString& table) {
    Insert ins;
    const db::TableDef def = d.tableDef(table);
    QStringList marks;
    for (const db::FieldDef& f : def.fields) {
        ins.fields << f.name;
        ins.defs << f;
        marks << QStringLiteral("?");
    }
    // Names are bracketed and the definition's own table name is used. For fields A and B this
    // gives INSERT INTO [T] ([A],[B]) VALUES (?,?).
    ins.sql = QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
                  .arg(def.name, ins.fields.join(QStringLiteral("],[")), marks.join(','));
    return ins;
}

// Adds facilities and reviews with drugs, tests and (one in three) home review details;
// returns the review identifiers.
struct Generated {
    // Facility ids in insertion order; addReviews draws NHIDs from these, so the list must not be
    // empty by then.
    QStringList facilities;
    // A review id is added only after every row for that review has been inserted.
    QStringList reviews;
};

// A failed insert returns false at once, and the rows and ids added before it stay in place.
inline bool addFacilities(db::Database& d, QRandomGenerator& rng, int n, Generated* out) {
    const Insert nh = insertFor(d, QStringLiteral("Nursing_home"));
    for (int i = 0; i < n; ++i) {
        QVariantList v;
        const QString id = newId(rng);
        for (const db::FieldDef& f : nh.defs) {
            if (f.name == QLatin1String("NHID"))
                v << id;
            else if (f.name == QLatin1String("Name"))
                v << QStringLiteral("Rosewood Lodge %1").arg(i + 1);
            else
                v << valueFor(rng, f);
        }
        if (!d.execute(nh.sql, v))
            return false;
        out->facilities << id;
    }
    return true;
}

inline bool addReviews(db::Database& d, QRandomGenerator& rng, int n, int drugs, int tests,
                       Generated* out) {
    // Each review gets one row in each of these tables, all sharing the review id.
    static const QStringList tables = {"Patient_Details",          "Patient_History",
                                       "Medical_Problems",         "therapy",
                                       "Comprehensive_Med_Review", "Intervention_Record_Form"};
    QList<Insert> inserts;
    for (const QString& t : tables)
        inserts << insertFor(d, t);
    const Insert home = insertFor(d, QStringLiteral("DMMR"));
    const Insert drug = insertFor(d, QStringLiteral("DRUGS"));
    const Insert test = insertFor(d, QStringLiteral("Test_Results"));
    static const QStringList drugNames = {"Aspirin 100mg tablets",     "Metformin 500mg tablets",
                                          "Perindopril 5mg tablets",   "Paracetamol 665mg SR",
                                          "Atorvastatin 40mg tablets", "Frusemide 40mg tablets"};
    for (int i = 0; i < n; ++i) {
        const QString id = newId(rng);
        // Needs out->facilities to be non-empty, since bounded needs a positive upper limit.
        const QString nhid = out->facilities.at(rng.bounded(int(out->facilities.size())));
        for (const Insert& ins : inserts) {
            QVariantList v;
            for (const db::FieldDef& f : ins.defs) {
                // Key columns get the shared ids. Surname cycles through 900 numbered variants,
                // and LstModDate always carries a time of day.
                if (f.name == QLatin1String("ReviewID"))
                    v << id;
                else if (f.name == QLatin1String("NHID"))
                    v << nhid;
                else if (f.name == QLatin1String("Surname"))
                    v << QStringLiteral("Smith%1").arg(i % 900);
                else if (f.name == QLatin1String("LstModDate"))
                    v << someTime(rng, true);
                else
                    v << valueFor(rng, f);
            }
            if (!d.execute(ins.sql, v))
                return false;
        }
        // One review in three is a home review, with its details.
        if (i % 3 == 0) {
            QVariantList v;
            for (const db::FieldDef& f : home.defs)
                v << (f.name == QLatin1String("ReviewID") ? QVariant(id) : valueFor(rng, f));
            if (!d.execute(home.sql, v))
                return false;
        }
        // The drug count is the requested number plus or minus two, so drugs 5 gives 3 to 7 rows;
        // with drugs 1 it can reach -1, and the loop then adds none.
        const int nd = drugs > 0 ? drugs - 2 + rng.bounded(5) : 0;
        // Within a review, SeqAdd runs 1, 2, 3 and SeqDisplay 0.5, 1.5, 2.5, so both give the same
        // order.
        for (int k = 0; k < nd; ++k) {
            QVariantList v;
            for (const db::FieldDef& f : drug.defs) {
                if (f.name == QLatin1String("ReviewID"))
                    v << id;
                else if (f.name == QLatin1String("NAME"))
                    v << drugNames.at(rng.bounded(int(drugNames.size())));
                else if (f.name == QLatin1String("SeqAdd"))
                    v << k + 1;
                else if (f.name == QLatin1String("SeqDisplay"))
                    v << double(k) + 0.5;
                else
                    v << valueFor(rng, f);
            }
            if (!d.execute(drug.sql, v))
                return false;
        }
        // The test count is the requested number plus or minus one, so tests 3 gives 2 to 4 rows.
        const int nt = tests > 0 ? tests - 1 + rng.bounded(3) : 0;
        for (int k = 0; k < nt; ++k) {
            QVariantList v;
            for (const db::FieldDef& f : test.defs)
                v << (f.name == QLatin1String("ReviewID") ? QVariant(id) : valueFor(rng, f));
            if (!d.execute(test.sql, v))
                return false;
        }
        out->reviews << id;
    }
    return true;
}

// One text per row of a table, every column normalised as the exchange files carry values,
// sorted: two databases hold the same rows when their lists are equal.
inline QString render(const exchange::MetaValue& v) {
    // A kind letter prefixes each value, so values of different kinds never render alike. Doubles
    // keep 17 significant digits, dates turn their day count back into an ISO date, and any other
    // kind renders as a dash.
    switch (v.kind) {
    case exchange::kMetaLong:
        return QStringLiteral("L%1").arg(v.whole);
    case exchange::kMetaDouble:
        return QStringLiteral("R%1").arg(v.real, 0, 'g', 17);
    case exchange::kMetaDate:
        return QStringLiteral("D") + exchange::DateFromDayCount(v.real).toString(Qt::ISODate);
    case exchange::kMetaText:
        return QStringLiteral("T") + v.text;
    default:
        return QStringLiteral("-");
    }
}

// Each row becomes name=value cells joined by '|'. Sorting makes row order irrelevant, and an open
// failure returns one error line, so the failure shows up in any comparison.
inline QStringList rowsOf(db::Database& d, const QString& sql, const QVariantList& params = {}) {
    QStringList rows;
    db::Recordset rs(d);
    if (!rs.open(sql, db::RecordsetType::Snapshot, params))
        return {QStringLiteral("<error %1>").arg(rs.lastError().text)};
    const QStringList names = rs.fieldNames();
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int c = 0; c < names.size(); ++c)
            cells << names.at(c) + QLatin1Char('=') +
                         render(exchange::NormaliseMetaValue(rs.value(c)));
        rows << cells.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every row of every table, exactly as stored (Null distinct from empty), for "nothing changed".
inline QStringList exactContents(db::Database& d) {
    QStringList out;
    // Each row is prefixed with its table name, and an invalid QVariant is written as <Null>, so
    // Null and empty text differ. A table that fails to open adds one error line, and the
    // remaining tables are still read.
    for (const QString& t : d.tableNames()) {
        db::Recordset rs(d);
        if (!rs.open(QStringLiteral("select * from [%1]").arg(t), db::RecordsetType::Snapshot)) {
            out << QStringLiteral("<error %1>").arg(t);
            continue;
        }
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs.fieldNames().size(); ++c) {
                const QVariant v = rs.value(c);
                cells << (v.isValid() ? v.toString() : QStringLiteral("<Null>"));
            }
            out << t + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    // Sorting across every table makes the list independent of both table and row order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace reviewdata
