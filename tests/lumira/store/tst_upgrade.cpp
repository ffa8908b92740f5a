// The numbered schema patches on databases in the shapes older versions left them.
#include "OldReviewsDb.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/NewGuidText.h"
#include "store/OldKeyMap.h"
#include "store/ReviewSchema.h"
#include "store/ReviseDatabase.h"
#include "store/SchemaPatches.h"
#include "sys/Clock.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumira;

namespace {

// One database file in a temporary folder with its System_Parameters table open.
struct OldDb {
    // Declared first, so it is destroyed last: QTemporaryDir removes its folder on destruction,
    // and that happens only after the database and recordset on the file inside it are gone.
    QTemporaryDir dir;
    db::Database database;
    // Built from database, so it must stay declared after it. Members are constructed in
    // declaration order and destroyed in reverse, so the recordset is always torn down before its
    // database.
    db::Recordset params{database};

    // Creates a database file in the temporary folder, lays it out as the fixture's given old
    // revision, then opens System_Parameters in params. It returns false at the first step that
    // fails. Only oldreviews::build receives why, so a failure of create or openTable leaves why
    // as it was.
    bool make(int revision, QString* why) {
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        if (!database.create(path) || !oldreviews::build(database, revision, why))
            return false;
        return params.openTable(QStringLiteral("System_Parameters"));
    }
    // Closes and reopens System_Parameters so that DBRevision is read from the table as the
    // patches have since written it. It reads the record the reopened table is positioned on.
    int revision() {
        params.close();
        params.openTable(QStringLiteral("System_Parameters"));
        return params.value(QStringLiteral("DBRevision")).toInt();
    }
};

// What one table looks like, in a form two databases can be compared by.
QStringList describe(db::Database& database, const QString& table) {
    // Field lines are lowercased and sorted, and index lines are sorted separately, then fields
    // come first. Column order and name case therefore never cause a mismatch. Descriptions are
    // not part of the text.
    QStringList out;
    const db::TableDef def = database.tableDef(table);
    QStringList fields;
    // Example: a text field NAME of size 255 becomes "name type=<type> size=255 default=...
    // required=0 zerolength=...", with both flags printed as 0 or 1.
    for (const db::FieldDef& f : def.fields)
        fields << QStringLiteral("%1 type=%2 size=%3 default=%4 required=%5 zerolength=%6")
                      .arg(f.name.toLower())
                      .arg(f.type)
                      .arg(f.size)
                      .arg(f.defaultValue)
                      .arg(int(f.required))
                      .arg(int(f.allowZeroLength));
    // Sorting makes two tables with the same columns in a different order describe alike. Column
    // position is checked on its own in resizeTextColumn.
    fields.sort();
    for (const db::IndexDef& i : def.indexes)
        out << QStringLiteral("index %1 (%2) unique=%3 primary=%4")
                   .arg(i.name.toLower(), i.fields.join(QLatin1Char(',')).toLower())
                   .arg(int(i.unique))
                   .arg(int(i.primary));
    // At this point out holds only index lines. The sorted field lines are put in front of them on
    // return.
    out.sort();
    return fields + out;
}

// Table names without the system tables, meaning any name starting with "MSys" in any case. The
// names are lowercased and sorted so that two databases' lists can be compared directly.
QStringList userTables(db::Database& database) {
    QStringList names;
    for (const QString& t : database.tableNames())
        if (!t.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            names << t.toLower();
    names.sort();
    return names;
}

// Probes of a database's state, one per text:
//   "col T.C", "!col T.C", "size T.C n", "req T.C", "def T.C text" (text may be empty),
//   "idx T.I a,b", "!idx T.I", "tbl T", "!tbl T", "!query Q", "sql <select> => value".
QString probe(db::Database& database, const QString& text) {
    // Returns an empty string when the probe holds, and otherwise a message that starts with the
    // probe's own text. A leading '!' is stripped here and inverts only the kinds that look at it.
    const bool negate = text.startsWith(QLatin1Char('!'));
    const QString body = negate ? text.mid(1) : text;
    // Example: "!col DRUGS.key" gives negate true, kind "col" and rest "DRUGS.key"; "tbl DRUG"
    // gives kind "tbl" and rest "DRUG".
    const QString kind = body.section(QLatin1Char(' '), 0, 0);
    const QString rest = body.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("sql")) {
        // Splits at the first " => ". The expected value is everything after it, spaces included.
        // So "... SecSeq = 4 =>     Smoking History" expects the title with four leading spaces,
        // since the separator takes only one of the five.
        const QString select = rest.section(QStringLiteral(" => "), 0, 0);
        const QString want = rest.section(QStringLiteral(" => "), 1);
        const QVariant got = database.scalar(select);
        // Checked before comparing, so a bad SELECT reports the database's error text rather than
        // a mismatch against an empty result. The '!' prefix has no effect on sql probes.
        if (database.lastError().isSet())
            return text + QStringLiteral(": ") + database.lastError().text;
        // Compared as text: a count of 27 must match "27", and a date or boolean must match
        // exactly how QVariant renders it.
        return got.toString() == want ? QString()
                                      : text + QStringLiteral(": got ") + got.toString();
    }
    // Passes when existence differs from negate: "tbl T" needs the table, and "!tbl T" needs it
    // gone.
    if (kind == QLatin1String("tbl"))
        return database.tableExists(rest) != negate ? QString() : text;
    // Query names are matched case-insensitively against every stored query definition. The loop
    // keeps going after a match, but found stays true.
    if (kind == QLatin1String("query")) {
        bool found = false;
        for (const QString& q : database.queryDefNames())
            found = found || q.compare(rest, Qt::CaseInsensitive) == 0;
        return found != negate ? QString() : text;
    }
    // For the remaining kinds, rest is "Table.Name arg". Example: "size DRUGS.NAME 255" gives
    // table DRUGS, name NAME and arg "255". "def Patient_Details.WorkflowComplete " has a trailing
    // space, which leaves arg empty.
    const QString target = rest.section(QLatin1Char(' '), 0, 0);
    const QString arg = rest.section(QLatin1Char(' '), 1);
    const db::TableDef def = database.tableDef(target.section(QLatin1Char('.'), 0, 0));
    const QString name = target.section(QLatin1Char('.'), 1);
    // The index's field list, joined with commas, must equal arg apart from case, and in the same
    // order. "idx DRUGS.DrugDisplayOrder PatientKey,SeqDisplay" fails for an index on
    // SeqDisplay,PatientKey.
    if (kind == QLatin1String("idx")) {
        const db::IndexDef* idx = def.index(name);
        if (negate)
            return idx ? text : QString();
        if (!idx)
            return text + QStringLiteral(": no such index");
        return idx->fields.join(QLatin1Char(',')).compare(arg, Qt::CaseInsensitive) == 0
                   ? QString()
                   : text + QStringLiteral(": on ") + idx->fields.join(QLatin1Char(','));
    }
    // One field lookup serves col, size, req and def. Only col and req consult negate.
    const db::FieldDef* f = def.field(name);
    if (kind == QLatin1String("col"))
        return (f != nullptr) != negate ? QString() : text;
    // Every kind below this point needs the field to exist, so a missing column fails with its own
    // message instead of a misleading size or default.
    if (!f)
        return text + QStringLiteral(": no such field");
    // arg is read with toInt, so "size Doctor.EMail 50" compares the stored size against 50.
    if (kind == QLatin1String("size"))
        return f->size == arg.toInt() ? QString()
                                      : text + QStringLiteral(": size ") + QString::number(f->size);
    if (kind == QLatin1String("req"))
        return f->required != negate ? QString() : text;
    // A string comparison with the stored default text: "def DMMR.Addr1 \"\"" expects a default
    // made of two quote characters, while a trailing space with no text expects no default at all.
    if (kind == QLatin1String("def"))
        return f->defaultValue == arg ? QString() : text + QStringLiteral(": ") + f->defaultValue;
    // An unrecognised kind counts as a failure, so a mistyped probe can never pass silently.
    return QStringLiteral("bad probe ") + text;
}

// Runs every probe before judging, so one failure message lists all broken expectations, one per
// line. A failed QVERIFY2 here returns only from this helper; the test is still marked failed, and
// the caller's later steps still run.
void checkProbes(db::Database& database, const QStringList& probes) {
    QStringList failed;
    for (const QString& p : probes) {
        const QString r = probe(database, p);
        if (!r.isEmpty())
            failed << r;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("\n"))));
}

} // namespace

