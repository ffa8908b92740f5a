/*
 * Produces, for a chosen schema revision, the full ordered list of SQL statements that lays out a
 * reviews database as that revision had it and fills it with sample rows, then runs that list
 * against a db::Database. Builder holds the revision and the statement list. Its build() appends
 * table and index definitions in a fixed sequence. It calls addSections() right after
 * ReportSections is created and addRows() once every table exists, so no insert comes before its
 * table. The free helpers render review keys, '#'-delimited date literals and runs of numbered
 * columns for the builder. The free build() function executes the list in order and stops at the
 * first statement the database rejects.
 */
#pragma once
// Reviews databases in the shapes older program versions left them, at a given schema
// revision, with a few reviews, facilities, doctors and pharmacists. Written out table by
// table from what each revision held, independently of the upgrade code.
#include "db/Database.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

namespace oldreviews {

// Revisions the fixture knows how to build.
inline const QList<int> kRevisions{0, 4, 12, 13, 19};

// Old numeric review keys; 257 shares its bucket (low byte) with 1.
inline const QList<int> kReviewKeys{1, 2, 257};

// Review identifiers of a database built at revision 13 or later.
inline QString reviewId(int key) {
    // Only the last decimal digit of the key is used, so key 1 gives 00000001-AAAA-…, key 2 gives
    // 00000002-…, and key 257 (257 % 10 = 7) gives 00000007-…. The three fixture keys therefore
    // stay distinct here, even though 1 and 257 share a low byte.
    return QStringLiteral("0000000%1-AAAA-BBBB-CCCC-DDDDDDDDDDDD").arg(key % 10);
}

// Renders a date as a literal wrapped in '#': day without a leading zero, three-letter month,
// four-digit year. The C locale fixes the English month abbreviation, so the statements read the
// same whatever the system locale is.
inline QString dateLit(const QDate& d) {
    return QLatin1Char('#') + QLocale::c().toString(d, QStringLiteral("d MMM yyyy")) +
           QLatin1Char('#');
}

// Joins prefix, number and type for each number from `from` to `to` inclusive. For example, ("RR",
// 1, 3, "Text(50)") gives "RR1 Text(50), RR2 Text(50), RR3 Text(50)". A range with from greater
// than to yields an empty string.
inline QString numbered(const QString& prefix, int from, int to, const QString& type) {
    QStringList cols;
    for (int i = from; i <= to; ++i)
        cols << prefix + QString::number(i) + QLatin1Char(' ') + type;
    return cols.join(QStringLiteral(", "));
}

// Accumulates in sql the statements for one revision r, in the order they must run; no database is
// touched until the free build() executes the list. Every feature is gated by a threshold
// comparison on r, so each column or table appears from the first revision whose test it passes.
struct Builder {
    int r;
    QStringList sql;
    bool keys() const { return r < 13; } // numeric keys before the key conversion

    // The key column(s) of a review table: "PatientKey" before 13, "ReviewID" after.
    QString reviewKeyCols(bool primary) const {
        // With primary set, revision 13 gives "ReviewID Text(40) not null, CONSTRAINT PrimaryKey
        // PRIMARY KEY (ReviewID)". Without it, only the bare column definition is returned, which
        // suits tables holding several rows per review.
        QString s =
            keys() ? QStringLiteral("PatientKey Long") : QStringLiteral("ReviewID Text(40)");
        if (primary)
            s += QStringLiteral(" not null, CONSTRAINT PrimaryKey PRIMARY KEY (") +
                 (keys() ? QStringLiteral("PatientKey") : QStringLiteral("ReviewID")) +
                 QLatin1Char(')');
        return s;
    }
    // Returns the old per-row key columns with a trailing comma before revision 12, so they sit
    // directly ahead of reviewKeyCols(). From 12 they vanish while keys() is still true, so
    // revision 12 has PatientKey but none of these columns.
    QString oldKeys(const QString& cols) const {
        return r < 12 ? cols + QStringLiteral(", ") : QString();
    }
    // Gives the literal for a review key in the revision's form. For example, key(257) is 257 at
    // revision 4 and "00000007-AAAA-BBBB-CCCC-DDDDDDDDDDDD", quotes included, at revision 19.
    QString key(int k) const {
        return keys() ? QString::number(k) : QLatin1Char('"') + reviewId(k) + QLatin1Char('"');
    }

