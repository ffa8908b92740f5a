// The backup and restore started from the options window, with the real programs: the window
// composes the command, the program shuts down and starts Dbwarden, Dbwarden does the work and
// starts Lumira again. The program folder, the database's folder and the backup folder all hold
// spaces and quotes.
#include "../../support/ModalWindow.h"

#include "db/Database.h"
#include "helpers/AppState.h"
#include "helpers/LoadedForms.h"
#include "helpers/ReviewsDb.h"
#include "helpers/ShutDownRequest.h"
#include "mainwindow/frmMain.h"
#include "options/BackupPage.h"
#include "options/frmSysOpt.h"
#include "startup/ShutDown.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace lumira;

namespace {

// Fixed ids, so the review can be looked up again after the restore; the review's NHID points at
// the facility row inserted with it.
const QString kReview = QStringLiteral("00000000-0000-4000-8000-000000000001");
const QString kFacility = QStringLiteral("00000000-0000-4000-8000-000000000901");

// Returns an empty string when the file cannot be opened, so a missing log counts zero matches
// instead of failing here.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The processes running that executable.
QList<qint64> processesOf(const QString& executable) {
    // Compares the target of each /proc/<pid>/exe link with the canonical path of the executable;
    // entries of /proc that do not parse as a number are skipped.
    QList<qint64> pids;
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            pids << pid;
    }
    return pids;
}

} // namespace

