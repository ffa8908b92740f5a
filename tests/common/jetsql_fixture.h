/*
 * Builds a small reviews database for the tests. Jet-dialect DDL, INSERT and UPDATE texts go
 * through db::JetSql::translate and run on a private in-memory SQLite connection that has the Jet
 * functions registered. Statements name identifiers by placeholders such as {R1} or {NH1}, and
 * withIds swaps each one for its fixed identifier text before the statement runs. A test makes a
 * JetDb, checks openError(), runs schema() and then rows() through execAll, and reads results with
 * query or rows. Failures come back as text, either through an error string or as a single
 * "<failed>" row, so a comparison shows the message instead of stopping the test.
 */
#pragma once

// A small reviews database built through the translator from Jet DDL and Jet INSERT texts,
// on an in-memory SQLite connection with the Jet functions registered.

#include "db/JetFunctions.h"
#include "db/JetSql.h"
#include "store/ReviewSchema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

namespace jetfixture {

// Identifier texts as the program makes them; statements and expected rows name them {R1} etc.
inline const QHash<QString, QString>& ids() {
    // Built once, on the first call, and returned by reference, so every caller shares one map.
    // Keys are the placeholder names without their braces.
    static const QHash<QString, QString> map{
        {"NH1", "0F9A1C20-5B3E-4D7A-9C11-2E4F6A8B0C01"},
        {"NH2", "0F9A1C20-5B3E-4D7A-9C11-2E4F6A8B0C02"},
        {"NH3", "0F9A1C20-5B3E-4D7A-9C11-2E4F6A8B0C03"},
        {"NH4", "0F9A1C20-5B3E-4D7A-9C11-2E4F6A8B0C04"},
        {"NHX", "0F9A1C20-5B3E-4D7A-9C11-2E4F6A8B0C99"},
        {"R1", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A01"},
        {"R2", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A02"},
        {"R3", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A03"},
        {"R4", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A04"},
        {"R5", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A05"},
        {"R6", "7C3E5A10-1B2D-4E6F-8A9B-0C1D2E3F4A06"},
        {"D1", "D0C70A11-0000-4000-8000-00000000D001"},
        {"D2", "D0C70A11-0000-4000-8000-00000000D002"},
        {"U1", "05E50A11-0000-4000-8000-00000000E001"},
        {"U2", "05E50A11-0000-4000-8000-00000000E002"},
    };
    return map;
}

// Takes the text by value, so the caller's string is left alone. Each key is matched together with
// its braces, so one key cannot match inside a longer placeholder. A placeholder that is not in
// the map, for example "{R9}", stays as written.
inline QString withIds(QString text) {
    for (auto it = ids().cbegin(); it != ids().cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

// Substitutes in each text and keeps the list's order.
inline QStringList withIds(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        out << withIds(t);
    return out;
}

// One in-memory connection. Jet texts run through the translator; failures come back as text.
class JetDb {
public:
    // Gives each instance its own connection name: the first is "jetsql-1", the next "jetsql-2",
    // and so on. Several JetDb objects can then exist at once without one QSqlDatabase connection
    // replacing another of the same name. Failures are kept in m_error instead of being thrown,
    // and callers read them through openError().
    JetDb() {
        static int counter = 0;
        m_name = QStringLiteral("jetsql-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        // The QSQLITE driver's handle() is a QVariant that holds a sqlite3*, and constData()
        // points at that pointer, which is why it is dereferenced here. An invalid variant hands
        // nullptr to registerOn, and registerOn's result decides whether m_error is set.
        const QVariant h = db.driver()->handle();
        sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
        if (!db::JetFunctions::registerOn(handle))
            m_error = QStringLiteral("registering the Jet functions failed");
    }
    // Closes the named connection and then removes it, so its name is free again when the object
    // is destroyed.
    ~JetDb() {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Copying is deleted because a copy would share m_name, and both destructors would then remove
    // the same connection.
    JetDb(const JetDb&) = delete;
    JetDb& operator=(const JetDb&) = delete;

    // Passing false to QSqlDatabase::database means looking up the connection never reopens it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString openError() const { return m_error; }

    // Runs a Jet text (all its statements); the last statement's query is kept for reading.
    bool exec(const QString& jet, QString* error = nullptr, const QVariantList& binds = {}) {
        // One Jet text can translate into several statements. They are prepared and run in order,
        // and the first failure stops the loop. The error text names the failing SQL on an
        // indented second line.
        const db::Translation t = db::JetSql::translate(jet);
        if (!t.ok())
            return report(error,
                          QStringLiteral("translate: ") + t.error + QStringLiteral("\n  ") + jet);
        for (const QString& sql : t.statements) {
            // A fresh query for each statement drops the previous result. After success, m_query
            // therefore holds the result of the last statement.
            m_query = QSqlQuery(db());
            if (!m_query.prepare(sql))
                return report(error, m_query.lastError().text() + QStringLiteral("\n  ") + sql);
            // Binds are positional and added in order. Every statement of the text receives the
            // same list.
            for (const QVariant& b : binds)
                m_query.addBindValue(b);
            if (!m_query.exec())
                return report(error, m_query.lastError().text() + QStringLiteral("\n  ") + sql);
        }
        return true;
    }

    // Stops at the first text that fails and leaves its message in error. Texts that ran before it
    // stay applied, because nothing here wraps them in a transaction.
    bool execAll(const QStringList& jets, QString* error) {
        for (const QString& jet : jets)
            if (!exec(jet, error))
                return false;
        return true;
    }

    // The rows of the last statement, each as its values joined by "|" (Null as <null>),
    // either every column or the named ones.
    QStringList rows(const QStringList& fields = {}) {
        // Reads m_query forward until its end. A second call on the same result returns an empty
        // list.
        QStringList out;
        while (m_query.next()) {
            const QSqlRecord rec = m_query.record();
            QStringList values;
            if (fields.isEmpty()) {
                for (int i = 0; i < rec.count(); ++i)
                    values << text(rec.value(i));
            } else {
                // A requested column that the result lacks gives a "<no field X>" marker. For
                // example, fields {"Surname","Age"} on a Smith row give "Smith|<no field Age>", so
                // a misspelt field shows up in the comparison.
                for (const QString& f : fields)
                    values << (rec.indexOf(f) < 0 ? QStringLiteral("<no field %1>").arg(f)
                                                  : text(rec.value(f)));
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Runs a Jet select and returns its rows; a failure comes back as the only row.
    QStringList query(const QString& jet, const QStringList& fields = {},
                      const QVariantList& binds = {}) {
        // A failure becomes the only row, "<failed> " followed by the message, so a compare
        // against the expected rows prints the cause.
        QString error;
        if (!exec(jet, &error, binds))
            return {QStringLiteral("<failed> ") + error};
        return rows(fields);
    }

private:
    // Null shows as "<null>", so it stays distinct from an empty string, which shows as "".
    static QString text(const QVariant& v) {
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // The error pointer is optional. It always returns false, so callers can return its result
    // directly.
    static bool report(QString* error, const QString& text) {
        if (error)
            *error = text;
        return false;
    }

    // Name of this instance's connection in Qt's connection registry.
    QString m_name;
    // Empty after a successful open and registration.
    QString m_error;
    // The query of the last statement run, read by rows().
    QSqlQuery m_query;
};

// The reviews schema at revision 20 with its report layouts and settings row, as the program
// makes it.
inline QStringList schema() {
    // No placeholder substitution is done here. The schema texts are returned as the program makes
    // them.
    return ReviewSchema::ReviewsSchemaStatements();
}

// Data texts written with {..} placeholders and substituted all at once at the end. Nursing homes
// NH1 to NH4, two doctors and two users come first, so the reviews below can refer to them.
inline QStringList rows() {
    QStringList out{
        R"(INSERT INTO Nursing_home (Name, NHID, EMail) VALUES ("Greenhill", '{NH1}', "office@greenhill.example"))",
        R"(INSERT INTO Nursing_home (Name, NHID) VALUES ("DMMR", '{NH2}'))",
        R"(INSERT INTO Nursing_home (Name, NHID) VALUES ("aged care", '{NH3}'))",
        R"(INSERT INTO Nursing_home (Name, NHID) VALUES ("Sea View", '{NH4}'))",
        R"(INSERT INTO Doctor (Name, DoctorID, EMail, LstModDate) VALUES ("Dr Alice Who", '{D1}', "alice@clinic.example", #1 Feb 2004#))",
        R"(INSERT INTO Doctor (Name, DoctorID) VALUES ("Dr O'Hara", '{D2}'))",
        R"(INSERT INTO User_Details (Name, UserID) VALUES ("Pat Chemist", '{U1}'))",
        R"(INSERT INTO User_Details (Name, UserID) VALUES ("bob", '{U2}'))",
    };
    // %1 fills the first eight columns, from ReviewID through Deceased. %2 is WorkflowComplete and
    // %3 is DocKey. WorkflowRequired, WorkflowManual and Selected are fixed for every review.
    const QString review = QStringLiteral(
        "INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, IVRDate, LstModDate, "
        "Deceased, WorkflowRequired, WorkflowComplete, WorkflowManual, DocKey, Selected) "
        "VALUES (%1, 251663167, %2, 201326592, %3, False)");
    // R1 and R2 are the same patient at NH1 with WorkflowComplete 0 and 63. R3 and R4 carry an
    // apostrophe and a doubled quote ("Pat ""Paddy"""). R5 is deceased. R6 has a Null DOB and
    // refers to NHX, which has no Nursing_home row.
    out << review.arg(
               R"('{R1}', '{NH1}', "Smith", "Jane", #2 Jan 1930#, #5 Mar 2004#, #6 Mar 2004 10:00:00#, False)",
               "0", R"("Dr Alice Who")")
        << review.arg(
               R"('{R2}', '{NH1}', "Smith", "Jane", #2 Jan 1930#, #1 Jun 2005#, #2 Jun 2005 09:00:00#, False)",
               "63", R"("Dr Alice Who")")
        << review.arg(
               R"('{R3}', '{NH1}', "O'Brien", "Pat ""Paddy""", #4 Jul 1925#, #1 Aug 2004#, #1 Aug 2004 12:00:00#, False)",
               "0", R"("Dr O'Hara")")
        << review.arg(
               R"('{R4}', '{NH2}', "O'Brien", "Pat ""Paddy""", #4 Jul 1925#, #1 Sep 2004#, #1 Sep 2004 08:30:00#, False)",
               "0", "Null")
        << review.arg(
               R"('{R5}', '{NH1}', "Adams", "Bea", #5 May 1920#, #1 Jan 2003#, #2 Jan 2003#, True)",
               "0", "Null")
        << review.arg(R"('{R6}', '{NHX}', "Zed", "Zoe", Null, #2 Feb 2004#, #3 Feb 2004#, False)",
                      "0", "Null");
    // Each of the six reviews gets a row in each of the five child tables (6 × 5 = 30 inserts), so
    // the UPDATEs that follow have a row to change.
    for (const char* r : {"R1", "R2", "R3", "R4", "R5", "R6"}) {
        const QString id = QStringLiteral("'{%1}'").arg(QLatin1String(r));
        for (const char* table : {"Patient_History", "Medical_Problems", "therapy",
                                  "Comprehensive_Med_Review", "Intervention_Record_Form"})
            out << QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (%2)")
                       .arg(QLatin1String(table), id);
    }
    // Only R1 gets history, problem, findings and intervention details, and only R4 gets a DMMR
    // row. DATE is bracketed in Test_Results, and its values are stored as text strings, not Jet
    // dates.
    out << R"(UPDATE Patient_History SET SigMedHist = "Asthma" WHERE ReviewID = '{R1}')"
        << R"(UPDATE Medical_Problems SET ExistingProb = "COPD", Prob3 = True WHERE ReviewID = '{R1}')"
        << R"(UPDATE Comprehensive_Med_Review SET Findings = "Review ok" WHERE ReviewID = '{R1}')"
        << R"(UPDATE Intervention_Record_Form SET REC = "See notes", ClinSig = "High", PS1 = "1,3" WHERE ReviewID = '{R1}')"
        << R"(INSERT INTO DMMR (ReviewID, Addr1, IssueVision, IssueHearing, IssueLiteracy, IssueSwallowing, IssueCognition, IssueDexterity, VaccTetanus, VaccRubella, VaccHepA, VaccHepB, VaccFlu, SelfMedicated, VaccPneumococcal) VALUES ('{R4}', "1 Beach Rd", True, False, False, False, False, False, True, False, False, False, True, True, False))"
        << R"(INSERT INTO Test_Results (ReviewID, [DATE], TEST, RESULT) VALUES ('{R1}', "2004-01-05", "Na", "140"))"
        << R"(INSERT INTO Test_Results (ReviewID, [DATE], TEST, RESULT) VALUES ('{R1}', "2003-12-01", "K", "4.1"))"
        << R"(INSERT INTO Test_Results (ReviewID, [DATE], TEST, RESULT) VALUES ('{R2}', "2005-05-30", "Cr", "90"))";
    // R1's medication list exercises the sort order: blanks, words, pre/post dates.
    const QString drug = QStringLiteral(
        "INSERT INTO DRUGS (ReviewID, SeqAdd, SeqDisplay, NAME, STRENGTH, START, STOP, PURPOSE, "
        "ModDate, DrugLookup) VALUES (%1)");
    // SeqAdd and SeqDisplay count from 1 within each review. START and STOP mix Null, "", words,
    // "pre" or "POST" prefixes and plain day/month/year text. PURPOSE includes "", "  " and "   ",
    // and R3 has two rows that differ only in name and letter case.
    out << drug.arg(
               R"('{R1}', 1, 1, "Panadol", "1 tab", "1/2/2003", Null, "arthritis", #5 Mar 2004#, "PANADOL")")
        << drug.arg(
               R"('{R1}', 2, 2, "Aspirin", "", "1/2/2003", "ongoing", "heart", #5 Mar 2004#, "ASPIRIN")")
        << drug.arg(
               R"('{R1}', 3, 3, "Lasix", "Cream bd", "pre 5/3/2004", "3/11/2004", "", #5 Mar 2004#, "LASIX")")
        << drug.arg(
               R"('{R1}', 4, 4, "Zocor", Null, "10/3/2004", "pre 10/3/2004", Null, #5 Mar 2004#, "ZOCOR")")
        << drug.arg(
               R"('{R1}', 5, 5, "Sorbolene", "Apply CREAM", "", "", "dry skin", #5 Mar 2004#, "SORBOLENE")")
        << drug.arg(
               R"('{R1}', 6, 6, "Digoxin", "1 daily", "POST 1/12/2003", "POST 1/12/2003", "  ", #5 Mar 2004#, "DIGOXIN")")
        << drug.arg(
               R"('{R2}', 1, 1, "Panadol", "1 tab", "1/2/2003", Null, "pain", #1 Jun 2005#, "PANADOL")")
        << drug.arg(
               R"('{R3}', 1, 1, "PANADOL", "2 tabs", Null, Null, "Pain", #1 Aug 2004#, "PANADOL")")
        << drug.arg(
               R"('{R3}', 2, 2, "Panadol Osteo", "2 tabs", Null, Null, "back pain", #2 Aug 2004#, "PANADOL")")
        << drug.arg(
               R"('{R4}', 1, 1, "Cream ""E45""", "apply", Null, Null, "eczema", #1 Sep 2004#, "CREAM ""E45""")")
        << drug.arg(
               R"('{R5}', 1, 1, "Panadol", "1 tab", Null, Null, "   ", #2 Jan 2003#, "PANADOL")");
    // The abbreviation keywords differ in letter case ("BD" and "tds"). The System_Parameters
    // UPDATE has no WHERE, so it sets Company on every settings row that the schema made.
    out << R"(INSERT INTO Abbreviations (AbbreviationID, Keyword, FullText) VALUES (1, "BD", "twice daily"))"
        << R"(INSERT INTO Abbreviations (AbbreviationID, Keyword, FullText) VALUES (2, "tds", "three times daily"))"
        << R"(UPDATE System_Parameters SET Company = "Corner Pharmacy")";
    // Substitution comes last and applies to every text in the list.
    return withIds(out);
}

} // namespace jetfixture