    // Appends the CREATE TABLE, CREATE INDEX and seed INSERT statements table by table. Within
    // each table, column order follows the sequence of the revision tests, so reordering the if
    // blocks changes the layout produced.
    void build() {
        // Width for the three per-day history columns, substituted as every %1 in Patient_History:
        // Text(12) from revision 11, Text(10) before.
        const QString perDay = QStringLiteral("Text(%1)").arg(r >= 11 ? 12 : 10);
        // System_Parameters: DBRevision exists (Null) even at revision 0, DBVersion until 1.
        QString sp = QStringLiteral("CREATE TABLE System_Parameters (Company Text(100), Version "
                                    "Text(10), ");
        if (r < 1)
            sp += QStringLiteral("DBVersion Long, ");
        sp += QStringLiteral("Preview YesNo, PrintAll YesNo, Copies Long, DBRevision Long");
        if (r >= 4)
            sp += QStringLiteral(", Viewport YesNo, Tabs YesNo");
        if (r >= 7)
            sp += QStringLiteral(", PrintSynch Long");
        if (r >= 10)
            sp += QStringLiteral(", PrintFont Text(100), PrintFontSize Text(3)");
        if (r >= 14)
            sp += QStringLiteral(", WarnReviewDaysOld Long not null, FollowUpDaysOld Long not "
                                 "null, WorkflowDefault Long not null");
        if (r >= 15)
            sp += QStringLiteral(", DrugSortOrder Text(50)");
        if (r >= 16)
            sp += QStringLiteral(", LookupPurpose YesNo");
        sql << sp + QLatin1Char(')');
        {
            // Parallel column and value lists. Each conditional below appends to both through the
            // comma operator under a single if, so splitting one into two statements would leave
            // the value append outside the condition and misalign the lists.
            QStringList cols{"Company", "Version", "Preview", "PrintAll", "Copies", "DBRevision"};
            // Revision 0 stores Null in DBRevision even though the column exists; later revisions
            // store their own number, e.g. 19 at revision 19.
            QStringList vals{"\"Old Pharmacy\"",
                             "\"QRX\"",
                             "False",
                             "False",
                             "1",
                             r == 0 ? QStringLiteral("Null") : QString::number(r)};
            if (r < 1)
                cols << "DBVersion", vals << "3";
            // The three columns added at 14 are declared not null with no default, so their values
            // have to be supplied in this insert.
            if (r >= 14)
                cols << "WarnReviewDaysOld"
                     << "FollowUpDaysOld"
                     << "WorkflowDefault",
                    vals << "180"
                         << "14"
                         << "251663167";
            if (r >= 15)
                cols << "DrugSortOrder", vals << "\"FSID\"";
            if (r >= 16)
                cols << "LookupPurpose", vals << "True";
            sql << QStringLiteral("INSERT INTO System_Parameters (%1) VALUES (%2)")
                       .arg(cols.join(", "), vals.join(", "));
        }

        // Patient_Details
        QString pd = QStringLiteral(
            "CREATE TABLE Patient_Details (Surname Text(50), Name Text(50), Gender Text(50), "
            "DOB Date, Height Text(7), Weight Text(7), DocKey Text(50), PensionNum Text(50), "
            "SafetyNetNum Text(50), Bed_RoomNum Text(50), Phone Text(50), Generic YesNo, MDU "
            "YesNo, RelSocHist Memo, FstRevDate Date, LstRevDate Date, LstModDate Date, DispNum "
            "Long, original YesNo, Comments Memo, IVRDate Date");
        if (r < 12)
            pd += QStringLiteral(", locked YesNo"); // a field the old program kept, dropped at 12
        // Before 13, the row is keyed by a numeric [key] and points at its facility through NHKey.
        // From 13, ReviewID and NHID are Text(40) and come after Deceased, so the column order
        // differs between the two shapes.
        if (keys())
            pd += QStringLiteral(", [key] Long not null, NHKey Long");
        if (r >= 4)
            pd += QStringLiteral(", Deceased YesNo not null");
        if (!keys())
            pd += QStringLiteral(", ReviewID Text(40) not null, NHID Text(40)");
        if (r >= 14)
            pd += QStringLiteral(", WorkflowRequired Long not null, WorkflowComplete Long not "
                                 "null, WorkflowManual Long not null, Sent Date, Billed Date");
        if (r >= 17)
            pd += QStringLiteral(", Selected YesNo");
        pd += keys() ? QStringLiteral(", CONSTRAINT PrimaryKey PRIMARY KEY ([key]))")
                     : QStringLiteral(", CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))");
        sql << pd;
        // The index set mirrors the key shape. OnePatient exists for numeric keys only from
        // revision 8, but always exists with text keys.
        if (keys()) {
            sql << "CREATE INDEX NHKey ON Patient_Details (NHKey)";
            if (r >= 8)
                sql << "CREATE INDEX OnePatient ON Patient_Details (Surname, Name, NHKey)";
        } else {
            sql << "CREATE INDEX NHID ON Patient_Details (NHID)"
                << "CREATE INDEX OnePatient ON Patient_Details (Surname, Name, NHID)";
        }
        if (r >= 5)
            sql << "CREATE INDEX LstModDate ON Patient_Details (LstModDate)";
        if (r >= 17)
            sql << "CREATE INDEX Selected ON Patient_Details (Selected)";

        // All three %1 markers receive perDay, while %2 and %3 add the old [key] column and the
        // primary review key. At revision 4, for instance, the list ends "[key] Long, PatientKey
        // Long not null, CONSTRAINT PrimaryKey PRIMARY KEY (PatientKey)".
        sql << QStringLiteral(
                   "CREATE TABLE Patient_History (NeverSmoke YesNo, Smoked YesNo, PackPerDay %1, "
                   "SmokeYears Text(3), SmokeStop YesNo, SmokeYearStop Text(3), SmokeHist "
                   "Text(100), NeverCaf YesNo, Caf YesNo, CafPerDay %1, CafStop YesNo, "
                   "CafYearStop Text(3), CafHist Text(100), AlcoNever YesNo, Alco YesNo, "
                   "AlcoPerDay %1, AlcoStop YesNo, AlcoYearStop Text(3), AlcoHist Text(100), "
                   "NADietHist YesNo, NumMeals Text(3), FoodRest Memo, SigMedHist Memo, "
                   "SigSurgHist Memo, AlcoPer Text(5), %2%3)")
                   .arg(perDay, oldKeys("[key] Long"), reviewKeyCols(true));
        // The thirty-four YesNo checklist columns, Prob1 to Prob34, come from numbered().
        sql << QStringLiteral("CREATE TABLE Medical_Problems (%1, ExistingProb Memo, %2%3)")
                   .arg(numbered("Prob", 1, 34, "YesNo"), oldKeys("[key] Long"),
                        reviewKeyCols(true));
        if (keys())
            sql << "CREATE INDEX Patient_Key ON Patient_History (PatientKey)"
                << "CREATE INDEX Patient_Key ON Medical_Problems (PatientKey)";
        sql << QStringLiteral("CREATE TABLE therapy (agent Memo, reaction Memo, approxdate Memo, "
                              "Comments Memo, %1%2)")
                   .arg(oldKeys("[key] Long"), reviewKeyCols(true));
        // Test_Results takes reviewKeyCols(false), so it has no primary key and can hold any
        // number of rows per review. Before 12 it also carries IVRkey, which the idnumber index
        // covers.
        sql << QStringLiteral("CREATE TABLE Test_Results ([DATE] Text(15), TEST Memo, RESULT Memo, "
                              "%1%2)")
                   .arg(oldKeys("[key] Long, IVRkey Long"), reviewKeyCols(false));
        if (r < 12)
            sql << "CREATE INDEX idnumber ON Test_Results (IVRkey)";
        sql << (keys() ? QStringLiteral("CREATE INDEX PatientKey ON Test_Results (PatientKey)")
                       : QStringLiteral("CREATE INDEX ReviewID ON Test_Results (ReviewID)"));

        // NAME widens from 100 to 255 characters at revision 11. The tail of the column list
        // depends on five revision tests; revision 12, for example, has revdate, PatientKey and
        // SeqDisplay/SeqAdd but no interventionKey or [key].
        QString drugs =
            QStringLiteral("CREATE TABLE DRUGS (NAME Text(%1), STRENGTH Text(100), START "
                           "Text(50), STOP Text(50), PRESCRIBER Text(100), PURPOSE Text(100), "
                           "COMMENTS Memo, ModDate Date")
                .arg(r >= 11 ? 255 : 100);
        if (r < 16)
            drugs += QStringLiteral(", revdate Date");
        if (r < 12)
            drugs += QStringLiteral(", interventionKey Long, [key] Long");
        if (keys())
            drugs += QStringLiteral(", PatientKey Long");
        if (r >= 2)
            drugs += QStringLiteral(", SeqDisplay Double, SeqAdd Long");
        if (!keys())
            drugs += QStringLiteral(", ReviewID Text(40)");
        if (r >= 16)
            drugs += QStringLiteral(", DrugLookup Text(50)");
        sql << drugs + QLatin1Char(')');
        if (r < 12)
            sql << "CREATE INDEX [key] ON DRUGS ([key])";
        // With numeric keys, DrugDisplayOrder exists only from revision 3 to 11, so revisions 0 to
        // 2 and 12 lack it. Every text-keyed revision has it on (ReviewID, SeqDisplay).
        if (keys()) {
            sql << "CREATE INDEX PatientKey ON DRUGS (PatientKey)";
            if (r >= 3 && r < 12)
                sql << "CREATE INDEX DrugDisplayOrder ON DRUGS (PatientKey, SeqDisplay)";
        } else {
            sql << "CREATE INDEX ReviewID ON DRUGS (ReviewID)"
                << "CREATE INDEX DrugDisplayOrder ON DRUGS (ReviewID, SeqDisplay)";
        }
        // Both lookup indexes come with the DrugLookup column at 16 and pair a name with ModDate.
        if (r >= 16)
            sql << "CREATE INDEX DrugLookupExact ON DRUGS (Name, ModDate)"
                << "CREATE INDEX DrugLookup ON DRUGS (DrugLookup, ModDate)";

        sql << QStringLiteral("CREATE TABLE Comprehensive_Med_Review (CMR_date Date, Findings "
                              "Memo, Actions_interventions Memo, Recommendations Memo, Summary "
                              "Memo, CMR_mod Date, %1%2)")
                   .arg(oldKeys("[key] Long, IVRKey Long"), reviewKeyCols(true));
        if (r < 12)
            sql << "CREATE INDEX PatientKey ON Comprehensive_Med_Review (PatientKey)"
                << "CREATE INDEX PatientKey1 ON Comprehensive_Med_Review (IVRKey)";

        // Assembles the long form's column list from numbered runs and fixed literals joined with
        // ", ", then appends the old key columns and the primary review key. The order of the runs
        // is the table's column order.
        sql << QStringLiteral("CREATE TABLE Intervention_Record_Form (REVIEWDATE Date, ") +
                   QStringList{numbered("PS", 1, 6, "Text(50)"),
                               numbered("DR", 1, 6, "Text(50)"),
                               numbered("CP", 1, 5, "Text(50)"),
                               numbered("AEI", 1, 6, "Text(50)"),
                               numbered("PU", 1, 6, "Text(50)"),
                               numbered("AI", 1, 10, "Text(50)"),
                               numbered("R", 1, 10, "Text(50)"),
                               numbered("RR", 1, 3, "Text(50)"),
                               "REC Memo",
                               numbered("OEI", 1, 4, "Text(50)"),
                               numbered("OED", 1, 4, "Text(50)"),
                               "RF Memo, RECOM Memo, RECOM1 Memo, RESULTS Memo",
                               numbered("API", 1, 3, "Text(50)"),
                               numbered("APD", 1, 3, "Text(50)"),
                               numbered("cs", 1, 4, "Text(50)"),
                               numbered("NOCOM", 1, 8, "YesNo"),
                               "ClinSig Text(50), PatOutcome Text(50), ActPotCostImpMedication "
                               "Text(50), ActPotCostImpPathology Text(50), ActPotCostImpMedical "
                               "Text(50)"}
                       .join(", ") +
                   QStringLiteral(", %1%2)").arg(oldKeys("[key] Long, idnumber Long"),
                                                 reviewKeyCols(true));
        if (r < 12)
            sql << "CREATE INDEX idnumber ON Intervention_Record_Form (idnumber)"
                << "CREATE INDEX patientkey ON Intervention_Record_Form (PatientKey)";

        // DMMR exists from revision 4 and has one row per review. The string t makes each text and
        // memo column not null with an empty-string default.
        if (r >= 4) {
            const QString t = QStringLiteral(" not null DEFAULT \"\"");
            QString dmmr = QStringLiteral("CREATE TABLE DMMR (");
            if (keys())
                dmmr += QStringLiteral("PatientKey Long not null, ");
            dmmr += "Addr1 Text(40)" + t + ", Addr2 Text(40)" + t + ", Addr3 Text(40)" + t +
                    ", Suburb Text(25)" + t + ", State Text(17)" + t + ", PostCode Text(6)" + t +
                    ", Medicare Text(20)" + t + ", DVA Text(20)" + t +
                    ", IssueVision YesNo not null, IssueHearing YesNo not null, IssueLiteracy "
                    "YesNo not null, IssueSwallowing YesNo not null, IssueCognition YesNo not "
                    "null, IssueDexterity YesNo not null, IssueOther Memo" +
                    t +
                    ", VaccTetanus YesNo not null, VaccRubella YesNo not null, VaccHepA YesNo not "
                    "null, VaccHepB YesNo not null, VaccFlu YesNo not null, VaccOther Memo" +
                    t + ", SelfMedicated YesNo not null, AidsEquip Memo" + t +
                    ", ReportMethod Memo" + t + ", HandlingAndExpiry Memo" + t;
            if (r >= 10)
                dmmr += QStringLiteral(", VaccPneumococcal YesNo not null");
            // With numeric keys, the key column comes first in the list; with text keys, ReviewID
            // comes last, just before the primary key clause.
            dmmr += keys() ? QStringLiteral(", CONSTRAINT PrimaryKey PRIMARY KEY (PatientKey))")
                           : QStringLiteral(", ReviewID Text(40) not null, CONSTRAINT PrimaryKey "
                                            "PRIMARY KEY (ReviewID))");
            sql << dmmr;
        }

        // Nursing_home and Doctor share this fragment, so both gain EMail at revision 19; before
        // that it is empty and %2 contributes nothing.
        const QString email =
            r >= 19 ? QStringLiteral(", EMail Text(50) not null DEFAULT \"\"") : QString();
        // %1 and %3 pick either the numeric [key] or the text NHID as both the key column and the
        // primary key.
        sql << QStringLiteral("CREATE TABLE Nursing_home (Name Text(50), Address_line1 Text(40), "
                              "Address_line2 Text(40), Address_line3 Text(40), Suburb Text(25), "
                              "State Text(17), Postcode Text(6), Contact Text(40), Phone "
                              "Text(20), Fax Text(20), %1%2, CONSTRAINT PrimaryKey PRIMARY KEY "
                              "(%3))")
                   .arg(keys() ? "[key] Long not null" : "NHID Text(40) not null", email,
                        keys() ? "[key]" : "NHID");
        // Before 12, the numeric-keyed Doctor table also has a modified date; revision 12 is still
        // numeric but lacks that column.
        sql << QStringLiteral("CREATE TABLE Doctor (Name Text(50), Employment_Place Text(50), "
                              "Phone Text(20), Fax Text(20), Addr1 Text(40), Addr2 Text(40), "
                              "Addr3 Text(40), Suburb Text(25), State Text(17), Postcode "
                              "Text(6), %1%2, CONSTRAINT PrimaryKey PRIMARY KEY (%3))")
                   .arg(keys() ? QStringLiteral("[key] Long not null") +
                                     (r < 12 ? QStringLiteral(", modified Date") : QString())
                               : QStringLiteral("DoctorID Text(40) not null"),
                        email, keys() ? "[key]" : "DoctorID");
        // From revision 19, User_Details gains four not-null text columns with empty-string
        // defaults.
        sql << QStringLiteral("CREATE TABLE User_Details (Name Text(50), Mobile Text(20), Phone "
                              "Text(20), Addr1 Text(40), Addr2 Text(40), Suburb Text(25), "
                              "Postcode Text(6), %1%2, CONSTRAINT PrimaryKey PRIMARY KEY (%3))")
                   .arg(keys() ? "[key] Long not null" : "UserID Text(40) not null",
                        r >= 19 ? QStringLiteral(
                                      ", Fax Text(20) not null DEFAULT \"\", EMail Text(50) not "
                                      "null DEFAULT \"\", Addr3 Text(40) not null DEFAULT \"\", "
                                      "State Text(17) not null DEFAULT \"\"")
                                : QString(),
                        keys() ? "[key]" : "UserID");

        // ReportSections gains Workflow at 14. addSections() runs straight after the CREATE so
        // that its inserts follow the table.
        if (r >= 4) {
            sql << QStringLiteral("CREATE TABLE ReportSections (ReportName Text(3) not null, "
                                  "SecSeq Long not null, SecTitle Text(50) not null, SecOptional "
                                  "YesNo not null, SecPrint YesNo not null%1, CONSTRAINT "
                                  "PrimaryKey PRIMARY KEY (ReportName, SecSeq))")
                       .arg(r >= 14 ? ", Workflow Long not null" : "");
            addSections();
        }
        // From revision 9, the Abbreviations table with one seed row takes the place of the
        // single-column DRUG table that earlier revisions carry.
        if (r >= 9)
            sql << "CREATE TABLE Abbreviations (AbbreviationID Long not null, Keyword Text(20) "
                   "not null, FullText Text(255) not null, CONSTRAINT PrimaryKey PRIMARY KEY "
                   "(AbbreviationID))"
                << "CREATE INDEX AbbreviationID ON Abbreviations (AbbreviationID)"
                << "CREATE INDEX AbbreviationKeyword ON Abbreviations (Keyword)"
                << "INSERT INTO Abbreviations VALUES (1, \"bd\", \"twice a day\")";
        else
            sql << "CREATE TABLE DRUG (Name Text(50))";
        // The three single-column lookup tables exist only before revision 12.
        if (r < 12)
            sql << "CREATE TABLE Help (Topic Text(50))"
                << "CREATE TABLE Purpose (Purpose Text(100))"
                << "CREATE TABLE Result (Result Text(50))";
        // Rows are added last because they insert into tables created above.
        addRows();
    }

