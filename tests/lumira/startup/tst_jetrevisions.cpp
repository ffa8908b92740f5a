// A reviews database and a notes database in the Access (Jet) format, as older program
// versions left them at several schema revisions, met by the real lumira program: converted,
// brought to revision 20, every value as it was written, the original files kept unchanged;
// a damaged one refused by name.
#include "../../support/JetCopy.h"
#include "../../support/SharedFiles.h"
#include "../store/OldReviewsDb.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "editor/frmPMP.h"
#include "helpers/AppState.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "helpers/Version.h"
#include "mainwindow/frmMain.h"
#include "store/ReviewSchema.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One value of the review written into the Access file, and expected back after the
// upgrade: table, field, value, and the first revision whose schema has the field.
struct Expected {
    // The value 0 in since means the field exists at every revision. Both buildSource and
    // checkValues skip an entry when the revision is below since.
    const char* table;
    const char* field;
    QVariant value;
    int since = 0;
};

// The loop stops at the first length of 6000 or more, so the note always ends on a whole CRLF line
// of non-ASCII text.
const QString kLongNote = [] {
    QString s;
    for (int i = 0; s.size() < 6000; ++i)
        s += QStringLiteral("Line %1: café, Müller, 5 µg, 37.5 °C.\r\n").arg(i);
    return s;
}();

// 1500 '=' characters followed by " ü end" give 1506 characters.
const QString kMiddleNote = QString(1500, QLatin1Char('=')) + QStringLiteral(" ü end");

// The review of "Smith" (old key 1), filled the way the editor fills it.
QList<Expected> smithValues() {
    // Smith is written under key 1. Deceased is only written and checked from revision 4 on.
    return {
        {"Patient_Details", "Name", QStringLiteral("Zoë")},
        {"Patient_Details", "Gender", QStringLiteral("F")},
        {"Patient_Details", "DOB", QDateTime(QDate(1931, 4, 2), QTime(0, 0))},
        {"Patient_Details", "Height", QStringLiteral("162")},
        {"Patient_Details", "Weight", QStringLiteral("58.5")},
        {"Patient_Details", "PensionNum", QStringLiteral("NA 123 456")},
        {"Patient_Details", "Bed_RoomNum", QStringLiteral("Room 4 – West")},
        {"Patient_Details", "Phone", QStringLiteral("(02) 9555 0101")},
        {"Patient_Details", "Generic", true},
        {"Patient_Details", "MDU", false},
        {"Patient_Details", "RelSocHist", QStringLiteral("Lives with daughter; café daily.")},
        {"Patient_Details", "FstRevDate", QDateTime(QDate(2009, 6, 15), QTime(0, 0))},
        {"Patient_Details", "LstRevDate", QDateTime(QDate(2012, 8, 20), QTime(0, 0))},
        {"Patient_Details", "LstModDate", QDateTime(QDate(2012, 8, 20), QTime(14, 35, 10))},
        {"Patient_Details", "DispNum", 4711},
        {"Patient_Details", "Comments", kLongNote},
        {"Patient_Details", "Deceased", false, 4},
        {"Patient_History", "Smoked", true},
        {"Patient_History", "PackPerDay", QStringLiteral("1 pack")},
        {"Patient_History", "SmokeYears", QStringLiteral("20")},
        {"Patient_History", "SmokeStop", true},
        {"Patient_History", "SmokeYearStop", QStringLiteral("98")},
        {"Patient_History", "SmokeHist", QStringLiteral("20 a day until 1998")},
        {"Patient_History", "Caf", true},
        {"Patient_History", "CafPerDay", QStringLiteral("3 cups")},
        {"Patient_History", "Alco", true},
        {"Patient_History", "AlcoPerDay", QStringLiteral("2 glasses")},
        {"Patient_History", "AlcoHist", QStringLiteral("Wine with dinner, µ-dose")},
        {"Patient_History", "NumMeals", QStringLiteral("3")},
        {"Patient_History", "FoodRest", QStringLiteral("No gluten; Müller yoghurt")},
        {"Patient_History", "SigMedHist", QStringLiteral("Asthma since 1960; AF 2011")},
        {"Patient_History", "SigSurgHist", QStringLiteral("Hip replacement 2005")},
        {"Patient_History", "AlcoPer", QStringLiteral("week")},
        {"Medical_Problems", "Prob1", true},
        {"Medical_Problems", "Prob17", true},
        {"Medical_Problems", "Prob34", true},
        {"Medical_Problems", "Prob2", false},
        {"Medical_Problems", "ExistingProb", QStringLiteral("Hypertension, T2DM (HbA1c 7.2 %)")},
        {"therapy", "agent", QStringLiteral("Penicillin")},
        {"therapy", "reaction", QStringLiteral("Rash – urticaria")},
        {"therapy", "approxdate", QStringLiteral("1975")},
        {"therapy", "Comments", QStringLiteral("Takes tablets crushed in yoghurt")},
        {"Comprehensive_Med_Review", "CMR_date", QDateTime(QDate(2012, 8, 21), QTime(0, 0))},
        {"Comprehensive_Med_Review", "Findings", QStringLiteral("Review findings")},
        {"Comprehensive_Med_Review", "Actions_interventions", QStringLiteral("Reduce dose")},
        {"Comprehensive_Med_Review", "Recommendations", QStringLiteral("Review in 6 months")},
        {"Comprehensive_Med_Review", "Summary", kMiddleNote},
        {"Comprehensive_Med_Review", "CMR_mod", QDateTime(QDate(2012, 8, 22), QTime(9, 0))},
        {"Intervention_Record_Form", "REVIEWDATE", QDateTime(QDate(2012, 8, 21), QTime(0, 0))},
        {"Intervention_Record_Form", "PS1", QStringLiteral("Y")},
        {"Intervention_Record_Form", "DR2", QStringLiteral("1, 2")},
        {"Intervention_Record_Form", "REC", QStringLiteral("Stop aspirin – GP aware")},
        {"Intervention_Record_Form", "NOCOM3", true},
        {"Intervention_Record_Form", "ClinSig", QStringLiteral("Moderate")},
        {"Intervention_Record_Form", "PatOutcome", QStringLiteral("Improved")},
    };
}