// Data-driven Qt tests: each *_data slot lists rows, and the slot of the same name runs once per
// row, reading the row with QFETCH. Every test builds its own old database in a fresh temporary
// folder.
class tst_Upgrade : public QObject {
    Q_OBJECT

private slots:
    // Each row gives two inputs and whether one OldKeyMap must return the same identifier for
    // both. Only equal non-zero numbers, including 5 and its text "5", share an identifier; zero,
    // Null and non-numeric text get a different one on each call.
    void mapOldKey_data() {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("same number") << QVariant(5) << QVariant(5) << true;
        QTest::newRow("number and its text")
            << QVariant(5) << QVariant(QStringLiteral("5")) << true;
        QTest::newRow("same bucket, other number") << QVariant(1) << QVariant(257) << false;
        QTest::newRow("negative and its low byte") << QVariant(-1) << QVariant(255) << false;
        QTest::newRow("zero is never remembered") << QVariant(0) << QVariant(0) << false;
        QTest::newRow("Null is never remembered") << QVariant() << QVariant() << false;
        QTest::newRow("text is never remembered")
            << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc")) << false;
    }
    // Maps both inputs with one map, then checks that the first result is an upper-case identifier
    // of the 8-4-4-4-12 hex shape (36 characters) and that equality matches the row.
    void mapOldKey() {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, same);
        OldKeyMap map;
        const QString a = map.MapOldKey(first);
        const QString b = map.MapOldKey(second);
        // Static, so the pattern is compiled once and reused by every row.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
        QCOMPARE(a == b, same);
        // A second map (another start-up) does not know the first one's numbers.
        OldKeyMap other;
        // Holds in every row, including those where the first map repeated itself: a new map never
        // hands back an identifier from an earlier one.
        QVERIFY(other.MapOldKey(first) != a);
    }

    // Each patch on a database of the revision before it: built at the nearest older
    // revision the fixture knows, brought forward by the patches between, then patched.
    // The patch also runs a second time over its own result (a start-up that failed later
    // retries it) and must leave the same state.
    void patch_data() {
        // The patch number and the probes that must hold after it. Expected counts and names rest
        // on the rows oldreviews::build puts into the old database.
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("probes");
        QTest::newRow("1") << 1
                           << QStringList{"!col System_Parameters.DBVersion",
                                          "col System_Parameters.DBRevision"};
        QTest::newRow("2") << 2
                           << QStringList{
                                  "sql SELECT SeqAdd FROM DRUGS WHERE [key] = 12 => 2",
                                  "sql SELECT SeqDisplay FROM DRUGS WHERE [key] = 2571 => 1",
                                  "sql SELECT count(*) FROM DRUGS WHERE SeqAdd = 1 => 3",
                                  "sql SELECT Max(SeqAdd) FROM DRUGS => 2"};
        QTest::newRow("3") << 3 << QStringList{"idx DRUGS.DrugDisplayOrder PatientKey,SeqDisplay"};
        // Patch 4 leaves 27 report sections; patch 9 raises this to 28, which moves Doctor's
        // Declaration in CMR from section 11 to 12.
        QTest::newRow("4")
            << 4
            << QStringList{"sql SELECT count(*) FROM ReportSections => 27",
                           "sql SELECT SecTitle FROM ReportSections WHERE ReportName = 'CMR' AND "
                           "SecSeq = 11 => Doctor's Declaration",
                           "sql SELECT SecTitle FROM ReportSections WHERE ReportName = 'PMP' AND "
                           "SecSeq = 4 =>     Smoking History",
                           "sql SELECT count(*) FROM ReportSections WHERE SecPrint = False => 1",
                           "col System_Parameters.Viewport",
                           "col System_Parameters.Tabs",
                           "sql SELECT count(*) FROM Nursing_home WHERE Name = 'Example Nursing "
                           "Home' => 1",
                           "col Patient_Details.Deceased",
                           "sql SELECT count(*) FROM DMMR => 0",
                           "def DMMR.Addr1 \"\"",
                           "def DMMR.IssueOther \"\"",
                           "req DMMR.Suburb",
                           "idx DMMR.PrimaryKey PatientKey"};
        QTest::newRow("5") << 5 << QStringList{"idx Patient_Details.LstModDate LstModDate"};
        // Stored only where the columns it names exist (they arrive with patch 13).
        QTest::newRow("6") << 6 << QStringList{"!query qryMostRecentReviews"};
        QTest::newRow("7") << 7 << QStringList{"col System_Parameters.PrintSynch"};
        QTest::newRow("8") << 8 << QStringList{"idx Patient_Details.OnePatient Surname,Name,NHKey"};
        QTest::newRow("9")
            << 9
            << QStringList{"!tbl DRUG",
                           "idx Abbreviations.PrimaryKey AbbreviationID",
                           "idx Abbreviations.AbbreviationKeyword Keyword",
                           "sql SELECT count(*) FROM ReportSections => 28",
                           "sql SELECT SecTitle FROM ReportSections WHERE ReportName = 'CMR' AND "
                           "SecSeq = 11 => Nurse's Notes",
                           "sql SELECT SecTitle FROM ReportSections WHERE ReportName = 'CMR' AND "
                           "SecSeq = 12 => Doctor's Declaration"};
        QTest::newRow("10") << 10
                            << QStringList{"col DMMR.VaccPneumococcal",
                                           "size System_Parameters.PrintFont 100",
                                           "size System_Parameters.PrintFontSize 3"};
        // The DRUGS.DrugDisplayOrder probe from row 3 is repeated here so the resize in patch 11
        // must keep that index. Patch 12 then drops it, and patch 13 rebuilds it on
        // ReviewID,SeqDisplay.
        QTest::newRow("11")
            << 11
            << QStringList{"size DRUGS.NAME 255",
                           "size Patient_History.PackPerDay 12",
                           "size Patient_History.CafPerDay 12",
                           "size Patient_History.AlcoPerDay 12",
                           "sql SELECT count(*) FROM DRUGS WHERE NAME Like 'Aspirin*' => 6",
                           "sql SELECT count(*) FROM Patient_History WHERE SigMedHist = 'Asthma' "
                           "=> 3",
                           "idx DRUGS.DrugDisplayOrder PatientKey,SeqDisplay"};
        QTest::newRow("12") << 12
                            << QStringList{"!col DRUGS.key",
                                           "!col DRUGS.interventionKey",
                                           "col DRUGS.PatientKey",
                                           "!idx DRUGS.DrugDisplayOrder",
                                           "!col Test_Results.key",
                                           "!col Test_Results.IVRkey",
                                           "!col Comprehensive_Med_Review.key",
                                           "!col Comprehensive_Med_Review.IVRKey",
                                           "!idx Comprehensive_Med_Review.PatientKey",
                                           "!col Intervention_Record_Form.idnumber",
                                           "!col Intervention_Record_Form.key",
                                           "!col Medical_Problems.key",
                                           "!col Patient_History.key",
                                           "!col therapy.key",
                                           "!col Patient_Details.locked",
                                           "!col Doctor.modified",
                                           "!tbl Help",
                                           "!tbl Purpose",
                                           "!tbl Result",
                                           "sql SELECT count(*) FROM DRUGS => 6"};
        // The Len(ReviewID) = 36 probe matches the 8-4-4-4-12 identifier shape checked in
        // mapOldKey (32 hex digits plus 4 dashes). A doctor matching no review or facility
        // identifier shows that the kinds do not share numbers.
        QTest::newRow("13")
            << 13
            << QStringList{
                   "!col Patient_Details.key", "!col Patient_Details.NHKey",
                   "idx Patient_Details.PrimaryKey ReviewID", "idx Patient_Details.NHID NHID",
                   "idx Patient_Details.OnePatient Surname,Name,NHID",
                   "idx DRUGS.ReviewID ReviewID", "idx DRUGS.DrugDisplayOrder ReviewID,SeqDisplay",
                   "!col DRUGS.PatientKey", "idx Test_Results.ReviewID ReviewID",
                   "idx DMMR.PrimaryKey ReviewID", "!col DMMR.PatientKey",
                   "idx Doctor.PrimaryKey DoctorID", "!col Doctor.key",
                   "idx Nursing_home.PrimaryKey NHID", "idx User_Details.PrimaryKey UserID",
                   "req Patient_History.ReviewID", "req Doctor.DoctorID",
                   // Every review's rows, in every table, under one new identifier.
                   "sql SELECT count(*) FROM DRUGS d, Patient_Details p WHERE d.ReviewID = "
                   "p.ReviewID => 6",
                   "sql SELECT count(*) FROM Patient_Details p, Patient_History h, "
                   "Medical_Problems m, therapy t, Comprehensive_Med_Review c, "
                   "Intervention_Record_Form i WHERE h.ReviewID = p.ReviewID AND m.ReviewID = "
                   "p.ReviewID AND t.ReviewID = p.ReviewID AND c.ReviewID = p.ReviewID AND "
                   "i.ReviewID = p.ReviewID => 3",
                   "sql SELECT p.Surname FROM Test_Results t, Patient_Details p WHERE t.ReviewID "
                   "= p.ReviewID => Jones",
                   "sql SELECT p.Surname FROM DMMR d, Patient_Details p WHERE d.ReviewID = "
                   "p.ReviewID => Brown",
                   // Each patient still at its facility; each doctor an identifier of its own.
                   "sql SELECT count(*) FROM Patient_Details p, Nursing_home n WHERE p.NHID = "
                   "n.NHID AND n.Name = 'Example Nursing Home' => 2",
                   "sql SELECT n.Name FROM Patient_Details p, Nursing_home n WHERE p.NHID = "
                   "n.NHID AND p.Surname = 'Brown' => Sunny Lodge",
                   "sql SELECT count(*) FROM (SELECT DISTINCT DoctorID FROM Doctor) => 2",
                   "sql SELECT count(*) FROM Doctor d, Patient_Details p WHERE d.DoctorID = "
                   "p.ReviewID OR d.DoctorID = p.NHID => 0",
                   "sql SELECT count(*) FROM Patient_Details WHERE Len(ReviewID) = 36 => 3",
                   "!query qryMostRecentReviews"};
        // A trailing space with nothing after it on a def probe demands an empty default. The
        // large workflow numbers are compared as the text that SELECT returns.
        QTest::newRow("14")
            << 14
            << QStringList{"sql SELECT WorkflowDefault FROM System_Parameters => 251663167",
                           "sql SELECT WarnReviewDaysOld FROM System_Parameters => 180",
                           "sql SELECT FollowUpDaysOld FROM System_Parameters => 14",
                           "sql SELECT count(*) FROM Patient_Details WHERE WorkflowRequired = "
                           "251663167 AND WorkflowManual = 201326592 => 3",
                           "sql SELECT Workflow FROM ReportSections WHERE ReportName = 'CMR' AND "
                           "SecSeq = 9 => 67108864",
                           "sql SELECT Workflow FROM ReportSections WHERE ReportName = 'PMP' AND "
                           "SecSeq = 1 => 1",
                           "sql SELECT Sum(Workflow) FROM ReportSections WHERE SecPrint = False "
                           "=> 0",
                           "req Patient_Details.WorkflowComplete",
                           "def Patient_Details.WorkflowComplete ",
                           "def ReportSections.Workflow ",
                           "def System_Parameters.WorkflowDefault ",
                           "col Patient_Details.Billed"};
        QTest::newRow("15") << 15
                            << QStringList{
                                   "sql SELECT DrugSortOrder FROM System_Parameters => FSID"};
        QTest::newRow("16")
            << 16
            << QStringList{"!col DRUGS.revdate",
                           "sql SELECT count(*) FROM DRUGS WHERE ModDate Is "
                           "Null => 0",
                           "sql SELECT count(*) FROM DRUGS d, Patient_Details p WHERE d.ReviewID "
                           "= p.ReviewID AND d.ModDate = p.IVRDate => 3",
                           "sql SELECT count(*) FROM DRUGS WHERE DrugLookup Is Null => 0",
                           "idx DRUGS.DrugLookupExact NAME,ModDate",
                           "idx DRUGS.DrugLookup DrugLookup,ModDate",
                           "sql SELECT count(*) FROM System_Parameters WHERE LookupPurpose = "
                           "True => 1"};
        QTest::newRow("17")
            << 17
            << QStringList{"col Patient_Details.Selected", "idx Patient_Details.Selected Selected",
                           // More than 60 days old: done, posted and billed.
                           "sql SELECT WorkflowComplete FROM Patient_Details WHERE Surname = "
                           "'Smith' => 234885951",
                           "sql SELECT count(*) FROM Patient_Details WHERE Billed = #1 Jan 1900# "
                           "AND Sent = #1 Jan 1900# => 1",
                           // Recent: what its filled-in fields show, plus details and drugs.
                           "sql SELECT WorkflowComplete FROM Patient_Details WHERE Surname = "
                           "'Jones' => 311",
                           "sql SELECT count(*) FROM Patient_Details WHERE Sent Is Null => 2"};
        // The size and index probes of rows 11 and 16 again: patch 18 must keep both the
        // 255-character NAME and the DrugLookupExact index on NAME,ModDate.
        QTest::newRow("18") << 18
                            << QStringList{"size DRUGS.NAME 255",
                                           "idx DRUGS.DrugLookupExact NAME,ModDate"};
        QTest::newRow("19") << 19
                            << QStringList{"def Nursing_home.EMail \"\"",
                                           "req Nursing_home.EMail",
                                           "size Doctor.EMail 50",
                                           "req User_Details.State",
                                           "size User_Details.Fax 20",
                                           "size User_Details.Addr3 40",
                                           "sql SELECT count(*) FROM Doctor WHERE EMail = '' => 2"};
        QTest::newRow("20") << 20
                            << QStringList{"col Doctor.LstModDate",
                                           "sql SELECT count(*) FROM Doctor WHERE LstModDate = "
                                           "Date() => 2"};
    }
    // The fixture starts at the last listed revision that is at most number − 1, or at 0 if none
    // is. Example: with revisions 0, 9 and 12 listed, number 11 builds at 9, applies patch 10,
    // then tests patch 11.
    void patch() {
        QFETCH(int, number);
        QFETCH(QStringList, probes);
        int start = 0;
        for (int r : oldreviews::kRevisions)
            if (r <= number - 1)
                start = r;
        OldDb old;
        QString why;
        QVERIFY2(old.make(start, &why), qPrintable(why));
        // One SchemaPatches instance serves all the patches in this run, working on the fixture's
        // database and its open System_Parameters recordset.
        SchemaPatches patches(old.database, old.params);
        // ApplyPatch returns -1 on success. Every patch between the fixture revision and the one
        // under test must succeed, and the first failure ends the test with that patch's pending
        // error text.
        for (int n = start + 1; n < number; ++n)
            QVERIFY2(
                patches.ApplyPatch(n) == -1,
                qPrintable(QStringLiteral("patch %1: %2").arg(n).arg(patches.pendingError().text)));
        // The patch under test is then checked against its probes. After that it is applied again
        // and the same probes must still hold, so a rerun over its own result changes nothing.
        QCOMPARE(patches.ApplyPatch(number), -1);
        checkProbes(old.database, probes);
        // The patches use old.params, so the System_Parameters recordset must still be open after
        // a patch for the rerun and for later patches.
        QVERIFY(old.params.isOpen());
        QCOMPARE(patches.ApplyPatch(number), -1);
        checkProbes(old.database, probes);
    }

    // Whatever revision a database is at, it ends at the current one with all its rows.
    void upgradeToCurrent_data() {
        QTest::addColumn<int>("revision");
        // One row per revision the fixture can build, named for example "revision 9".
        for (int r : oldreviews::kRevisions)
            QTest::newRow(qPrintable(QStringLiteral("revision %1").arg(r))) << r;
    }
    void upgradeToCurrent() {
        QFETCH(int, revision);
        OldDb old;
        QString why;
        QVERIFY2(old.make(revision, &why), qPrintable(why));
        QStringList seen;
        // Records each progress callback in order: upgrading(true) as "upgrading",
        // upgrading(false) as "done", and each advance. The test requires the first entry to be
        // "upgrading" and the last to be "done".
        ReviseProgress hooks;
        hooks.upgrading = [&seen](bool on) { seen << (on ? "upgrading" : "done"); };
        hooks.advance = [&seen]() { seen << "advance"; };
        // Runs every pending patch and reports the outcome, plus the failing patch and its error
        // when there is one.
        const ReviseResult result = ReviseDatabase(old.database, old.params, hooks);
        QVERIFY2(
            result.outcome == ReviseResult::Current,
            qPrintable(QStringLiteral("patch %1: %2").arg(result.patch).arg(result.error.text)));
        // revision() reopens System_Parameters, so this reads the revision number as the upgrade
        // stored it.
        QCOMPARE(old.revision(), ReviewSchema::kCurrentRevision);
        QCOMPARE(seen.first(), QStringLiteral("upgrading"));
        QCOMPARE(seen.last(), QStringLiteral("done"));
        // Row counts show no review, drug, facility, doctor or user was lost. The joins show that
        // identifiers made from the same old number for different kinds of record never coincide.
        checkProbes(old.database,
                    {"sql SELECT count(*) FROM Patient_Details => 3",
                     "sql SELECT count(*) FROM DRUGS d, Patient_Details p WHERE d.ReviewID = "
                     "p.ReviewID => 6",
                     "sql SELECT count(*) FROM Test_Results => 1",
                     "sql SELECT count(*) FROM Nursing_home => 2",
                     "sql SELECT count(*) FROM Doctor => 2",
                     "sql SELECT count(*) FROM User_Details => 1",
                     "sql SELECT Company FROM System_Parameters => Old Pharmacy",
                     // Review 1, facility 1 and the pharmacist each keep an identifier of
                     // their own kind.
                     "sql SELECT count(*) FROM Patient_Details p, Nursing_home n WHERE "
                     "p.ReviewID = n.NHID => 0",
                     "sql SELECT count(*) FROM Patient_Details p, User_Details u WHERE "
                     "p.ReviewID = u.UserID OR p.NHID = u.UserID => 0",
                     "sql SELECT count(*) FROM Patient_Details p, Nursing_home n WHERE "
                     "p.NHID = n.NHID => 3"});
    }

    // An upgraded database has exactly the tables, columns, defaults, required flags and
    // indexes of a new one, the same report layouts and the same settings.
    void upgradedSchemaIsNewSchema() {
        OldDb old;
        QString why;
        // Starts from the oldest fixture revision so that every patch takes part. ReviseDatabase
        // is called here without progress hooks.
        QVERIFY2(old.make(0, &why), qPrintable(why));
        const ReviseResult result = ReviseDatabase(old.database, old.params);
        QVERIFY2(
            result.outcome == ReviseResult::Current,
            qPrintable(QStringLiteral("patch %1: %2").arg(result.patch).arg(result.error.text)));
        old.params.close();

        // A blank database made by the schema code itself, in a folder of its own, opened as a
        // second connection for comparison.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LMBlank.mdb"));
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &why),
                 qPrintable(why));
        db::Database fresh;
        QVERIFY(fresh.open(path));

        // Table names first; then, table by table, the describe() text. On a mismatch both
        // descriptions are printed one item per line.
        QCOMPARE(userTables(old.database), userTables(fresh));
        for (const QString& table : userTables(fresh)) {
            const QStringList upgraded = describe(old.database, table);
            const QStringList created = describe(fresh, table);
            QVERIFY2(upgraded == created,
                     qPrintable(table + QStringLiteral(":\n upgraded: ") +
                                upgraded.join(QStringLiteral("\n  ")) + QStringLiteral("\n new: ") +
                                created.join(QStringLiteral("\n  "))));
        }
        // Query names are compared in the order each database returns them.
        QCOMPARE(old.database.queryDefNames(), fresh.queryDefNames());

        // Reads every row as its values joined by '|'. If the SELECT cannot be opened, the result
        // is a one-entry list holding the error text, so the QCOMPARE shows the error instead of
        // crashing.
        auto rows = [](db::Database& d, const QString& sql) {
            db::Recordset rs(d);
            QStringList out;
            if (!rs.open(sql, db::RecordsetType::Snapshot))
                return QStringList{rs.lastError().text};
            for (; !rs.eof(); rs.moveNext()) {
                QStringList values;
                for (int c = 0; c < rs.fieldNames().size(); ++c)
                    values << rs.value(c).toString();
                out << values.join(QLatin1Char('|'));
            }
            return out;
        };
        // Ordered by report and sequence, so the comparison does not depend on the order the rows
        // were inserted.
        const QString sections = QStringLiteral(
            "SELECT ReportName, SecSeq, SecTitle, SecOptional, SecPrint, Workflow FROM "
            "ReportSections ORDER BY ReportName, SecSeq");
        QCOMPARE(rows(old.database, sections), rows(fresh, sections));
        const QString settings = QStringLiteral(
            "SELECT DBRevision, Viewport, Tabs, PrintSynch, PrintFont, PrintFontSize, "
            "WarnReviewDaysOld, FollowUpDaysOld, WorkflowDefault, DrugSortOrder, LookupPurpose "
            "FROM System_Parameters");
        QCOMPARE(rows(old.database, settings), rows(fresh, settings));
    }

    // A patch that cannot be applied stops the upgrade there; the revision says which
    // patches are in, and the next start retries from the failed one.
    void failedPatchStopsAndResumes() {
        OldDb old;
        QString why;
        QVERIFY2(old.make(0, &why), qPrintable(why));
        // Removes DRUGS by renaming it, or by dropping it if the rename fails; || tries DROP only
        // when ALTER fails. Either way DRUGS is gone before the upgrade starts.
        QVERIFY(old.database.execute(QStringLiteral("ALTER TABLE DRUGS RENAME TO Medicines")) ||
                old.database.execute(QStringLiteral("DROP TABLE DRUGS")));
        const ReviseResult failed = ReviseDatabase(old.database, old.params);
        // The enum is cast to int so QCOMPARE compares, and on failure prints, plain numbers.
        QCOMPARE(int(failed.outcome), int(ReviseResult::PatchFailed));
        // Patch 1 still succeeds without DRUGS, and patch 2 is the first to fail. The revision
        // read back is 1, showing that the stored number counts only the patches that went in.
        QCOMPARE(failed.patch, 2);
        QVERIFY(failed.error.isSet());
        QCOMPARE(old.revision(), 1);
    }

    // The new size, the expected return (-1 for success, 0 for refusal) and the size NAME must
    // have afterwards. The fixture's NAME holds 100 characters, so 10 is refused and the column
    // stays at 100.
    void resizeTextColumn_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("sizeAfter");
        QTest::newRow("already that size: nothing changes") << 100 << -1 << 100;
        QTest::newRow("larger") << 255 << -1 << 255;
        QTest::newRow("too small for a row: table kept") << 10 << 0 << 100;
    }
    // Checks everything a resize must keep: the field description, the column's place in the field
    // order, and the rows. It also checks that no column named NAME_WrongSize is left behind.
    void resizeTextColumn() {
        QFETCH(int, size);
        QFETCH(int, result);
        QFETCH(int, sizeAfter);
        OldDb old;
        QString why;
        QVERIFY2(old.make(0, &why), qPrintable(why));
        // A description is set before resizing so that losing it during the resize would show in
        // the check below.
        QVERIFY(old.database.setFieldDescription(QStringLiteral("DRUGS"), QStringLiteral("NAME"),
                                                 QStringLiteral("medication name")));
        const QStringList before = describe(old.database, QStringLiteral("DRUGS"));
        // Finds the index of the field named exactly "NAME" (case-sensitive) in the table's field
        // list, or -1 if there is none.
        auto positionOfName = [&old]() {
            const db::TableDef def = old.database.tableDef(QStringLiteral("DRUGS"));
            for (int i = 0; i < def.fields.size(); ++i)
                if (def.fields.at(i).name == QLatin1String("NAME"))
                    return i;
            return -1;
        };
        const int position = positionOfName();
        QVERIFY(position >= 0);
        SchemaPatches patches(old.database, old.params);
        QCOMPARE(patches.ResizeTextColumn(QStringLiteral("DRUGS"), QStringLiteral("NAME"), size),
                 result);
        const db::TableDef after = old.database.tableDef(QStringLiteral("DRUGS"));
        QCOMPARE(after.field(QStringLiteral("NAME"))->size, sizeAfter);
        QCOMPARE(after.field(QStringLiteral("NAME"))->description,
                 QStringLiteral("medication name"));
        QCOMPARE(positionOfName(), position);
        QVERIFY(!after.field(QStringLiteral("NAME_WrongSize")));
        // When the size ends at 100, either because it was already that size or because the resize
        // was refused, the whole DRUGS description must be unchanged.
        if (sizeAfter == 100)
            QCOMPARE(describe(old.database, QStringLiteral("DRUGS")), before);
        checkProbes(old.database, {"sql SELECT count(*) FROM DRUGS WHERE NAME = 'Aspirin 2 300mg "
                                   "tablets' => 3"});
    }

    // Two tables holding the same old review number end with the same identifier.
    void convertKeyColumns() {
        OldDb old;
        QString why;
        // Built at revision 12, where the tables still carry their old PatientKey columns.
        QVERIFY2(old.make(12, &why), qPrintable(why));
        SchemaPatches patches(old.database, old.params);
        // Both conversions must return -1. The shared agent shows that therapy and Test_Results
        // rows with the same old PatientKey now carry the same ReviewID.
        QCOMPARE(patches.ConvertKeyColumns(QStringLiteral("therapy"), true,
                                           QStringLiteral("PatientKey"), {}, {}),
                 -1);
        QCOMPARE(patches.ConvertKeyColumns(QStringLiteral("Test_Results"), false,
                                           QStringLiteral("PatientKey"), {}, {}),
                 -1);
        QCOMPARE(old.database
                     .scalar(QStringLiteral("SELECT t.agent FROM therapy t, Test_Results r WHERE "
                                            "t.ReviewID = r.ReviewID"))
                     .toString(),
                 QStringLiteral("Penicillin"));
        // A table that does not exist cannot be converted.
        QCOMPARE(patches.ConvertKeyColumns(QStringLiteral("NoSuchTable"), true,
                                           QStringLiteral("PatientKey"), {}, {}),
                 0);
        // The 0 return comes with an error held in pendingError, the same place the patch loop
        // reads failure text from.
        QVERIFY(patches.pendingError().isSet());
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication and runs every private slot of
// tst_Upgrade. The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_Upgrade)
#include "tst_upgrade.moc"