    // Inserts the sections of the PMP and CMR reports, one statement per row, writing the Workflow
    // value only from revision 14.
    void addSections() {
        struct S {
            const char* rn;
            int seq;
            const char* title;
            bool opt, print;
            int wf;
        };
        QList<S> rows{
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
        };
        // From revision 9, Nurse's Notes becomes CMR section 11 and Doctor's Declaration moves to
        // 12; before that, the declaration is section 11. Both sections are optional and not
        // printed.
        if (r >= 9)
            rows << S{"CMR", 11, "Nurse's Notes", true, false, 0}
                 << S{"CMR", 12, "Doctor's Declaration", true, false, 0};
        else
            rows << S{"CMR", 11, "Doctor's Declaration", true, false, 0};
        // The chained arg() calls fill the markers in order. The first fills %1 (the Workflow
        // column or nothing) and %2 (the report name); arg(s.seq) takes %3; the last call fills %4
        // to %7. At revision 14, row CMR 6 gives VALUES ("CMR", 6, "Review Findings", True, True,
        // 256).
        for (const S& s : rows)
            sql << QStringLiteral("INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, "
                                  "SecOptional, SecPrint%1) VALUES (\"%2\", %3, \"%4\", %5, %6%7)")
                       .arg(r >= 14 ? ", Workflow" : "", s.rn)
                       .arg(s.seq)
                       .arg(s.title, s.opt ? "True" : "False", s.print ? "True" : "False",
                            r >= 14 ? ", " + QString::number(s.wf) : QString());
    }

