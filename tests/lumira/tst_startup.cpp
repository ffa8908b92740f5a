// Start-up and shut-down of the main program, in a program folder of its own per test.
#include "db/Database.h"
#include "db/Recordset.h"
#include "ipc/LMHelpClient.h"
#include "mainwindow/frmMain.h"
#include "startup/AppState.h"
#include "startup/Databases.h"
#include "startup/ErrorLog.h"
#include "startup/ProgramEntry.h"
#include "startup/ReportSections.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "startup/SingleInstance.h"
#include "startup/Version.h"
#include "startup/frmLoad.h"
#include "store/ReviewSchema.h"
#include "store/ReviseDatabase.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace lumira;

namespace {

// Expected text of the single prompt shown when neither the reviews database nor the notes
// database exists. The tests compare it whole, so every newline and quote must match.
const QString kBoth = QStringLiteral(
    "\nThere is currently no Lumira reviews database on this computer.\n(Lumira will create an "
    "empty reviews database.)\n\nThere is currently no Lumira \"Notes\" (clinical statements) "
    "database on this computer.\n(Lumira will create an empty notes database.)\n");
// Expected prompt when only the notes database is missing. It is the notes half of kBoth, with the
// same leading and trailing newline.
const QString kNotesOnly = QStringLiteral(
    "\nThere is currently no Lumira \"Notes\" (clinical statements) database on this "
    "computer.\n(Lumira will create an empty notes database.)\n");

// Returns the SHA-256 of a file's bytes, used to prove that a start-up path left a file unchanged.
// An unreadable or missing file gives an empty array, so two missing files also compare equal.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Returns the whole error log as text, or empty when the file at LogFilePath() cannot be opened.
// Tests only check that it contains a given line.
QString readLog() {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Every test first builds a fresh temporary program folder and resets the global state(). init and
// cleanup, run around each test, swap out process ending and command starting, then release the
// servers, databases and clock the test used.
class tst_Startup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts how many times the code under test asked the process to end. The hook set in init
    // increments it instead of exiting, so a failed start leaves the test running.
    int m_ended = 0;
    // Records the commands the code under test asked to run. init's starter appends them here and
    // reports success without running anything.
    QStringList m_started;

    // Builds a path inside the current test's program folder. It needs makeProgramFolder to have
    // run first, or m_dir is null.
    QString file(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    // A program folder with the templates, the logo and the tips server of this build.
    void makeProgramFolder(bool withTemplates = true) {
        // Each new QTemporaryDir replaces the previous one, and destroying the old one removes the
        // older folder with its contents.
        m_dir = std::make_unique<QTemporaryDir>();
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        if (withTemplates) {
            // Without the templates there is nothing to copy a new database from, which
            // missingTemplateEndsWithTheError relies on.
            QVERIFY(QFile::copy(bin.filePath(QStringLiteral("LMBlank.mdb")), file("LMBlank.mdb")));
            QVERIFY(
                QFile::copy(bin.filePath(QStringLiteral("LMNtsBlk.mdb")), file("LMNtsBlk.mdb")));
        }
        // The tips server and logo are linked, not copied, and the result of linking is not
        // checked. The failing-server test removes this link to put its own file in its place.
        QFile::link(bin.filePath(QStringLiteral("lmhelp")), file("lmhelp"));
        QFile::link(bin.filePath(QStringLiteral("BWLogo2.avi")), file("BWLogo2.avi"));
        // Resets the global state wholesale so no paths or commands from the previous test carry
        // over. Only the program folder and title are then filled in.
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
    }

private slots:
    void init() {
        m_ended = 0;
        m_started.clear();
        // Ending the process becomes a counter, so each test can assert that ending was asked for
        // exactly 0 or 1 times.
        setProcessEnd([this]() { ++m_ended; });
        // The starter claims success for every command, so shutdown carries on as if the command
        // had run. The command is only recorded.
        setCommandStarter([this](const QString& c) {
            m_started << c;
            return true;
        });
    }

    void cleanup() {
        // The fake clocks below capture a test's local QDateTime by reference, so the clock is
        // reset here before that local is gone.
        ReleaseServers();
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
    }

    // Cancelling at the creation prompt must show exactly one box, create neither database file,
    // and ask the process to end once.
    void bothMissingCancelCreatesNothing() {
        makeProgramFolder();
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Cancel);
        QVERIFY(!InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, kBoth);
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().icon, ui::Icon::Information);
        QCOMPARE(boxes.last().buttons, ui::Buttons::OkCancel);
        QVERIFY(!QFile::exists(file("Lumira.mdb")));
        QVERIFY(!QFile::exists(file("LMNotes.mdb")));
        QCOMPARE(m_ended, 1);
    }

