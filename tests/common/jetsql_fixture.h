#pragma once

// A small reviews database built through the translator from Jet DDL and Jet INSERT texts,
// on an in-memory SQLite connection with the Jet functions registered.

#include "db/JetFunctions.h"
#include "db/JetSql.h"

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

inline QString withIds(QString text) {
    for (auto it = ids().cbegin(); it != ids().cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

inline QStringList withIds(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        out << withIds(t);
    return out;
}

// One in-memory connection. Jet texts run through the translator; failures come back as text.
class JetDb {
public:
    JetDb() {
        static int counter = 0;
        m_name = QStringLiteral("jetsql-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        const QVariant h = db.driver()->handle();
        sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
        if (!db::JetFunctions::registerOn(handle))
            m_error = QStringLiteral("registering the Jet functions failed");
    }
    ~JetDb() {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    JetDb(const JetDb&) = delete;
    JetDb& operator=(const JetDb&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString openError() const { return m_error; }

    // Runs a Jet text (all its statements); the last statement's query is kept for reading.
    bool exec(const QString& jet, QString* error = nullptr, const QVariantList& binds = {}) {
        const db::Translation t = db::JetSql::translate(jet);
        if (!t.ok())
            return report(error,
                          QStringLiteral("translate: ") + t.error + QStringLiteral("\n  ") + jet);
        for (const QString& sql : t.statements) {
            m_query = QSqlQuery(db());
            if (!m_query.prepare(sql))
                return report(error, m_query.lastError().text() + QStringLiteral("\n  ") + sql);
            for (const QVariant& b : binds)
                m_query.addBindValue(b);
            if (!m_query.exec())
                return report(error, m_query.lastError().text() + QStringLiteral("\n  ") + sql);
        }
        return true;
    }

    bool execAll(const QStringList& jets, QString* error) {
        for (const QString& jet : jets)
            if (!exec(jet, error))
                return false;
        return true;
    }

    // The rows of the last statement, each as its values joined by "|" (Null as <null>),
    // either every column or the named ones.
    QStringList rows(const QStringList& fields = {}) {
        QStringList out;
        while (m_query.next()) {
            const QSqlRecord rec = m_query.record();
            QStringList values;
            if (fields.isEmpty()) {
                for (int i = 0; i < rec.count(); ++i)
                    values << text(rec.value(i));
            } else {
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
        QString error;
        if (!exec(jet, &error, binds))
            return {QStringLiteral("<failed> ") + error};
        return rows(fields);
    }

private:
    static QString text(const QVariant& v) {
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    static bool report(QString* error, const QString& text) {
        if (error)
            *error = text;
        return false;
    }

    QString m_name;
    QString m_error;
    QSqlQuery m_query;
};

// The reviews schema at revision 20, as Jet DDL.
inline QStringList schema() {
    QStringList probs;
    for (int i = 1; i <= 34; ++i)
        probs << QStringLiteral("Prob%1 YesNo").arg(i);

    QStringList irf{"REVIEWDATE Date"};
    const auto group = [&irf](const char* stem, int count, const char* type) {
        for (int i = 1; i <= count; ++i)
            irf << QStringLiteral("%1%2 %3")
                       .arg(QLatin1String(stem))
                       .arg(i)
                       .arg(QLatin1String(type));
    };
    group("PS", 6, "Text(50)");
    group("DR", 6, "Text(50)");
    group("CP", 5, "Text(50)");
    group("AEI", 6, "Text(50)");
    group("PU", 6, "Text(50)");
    group("AI", 10, "Text(50)");
    group("R", 10, "Text(50)");
    group("RR", 3, "Text(50)");
    irf << "REC Memo";
    group("OEI", 4, "Text(50)");
    group("OED", 4, "Text(50)");
    irf << "RF Memo"
        << "RECOM Memo"
        << "RECOM1 Memo"
        << "RESULTS Memo";
    group("API", 3, "Text(50)");
    group("APD", 3, "Text(50)");
    group("cs", 4, "Text(50)");
    group("NOCOM", 8, "YesNo");
    irf << "ClinSig Text(50)"
        << "PatOutcome Text(50)"
        << "ActPotCostImpMedication Text(50)"
        << "ActPotCostImpPathology Text(50)"
        << "ActPotCostImpMedical Text(50)"
        << "ReviewID Text(40)";

    return {
        "CREATE TABLE Patient_Details (Surname Text(50), Name Text(50), Gender Text(50), "
        "DOB Date, Height Text(7), Weight Text(7), DocKey Text(50), PensionNum Text(50), "
        "SafetyNetNum Text(50), Bed_RoomNum Text(50), Phone Text(50), Generic YesNo, MDU YesNo, "
        "RelSocHist Memo, FstRevDate Date, LstRevDate Date, LstModDate Date, DispNum Long, "
        "original YesNo, Comments Memo, IVRDate Date, Deceased YesNo not null, "
        "ReviewID Text(40), NHID Text(40), WorkflowRequired Long not null, "
        "WorkflowComplete Long not null, WorkflowManual Long not null, Sent Date, Billed Date, "
        "Selected YesNo, CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        "CREATE INDEX NHID ON Patient_Details (NHID)",
        "CREATE INDEX OnePatient ON Patient_Details(Surname, Name, NHID)",
        "CREATE INDEX LstModDate ON Patient_Details(lstmoddate)",
        "CREATE INDEX Selected ON Patient_Details(Selected)",
        "CREATE TABLE Patient_History (NeverSmoke YesNo, Smoked YesNo, PackPerDay Text(12), "
        "SmokeYears Text(3), SmokeStop YesNo, SmokeYearStop Text(3), SmokeHist Text(100), "
        "NeverCaf YesNo, Caf YesNo, CafPerDay Text(12), CafStop YesNo, CafYearStop Text(3), "
        "CafHist Text(100), AlcoNever YesNo, Alco YesNo, AlcoPerDay Text(12), AlcoStop YesNo, "
        "AlcoYearStop Text(3), AlcoHist Text(100), NADietHist YesNo, NumMeals Text(3), "
        "FoodRest Memo, SigMedHist Memo, SigSurgHist Memo, AlcoPer Text(5), ReviewID Text(40), "
        "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        "CREATE TABLE Medical_Problems (" + probs.join(", ") +
            ", ExistingProb Memo, ReviewID Text(40), CONSTRAINT PrimaryKey PRIMARY KEY "
            "(ReviewID))",
        "CREATE TABLE therapy (agent Memo, reaction Memo, approxdate Memo, Comments Memo, "
        "ReviewID Text(40), CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        "CREATE TABLE Test_Results (DATE Text(15), TEST Memo, RESULT Memo, ReviewID Text(40))",
        "CREATE INDEX ReviewID ON Test_Results (ReviewID)",
        "CREATE TABLE DRUGS (NAME Text(255), STRENGTH Text(100), START Text(50), STOP Text(50), "
        "PRESCRIBER Text(100), PURPOSE Text(100), COMMENTS Memo, ModDate Date, "
        "SeqDisplay Double, SeqAdd Long, ReviewID Text(40), DrugLookup Text(50))",
        "CREATE INDEX ReviewID ON DRUGS (ReviewID)",
        "CREATE INDEX DrugDisplayOrder ON DRUGS(ReviewID, SeqDisplay)",
        "CREATE INDEX DrugLookupExact ON DRUGS(Name, ModDate)",
        "CREATE INDEX DrugLookup ON DRUGS(DrugLookup, ModDate)",
        "CREATE TABLE Comprehensive_Med_Review (CMR_date Date, Findings Memo, "
        "Actions_interventions Memo, Recommendations Memo, Summary Memo, CMR_mod Date, "
        "ReviewID Text(40), CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        "CREATE TABLE Intervention_Record_Form (" + irf.join(", ") +
            ", CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        R"(CREATE TABLE DMMR (Addr1 Text(40) not null DEFAULT "", Addr2 Text(40) not null DEFAULT "", )"
        R"(Addr3 Text(40) not null DEFAULT "", Suburb Text(25) not null DEFAULT "", )"
        R"(State Text(17) not null DEFAULT "", PostCode Text(6) not null DEFAULT "", )"
        R"(Medicare Text(20) not null DEFAULT "", DVA Text(20) not null DEFAULT "", )"
        "IssueVision YesNo not null, IssueHearing YesNo not null, IssueLiteracy YesNo not null, "
        "IssueSwallowing YesNo not null, IssueCognition YesNo not null, "
        R"(IssueDexterity YesNo not null, IssueOther Memo not null DEFAULT "", )"
        "VaccTetanus YesNo not null, VaccRubella YesNo not null, VaccHepA YesNo not null, "
        R"(VaccHepB YesNo not null, VaccFlu YesNo not null, VaccOther Memo not null DEFAULT "", )"
        R"(SelfMedicated YesNo not null, AidsEquip Memo not null DEFAULT "", )"
        R"(ReportMethod Memo not null DEFAULT "", HandlingAndExpiry Memo not null DEFAULT "", )"
        "VaccPneumococcal YesNo not null, ReviewID Text(40), "
        "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))",
        "CREATE TABLE Nursing_home (Name Text(50), Address_line1 Text(40), "
        "Address_line2 Text(40), Address_line3 Text(40), Suburb Text(25), State Text(17), "
        "Postcode Text(6), Contact Text(40), Phone Text(20), Fax Text(20), NHID Text(40), "
        R"(EMail Text(50) not null DEFAULT "", CONSTRAINT PrimaryKey PRIMARY KEY (NHID)))",
        "CREATE TABLE Doctor (Name Text(50), Employment_Place Text(50), Phone Text(20), "
        R"(Fax Text(20), EMail Text(50) not null DEFAULT "", Addr1 Text(40), Addr2 Text(40), )"
        "Addr3 Text(40), Suburb Text(25), State Text(17), Postcode Text(6), DoctorID Text(40), "
        "LstModDate Date, CONSTRAINT PrimaryKey PRIMARY KEY (DoctorID))",
        "CREATE TABLE User_Details (Name Text(50), Mobile Text(20), Phone Text(20), "
        R"(Fax Text(20) not null DEFAULT "", EMail Text(50) not null DEFAULT "", Addr1 Text(40), )"
        R"(Addr2 Text(40), Addr3 Text(40) not null DEFAULT "", Suburb Text(25), )"
        R"(State Text(17) not null DEFAULT "", Postcode Text(6), UserID Text(40), )"
        "CONSTRAINT PrimaryKey PRIMARY KEY (UserID))",
        "CREATE TABLE ReportSections (ReportName Text(3) not null, SecSeq Long not null, "
        "SecTitle Text(50) not null, SecOptional YesNo not null, SecPrint YesNo not null, "
        "Workflow Long not null, CONSTRAINT PrimaryKey PRIMARY KEY (ReportName, SecSeq))",
        "CREATE TABLE Abbreviations (AbbreviationID Long not null, Keyword Text(20) not null, "
        "FullText Text(255) not null, CONSTRAINT PrimaryKey PRIMARY KEY (AbbreviationID))",
        "CREATE INDEX AbbreviationID ON Abbreviations (AbbreviationID)",
        "CREATE INDEX AbbreviationKeyword ON Abbreviations (Keyword)",
        "CREATE TABLE System_Parameters (Company Text(50), Version Text(10), DBRevision Long, "
        "Viewport YesNo, Tabs YesNo, PrintSynch Long, PrintFont Text(100), Preview YesNo, "
        "PrintAll YesNo, Copies Long, PrintFontSize Text(3), WarnReviewDaysOld Long, "
        "FollowUpDaysOld Long, WorkflowDefault Long, DrugSortOrder Text(50), "
        "LookupPurpose YesNo)",
    };
}

// The report layouts of a new database.
inline QStringList reportSections() {
    struct Row {
        const char* report;
        int seq;
        const char* title;
        bool optional, print;
        int workflow;
    };
    static const Row rows[] = {
        {"PMP", 1, "Resident Details", false, true, 1},
        {"PMP", 2, "Relevant Social History", true, true, 2},
        {"PMP", 3, "Health and Medical History", false, true, 0},
        {"PMP", 4, "    Smoking History", true, true, 0},
        {"PMP", 5, "    Caffeine History", true, true, 0},
        {"PMP", 6, "    Alcohol History", true, true, 0},
        {"PMP", 7, "    Dietary History", true, true, 0},
        {"PMP", 8, "    Significant Medical History", true, true, 4},
        {"PMP", 9, "    Significant Surgical History", true, true, 4},
        {"PMP", 10, "Existing Conditions", true, true, 8},
        {"PMP", 11, "Medical Problems Checklist", true, true, 8},
        {"PMP", 12, "Relevant Laboratory Tests", true, true, 16},
        {"PMP", 13, "Theraputic Information", false, true, 0},
        {"PMP", 14, "    Allergies", true, true, 0},
        {"PMP", 15, "    Current Medications", false, true, 32},
        {"PMP", 16, "Other Information / Comments", true, true, 0},
        {"CMR", 1, "Resident Details", false, true, 1},
        {"CMR", 2, "Relevant Social History", true, true, 2},
        {"CMR", 3, "Existing Conditions", true, true, 8},
        {"CMR", 4, "Relevant Laboratory Tests", true, true, 16},
        {"CMR", 5, "Current Medications", false, true, 32},
        {"CMR", 6, "Review Findings", true, true, 256},
        {"CMR", 7, "Actions and Interventions", true, true, 512},
        {"CMR", 8, "Recommendations", true, true, 512},
        {"CMR", 9, "Summary of Results / Outcomes", true, true, 67108864},
        {"CMR", 10, "Pharmacist's Declaration", false, true, 0},
        {"CMR", 11, "Nurse's Notes", true, false, 0},
        {"CMR", 12, "Doctor's Declaration", true, false, 0},
    };
    QStringList out;
    for (const Row& r : rows)
        out << QStringLiteral("INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, "
                              "SecOptional, SecPrint, Workflow) VALUES (\"%1\", %2, \"%3\", %4, "
                              "%5, %6)")
                   .arg(QLatin1String(r.report))
                   .arg(r.seq)
                   .arg(QLatin1String(r.title), r.optional ? "True" : "False",
                        r.print ? "True" : "False")
                   .arg(r.workflow);
    return out;
}

// Facilities, doctors, pharmacists and six reviews (see the ids above):
//   R1, R2  Smith, Jane in Greenhill (NH1), reviews of 5 Mar 2004 and 1 Jun 2005
//   R3      O'Brien, Pat "Paddy" in Greenhill; R4 the same name and birth date at home (NH2)
//   R5      Adams, Bea in Greenhill, deceased; R6 Zed, Zoe whose facility is gone (NHX)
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
    const QString review = QStringLiteral(
        "INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, IVRDate, LstModDate, "
        "Deceased, WorkflowRequired, WorkflowComplete, WorkflowManual, DocKey, Selected) "
        "VALUES (%1, 251663167, %2, 201326592, %3, False)");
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
    for (const char* r : {"R1", "R2", "R3", "R4", "R5", "R6"}) {
        const QString id = QStringLiteral("'{%1}'").arg(QLatin1String(r));
        for (const char* table : {"Patient_History", "Medical_Problems", "therapy",
                                  "Comprehensive_Med_Review", "Intervention_Record_Form"})
            out << QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (%2)")
                       .arg(QLatin1String(table), id);
    }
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
    out << reportSections();
    out << R"(INSERT INTO Abbreviations (AbbreviationID, Keyword, FullText) VALUES (1, "BD", "twice daily"))"
        << R"(INSERT INTO Abbreviations (AbbreviationID, Keyword, FullText) VALUES (2, "tds", "three times daily"))"
        << R"(INSERT INTO System_Parameters (Company, DBRevision, Viewport, Tabs, Copies, WarnReviewDaysOld, FollowUpDaysOld, WorkflowDefault, DrugSortOrder, LookupPurpose) VALUES ("Corner Pharmacy", 20, False, False, 1, 180, 14, 251663167, "FSID", True))";
    return withIds(out);
}

} // namespace jetfixture