// Runs the whole backup and restore cycle in one test: initTestCase builds the quoted program and
// backup folders and installs the hooks, then the test slot opens the database, starts each action
// from the options window, waits for the restarted Lumira and ends it.
class TestOptionsProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp{QDir::tempPath() + QStringLiteral("/lm \"q\" XXXXXX")};
    QString m_program; // the program folder, which is also the data folder
    // The folder picked on the backup tab; its name holds a space and quotes, like the program
    // folder.
    QString m_backups;
    // Raised by the process-end hook set in initTestCase; runFromOptions expects exactly one rise
    // per action.
    int m_ended = 0;

    // Each Lumira start and end writes a line here; waitForRestartAndEnd counts " - started" and "
    // - ended 0,0" lines, and the file keeps growing across both cycles.
    QString log() { return read(QDir(m_program).filePath(QStringLiteral("UnTrap.log"))); }
    QString database() { return QDir(m_program).filePath(QStringLiteral("Lumira.mdb")); }

    // Opens the database as the program does at start-up.
    bool startUp() {
        // Resets the whole state first, so nothing left over from the first cycle's shutdown
        // carries into the second start-up.
        state() = AppState();
        state().ProgramDir = m_program;
        state().AppTitle = QStringLiteral("Lumira Vers 1.0.0 - ");
        state().ReviewsDbPath = database();
        state().NotesDbPath = QDir(m_program).filePath(QStringLiteral("LMNotes.mdb"));
        // False if either the reviews database or the system parameters fail to open.
        return ReviewsDb().open(database()) && OpenSystemParameters();
    }

    // The options window's backup tab does the action to the backup folder; the program shuts
    // down and starts Dbwarden.
    void runFromOptions(QRadioButton* BackupPage::*action, const QString& answers) {
        // The box answers go through the environment to the boxanswer plug-in named in
        // initTestCase: "ok" for the backup, "yes,ok" for the restore.
        qputenv("LUMIRA_BOX_ANSWERS", answers.toUtf8());
        auto* main = new frmMain();
        main->show();
        // Registered before ShowOptions opens the window, so the handler can act on the options
        // window once it is shown; the pointer to member picks the optBackup or optRestore radio
        // button.
        onModal([this, action](QWidget* w) {
            auto* opt = qobject_cast<frmSysOpt*>(w);
            QVERIFY(opt);
            auto* page = qobject_cast<BackupPage*>(opt->tab(frmSysOpt::BackupTab));
            (page->*action)->setChecked(true);
            page->setBackupFolder(m_backups);
            // Starts the chosen action, which shuts this program down so Dbwarden can work on the
            // database file.
            page->cmdBackup->click();
        });
        // Taking the count first means the comparison below proves exactly one process end for
        // this action.
        const int before = m_ended;
        main->ShowOptions(frmSysOpt::BackupTab);
        QCOMPARE(m_ended, before + 1);
        // A closed reviews database shows the shutdown really released the file before Dbwarden
        // ran.
        QVERIFY(!ReviewsDb().isOpen());
    }

    // Lumira comes back once Dbwarden is done; the session then ends it.
    void waitForRestartAndEnd(int starts) {
        // The copy made in initTestCase, which Dbwarden starts again from the quoted folder.
        const QString lumira = QDir(m_program).filePath(QStringLiteral("lumira"));
        // The log is cumulative, so starts is 1 after the backup and 2 after the restore; on a
        // timeout the log and the box log are printed.
        QTRY_VERIFY2_WITH_TIMEOUT(log().count(QStringLiteral(" - started")) == starts,
                                  qPrintable(log() + read(boxLog())), 90000);
        QList<qint64> pids;
        // The assignment inside the condition keeps the last non-empty list for the kills below.
        QTRY_VERIFY_WITH_TIMEOUT(!(pids = processesOf(lumira)).isEmpty(), 10000);
        // SIGTERM rather than SIGKILL lets the restarted Lumira end normally and write its ended
        // line.
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(processesOf(lumira).isEmpty(), 20000);
        // Two endings per cycle are expected, this process's shutdown and the restarted Lumira's,
        // so one cycle gives 2 and two cycles give 4.
        QCOMPARE(log().count(QStringLiteral(" - ended 0,0")), 2 * starts);
    }
    // Kept outside the program folder; the plug-in writes the text of each box it answers here.
    QString boxLog() { return m_tmp.filePath(QStringLiteral("boxes.log")); }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // An apostrophe, quotes and a space in the program folder test how the commands are
        // quoted.
        m_program = m_tmp.filePath(QStringLiteral("Jo's \"app\""));
        m_backups = m_tmp.filePath(QStringLiteral("usb \"stick\""));
        QVERIFY(QDir().mkpath(m_program));
        QVERIFY(QDir().mkpath(m_backups));
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        const QDir to(m_program);
        // Dbwarden and the Lumira it restarts run from this copy, not from the build folder.
        for (const char* f : {"lumira", "lmhelp", "dictionary", "dbwarden", "artg.mdb",
                              "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
            QVERIFY2(QFile::copy(bin.filePath(QLatin1String(f)), to.filePath(QLatin1String(f))), f);
        // The blank templates become the working reviews and notes databases.
        QVERIFY(QFile::copy(to.filePath("LMBlank.mdb"), to.filePath("Lumira.mdb")));
        QVERIFY(QFile::copy(to.filePath("LMNtsBlk.mdb"), to.filePath("LMNotes.mdb")));
        // Dbwarden's messages, and those of the Lumira it starts, are answered by the plug-in.
        qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
        // Every Qt process started with this environment, this one included, loads the boxanswer
        // plug-in.
        qputenv("QT_QPA_GENERIC_PLUGINS", "boxanswer");
        qputenv("LUMIRA_BOX_LOG", boxLog().toUtf8());
        // Clicking the backup button then runs the real shutdown sequence, and the end of the
        // process is only counted.
        setShutDownHandler([] { ShutDown(); });
        setProcessEnd([this] { ++m_ended; });
    }
    void cleanupTestCase() {
        // SIGKILL clears any Lumira left behind by a failed run, so the temporary folder can be
        // removed.
        for (qint64 pid : processesOf(QDir(m_program).filePath(QStringLiteral("lumira"))))
            ::kill(pid_t(pid), SIGKILL);
        setShutDownHandler({});
        setProcessEnd({});
        setCommandStarter({});
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
    }

    void backupThenRestoreBringsBackADeletedReview() {
        QVERIFY(startUp());
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE System_Parameters SET Company = 'Elm Pharmacy'")));
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("INSERT INTO Nursing_home (NHID, Name) VALUES (?, 'Elm')"),
            {kFacility}));
        QVERIFY2(ReviewsDb().execute(
                     QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, "
                                    "IVRDate, Deceased, WorkflowRequired, WorkflowComplete, "
                                    "WorkflowManual) VALUES (?, ?, 'Smith', 'Ann', ?, False, 0, "
                                    "0, 0)"),
                     {kReview, kFacility, QDate(2024, 3, 5)}),
                 qPrintable(ReviewsDb().lastError().text));

        // After the restarted Lumira has ended, the backup copy must exist as "Lumira.mdb.p1"; on
        // failure the folder's contents are listed.
        runFromOptions(&BackupPage::optBackup, QStringLiteral("ok"));
        waitForRestartAndEnd(1);
        QVERIFY2(QFile::exists(QDir(m_backups).filePath(QStringLiteral("Lumira.mdb.p1"))),
                 qPrintable(QDir(m_backups).entryList().join(QLatin1Char(','))));
        QVERIFY2(read(boxLog()).contains(
                     QStringLiteral("Database successfully compressed and backed up.")),
                 qPrintable(read(boxLog())));

        // The review is deleted after the backup; the restore brings it back.
        QVERIFY(startUp());
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("DELETE FROM Patient_Details WHERE ReviewID = ?"), {kReview}));
        // The restore starts from a database whose review row has just been deleted, so finding
        // the row afterwards proves the restore replaced the file.
        runFromOptions(&BackupPage::optRestore, QStringLiteral("yes,ok"));
        waitForRestartAndEnd(2);
        QVERIFY2(read(boxLog()).contains(QStringLiteral("Database successfully restored.")),
                 qPrintable(read(boxLog())));
        // Opened read-only and apart from ReviewsDb, after every Lumira has ended.
        db::Database restored;
        QVERIFY(restored.open(database(), db::OpenMode::ReadOnly));
        QCOMPARE(
            restored
                .scalar(QStringLiteral("SELECT Surname FROM Patient_Details WHERE ReviewID = ?"),
                        {kReview})
                .toString(),
            QStringLiteral("Smith"));
    }
};

// A full GUI application, because frmMain and the options window are real widgets.
QTEST_MAIN(TestOptionsProcess)
#include "tst_options_process.moc"