    // Seeds two facilities, two doctors, one pharmacist and three reviews with their detail rows,
    // plus one test result and one DMMR row. Dates are taken relative to the current day, so the
    // review ages hold whenever the database is built.
    void addRows() {
        const QDate today = QDate::currentDate();
        // Facilities 1 and 2; the first keeps its old sample name until revision 4.
        const QString nhCol = keys() ? "[key]" : "NHID";
        // nh(k) gives the facility key in the revision's form: the bare number before 13,
        // otherwise a quoted identifier whose first group ends in the digit k.
        auto nh = [&](int k) {
            return keys() ? QString::number(k)
                          : QStringLiteral("\"0000000%1-FFFF-FFFF-FFFF-FFFFFFFFFFFF\"").arg(k);
        };
        sql << QStringLiteral("INSERT INTO Nursing_home (Name, %1) VALUES (\"%2\", %3)")
                   .arg(nhCol, r < 4 ? "Greenhill Retirement Village" : "Example Nursing Home",
                        nh(1))
            << QStringLiteral("INSERT INTO Nursing_home (Name, %1) VALUES (\"Sunny Lodge\", %2)")
                   .arg(nhCol, nh(2));
        // Doctor and pharmacist keys follow the same shape switch: numbers before 13, quoted
        // identifiers from 13.
        const QString docCol = keys() ? "[key]" : "DoctorID";
        sql << QStringLiteral("INSERT INTO Doctor (Name, %1) VALUES (\"Dr Who\", %2)")
                   .arg(docCol, keys() ? "1" : "\"00000001-DDDD-DDDD-DDDD-DDDDDDDDDDDD\"")
            << QStringLiteral("INSERT INTO Doctor (Name, %1) VALUES (\"Dr No\", %2)")
                   .arg(docCol, keys() ? "2" : "\"00000002-DDDD-DDDD-DDDD-DDDDDDDDDDDD\"")
            << QStringLiteral("INSERT INTO User_Details (Name, %1) VALUES (\"Pat Pharmacist\", %2)")
                   .arg(keys() ? "[key]" : "UserID",
                        keys() ? "7" : "\"00000007-EEEE-EEEE-EEEE-EEEEEEEEEEEE\"");

        // Review 1 is old (100 days), 2 and 257 recent; 1 and 2 at facility 1, 257 at 2.
        struct Rev {
            int key;
            const char* surname;
            int nh;
            int age;
        };
        const Rev reviews[] = {{1, "Smith", 1, 100}, {2, "Jones", 1, 10}, {257, "Brown", 2, 5}};
        const QString rk = keys() ? "PatientKey" : "ReviewID";
        // For each review, LstModDate and IVRDate are set age days before today; review 1
        // therefore reads as last changed 100 days ago.
        for (const Rev& v : reviews) {
            QStringList cols{"Surname", "Name", "DocKey", "RelSocHist", "IVRDate", "LstModDate"};
            QStringList vals{QStringLiteral("\"%1\"").arg(v.surname),
                             "\"Ann\"",
                             "\"Dr Who\"",
                             "\"Lives alone\"",
                             dateLit(today.addDays(-v.age)),
                             dateLit(today.addDays(-v.age))};
            // Both branches append the same values, key(v.key) and nh(v.nh); only the column names
            // differ. The comma operator keeps each column append and its value append under the
            // same branch.
            if (keys())
                cols << "[key]"
                     << "NHKey",
                    vals << key(v.key) << nh(v.nh);
            else
                cols << "ReviewID"
                     << "NHID",
                    vals << key(v.key) << nh(v.nh);
            // The three workflow columns are not null from revision 14, so every Patient_Details
            // row must name them.
            if (r >= 14)
                cols << "WorkflowRequired"
                     << "WorkflowComplete"
                     << "WorkflowManual",
                    vals << "251663167"
                         << "0"
                         << "0";
            sql << QStringLiteral("INSERT INTO Patient_Details (%1) VALUES (%2)")
                       .arg(cols.join(", "), vals.join(", "));
            // Each review gets exactly one row in each of the five one-row-per-review tables,
            // keyed only by the review key. Every column not named is left for the database to
            // fill.
            sql << QStringLiteral(
                       "INSERT INTO Patient_History (SigMedHist, %1) VALUES (\"Asthma\", %2)")
                       .arg(rk, key(v.key))
                << QStringLiteral(
                       "INSERT INTO Medical_Problems (ExistingProb, %1) VALUES (Null, %2)")
                       .arg(rk, key(v.key))
                << QStringLiteral("INSERT INTO therapy (agent, %1) VALUES (\"Penicillin\", %2)")
                       .arg(rk, key(v.key))
                << QStringLiteral("INSERT INTO Comprehensive_Med_Review (Findings, %1) VALUES "
                                  "(\"Review findings\", %2)")
                       .arg(rk, key(v.key))
                << QStringLiteral(
                       "INSERT INTO Intervention_Record_Form (REC, %1) VALUES (Null, %2)")
                       .arg(rk, key(v.key));
            // Two drugs each; the first without a date of change.
            for (int d = 1; d <= 2; ++d) {
                // Each review gets two drugs: d = 1 has a Null ModDate and d = 2 has yesterday's
                // date.
                QStringList dc{"NAME", "ModDate", rk};
                QStringList dv{QStringLiteral("\"Aspirin %1 300mg tablets\"").arg(d),
                               d == 1 ? QStringLiteral("Null") : dateLit(today.addDays(-1)),
                               key(v.key)};
                // Before 12, each drug row gets its own [key] of v.key * 10 + d; review 257 gives
                // 2571 and 2572, and review 1 gives 11 and 12.
                if (r < 12)
                    dc << "[key]", dv << QString::number(v.key * 10 + d);
                if (r >= 2)
                    dc << "SeqDisplay"
                       << "SeqAdd",
                        dv << QString::number(d) << QString::number(d);
                sql << QStringLiteral("INSERT INTO DRUGS (%1) VALUES (%2)")
                           .arg(dc.join(", "), dv.join(", "));
            }
        }
        // Only review 2 gets a test result, and only review 257 gets a DMMR row, from revision 4
        // when that table exists.
        sql << QStringLiteral("INSERT INTO Test_Results (TEST, %1) VALUES (\"INR\", %2)")
                   .arg(rk, key(2));
        if (r >= 4)
            sql << QStringLiteral("INSERT INTO DMMR (%1) VALUES (%2)").arg(rk, key(257));
    }
};

// Builds the database at the revision into an empty database. False with the database's
// error and the failing statement in *failed.
inline bool build(db::Database& database, int revision, QString* failed = nullptr) {
    // Builder is aggregate-initialised with the revision and an empty statement list.
    Builder b{revision, {}};
    b.build();
    // Statements run in list order. At the first failure the function returns false at once, so
    // the statements before it stay applied and the later ones are never run.
    for (const QString& s : std::as_const(b.sql)) {
        if (!database.execute(s)) {
            // When failed is null, the message is dropped and only the return value reports the
            // failure.
            if (failed)
                *failed = s + QStringLiteral(": ") + database.lastError().text;
            return false;
        }
    }
    return true;
}

} // namespace oldreviews