// The home review of "Brown" (old key 257).
QList<Expected> brownValues() {
    // The DMMR fields exist from revision 4 and VaccPneumococcal from revision 10, so at revision
    // 0 only DOB and REVIEWDATE are written for Brown.
    return {
        {"DMMR", "Addr1", QStringLiteral("12 Rue du Café"), 4},
        {"DMMR", "Suburb", QStringLiteral("Glebe"), 4},
        {"DMMR", "State", QStringLiteral("NSW"), 4},
        {"DMMR", "PostCode", QStringLiteral("2037"), 4},
        {"DMMR", "Medicare", QStringLiteral("2123 45670 1"), 4},
        {"DMMR", "IssueVision", true, 4},
        {"DMMR", "VaccFlu", true, 4},
        {"DMMR", "IssueOther", QStringLiteral("Lives alone – hard of hearing"), 4},
        {"DMMR", "AidsEquip", QStringLiteral("Webster pack"), 4},
        {"DMMR", "VaccPneumococcal", true, 10},
        {"Patient_Details", "DOB", QDateTime(QDate(1944, 12, 31), QTime(0, 0))},
        {"Intervention_Record_Form", "REVIEWDATE", QDateTime(QDate(2021, 2, 28), QTime(0, 0))},
    };
}

// The review of "Jones" (old key 2), with little filled in.
QList<Expected> jonesValues() {
    return {
        {"Patient_Details", "Gender", QStringLiteral("M")},
        {"Patient_Details", "DOB", QDateTime(QDate(1950, 7, 14), QTime(0, 0))},
        {"Intervention_Record_Form", "REVIEWDATE", QDateTime(QDate(2017, 11, 5), QTime(0, 0))},
    };
}

// buildSource adds drugs 3 to 40 for Smith, and the converted database must hold all 40 of them.
const int kSmithDrugs = 40; // enough rows for several data pages

// The comparison follows the type of the expected value. Dates compare by value, and a null actual
// gives an invalid date that equals no expected date. Bools and ints need a non-null actual, and
// ints compare as 64-bit, so a wider integer column still matches. Everything else compares as
// text, so "162" also matches a numeric 162.
bool sameValue(const QVariant& expected, const QVariant& actual) {
    if (expected.typeId() == QMetaType::QDateTime)
        return actual.toDateTime() == expected.toDateTime();
    if (expected.typeId() == QMetaType::Bool)
        return !actual.isNull() && actual.toBool() == expected.toBool();
    if (expected.typeId() == QMetaType::Int)
        return !actual.isNull() && actual.toLongLong() == expected.toLongLong();
    return !actual.isNull() && actual.toString() == expected.toString();
}