    // No answer is scripted, so the prompt takes its default. The result expected here is that of
    // OK: both files are created and nothing asks to end.
    void bothMissingOkCreatesBoth() {
        makeProgramFolder();
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(state().ReviewsDbPath, file("Lumira.mdb"));
        for (const char* name : {"Lumira.mdb", "LMNotes.mdb"}) {
            QVERIFY(QFile::exists(file(name)));
            // Created files must not be readable by group or others. The mask keeps only those two
            // bits and expects neither to be set.
            QCOMPARE(QFile::permissions(file(name)) & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
        }
        QVERIFY(ReviewsDb().isOpen());
        // A freshly created reviews database starts at revision 20, the same revision that
        // reviseAtCurrentRevisionChangesNothing expects ReviseDatabase to leave in place.
        QCOMPARE(SystemParameters().value(QStringLiteral("DBRevision")).toInt(), 20);
        QCOMPARE(m_ended, 0);
    }

    // Only the notes file is missing. Cancelling must leave the existing reviews file untouched,
    // which is checked by hashing it before and after.
    void onlyNotesMissingLeavesReviewsAlone() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        const QByteArray before = fileHash(file("Lumira.mdb"));
        {
            ui::ScriptedMessageBoxes boxes;
            boxes.answer(ui::Answer::Cancel);
            QVERIFY(!InitialiseLumiraMDB());
            QCOMPARE(boxes.last().text, kNotesOnly);
        }
        QCOMPARE(fileHash(file("Lumira.mdb")), before);
        QVERIFY(!QFile::exists(file("LMNotes.mdb")));
    }

