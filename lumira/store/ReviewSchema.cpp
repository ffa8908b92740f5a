/*
 * Builds the Jet SQL that makes new reviews and notes databases, and runs it. reviewsDdl holds the
 * table and index definitions. ReviewsSchemaStatements adds the default report layout rows from
 * kSections and one System_Parameters row, and CreateReviewsSchema runs that list in one
 * transaction through runAll. ReviewsSchemaTables and ReviewsSchemaIndexes pass the same DDL
 * through db::JetSql::translate and parse the engine statements back into table names and index
 * definitions, so those lists come from the very statements a new file is made with.
 * CreateDatabaseFile makes the file, fills it with either schema and deletes it again on failure.
 */
#include "ReviewSchema.h"

#include "db/Database.h"
#include "db/JetSql.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace ReviewSchema {

namespace {

// Joins typed, numbered column definitions with commas, with both bounds included:
// numbered("Prob", 1, 3, "YesNo") gives "Prob1 YesNo, Prob2 YesNo, Prob3 YesNo". When from exceeds
// to, the result is the empty string.
QString numbered(const QString& prefix, int from, int to, const QString& type) {
    QStringList cols;
    for (int i = from; i <= to; ++i)
        cols << prefix + QString::number(i) + QLatin1Char(' ') + type;
    return cols.join(QStringLiteral(", "));
}

// Jet DDL, run through the same translator as every other statement of the program.
QStringList reviewsDdl() {
    // Each DMMR text and memo column gets this suffix, which makes it required with an
    // empty-string default. An insert that leaves these columns out then stores the empty string
    // instead of breaking the not null rule.
    const QString dmmrText = QStringLiteral(" not null DEFAULT \"\"");
    // Order matters here. Each CREATE INDEX follows the CREATE TABLE of its table, and
    // ReviewsSchemaStatements relies on ReportSections and System_Parameters existing before their
    // rows are inserted. Each keyed table names its constraint PrimaryKey, which is the name
    // ReviewsSchemaIndexes tests to mark primary indexes.
    return {
        QStringLiteral(
            "CREATE TABLE Patient_Details (Surname Text(50), Name Text(50), Gender Text(50), "
            "DOB Date, Height Text(7), Weight Text(7), DocKey Text(50), PensionNum Text(50), "
            "SafetyNetNum Text(50), Bed_RoomNum Text(50), Phone Text(50), Generic YesNo, MDU "
            "YesNo, "
            "RelSocHist Memo, FstRevDate Date, LstRevDate Date, LstModDate Date, DispNum Long, "
            "original YesNo, Comments Memo, IVRDate Date, Deceased YesNo not null, "
            "ReviewID Text(40) not null, NHID Text(40), WorkflowRequired Long not null, "
            "WorkflowComplete Long not null, WorkflowManual Long not null, Sent Date, Billed Date, "
            "Selected YesNo, CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),
        QStringLiteral("CREATE INDEX NHID ON Patient_Details (NHID)"),
        QStringLiteral("CREATE INDEX OnePatient ON Patient_Details (Surname, Name, NHID)"),
        QStringLiteral("CREATE INDEX LstModDate ON Patient_Details (LstModDate)"),
        QStringLiteral("CREATE INDEX Selected ON Patient_Details (Selected)"),

        QStringLiteral(
            "CREATE TABLE Patient_History (NeverSmoke YesNo, Smoked YesNo, PackPerDay Text(12), "
            "SmokeYears Text(3), SmokeStop YesNo, SmokeYearStop Text(3), SmokeHist Text(100), "
            "NeverCaf YesNo, Caf YesNo, CafPerDay Text(12), CafStop YesNo, CafYearStop Text(3), "
            "CafHist Text(100), AlcoNever YesNo, Alco YesNo, AlcoPerDay Text(12), AlcoStop YesNo, "
            "AlcoYearStop Text(3), AlcoHist Text(100), NADietHist YesNo, NumMeals Text(3), "
            "FoodRest Memo, SigMedHist Memo, SigSurgHist Memo, AlcoPer Text(5), "
            "ReviewID Text(40) not null, CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE Medical_Problems (") +
            numbered(QStringLiteral("Prob"), 1, 34, QStringLiteral("YesNo")) +
            QStringLiteral(", ExistingProb Memo, ReviewID Text(40) not null, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE therapy (agent Memo, reaction Memo, approxdate Memo, "
                       "Comments Memo, ReviewID Text(40) not null, "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE Test_Results ([DATE] Text(15), TEST Memo, RESULT Memo, "
                       "ReviewID Text(40))"),
        QStringLiteral("CREATE INDEX ReviewID ON Test_Results (ReviewID)"),

        QStringLiteral("CREATE TABLE DRUGS (NAME Text(255), STRENGTH Text(100), START Text(50), "
                       "STOP Text(50), PRESCRIBER Text(100), PURPOSE Text(100), COMMENTS Memo, "
                       "ModDate Date, SeqDisplay Double, SeqAdd Long, ReviewID Text(40), "
                       "DrugLookup Text(50))"),
        QStringLiteral("CREATE INDEX ReviewID ON DRUGS (ReviewID)"),
        QStringLiteral("CREATE INDEX DrugDisplayOrder ON DRUGS (ReviewID, SeqDisplay)"),
        QStringLiteral("CREATE INDEX DrugLookupExact ON DRUGS (Name, ModDate)"),
        QStringLiteral("CREATE INDEX DrugLookup ON DRUGS (DrugLookup, ModDate)"),

        QStringLiteral("CREATE TABLE Comprehensive_Med_Review (CMR_date Date, Findings Memo, "
                       "Actions_interventions Memo, Recommendations Memo, Summary Memo, "
                       "CMR_mod Date, ReviewID Text(40) not null, "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE Intervention_Record_Form (REVIEWDATE Date, ") +
            QStringList{numbered(QStringLiteral("PS"), 1, 6, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("DR"), 1, 6, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("CP"), 1, 5, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("AEI"), 1, 6, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("PU"), 1, 6, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("AI"), 1, 10, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("R"), 1, 10, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("RR"), 1, 3, QStringLiteral("Text(50)")),
                        QStringLiteral("REC Memo"),
                        numbered(QStringLiteral("OEI"), 1, 4, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("OED"), 1, 4, QStringLiteral("Text(50)")),
                        QStringLiteral("RF Memo, RECOM Memo, RECOM1 Memo, RESULTS Memo"),
                        numbered(QStringLiteral("API"), 1, 3, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("APD"), 1, 3, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("cs"), 1, 4, QStringLiteral("Text(50)")),
                        numbered(QStringLiteral("NOCOM"), 1, 8, QStringLiteral("YesNo")),
                        QStringLiteral("ClinSig Text(50), PatOutcome Text(50), "
                                       "ActPotCostImpMedication Text(50), "
                                       "ActPotCostImpPathology Text(50), "
                                       "ActPotCostImpMedical Text(50)")}
                .join(QStringLiteral(", ")) +
            QStringLiteral(", ReviewID Text(40) not null, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE DMMR (Addr1 Text(40)") + dmmrText +
            QStringLiteral(", Addr2 Text(40)") + dmmrText + QStringLiteral(", Addr3 Text(40)") +
            dmmrText + QStringLiteral(", Suburb Text(25)") + dmmrText +
            QStringLiteral(", State Text(17)") + dmmrText + QStringLiteral(", PostCode Text(6)") +
            dmmrText + QStringLiteral(", Medicare Text(20)") + dmmrText +
            QStringLiteral(", DVA Text(20)") + dmmrText +
            QStringLiteral(", IssueVision YesNo not null, IssueHearing YesNo not null, "
                           "IssueLiteracy YesNo not null, IssueSwallowing YesNo not null, "
                           "IssueCognition YesNo not null, IssueDexterity YesNo not null, "
                           "IssueOther Memo") +
            dmmrText +
            QStringLiteral(", VaccTetanus YesNo not null, VaccRubella YesNo not null, "
                           "VaccHepA YesNo not null, VaccHepB YesNo not null, "
                           "VaccFlu YesNo not null, VaccOther Memo") +
            dmmrText + QStringLiteral(", SelfMedicated YesNo not null, AidsEquip Memo") + dmmrText +
            QStringLiteral(", ReportMethod Memo") + dmmrText +
            QStringLiteral(", HandlingAndExpiry Memo") + dmmrText +
            QStringLiteral(", VaccPneumococcal YesNo not null, ReviewID Text(40) not null, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY (ReviewID))"),

        QStringLiteral("CREATE TABLE Nursing_home (Name Text(50), Address_line1 Text(40), "
                       "Address_line2 Text(40), Address_line3 Text(40), Suburb Text(25), "
                       "State Text(17), Postcode Text(6), Contact Text(40), Phone Text(20), "
                       "Fax Text(20), NHID Text(40) not null, "
                       "EMail Text(50) not null DEFAULT \"\", "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (NHID))"),

        QStringLiteral("CREATE TABLE Doctor (Name Text(50), Employment_Place Text(50), "
                       "Phone Text(20), Fax Text(20), EMail Text(50) not null DEFAULT \"\", "
                       "Addr1 Text(40), Addr2 Text(40), Addr3 Text(40), Suburb Text(25), "
                       "State Text(17), Postcode Text(6), DoctorID Text(40) not null, "
                       "LstModDate Date, CONSTRAINT PrimaryKey PRIMARY KEY (DoctorID))"),

        QStringLiteral("CREATE TABLE User_Details (Name Text(50), Mobile Text(20), Phone Text(20), "
                       "Fax Text(20) not null DEFAULT \"\", EMail Text(50) not null DEFAULT \"\", "
                       "Addr1 Text(40), Addr2 Text(40), Addr3 Text(40) not null DEFAULT \"\", "
                       "Suburb Text(25), State Text(17) not null DEFAULT \"\", Postcode Text(6), "
                       "UserID Text(40) not null, CONSTRAINT PrimaryKey PRIMARY KEY (UserID))"),

        QStringLiteral("CREATE TABLE ReportSections (ReportName Text(3) not null, "
                       "SecSeq Long not null, SecTitle Text(50) not null, "
                       "SecOptional YesNo not null, SecPrint YesNo not null, "
                       "Workflow Long not null, "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (ReportName, SecSeq))"),

        QStringLiteral("CREATE TABLE Abbreviations (AbbreviationID Long not null, "
                       "Keyword Text(20) not null, FullText Text(255) not null, "
                       "CONSTRAINT PrimaryKey PRIMARY KEY (AbbreviationID))"),
        QStringLiteral("CREATE INDEX AbbreviationID ON Abbreviations (AbbreviationID)"),
        QStringLiteral("CREATE INDEX AbbreviationKeyword ON Abbreviations (Keyword)"),

        QStringLiteral("CREATE TABLE System_Parameters (Company Text(100), Version Text(10), "
                       "DBRevision Long, Viewport YesNo, Tabs YesNo, PrintSynch Long, "
                       "PrintFont Text(100), Preview YesNo, PrintAll YesNo, Copies Long, "
                       "PrintFontSize Text(3), WarnReviewDaysOld Long not null, "
                       "FollowUpDaysOld Long not null, WorkflowDefault Long not null, "
                       "DrugSortOrder Text(50), LookupPurpose YesNo)"),
    };
}

// One default ReportSections row: the report code, the position within that report, the title, the
// SecOptional and SecPrint flags, and the Workflow number stored with it.
struct SectionRow {
    const char* report;
    // Becomes SecSeq. Together with report it forms the ReportSections primary key, so no two rows
    // may share both values.
    int seq;
    const char* title;
    bool optional;
    bool print;
    // Written unchanged into the Workflow column. Several sections share a value, such as 512 for
    // CMR rows 7 and 8.
    int workflow;
};

// Report layouts of a new database; leading spaces indent sub-sections.
const SectionRow kSections[] = {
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

} // namespace

// Returns the DDL, then one INSERT per kSections row, then the single System_Parameters row.
// CreateReviewsSchema runs them in exactly this order.
QStringList ReviewsSchemaStatements() {
    QStringList statements = reviewsDdl();
    for (const SectionRow& s : kSections) {
        QString title = QString::fromUtf8(s.title);
        // The title goes inside a double-quoted Jet literal, so an embedded double quote is
        // doubled: A "B" becomes A ""B"". Apostrophes, as in Pharmacist's Declaration, need
        // nothing because the literal is not single-quoted.
        title.replace(QLatin1Char('"'), QLatin1String("\"\""));
        // The booleans are written as the Jet words True and False. The three-argument arg fills
        // %3, %4 and %5 in one pass, and the last arg fills %6. For example, CMR row 9 becomes
        // VALUES ("CMR", 9, "Summary of Results / Outcomes", True, True, 67108864).
        statements << QStringLiteral("INSERT INTO ReportSections (ReportName, SecSeq, SecTitle, "
                                     "SecOptional, SecPrint, Workflow) VALUES (\"%1\", %2, \"%3\", "
                                     "%4, %5, %6)")
                          .arg(QLatin1String(s.report))
                          .arg(s.seq)
                          .arg(title, s.optional ? QStringLiteral("True") : QStringLiteral("False"),
                               s.print ? QStringLiteral("True") : QStringLiteral("False"))
                          .arg(s.workflow);
    }
    // This is the one settings row. DBRevision is written as 20, the same as kCurrentRevision, so
    // ReviseDatabase on a new file tries patch 21, gets 1 back and applies nothing. PrintSynch,
    // PrintFont and PrintFontSize start as Null. The 180 and 14 here are the values patch14 writes
    // into upgraded files.
    statements << QStringLiteral(
        "INSERT INTO System_Parameters (Company, Version, DBRevision, Viewport, Tabs, PrintSynch, "
        "PrintFont, Preview, PrintAll, Copies, PrintFontSize, WarnReviewDaysOld, FollowUpDaysOld, "
        "WorkflowDefault, DrugSortOrder, LookupPurpose) VALUES (\"\", \"\", 20, False, False, "
        "Null, Null, False, False, 1, Null, 180, 14, 251663167, \"FSID\", True)");
    return statements;
}

namespace {

// Takes an identifier as the translator writes it and returns the bare name. A quoted "A""B" gives
// A"B. A bare name such as DRUGS comes back unchanged, and so does a lone ", which starts and ends
// with a quote but is shorter than two characters.
QString unquoted(QString name) {
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() >= 2)
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return name;
}

// What the translator makes of the schema's DDL: the engine's statements, read back for the
// names they create.
QStringList translatedDdl() {
    QStringList out;
    // translate can yield several engine statements for one Jet statement. All of them are kept,
    // in order, so the parsers below see every CREATE the engine would run.
    for (const QString& statement : reviewsDdl())
        out << db::JetSql::translate(statement).statements;
    return out;
}

} // namespace

// Collects table names from the translated CREATE TABLE statements, in DDL order. Other
// statements, such as the index ones, do not match and are skipped.
QStringList ReviewsSchemaTables() {
    // The name is either a double-quoted identifier whose inner quotes are doubled, or the run of
    // non-space characters after CREATE TABLE. Because the pattern is static, it is compiled only
    // once.
    static const QRegularExpression re(QStringLiteral("^CREATE TABLE (\"(?:[^\"]|\"\")*\"|\\S+)"));
    QStringList tables;
    for (const QString& sql : translatedDdl()) {
        const QRegularExpressionMatch m = re.match(sql);
        if (m.hasMatch())
            tables << unquoted(m.captured(1));
    }
    return tables;
}

// Parses each translated CREATE INDEX into its table, bare index name, field list, unique flag and
// primary flag. Statements that do not match are skipped.
QList<SchemaIndex> ReviewsSchemaIndexes() {
    // The groups are: 1, the optional UNIQUE; 2, the index name, which must be double-quoted; 3,
    // the table, quoted or bare; 4, everything inside the final parentheses, that is, the column
    // list.
    static const QRegularExpression re(QStringLiteral(
        "^CREATE (UNIQUE )?INDEX (\"(?:[^\"]|\"\")*\") ON (\"(?:[^\"]|\"\")*\"|\\S+) "
        "\\((.*)\\)$"));
    QList<SchemaIndex> indexes;
    for (const QString& sql : translatedDdl()) {
        const QRegularExpressionMatch m = re.match(sql);
        if (!m.hasMatch())
            continue;
        SchemaIndex i;
        i.table = unquoted(m.captured(3));
        const QString full = unquoted(m.captured(2));
        // Example: for a captured "DRUGS.DrugLookup" on table DRUGS, the five characters of the
        // table and the dot are dropped, leaving DrugLookup.
        i.index.name = full.mid(i.table.size() + 1); // the translator writes "table.index"
        // The column list is split at commas, and each part is trimmed and unquoted, so
        // "DrugLookup", "ModDate" yields DrugLookup and ModDate.
        for (const QString& c : m.captured(4).split(QLatin1Char(',')))
            i.index.fields << unquoted(c.trimmed());
        i.index.unique = !m.captured(1).isEmpty();
        // Primary is judged by name alone, which matches the PrimaryKey constraint name that every
        // keyed table in reviewsDdl uses.
        i.index.primary =
            i.index.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
        indexes << i;
    }
    return indexes;
}

namespace {
// Runs the statements in one transaction; on failure nothing is left and the error is kept.
bool runAll(db::Database& database, const QStringList& statements) {
    if (!database.beginTrans())
        return false;
    for (const QString& statement : statements) {
        if (!database.execute(statement)) {
            // The error is copied before the rollback and put back after it, so the caller's
            // lastError describes the failed statement rather than anything the rollback left.
            const db::Error e = database.lastError();
            database.rollback();
            database.restoreError(e);
            return false;
        }
    }
    // An empty list still opens and commits a transaction. The commit's own success or failure is
    // what the caller gets.
    return database.commitTrans();
}
} // namespace

// Every statement of a reviews database runs in one runAll transaction. The database must not hold
// these tables yet, or the first CREATE TABLE that meets one fails and nothing is kept.
bool CreateReviewsSchema(db::Database& database) {
    return runAll(database, ReviewsSchemaStatements());
}

namespace {
// Shared by NotesSchemaStatements and AddOwnDrugsTable, so a new notes file and an upgraded one
// get the same table and the same unique index.
QStringList OwnDrugsStatements() {
    return {QStringLiteral("CREATE TABLE OwnDrugs (OwnDrugID Long not null, Drug Text(255))"),
            QStringLiteral("CREATE UNIQUE INDEX OwnDrugID ON OwnDrugs (OwnDrugID)")};
}
} // namespace

// Also available on its own, so the index can be made by itself with the same text that a new
// notes file uses.
QString NotesIdIndexStatement() {
    return QStringLiteral("CREATE UNIQUE INDEX NotesID ON Notes (NotesID)");
}

// Gives the Notes table, its key index, then the OwnDrugs table and index. A new notes file
// therefore has OwnDrugs from the start, and AddOwnDrugsTable finds nothing to do on it.
QStringList NotesSchemaStatements() {
    return QStringList{QStringLiteral("CREATE TABLE Notes (NotesID Long not null, Keywords "
                                      "Text(255), FullText Memo)"),
                       NotesIdIndexStatement()} +
           OwnDrugsStatements();
}

bool CreateNotesSchema(db::Database& database) {
    return runAll(database, NotesSchemaStatements());
}

// Returns true at once when the table exists, so repeated calls are harmless. Otherwise both
// OwnDrugs statements run in one transaction.
bool AddOwnDrugsTable(db::Database& database) {
    if (database.tableExists(QString::fromLatin1(kOwnDrugsTable)))
        return true;
    return runAll(database, OwnDrugsStatements());
}

// error may be null. The database file is created first; if that fails, nothing else happens and
// the create error is reported.
bool CreateDatabaseFile(const QString& path, Kind kind, QString* error) {
    db::Database database;
    if (!database.create(path)) {
        if (error)
            *error = database.lastError().text;
        return false;
    }
    // Any Kind other than Reviews gets the notes schema.
    const bool ok =
        kind == Kind::Reviews ? CreateReviewsSchema(database) : CreateNotesSchema(database);
    // The error text is read before close, so it belongs to the failed schema step.
    if (!ok && error)
        *error = database.lastError().text;
    database.close();
    if (!ok) {
        // The sidecar names are built from path: reviews.db also removes reviews.db-wal and
        // reviews.db-shm. A false result from QFile::remove for a file that is not there is
        // ignored.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    return ok;
}

} // namespace ReviewSchema