// Stands in for the main window while the editor is open on its own.
struct QuietMainWindow : lumira::MainWindowLink {
    // Every call does nothing, and window returns null, so the editor can open and save without a
    // main window.
    void SetUpdate() override {}
    void ShowMainWindow() override {}
    QWidget* window() override { return nullptr; }
    void ShowOptions(int) override {}
};

QString show(const QVariant& v) {
    // Builds the failure-message form of a value, such as "Null" or "4711 (int)".
    return v.isNull() ? QStringLiteral("Null")
                      : QStringLiteral("%1 (%2)").arg(v.toString(), QLatin1String(v.typeName()));
}

} // namespace

class tst_JetRevisions : public QObject {
    Q_OBJECT

    static bool makeProgramFolder(const QDir& dir) {
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        // The build's program files are copied into the folder. The function stops with false at
        // the first file that fails to copy, for example one that already exists.
        for (const char* f : {"lumira", "lmhelp", "lmprint", "dictionary", "artg.mdb",
                              "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
            if (!QFile::copy(bin.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))))
                return false;
        return true;
    }

    static QString read(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as an empty string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The key condition of one old review in a table of the revision's schema.
    static QString keyWhere(int revision, const QString& table, int key) {
        // From revision 13 on, every table keys its rows by the text ReviewID that
        // oldreviews::reviewId derives. Before that, Patient_Details uses [key] and the other
        // tables use PatientKey; for example, revision 7, table therapy and key 2 give "PatientKey
        // = 2".
        if (revision >= 13)
            return QStringLiteral("ReviewID = '%1'").arg(oldreviews::reviewId(key));
        return table == QLatin1String("Patient_Details")
                   ? QStringLiteral("[key] = %1").arg(key)
                   : QStringLiteral("PatientKey = %1").arg(key);
    }

    // The reviews database at the revision, with the values above and a drug list long
    // enough for several pages, kept in our own format first.
    static bool buildSource(db::Database& d, int revision, QString* why) {
        // oldreviews::build makes the schema of the revision with its rows, and the updates below
        // fill those rows in.
        if (!oldreviews::build(d, revision, why))
            return false;
        auto fill = [&](const QList<Expected>& values, int key) {
            for (const Expected& e : values) {
                if (revision < e.since)
                    continue;
                const QString t = QLatin1String(e.table);
                // Each UPDATE must change exactly one row. Zero rows means the review has no row
                // in that table, and the error then names the table and field.
                if (!d.execute(QStringLiteral("UPDATE [%1] SET [%2] = ? WHERE %3")
                                   .arg(t, QLatin1String(e.field), keyWhere(revision, t, key)),
                               {e.value}) ||
                    d.recordsAffected() != 1) {
                    *why = t + QLatin1Char('.') + QLatin1String(e.field) + QStringLiteral(": ") +
                           d.lastError().text;
                    return false;
                }
            }
            return true;
        };
        // Smith, Jones and Brown are written under keys 1, 2 and 257.
        if (!fill(smithValues(), 1) || !fill(jonesValues(), 2) || !fill(brownValues(), 257))
            return false;
        const QString rk =
            revision >= 13 ? QStringLiteral("ReviewID") : QStringLiteral("PatientKey");
        // The review column and Smith's key value follow the same rule as keyWhere.
        const QVariant smith = revision >= 13 ? QVariant(oldreviews::reviewId(1)) : QVariant(1);
        QStringList cols{QStringLiteral("NAME"), QStringLiteral("STRENGTH"),
                         QStringLiteral("PRESCRIBER"), QStringLiteral("ModDate"), rk};
        // SeqDisplay and SeqAdd exist from revision 2, and their values are appended in the same
        // order as the columns.
        if (revision >= 2)
            cols << QStringLiteral("SeqDisplay") << QStringLiteral("SeqAdd");
        for (int i = 3; i <= kSmithDrugs; ++i) {
            // For i = 17 the row gets NAME "Drug 17 5 µg/mL – oral" and STRENGTH "17 mL nocte °",
            // which the test checks later, and ModDate 2010-06-18 08:17.
            QVariantList v{QStringLiteral("Drug %1 5 µg/mL – oral").arg(i),
                           QStringLiteral("%1 mL nocte °").arg(i), QStringLiteral("Dr Who"),
                           QDateTime(QDate(2008 + i % 5, 1 + i % 12, 1 + i % 27), QTime(8, i)),
                           smith};
            if (revision >= 2)
                v << double(i) << i;
            QStringList marks;
            // One '?' is added per column so the placeholders line up with the value list.
            for (int k = 0; k < cols.size(); ++k)
                marks << QStringLiteral("?");
            if (!d.execute(QStringLiteral("INSERT INTO DRUGS (%1) VALUES (%2)")
                               .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                           v)) {
                *why = QStringLiteral("DRUGS: ") + d.lastError().text;
                return false;
            }
        }
        // DATE is bracketed and written as a fixed text value. The eGFR result is read back after
        // the upgrade.
        if (!d.execute(QStringLiteral("INSERT INTO Test_Results ([DATE], TEST, RESULT, %1) VALUES "
                                      "('12/03/2011', 'eGFR', '45 mL/min/1.73m²', ?)")
                           .arg(rk),
                       {smith})) {
            *why = QStringLiteral("Test_Results: ") + d.lastError().text;
            return false;
        }
        return true;
    }

    static bool buildNotes(db::Database& d, QString* why) {
        // The notes file of the older program: its one table, none of the user's own drugs.
        if (!d.execute(ReviewSchema::NotesSchemaStatements().constFirst())) {
            *why = d.lastError().text;
            return false;
        }
        // Row i carries eGFR 20 + i, so NotesID 7 reads "eGFR 27", as the test expects.
        for (int i = 1; i <= 30; ++i)
            if (!d.execute(QStringLiteral("INSERT INTO Notes (NotesID, Keywords, FullText) VALUES "
                                          "(?, ?, ?)"),
                           {i, QStringLiteral("renal dose %1").arg(i),
                            QStringLiteral("Renal function reduced (eGFR %1 mL/min): dose to "
                                           "5 µg, keep below 25 °C.")
                                .arg(20 + i)})) {
                *why = d.lastError().text;
                return false;
            }
        return true;
    }

    // Writes dir/name as an Access file holding the tables of the database built by make.
    template <typename Make>
    static bool writeJet(const QDir& dir, const QString& name, Make make, QString* why,
                         QHash<QString, int>* pages = nullptr) {
        // The database is built in our format under name.source and its tables are written as an
        // Access file at dir/name. The source and its side files are removed whether or not that
        // succeeded.
        const QString source = dir.filePath(name + QStringLiteral(".source"));
        db::Database d;
        if (!d.create(source)) {
            *why = d.lastError().text;
            return false;
        }
        QList<jetwriter::Table> tables;
        // The steps run in order and stop at the first failure, which leaves its reason in why.
        // When pages is given, the writer fills it with the page number of each table.
        const bool ok = make(d, why) && jetwriter::tablesOf(d, &tables, why) &&
                        jetwriter::writeFile(dir.filePath(name), tables, why, pages);
        d.close();
        QFile::remove(source);
        db::clearSideFiles(source);
        return ok;
    }

    // Runs the program in dir until it is up (its tips server runs) or has ended.
    static void runLumira(QProcess& lumira, const QDir& dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test plugins are made visible, and the boxanswer plugin answers three boxes with ok.
        // Every box is logged to boxes.log and every shown window to shown.log.
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
        env.insert(QStringLiteral("LUMIRA_BOX_LOG"), dir.filePath(QStringLiteral("boxes.log")));
        env.insert(QStringLiteral("LUMIRA_SHOWN_LOG"), dir.filePath(QStringLiteral("shown.log")));
        env.insert(QStringLiteral("LUMIRA_BOX_ANSWERS"), QStringLiteral("ok,ok,ok"));
        lumira.setProcessEnvironment(env);
        // The program's own output goes straight to the test log.
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
    }

    // Builds the exact expected content of boxes.log: a title, a '|', and one box text naming both
    // databases, with its newlines written as the two characters backslash and n, then one real
    // newline.
    static QString convertPrompt(const QDir& dir) {
        QString s;
        for (const char* name : {"Lumira.mdb", "LMNotes.mdb"})
            s += QStringLiteral("\\nThe database %1 is kept in the Access (Jet) format.\\nLumira "
                                "will convert it into its own format and keep the original, "
                                "unchanged, as %1.jet.\\n")
                     .arg(dir.filePath(QLatin1String(name)));
        return QStringLiteral("Lumira|") + s + QStringLiteral("\\nThis may take a few minutes.\n");
    }

    // Every value of the reviews, through the database layer.
    static void checkValues(db::Database& d, int revision, bool saved) {
        // Each review is found by surname. Jones has too few values to be checked here.
        for (const auto& [surname, values] : {qMakePair(QStringLiteral("Smith"), smithValues()),
                                              qMakePair(QStringLiteral("Brown"), brownValues())}) {
            const QString id = d.scalar(QStringLiteral("SELECT ReviewID FROM Patient_Details "
                                                       "WHERE Surname = ?"),
                                        {surname})
                                   .toString();
            QVERIFY2(!id.isEmpty(), qPrintable(surname));
            for (const Expected& e : values) {
                // A save stamps the change and writes the history summaries afresh from the
                // ticks and amounts.
                static const QStringList derived{"LstModDate", "SmokeHist", "CafHist", "AlcoHist"};
                // After a save, LstModDate and the history summaries are written again, so their
                // earlier values are no longer expected.
                if (revision < e.since || (saved && derived.contains(QLatin1String(e.field))))
                    continue;
                const QVariant actual =
                    d.scalar(QStringLiteral("SELECT [%1] FROM [%2] WHERE ReviewID = ?")
                                 .arg(QLatin1String(e.field), QLatin1String(e.table)),
                             {id});
                QVERIFY2(
                    sameValue(e.value, actual),
                    qPrintable(QStringLiteral("%1.%2 of %3%4: %5, expected %6")
                                   .arg(QLatin1String(e.table), QLatin1String(e.field), surname,
                                        saved ? QStringLiteral(" after a save") : QString(),
                                        show(actual), show(e.value))));
            }
        }
    }

    // The upgraded database as the program shows it: every review in the tree, each opened in
    // one editor and saved, and every value still as written.
    static void openInTreeAndEditor(const QDir& dir, int revision) {
        using namespace lumira;
        // The global state is reset so the in-process editor starts clean. With DD/MM/YYYY, a DOB
        // of 1931-04-02 shows as 02/04/1931.
        state() = AppState();
        state().ProgramDir = dir.path();
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
        state().DateFormat = QStringLiteral("DD/MM/YYYY");
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(ReviewsDb().open(dir.filePath(QStringLiteral("Lumira.mdb"))));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        QStringList ids;
        QHash<QString, QString> facility;
        {
            db::Recordset rs(ReviewsDb());
            QVERIFY(rs.open(QStringLiteral("SELECT ReviewID, NHID FROM Patient_Details"),
                            db::RecordsetType::Snapshot));
            for (; !rs.eof(); rs.moveNext()) {
                ids << rs.value(0).toString();
                facility.insert(ids.last(), rs.value(1).toString());
            }
        }
        // The three reviews are Smith, Jones and Brown.
        QCOMPARE(ids.size(), 3);
        {
            // The main window is built once to check that every review has a tree node tagged
            // "Review", and it is destroyed before the editor opens.
            frmMain main;
            for (const QString& id : std::as_const(ids)) {
                QTreeWidgetItem* item = main.node(id);
                QVERIFY2(item, qPrintable(id));
                QCOMPARE(item->data(0, frmMain::kTagRole).toString(), QStringLiteral("Review"));
            }
        }
        QuietMainWindow quiet;
        SetMainWindowLink(&quiet);
        {
            frmPMP editor;
            // After each review, this second window takes the activation from the hidden editor,
            // so the next wait for the editor to be active needs a fresh activation.
            QWidget stand;
            for (const QString& id : std::as_const(ids)) {
                state().CurrentReviewID = id;
                state().CurrentNHID = facility.value(id);
                state().NewReview = false;
                editor.ShowPMP();
                QVERIFY(QTest::qWaitForWindowActive(&editor));
                if (ReviewsDb()
                        .scalar(QStringLiteral("SELECT Surname FROM Patient_Details WHERE "
                                               "ReviewID = ?"),
                                {id})
                        .toString() == QLatin1String("Smith")) {
                    QCOMPARE(editor.txtName->text(), QStringLiteral("Zoë"));
                    QCOMPARE(editor.mskDOB->text(), QStringLiteral("02/04/1931"));
                    QCOMPARE(editor.txtRelSocHist->toPlainText(),
                             QStringLiteral("Lives with daughter; café daily."));
                }
                // If the save fails, the text of the last box is shown.
                QVERIFY2(editor.WriteDatabase(),
                         qPrintable(boxes.shown().isEmpty() ? QString() : boxes.last().text));
                editor.HideAll();
                stand.show();
                stand.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&stand));
            }
        }
        SetMainWindowLink(nullptr);
        // No box may have appeared while the reviews were opened and saved.
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
        checkValues(ReviewsDb(), revision, true);
        // Both databases are closed and the state is reset so the next data row starts clean.
        SystemParameters().close();
        ReviewsDb().close();
        state() = AppState();
    }

    // A clean program folder holding both databases in the Access format at the revision.
    static void prepareFolder(const QDir& dir, int revision, QHash<QString, int>* pages = nullptr) {
        // A failing QVERIFY here returns only from this helper, which is why callers check
        // currentTestFailed afterwards.
        QVERIFY(makeProgramFolder(dir));
        QString why;
        QVERIFY2(
            writeJet(
                dir, QStringLiteral("Lumira.mdb"),
                [revision](db::Database& d, QString* w) { return buildSource(d, revision, w); },
                &why, pages),
            qPrintable(why));
        QVERIFY2(writeJet(dir, QStringLiteral("LMNotes.mdb"), buildNotes, &why), qPrintable(why));
    }