    // With the templates absent, the creation prompt is the first of two boxes. The second is the
    // file-not-found error, which is also written to the log.
    void missingTemplateEndsWithTheError() {
        makeProgramFolder(false);
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 2);
        const ui::MessageRecord error = boxes.last();
        QCOMPARE(error.title, VersionTitle());
        QCOMPARE(error.icon, ui::Icon::Warning);
        QCOMPARE(error.text,
                 QStringLiteral("Error 53, File not found: %1\nPlease exit and try again.")
                     .arg(file("LMBlank.mdb")));
        QVERIFY(
            readLog().contains(QStringLiteral("frmLoad.InitialiseLumiraMDB: 53, File not found")));
        QVERIFY(!QFile::exists(file("Lumira.mdb")));
        QCOMPARE(m_ended, 1);
    }

    // A file that is not a database sits in the reviews slot, and the notes file exists. So the
    // one box is the open error, not a creation prompt, and the file's bytes must survive.
    void fileThatIsNotADatabaseIsRefusedAndKept() {
        makeProgramFolder();
        QFile f(file("Lumira.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all, but somebody's notes\n");
        f.close();
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        const QByteArray before = fileHash(file("Lumira.mdb"));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("Error 3343, ")));
        QCOMPARE(fileHash(file("Lumira.mdb")), before);
        QCOMPARE(m_ended, 1);
    }

    // Each row makes one schema change the loader must refuse: an extra IDNum column in
    // Patient_Details, or DBRevision dropped from System_Parameters.
    void incompatibleDatabases_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("IDNum field")
            << QStringLiteral("ALTER TABLE Patient_Details ADD COLUMN IDNum Long");
        QTest::newRow("no DBRevision")
            << QStringLiteral("ALTER TABLE System_Parameters DROP COLUMN DBRevision");
    }

    void incompatibleDatabases() {
        QFETCH(QString, change);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        {
            // The connection is scoped to this block, so it is gone before frmLoad opens the same
            // file.
            db::Database d;
            QVERIFY(d.open(file("Lumira.mdb")));
            QVERIFY2(d.execute(change), qPrintable(d.lastError().text));
            QVERIFY(d.execute(
                QStringLiteral("INSERT INTO Patient_Details (ReviewID, Deceased, WorkflowRequired, "
                               "WorkflowComplete, WorkflowManual) VALUES ('R1', False, 0, 0, 0)")));
        }
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        // Activate runs the whole loading sequence. On an incompatible database it returns false
        // after one warning and one request to end.
        QVERIFY(!load.Activate());
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The database ") + file("Lumira.mdb") +
                     QStringLiteral("\n is incompatible with ") + VersionTitle() +
                     QStringLiteral("\nFor further assistance, contace Lumira support."));
        QCOMPARE(boxes.last().title, VersionTitle());
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(m_ended, 1);
    }

    void reviseAtCurrentRevisionChangesNothing() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QVERIFY(InitialiseLumiraMDB());
        // ApplyPatch(21) is expected to return 1, yet the revision read back at the end is still
        // 20.
        QCOMPARE(ApplyPatch(21), 1);
        QLabel label(QStringLiteral("Please Wait. Loading...."));
        ui::ScriptedMessageBoxes boxes;
        // At the current revision, revising succeeds silently: no box appears, and the label keeps
        // its loading text instead of switching to the upgrading text.
        QVERIFY(ReviseDatabase(&label));
        QCOMPARE(label.text(), QStringLiteral("Please Wait. Loading...."));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(
            ReviewsDb().scalar(QStringLiteral("select DBRevision from System_Parameters")).toInt(),
            20);
    }

    // The revision is set to 19, one below 20. Revising must then fail with a critical box naming
    // patch 20, leave the label on the upgrading text, and end the process instead of reporting
    // success.
    void olderRevisionIsReportedNotPretended() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        {
            db::Database d;
            QVERIFY(d.open(file("Lumira.mdb")));
            QVERIFY(d.execute(QStringLiteral("UPDATE System_Parameters SET DBRevision = 19")));
        }
        QVERIFY(InitialiseLumiraMDB());
        QLabel label;
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!ReviseDatabase(&label));
        QCOMPARE(
            boxes.last().text,
            QStringLiteral("Could not revise database to apply patch number 20\nErr 3000, This "
                           "version of Lumira cannot upgrade a database of revision 19.\nPlease "
                           "contact Brightwater for assistance."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira v") + VersionNumber());
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(label.text(), QStringLiteral("Please Wait. Upgrading..."));
        QCOMPARE(m_ended, 1);
    }

    // Report sections are read from a new database: 28 entries in name order. Lower-case report
    // and section names still find an entry. SectionKey drops spaces and punctuation, so "Other
    // Information / Comments" becomes "OtherInformationComments".
    void reportSectionKeys() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QVERIFY(InitialiseLumiraMDB());
        QVERIFY(LoadReportSections());
        QCOMPARE(ReportSectionList().size(), 28);
        QCOMPARE(ReportSectionList().first().ReportName, QStringLiteral("CMR")); // name order
        const ReportSection* smoking =
            FindReportSection(QStringLiteral("pmp"), QStringLiteral("smokinghistory"));
        QVERIFY(smoking);
        QCOMPARE(smoking->SecTitle, QStringLiteral("    Smoking History"));
        QCOMPARE(SectionKey(QStringLiteral("Pharmacist's Declaration")),
                 QStringLiteral("PharmacistsDeclaration"));
        QCOMPARE(SectionKey(QStringLiteral("Other Information / Comments")),
                 QStringLiteral("OtherInformationComments"));
    }

    // The whole loading sequence on a clock the test moves: steps, hand-over and the log.
    void loadingHandsOverAfterFiveSeconds() {
        makeProgramFolder();
        // The clock is a local the test moves by hand; the fake clock reads it by reference on
        // every call.
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        ui::ScriptedMessageBoxes boxes;
        auto* load = new frmLoad();
        QPointer<frmLoad> alive(load);
        QCOMPARE(load->windowTitle(),
                 VersionTitle() + QStringLiteral(" - Loading Lumira, Please wait....."));
        QVERIFY(load->Activate());
        // No database exists, so the only box is the creation prompt, accepted by default.
        QCOMPARE(boxes.shown().size(), 1); // the creation prompt only
        QCOMPARE(load->currentStep(), QStringLiteral("Loaded."));
        QVERIFY(load->tmrUnload()->isActive());
        QCOMPARE(load->tmrUnload()->interval(), 200);
        QVERIFY(LMHelp().isCreated());
        frmMain* main = load->mainWindow();
        QVERIFY(main && !main->isVisible());
        QCOMPARE(main->windowTitle(), VersionTitle() + QStringLiteral(" - Main Menu"));
        // The hand-over deadline is exactly five seconds after the fake time at activation.
        QCOMPARE(load->handOverDeadline(), now.addSecs(5));

        // The bar moves evenly to its end at the deadline, never past it.
        QProgressBar* bar = load->prgLoad();
        // Worked numbers: 24 ticks of 200 ms reach 4800 ms. The bar must never fall back, and must
        // reach 100 only on tick 24. The following tick, at 5000 ms, is the deadline and shows the
        // main window.
        const int start = bar->value();
        QVERIFY(start < 100);
        int last = start;
        for (int tick = 1; tick < 25; ++tick) {
            now = now.addMSecs(200);
            load->tmrUnloadTimer();
            QVERIFY(bar->value() >= last && bar->value() <= 100);
            QVERIFY(bar->value() < 100 || tick == 24);
            last = bar->value();
        }
        QCOMPARE(bar->value(), 100);
        QVERIFY(!main->isVisible());
        now = now.addMSecs(200); // the deadline, with the bar already full
        // Hand-over happens on a tick after the bar is already full, never on the tick that fills
        // it.
        load->tmrUnloadTimer();
        QVERIFY(main->isVisible());
        QVERIFY(!load->isVisible());
        // The loading window goes away later from the event loop, so the test waits on the
        // QPointer instead of checking at once.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(readLog().contains(VersionTitle() + QStringLiteral(" - started")));

        // Quit: every window goes, the tips server is released, the database closed, logged.
        state().ShutdownCommand = QStringLiteral("dbwarden -c \"/some folder/Lumira.mdb\"");
        // Shutdown must ask to end once, close the reviews database and release the tips server.
        // It must start the shutdown command exactly as set, quoted path with a space included,
        // log "ended 0,0", and let the main window be destroyed.
        QPointer<frmMain> mainAlive(main);
        ShutDown();
        QCOMPARE(m_ended, 1);
        QVERIFY(!ReviewsDb().isOpen());
        QVERIFY(!LMHelp().isCreated());
        QCOMPARE(m_started, QStringList{state().ShutdownCommand});
        QVERIFY(readLog().contains(VersionTitle() + QStringLiteral(" - ended 0,0")));
        QTRY_VERIFY(mainAlive.isNull());
    }

    void slowLoadingHandsOverOnTheTickAfterTheBarFills() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        frmLoad* load = new frmLoad();
        QVERIFY(load->Activate());
        // Seven seconds pass before the first tick, beyond the five-second deadline. That tick
        // only fills the bar; the next one hands over, by the same rule as the test above.
        now = now.addSecs(7); // loading took longer than the five seconds
        load->tmrUnloadTimer();
        QCOMPARE(load->prgLoad()->value(), 100);
        QVERIFY(!load->mainWindow()->isVisible());
        load->tmrUnloadTimer();
        QVERIFY(load->mainWindow()->isVisible());
        // Shuts down the main window and servers this test started; the process-end hook keeps the
        // test running afterwards.
        ShutDown();
    }

    void tipsServerThatCannotStartEndsTheStartUp_data() {
        QTest::addColumn<QByteArray>("program"); // what stands in for lmhelp; none when empty
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("reason");    // %1: the program's path
        QTest::newRow("missing") << QByteArray() << false << "The program %1 was not found.";
        QTest::newRow("not executable")
            << QByteArray("#!/bin/sh\n") << false << "The program %1 cannot be run.";
        QTest::newRow("ends at once") << QByteArray("#!/bin/sh\nexit 4\n") << true
                                      << "The program %1 ended while starting (exit code 4).";
    }

    void tipsServerThatCannotStartEndsTheStartUp() {
        QFETCH(QByteArray, program);
        QFETCH(bool, executable);
        QFETCH(QString, reason);
        makeProgramFolder();
        // The link to the real server is removed first. With an empty program nothing takes its
        // place, which gives the "missing" row.
        QFile::remove(file("lmhelp"));
        if (!program.isEmpty()) {
            QFile stand(file("lmhelp"));
            QVERIFY(stand.open(QIODevice::WriteOnly));
            stand.write(program);
            stand.close();
            // The owner can always read and write, but execute is granted only when the row asks.
            // This gives "not executable" a script that cannot be run.
            QVERIFY(stand.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                         (executable ? QFile::ExeOwner : QFile::Permissions())));
        }
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        // The current step stays on the tips-server step, showing that loading stopped there.
        QCOMPARE(load.currentStep(), QStringLiteral("Load LMHelp..."));
        // The user is told, not only the log.
        const QString why = reason.arg(file("lmhelp"));
        QCOMPARE(boxes.shown().size(), 1);
        // The box gives error 429 with the row's reason, says the program will close, and offers
        // only OK. The log gets the same reason, prefixed with the step.
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Error 429, ") + why +
                     QStringLiteral("\nLumira cannot run without it and will close."));
        QCOMPARE(boxes.last().title, VersionTitle());
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
        QVERIFY(readLog().contains(QStringLiteral("frmLoad.Activate: Load LMHelp...: 429, ") + why));
        QCOMPARE(m_ended, 1);
    }

    void alreadyRunningMessage() {
        ui::ScriptedMessageBoxes boxes;
        ShowAlreadyRunning();
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Lumira is already running.\n\nYou can use the "
                                "\"Task Bar\"\nor the Alt-TAB keys to\nswitch to Lumira."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().icon, ui::Icon::Information);
    }

    // Two real processes: this one runs, a second copy of this test program plays the second
    // start and must find it, ask it to come to the front, and end.
    void secondCopyRaisesTheFirst() {
        // A lock folder shared by both processes; each SingleInstance is given the same path.
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QVERIFY(first.acquire());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--second-copy"), folder.path()});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        // secondCopy's exit codes: 1 if it acquired the lock itself, 2 if the raise was not
        // answered within 5000 ms, 3 if it was. The first copy must see exactly one raise request.
        QCOMPARE(second.exitCode(), 3); // not acquired, raise answered
        QCOMPARE(raised.count(), 1);
    }
};

// The second copy of secondCopyRaisesTheFirst.
static int secondCopy(int argc, char* argv[]) {
    // A windowless QCoreApplication is enough for the second copy: it only tries the lock, then
    // asks the first copy to come forward.
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    if (instance.acquire())
        return 1;
    return instance.askToRaise(5000) ? 3 : 2;
}

int main(int argc, char* argv[]) {
    // Exactly two arguments after the program name, the first being --second-copy, run the helper
    // path instead of the test suite.
    if (argc == 3 && qstrcmp(argv[1], "--second-copy") == 0)
        return secondCopy(argc, argv);
    // A full QApplication is created because the tests build widgets such as frmLoad and QLabel.
    QApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