private slots:
    void revisionConvertsAndUpgrades_data() {
        QTest::addColumn<int>("revision");
        // Revisions 0, 7, 12 and 19 fall on each side of the schema steps used above: 2, 4, 10 and
        // 13.
        for (int r : {0, 7, 12, 19})
            QTest::addRow("revision %d", r) << r;
    }
    void revisionConvertsAndUpgrades() {
        QFETCH(int, revision);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        prepareFolder(dir, revision);
        if (QTest::currentTestFailed())
            return;
        // The hashes are taken before the program runs so they can be compared with the .jet files
        // it keeps.
        const QByteArray reviewsJet = support::fileHash(dir.filePath(QStringLiteral("Lumira.mdb")));
        const QByteArray notesJet = support::fileHash(dir.filePath(QStringLiteral("LMNotes.mdb")));

        QProcess lumira;
        runLumira(lumira, dir);
        QVERIFY(lumira.waitForStarted());
        // The main window shows once the conversion, the upgrade and every other step are through.
        QTRY_VERIFY_WITH_TIMEOUT(
            read(dir.filePath(QStringLiteral("shown.log"))).contains(QStringLiteral("frmMain")) ||
                lumira.state() == QProcess::NotRunning,
            90000);
        QVERIFY2(lumira.state() == QProcess::Running,
                 qPrintable(read(dir.filePath(QStringLiteral("boxes.log"))) +
                            read(dir.filePath(QStringLiteral("UnTrap.log")))));
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(20000));
        QCOMPARE(lumira.exitCode(), 0);
        const QString boxes = read(dir.filePath(QStringLiteral("boxes.log")));
        // The log must hold exactly the one conversion prompt. On a mismatch, the part from 60
        // characters before the expected end is printed.
        QVERIFY2(boxes == convertPrompt(dir),
                 qPrintable(boxes.mid(convertPrompt(dir).size() - 60)));

        // The originals are kept byte for byte.
        QCOMPARE(support::fileHash(dir.filePath(QStringLiteral("Lumira.mdb.jet"))), reviewsJet);
        QCOMPARE(support::fileHash(dir.filePath(QStringLiteral("LMNotes.mdb.jet"))), notesJet);

        db::Database d;
        QVERIFY(d.open(dir.filePath(QStringLiteral("Lumira.mdb"))));
        // The upgrade reaches revision 20, and every revision keeps all three reviews.
        QCOMPARE(d.scalar(QStringLiteral("SELECT DBRevision FROM System_Parameters")).toInt(), 20);
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM Patient_Details")).toInt(), 3);
        // Every review's rows point at it after the key conversion.
        for (const char* t : {"Patient_History", "Medical_Problems", "therapy",
                              "Comprehensive_Med_Review", "Intervention_Record_Form"})
            QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM Patient_Details p JOIN [%1] x "
                                             "ON x.ReviewID = p.ReviewID")
                                  .arg(QLatin1String(t)))
                         .toInt(),
                     3);

        // The values are checked as converted, before any save rewrites the derived fields.
        checkValues(d, revision, false);
        if (QTest::currentTestFailed())
            return;

        const QString smith =
            d.scalar(QStringLiteral("SELECT ReviewID FROM Patient_Details WHERE Surname = 'Smith'"))
                .toString();
        // Smith has 40 drugs in total, enough to fill several data pages.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM DRUGS WHERE ReviewID = ?"), {smith})
                     .toInt(),
                 kSmithDrugs);
        QCOMPARE(d.scalar(QStringLiteral("SELECT STRENGTH FROM DRUGS WHERE ReviewID = ? AND NAME "
                                         "= 'Drug 17 5 µg/mL – oral'"),
                          {smith})
                     .toString(),
                 QStringLiteral("17 mL nocte °"));
        QCOMPARE(d.scalar(QStringLiteral("SELECT RESULT FROM Test_Results WHERE ReviewID = ? AND "
                                         "TEST = 'eGFR'"),
                          {smith})
                     .toString(),
                 QStringLiteral("45 mL/min/1.73m²"));
        d.close();

        // The database is opened again in process, this time through the tree and the editor.
        openInTreeAndEditor(dir, revision);
        if (QTest::currentTestFailed())
            return;

        // The notes came without their key index (the Access file has none): the start-up added
        // it after keeping a copy, and the dictionary looks phrases up by it.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("LMNotes.mdb.BeforeRepair"))));
        db::Database notes;
        QVERIFY(notes.open(dir.filePath(QStringLiteral("LMNotes.mdb"))));
        QVERIFY(notes.tableDef(QStringLiteral("Notes")).index(QStringLiteral("NotesID")));
        QCOMPARE(notes.scalar(QStringLiteral("SELECT count(*) FROM Notes")).toInt(), 30);
        QCOMPARE(
            notes.scalar(QStringLiteral("SELECT FullText FROM Notes WHERE NotesID = 7")).toString(),
            QStringLiteral("Renal function reduced (eGFR 27 mL/min): dose to 5 µg, keep "
                           "below 25 °C."));
    }

    // A damaged Access file is named, left as it was, and ends the program.
    void damagedFileIsRefused_data() {
        QTest::addColumn<int>("revision");
        for (int r : {0, 7, 12, 19})
            QTest::addRow("revision %d", r) << r;
    }
    void damagedFileIsRefused() {
        QFETCH(int, revision);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QHash<QString, int> pages;
        prepareFolder(dir, revision, &pages);
        if (QTest::currentTestFailed())
            return;
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The writer gave the page number of Patient_Details. Multiplying it by 4096 gives the
            // byte offset, and that page is overwritten with 0xA5.
            QVERIFY(f.seek(qint64(pages.value(QStringLiteral("Patient_Details"))) * 4096));
            QCOMPARE(f.write(QByteArray(4096, char(0xA5))), qint64(4096));
        }
        const QByteArray before = support::fileHash(path);

        QProcess lumira;
        runLumira(lumira, dir);
        QVERIFY(lumira.waitForStarted());
        QVERIFY(lumira.waitForFinished(60000));
        // The program must end by itself with exit code 1.
        QCOMPARE(lumira.exitCode(), 1);
        const QStringList boxes = read(dir.filePath(QStringLiteral("boxes.log")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // boxes.log has two lines, and the last one must be the failure message that names the
        // file.
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("Lumira|Lumira could not convert the "
                                                        "database ") +
                                         path + QStringLiteral(".\\n")),
                 qPrintable(boxes.last()));
        QVERIFY2(boxes.last().contains(QStringLiteral("\\n\\nThe original file has not been "
                                                      "changed.")),
                 qPrintable(boxes.last()));
        // The damaged file must stay exactly as it was.
        QCOMPARE(support::fileHash(path), before);
        // No kept .jet original and no .converting work file may be left behind.
        QVERIFY(!QFile::exists(path + QStringLiteral(".jet")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".converting")));
    }
};

QTEST_MAIN(tst_JetRevisions)
#include "tst_jetrevisions.moc"
