// Start-up and shut-down of the main program, in a program folder of its own per test.
#include "../../support/SharedFiles.h"
#include "../support/AsNobody.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/LoadedForms.h"
#include "helpers/ReportSections.h"
#include "helpers/Version.h"
#include "ipc/LMHelpClient.h"
#include "mainwindow/frmMain.h"
#include "startup/Databases.h"
#include "startup/ProgramEntry.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "startup/SingleInstance.h"
#include "startup/TerminationSignals.h"
#include "startup/frmLoad.h"
#include "store/DatabaseCheck.h"
#include "store/ReviewSchema.h"
#include "store/ReviseDatabase.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumira;

namespace {

using support::fileHash;

// The exact text of the one creation prompt shown when neither database exists. The tests compare
// it character for character, so its leading and trailing newlines and the inner quotes are part
// of what they check.
const QString kBoth = QStringLiteral(
    "\nThere is currently no Lumira reviews database on this computer.\n(Lumira will create an "
    "empty reviews database.)\n\nThere is currently no Lumira \"Notes\" (clinical statements) "
    "database on this computer.\n(Lumira will create an empty notes database.)\n");
// Builds the refusal text for a database the start-up will not use, with the path inserted as
// given. The unusable-database data rows pass "%1" as the path and substitute the real path later,
// so one text serves every row.
QString damagedText(const QString& path) {
    return QStringLiteral("The database ") + path +
           QStringLiteral(" is damaged.\n\nLumira will not use it, so that the damage does not "
                          "spread.\nPlease restore it from your latest backup, or contact Lumira "
                          "support.");
}

// The prompt text when only the notes database is missing. Because the reviews part is absent,
// comparing against it shows that an existing reviews database is not offered for creation.
const QString kNotesOnly = QStringLiteral(
    "\nThere is currently no Lumira \"Notes\" (clinical statements) database on this "
    "computer.\n(Lumira will create an empty notes database.)\n");

// Reads the whole log as UTF-8 text. If the log cannot be opened it yields an empty string, so a
// later contains() check fails cleanly instead of stopping the test.
QString readLog() {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces a file's content, truncating whatever was there. Because QVERIFY and QCOMPARE return
// only from this helper, a failure is recorded, but the calling test goes on past the call.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

// Returns the permission bits (including setuid, setgid and sticky) of the path itself, or 0 when
// it cannot be examined. Because lstat is used, a symbolic link reports its own mode, not its
// target's. A folder made private therefore reads as 0700.
mode_t modeOf(const QString& path) {
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Everything about a file a start-up might change: content, size, mode, side files.
QString fingerprint(const QString& path) {
    // Two fingerprints match only when the content hash, the byte size, the permission flags (in
    // hex) and the presence of the "-wal" and "-shm" files beside the file all agree. A refused
    // start-up that merely created a side file would therefore still show as a change.
    const QFileInfo info(path);
    return QStringLiteral("%1 %2 %3 wal:%4 shm:%5")
        .arg(QString::fromLatin1(fileHash(path).toHex()))
        .arg(info.size())
        .arg(int(info.permissions()), 0, 16)
        .arg(QFileInfo::exists(path + QStringLiteral("-wal")))
        .arg(QFileInfo::exists(path + QStringLiteral("-shm")));
}

// Writes garbage into the first page of a table, where the engine itself says it lies.
bool damageFirstPage(const QString& path, const QString& table) {
    // The byte offset in the file where the table's root page begins. It is worked out inside the
    // scope below so the database handle is closed before the file is written as plain bytes.
    qint64 pageStart = 0;
    {
        // Opened read-only, so finding the page does not itself write to the file being damaged.
        db::Database d;
        if (!d.open(path, db::OpenMode::ReadOnly))
            return false;
        // Runs a query that yields one integer through the raw SQLite handle. It returns -1 when
        // preparation fails or no row comes back. Finalizing a statement that was never prepared
        // is a no-op in SQLite, so the cleanup needs no check.
        auto nativeInt = [&d](const QString& sql) {
            sqlite3_stmt* stmt = nullptr;
            int value = -1;
            if (sqlite3_prepare_v2(d.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
            return value;
        };
        // The page size is read from the file rather than assumed, so the offset is right whatever
        // size the template was built with.
        const int pageSize = nativeInt(QStringLiteral("PRAGMA page_size"));
        // The table name is spliced straight into the SQL text. rootpage is the page number the
        // engine itself records for the table's first page.
        const int rootPage = nativeInt(
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table));
        // Page 1 holds the schema, so a root page of 1 or less (including the -1 failure value) is
        // refused rather than damaging the schema or a wrong offset.
        if (pageSize <= 0 || rootPage <= 1)
            return false;
        // Pages are numbered from 1. For example, root page 3 with 4096-byte pages starts at byte
        // (3 - 1) * 4096 = 8192.
        pageStart = qint64(rootPage - 1) * pageSize;
    }
    // The file is reopened as plain bytes only after the Database above has gone out of scope.
    QFile f(path);
    // Overwrites the first 64 bytes of the page with a fixed byte pattern. It succeeds only if the
    // open, the seek and a full 64-byte write all succeed.
    return f.open(QIODevice::ReadWrite) && f.seek(pageStart) &&
           f.write(QByteArray(64, char(0xA5))) == 64;
}

// A window that records when its close handler runs and whether the database was still there.
class RecordingWindow : public QWidget {
public:
    // The window registers itself on construction, so windows are listed in the order they are
    // made. That order is what the shut-down test checks in reverse.
    RecordingWindow(const QString& name, QStringList* closes, bool refuse)
        : m_name(name), m_closes(closes), m_refuse(refuse) {
        RegisterLoadedForm(this);
    }

protected:
    // Records "name:revision" each time a close is attempted. It reads the revision from the
    // reviews database at that moment, so the entry shows whether the database was still readable
    // when the window was asked to close.
    void closeEvent(QCloseEvent* event) override {
        const QVariant revision =
            ReviewsDb().scalar(QStringLiteral("select DBRevision from System_Parameters"));
        *m_closes << m_name + QLatin1Char(':') + revision.toString();
        // A refusing window ignores the close event and stays loaded. This is why one form remains
        // counted after ShutDown in that data row.
        event->setAccepted(!m_refuse);
    }

private:
    QString m_name;
    // Not owned: it points at a list in the test that is declared before the windows, so the list
    // outlives them.
    QStringList* m_closes;
    bool m_refuse;
};

} // namespace

// Each test function builds its own program folder and resets the global state. Process ending and
// command starting are replaced by recorders (see init), so a start-up failure or a shut-down can
// be observed without the test process exiting.
class tst_Startup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // How many times the program asked to end. Tests expect exactly 1 after a refused start or a
    // shut-down, and 0 after a start-up that succeeded.
    int m_ended = 0;
    // Commands the program asked to start. The recorder returns true without running anything, so
    // a shut-down command is only captured, never executed.
    QStringList m_started;

    // Both overloads need m_dir set by makeProgramFolder first; they name files inside the current
    // test's temporary folder.
    QString file(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString file(const QString& name) const { return m_dir->filePath(name); }

    // A program folder with the templates, the logo and the tips server of this build.
    void makeProgramFolder(bool withTemplates = true) {
        // A fresh temporary folder per call. Replacing the unique_ptr deletes the previous test's
        // folder and everything in it.
        m_dir = std::make_unique<QTemporaryDir>();
        // The build supplies the folder holding the real program files, through a compile-time
        // macro.
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        if (withTemplates) {
            // The templates are copied, not linked, because tests copy, alter and remove them.
            // makeProgramFolder(false) leaves them out so the start-up meets a missing template.
            QVERIFY(QFile::copy(bin.filePath(QStringLiteral("LMBlank.mdb")), file("LMBlank.mdb")));
            QVERIFY(
                QFile::copy(bin.filePath(QStringLiteral("LMNtsBlk.mdb")), file("LMNtsBlk.mdb")));
        }
        QFile::link(bin.filePath(QStringLiteral("lmhelp")), file("lmhelp"));
        QFile::link(bin.filePath(QStringLiteral("lmprint")), file("lmprint"));
        QFile::link(bin.filePath(QStringLiteral("dictionary")), file("dictionary"));
        QFile::link(bin.filePath(QStringLiteral("artg.mdb")), file("artg.mdb"));
        QFile::link(bin.filePath(QStringLiteral("BWLogo2.avi")), file("BWLogo2.avi"));
        // Resets all application state, so an exit code, a database path or a shutting-down flag
        // from an earlier test cannot leak into this one.
        state() = AppState();
        state().ProgramDir = m_dir->path();
        // The title carries a trailing " - ". Log lines such as "<title> - started" and "<title> -
        // ended 0,0" are built from it.
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
    }

private slots:
    // Qt runs this before every test function and before each data row, so the counters always
    // start at zero.
    void init() {
        m_ended = 0;
        m_started.clear();
        setProcessEnd([this]() { ++m_ended; });
        // Every command is recorded and reported as started successfully.
        setCommandStarter([this](const QString& c) {
            m_started << c;
            return true;
        });
    }

    // Undoes everything a test may leave behind: registered forms, a custom message-box handler,
    // running servers, open databases and a fixed clock. This way a failing test does not change
    // the next one's start-up.
    void cleanup() {
        for (QWidget* w : LoadedForms())
            UnregisterLoadedForm(w);
        ui::setMessageBoxHandler({});
        ReleaseServers();
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
    }

    // Cancelling the single prompt for both databases must leave the folder without either file,
    // return false and end the program exactly once.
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

    // With no scripted answer the prompt is accepted, as the created files show. Both new
    // databases must be unreadable by group and others. The reviews database is open afterwards at
    // revision 20, and the program has not been asked to end.
    void bothMissingOkCreatesBoth() {
        makeProgramFolder();
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(state().ReviewsDbPath, file("Lumira.mdb"));
        for (const char* name : {"Lumira.mdb", "LMNotes.mdb"}) {
            QVERIFY(QFile::exists(file(name)));
            QCOMPARE(QFile::permissions(file(name)) & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
        }
        QVERIFY(ReviewsDb().isOpen());
        QCOMPARE(SystemParameters().value(QStringLiteral("DBRevision")).toInt(), 20);
        QCOMPARE(m_ended, 0);
    }

    // Only the notes database is missing. The prompt names only that database, and cancelling
    // leaves the existing reviews file byte for byte as it was.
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

    // Without templates there are two boxes: the creation prompt, then an error naming the missing
    // template's path. The same error is written to the log under the function's name, and no
    // reviews database is left behind.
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

    // A plain text file under the database name is treated as damaged. The one box is the damage
    // message, the file's bytes are unchanged, and the program ends with exit code 1.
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
        QCOMPARE(boxes.last().text, damagedText(file("Lumira.mdb")));
        QCOMPARE(fileHash(file("Lumira.mdb")), before);
        QCOMPARE(m_ended, 1);
        QCOMPARE(state().ExitCode, 1);
    }

    // Each row alters a valid reviews database so that its shape no longer matches. One row adds
    // an IDNum column to Patient_Details; the other drops DBRevision from System_Parameters.
    void incompatibleDatabases_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("IDNum field")
            << QStringLiteral("ALTER TABLE Patient_Details ADD COLUMN IDNum Long");
        QTest::newRow("no DBRevision")
            << QStringLiteral("ALTER TABLE System_Parameters DROP COLUMN DBRevision");
    }

    // The change is applied and a patient row added before the full loading window runs. Activate
    // must then fail with the incompatibility warning titled with the version title and end the
    // program once.
    void incompatibleDatabases() {
        QFETCH(QString, change);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        {
            db::Database d;
            QVERIFY(d.open(file("Lumira.mdb")));
            QVERIFY2(d.execute(change), qPrintable(d.lastError().text));
            QVERIFY(d.execute(
                QStringLiteral("INSERT INTO Patient_Details (ReviewID, Deceased, WorkflowRequired, "
                               "WorkflowComplete, WorkflowManual) VALUES ('R1', False, 0, 0, 0)")));
        }
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The database ") + file("Lumira.mdb") +
                     QStringLiteral("\n is incompatible with ") + VersionTitle() +
                     QStringLiteral("\nFor further assistance, contace Lumira support."));
        QCOMPARE(boxes.last().title, VersionTitle());
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(m_ended, 1);
    }

    // The store reports; the start-up shows the message and ends.
    // Revision 0 over tables of the current shape: patch 2 finds no old key column.
    void failedPatchIsReported() {
        // Both databases exist, so no creation prompt appears; the only box is the failure
        // message.
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        {
            db::Database d;
            QVERIFY(d.open(file("Lumira.mdb")));
            // A Null DBRevision is what the store reads as revision 0 (see the comment above), so
            // every patch from the first is attempted on already-current tables.
            QVERIFY(d.execute(QStringLiteral("UPDATE System_Parameters SET DBRevision = Null")));
        }
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        // The loading window stays on the step that failed, and its label shows the upgrade was in
        // progress. The reviews database is closed again afterwards.
        QCOMPARE(load.currentStep(), QStringLiteral("Load DB revision..."));
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Could not revise database to apply patch number 2\nErr 3061, no "
                                "such column: PatientKey\nFile: ") +
                     file("Lumira.mdb") +
                     QStringLiteral("\nPlease contact Brightwater for assistance."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira v") + VersionNumber());
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(load.lblPlsWait()->text(), QStringLiteral("Please Wait. Upgrading..."));
        QCOMPARE(m_ended, 1);
        QVERIFY(!ReviewsDb().isOpen());
    }

    // After a normal start, 28 report sections are loaded in name order, so "CMR" comes first.
    // Lookup works with lowercase report and section keys, and the stored title keeps its four
    // leading spaces. SectionKey drops spaces and punctuation, so "Other Information / Comments"
    // becomes "OtherInformationComments".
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
        // No databases are copied, so the creation prompt is the only box. The clock returns
        // whatever the test puts in now.
        makeProgramFolder();
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        ui::ScriptedMessageBoxes boxes;
        // Made on the heap because the loading window deletes itself after the hand-over; the
        // QPointer shows when that has happened.
        auto* load = new frmLoad();
        QPointer<frmLoad> alive(load);
        QCOMPARE(load->windowTitle(),
                 VersionTitle() + QStringLiteral(" - Loading Lumira, Please wait....."));
        QVERIFY(load->Activate());
        QCOMPARE(boxes.shown().size(), 1); // the creation prompt only
        QCOMPARE(load->currentStep(), QStringLiteral("Loaded."));
        QVERIFY(load->tmrUnload()->isActive());
        // Each call to tmrUnloadTimer below stands for one 200 ms tick of this timer, with the
        // clock moved by the same amount.
        QCOMPARE(load->tmrUnload()->interval(), 200);
        QVERIFY(LMHelp().isCreated());
        frmMain* main = load->mainWindow();
        QVERIFY(main && !main->isVisible());
        QCOMPARE(main->windowTitle(), VersionTitle() + QStringLiteral(" - Main Menu"));
        // The hand-over deadline is five seconds after activation on the test's clock.
        QCOMPARE(load->handOverDeadline(), now.addSecs(5));
        // The review editor is loaded hidden before the main window.
        QWidget* editor = ReviewEditor() ? ReviewEditor()->window() : nullptr;
        QVERIFY(editor && !editor->isVisible());
        QCOMPARE(editor->objectName(), QStringLiteral("frmPMP"));
        QVERIFY(LoadedForms().indexOf(editor) < LoadedForms().indexOf(main));
        QPointer<QWidget> editorAlive(editor);

        // The bar moves evenly to its end at the deadline, never past it.
        QProgressBar* bar = load->prgLoad();
        // 24 ticks of 200 ms cover 4800 ms. The bar must never go backwards or past 100 and reach
        // 100 only on the 24th tick; the 25th, at 5000 ms, is the deadline.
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
        load->tmrUnloadTimer();
        QVERIFY(main->isVisible());
        QVERIFY(!load->isVisible());
        // The window is deleted from the event loop, so QTRY_VERIFY lets events run until the
        // pointer clears.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(readLog().contains(VersionTitle() + QStringLiteral(" - started")));

        // Quit: every window goes, the tips server is released, the database closed, logged.
        state().ShutdownCommand = QStringLiteral("dbwarden -c \"/some folder/Lumira.mdb\"");
        QPointer<frmMain> mainAlive(main);
        // Clicking the main window's exit button runs the whole shut-down. The checks after it
        // show the program ended once, closed the reviews database, released the tips server and
        // ran the shut-down command once.
        main->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
        QCOMPARE(m_ended, 1);
        QVERIFY(!ReviewsDb().isOpen());
        QVERIFY(!LMHelp().isCreated());
        QCOMPARE(m_started, QStringList{state().ShutdownCommand});
        QVERIFY(readLog().contains(VersionTitle() + QStringLiteral(" - ended 0,0")));
        QTRY_VERIFY(mainAlive.isNull());
        QTRY_VERIFY(editorAlive.isNull());
        QVERIFY(!ReviewEditor());
    }

    // With loading taking seven seconds, the first tick is already past the deadline. That tick
    // only fills the bar, and the main window appears on the following tick, never on the same
    // one.
    void slowLoadingHandsOverOnTheTickAfterTheBarFills() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        frmLoad* load = new frmLoad();
        QVERIFY(load->Activate());
        now = now.addSecs(7); // loading took longer than the five seconds
        load->tmrUnloadTimer();
        QCOMPARE(load->prgLoad()->value(), 100);
        QVERIFY(!load->mainWindow()->isVisible());
        load->tmrUnloadTimer();
        QVERIFY(load->mainWindow()->isVisible());
        ShutDown();
    }

    // A driver in the process (the kill harness's) moves the deadline through the property:
    // the bar fills on the next tick and the tick after hands over.
    void deadlineMovedByItsPropertyHandsOverThen() {
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        // The clock starts 200 ms past the hour, so the first tick below happens at a time after
        // activation.
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0, 0, 200));
        sys::setClock([&now]() { return now; });
        frmLoad* load = new frmLoad();
        QVERIFY(load->Activate());
        // The first tick works out the bar's increment for the five seconds, so the bar is still
        // short of full afterwards.
        load->tmrUnloadTimer(); // the step for the five seconds is worked out
        QVERIFY(load->prgLoad()->value() < 100);
        // Moved by the property, as the driver in the process does.
        QVERIFY(load->setProperty("handOverDeadline", now));
        QCOMPARE(load->handOverDeadline(), now);
        load->tmrUnloadTimer();
        QCOMPARE(load->prgLoad()->value(), 100);
        QVERIFY(!load->mainWindow()->isVisible());
        load->tmrUnloadTimer();
        QVERIFY(load->mainWindow()->isVisible());
        ShutDown();
    }

    // For each of the two servers there are three rows: its file missing, a script without the
    // execute bit, and a script that exits at once with status 4. Row names come out as, for
    // example, "lmprint missing".
    void serverThatCannotStartEndsTheStartUp_data() {
        QTest::addColumn<QString>("server");     // the program that cannot start
        QTest::addColumn<QString>("step");       // the loading step it ends
        QTest::addColumn<QByteArray>("program"); // what stands in for it; none when empty
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("reason"); // %1: the program's path
        const QList<QPair<QString, QString>> servers = {
            {QStringLiteral("lmprint"), QStringLiteral("Load LMPrint...")},
            {QStringLiteral("lmhelp"), QStringLiteral("Load LMHelp...")}};
        for (const auto& server : servers) {
            auto row = [&server](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", qPrintable(server.first), name)
                       << server.first << server.second;
            };
            row("missing") << QByteArray() << false << "The program %1 was not found.";
            row("not executable") << QByteArray("#!/bin/sh\n") << false
                                  << "The program %1 cannot be run.";
            row("ends at once") << QByteArray("#!/bin/sh\nexit 4\n") << true
                                << "The program %1 ended while starting (exit code 4).";
        }
    }

    void serverThatCannotStartEndsTheStartUp() {
        QFETCH(QString, server);
        QFETCH(QString, step);
        QFETCH(QByteArray, program);
        QFETCH(bool, executable);
        QFETCH(QString, reason);
        makeProgramFolder();
        QFile::remove(file(server));
        if (!program.isEmpty()) {
            QFile stand(file(server));
            QVERIFY(stand.open(QIODevice::WriteOnly));
            stand.write(program);
            stand.close();
            QVERIFY(stand.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                         (executable ? QFile::ExeOwner : QFile::Permissions())));
        }
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        QCOMPARE(load.currentStep(), step);
        // The user is told, not only the log.
        const QString why = reason.arg(file(server));
        QCOMPARE(boxes.shown().size(), 1);
        // The same reason appears in the box, with its error number in front, and in the log after
        // the failed step's name, so both say which program stopped the start.
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Error 429, ") + why +
                     QStringLiteral("\nLumira cannot run without it and will close."));
        QCOMPARE(boxes.last().title, VersionTitle());
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
        QVERIFY(readLog().contains(QStringLiteral("frmLoad.Activate: ") + step +
                                   QStringLiteral(": 429, ") + why));
        QCOMPARE(m_ended, 1);
    }

    // An Access drug list is converted during its step; one the drugs dictionary cannot use
    // ends the start-up there, and the original stays as it was.
    void accessDrugListAtStartUp_data() {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("logged");  // after "frmLoad.Activate: Start Drug Dictionary..."
        QTest::addColumn<QString>("message"); // what the user is told, start of the text
        QTest::newRow("no drug table")
            << false << QStringLiteral(": 3078, Cannot find the table 'tblDrugs'.")
            << QStringLiteral("Lumira could not start with the file ");
        QTest::newRow("damaged") << true << QString()
                                 << QStringLiteral("Lumira could not convert the drug list ");
    }
    // Skips when the shared sample file is not installed on this machine.
    void accessDrugListAtStartUp() {
        QFETCH(bool, damaged);
        QFETCH(QString, logged);
        QFETCH(QString, message);
        const QString jet =
            QDir(QStringLiteral(LUMIRA_SHARED_DATA)).filePath(QStringLiteral("mdb/testV2003.mdb"));
        if (!QFile::exists(jet))
            QSKIP("The Access test files are not on this machine.");
        makeProgramFolder();
        // The linked drug list is removed and replaced by a private copy, so neither damaging nor
        // converting it can touch the shared sample.
        QVERIFY(QFile::remove(file("artg.mdb")));
        QVERIFY(QFile::copy(jet, file("artg.mdb")));
        QVERIFY(QFile::setPermissions(file("artg.mdb"), QFile::ReadOwner | QFile::WriteOwner));
        // Resizing to 4096 keeps only the first page. Writing 4096 bytes of 0xff at offset 4096
        // grows the file back to 8192 bytes with a garbage second page.
        if (damaged) {
            QFile f(file("artg.mdb"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(4096));
            f.seek(4096);
            f.write(QByteArray(4096, '\xff'));
        }
        const QByteArray before = fileHash(file("artg.mdb"));
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        QCOMPARE(load.currentStep(), QStringLiteral("Start Drug Dictionary..."));
        QCOMPARE(m_ended, 1);
        // Either way the user is told which file stopped the start-up.
        QCOMPARE(boxes.shown().size(), 1);
        // The undamaged file is converted beside the original, and the conversion result is then
        // refused for lacking the table. The damaged file is refused during conversion, so no
        // converted file is left. In both cases the original's hash is unchanged.
        if (!logged.isEmpty()) {
            QVERIFY(QFile::exists(file("artg.converted.mdb")));
            QVERIFY(readLog().contains(
                QStringLiteral("frmLoad.Activate: Start Drug Dictionary...") + logged));
            QCOMPARE(boxes.last().text, message + file("artg.converted.mdb") +
                                            QStringLiteral(".\nError 3078, Cannot find the "
                                                           "table 'tblDrugs'.\nPlease contact "
                                                           "Lumira support."));
        } else {
            QVERIFY(boxes.last().text.startsWith(message + file("artg.mdb")));
            QVERIFY(!QFile::exists(file("artg.converted.mdb")));
        }
        QCOMPARE(fileHash(file("artg.mdb")), before);
    }

    // ---- Shut-down ---------------------------------------------------------------------

    void shutDownClosesEveryWindowBeforeTheDatabases_data() {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("extraDatabase");
        QTest::addColumn<QString>("ended");
        QTest::newRow("all close") << false << false << "ended 0,0";
        QTest::newRow("a window refuses") << true << false << "ended 1,0";
        QTest::newRow("a window's database still open") << false << true << "ended 0,1";
    }
    // The reviews database is opened first, so every window's close handler can read its revision
    // (20 after a normal start).
    void shutDownClosesEveryWindowBeforeTheDatabases() {
        QFETCH(bool, refuse);
        QFETCH(bool, extraDatabase);
        QFETCH(QString, ended);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QVERIFY(InitialiseLumiraMDB());
        QStringList closes;
        RecordingWindow first(QStringLiteral("first"), &closes, false);
        RecordingWindow second(QStringLiteral("second"), &closes, refuse);
        RecordingWindow third(QStringLiteral("third"), &closes, false);
        // An extra database, opened and added to the workspace only in one row, stands for a
        // database a window left open. ShutDown must still close it.
        db::Database notes;
        if (extraDatabase) {
            QVERIFY(notes.open(file("LMNotes.mdb")));
            AddToWorkspace(&notes);
        }

        ShutDown();
        // Removed from the workspace after ShutDown so the workspace does not keep the address of
        // this stack object once it goes out of scope.
        RemoveFromWorkspace(&notes);

        // Most recent first, each while the reviews database could still be read.
        QCOMPARE(closes, QStringList({"third:20", "second:20", "first:20"}));
        QCOMPARE(LoadedFormCount(), refuse ? 1 : 0);
        QVERIFY(readLog().contains(VersionTitle() + QStringLiteral(" - ") + ended));
        QVERIFY(!ReviewsDb().isOpen());
        QVERIFY(!notes.isOpen());
        QCOMPARE(m_ended, 1);
    }

    // The tree, which grows with the reviews, is filled on the hand-over's first tick, not in
    // the steps; the window is never shown empty.
    void mainWindowIsFilledDuringTheHandOver() {
        // Both databases already exist, so no prompt appears.
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        ui::ScriptedMessageBoxes boxes;
        auto* load = new frmLoad();
        QVERIFY(load->Activate());
        auto* tree = load->mainWindow()->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        QVERIFY(tree);
        // The tree is still empty when Activate returns. The first tick fills it with the single
        // top-level "Nursing Homes" item while the timer keeps running and the main window stays
        // hidden.
        QCOMPARE(tree->topLevelItemCount(), 0);
        now = now.addMSecs(200);
        load->tmrUnloadTimer();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Nursing Homes"));
        QVERIFY(load->tmrUnload()->isActive());
        QVERIFY(!load->mainWindow()->isVisible());
        ShutDown();
    }

    // Ended during the hand-over (ShutDown lets events run): the loading window's timer stops,
    // and a tick that still comes neither checks the closed databases nor shows the main window.
    void noHandOverAfterShutDown() {
        // Both databases already exist, so no prompt appears.
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
        sys::setClock([&now]() { return now; });
        ui::ScriptedMessageBoxes boxes;
        auto* load = new frmLoad();
        QVERIFY(load->Activate());
        frmMain* main = load->mainWindow();
        // Shutting down during the hand-over must stop the loading timer. The two manual ticks
        // after it, ten seconds later and past the deadline, must show no box, keep the main
        // window hidden and log no database check.
        ShutDown();
        QVERIFY(!load->tmrUnload()->isActive());
        now = now.addSecs(10);
        load->tmrUnloadTimer();
        load->tmrUnloadTimer();
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!main->isVisible());
        QVERIFY(!readLog().contains(QStringLiteral("CheckDatabases")));
        QCOMPARE(m_ended, 1);
    }

    // SIGTERM while the first-start prompt is open: ShutDown runs inside the box; when the
    // box returns, nothing runs on and nothing is created, whatever the answer.
    void signalDuringThePromptEndsOnce() {
        makeProgramFolder();
        // The signal handlers stay installed only while this object lives, which covers the whole
        // test.
        TerminationSignals termination;
        // The box handler raises SIGTERM and then lets events run for up to ten seconds until
        // ShuttingDown is set, so the shut-down happens while the prompt is still open. It answers
        // Ok anyway, so the test shows that even an accepting answer creates nothing.
        ui::setMessageBoxHandler([](const ui::MessageRecord&) {
            ::raise(SIGTERM);
            [[maybe_unused]] const bool ended =
                QTest::qWaitFor([]() { return state().ShuttingDown; }, 10000);
            return ui::Answer::Ok;
        });
        auto* load = new frmLoad(); // ShutDown unloads it while the prompt is open
        // Activate must return false after the box, with one ending, one "ended" log line, no
        // databases created and none open.
        QVERIFY(!load->Activate());
        QCOMPARE(m_ended, 1);
        QCOMPARE(readLog().count(QStringLiteral(" - ended ")), 1);
        QVERIFY(!QFile::exists(file("Lumira.mdb")));
        QVERIFY(!QFile::exists(file("LMNotes.mdb")));
        QVERIFY(!ReviewsDb().isOpen());
        // A second ShutDown neither ends the program again nor adds another "ended" line to the
        // log.
        ShutDown(); // a further request changes nothing
        QCOMPARE(m_ended, 1);
        QCOMPARE(readLog().count(QStringLiteral(" - ended ")), 1);
    }

    // ---- Files the user did not make -----------------------------------------------------

    // A database that cannot be used as it is is refused before anything opens it, with the
    // file and the reason, and left exactly as it was. Permission cases run as user nobody.
    void unusableDatabaseIsRefusedUntouched_data() {
        // Rows differ in how the file is made unusable. The three permission rows set asNobody so
        // the start-up runs as the unprivileged user.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("refused"); // the file the message is about
        // The texts keep %1 and %2 as placeholders; the test replaces them with the real file and
        // folder paths.
        QTest::addColumn<QString>("text");    // %1: its path, %2: its folder
        // An empty file is no database of the suite: it is called damaged.
        QTest::newRow("empty reviews database")
            << "empty reviews" << false << "Lumira.mdb" << damagedText(QStringLiteral("%1"));
        QTest::newRow("empty notes database")
            << "empty notes" << false << "LMNotes.mdb" << damagedText(QStringLiteral("%1"));
        QTest::newRow("unreadable")
            << "unreadable" << true << "Lumira.mdb"
            << "Error 70, Cannot read %1: permission denied\nPlease exit and try again.";
        QTest::newRow("read-only file")
            << "read-only file" << true << "Lumira.mdb"
            << "Error 70, Cannot write %1: permission denied\nPlease exit and try again.";
        QTest::newRow("read-only folder")
            << "read-only folder" << true << "Lumira.mdb"
            << "Error 75, Cannot write %1: read-only folder %2\nPlease exit and try again.";
    }
    // Both databases start as copies of the templates, then the one named by the row is altered.
    void unusableDatabaseIsRefusedUntouched() {
        QFETCH(QString, setup);
        QFETCH(bool, asNobody);
        QFETCH(QString, refused);
        QFETCH(QString, text);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        const QString path = m_dir->filePath(refused);
        // A zero-length file stands in for an empty database; the expected text for it is the
        // damage message.
        if (setup.startsWith(QLatin1String("empty")))
            writeFile(path, QByteArray());
        // Both databases are given to nobody, and the one under test is given back to root when
        // nobody must be unable to read it (0600) or able only to read it (0644). In the read-only
        // folder row the file stays nobody's but the folder becomes 0755, so nobody cannot create
        // files there.
        if (asNobody) {
            // The databases are nobody's, except the one under test; the folder is open to
            // nobody unless it is the one under test.
            for (const char* name : {"Lumira.mdb", "LMNotes.mdb"})
                QCOMPARE(::chown(QFile::encodeName(file(name)).constData(), AsNobody::kUid,
                                 AsNobody::kGid),
                         0);
            if (setup == QLatin1String("unreadable") || setup == QLatin1String("read-only file"))
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(),
                             setup == QLatin1String("read-only file") ? 0644 : 0600),
                     0);
            const mode_t folderMode = setup == QLatin1String("read-only folder") ? 0755 : 0777;
            QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), folderMode), 0);
        }
        // Taken after setting ownership and modes, so the check shows only that the start-up
        // itself left the file alone.
        const QString before = fingerprint(path);

        ui::ScriptedMessageBoxes boxes;
        {
            // The switch to nobody lasts only for this block and ends when the pointer is
            // destroyed. If it could not be made, the row is skipped.
            std::unique_ptr<AsNobody> nobody;
            if (asNobody) {
                nobody = std::make_unique<AsNobody>();
                if (!nobody->active())
                    QSKIP("acting as an ordinary user needs root");
            }
            QVERIFY(!InitialiseLumiraMDB());
        }
        // Unusable existing files are refused without first showing the creation prompt. The
        // file's fingerprint, including any side files, must match what it was before.
        QCOMPARE(boxes.shown().size(), 1); // no creation prompt first
        QCOMPARE(boxes.last().text, QString(text)
                                        .replace(QLatin1String("%1"), path)
                                        .replace(QLatin1String("%2"), m_dir->path()));
        QCOMPARE(boxes.last().title, VersionTitle());
        QCOMPARE(fingerprint(path), before);
        QVERIFY(!ReviewsDb().isOpen());
        QCOMPARE(m_ended, 1);
        QCOMPARE(state().ExitCode, 1);
    }

    // Installed copies keep their databases in the user's data folder; one that cannot be
    // written is named, not the template that was about to be copied into it.
    void readOnlyDataFolderIsNamedNotTheTemplate() {
        // Both databases are absent, so the creation prompt is shown before the error.
        makeProgramFolder();
        QTemporaryDir home;
        // XDG_DATA_HOME is pointed at a temporary home so the data folder under it is used. The
        // data folder and home are made nobody's, the data folder is set to 0500 so nobody cannot
        // create files in it, and the program folder is set to 0755 so nobody cannot write there
        // either.
        const QString data = home.filePath(QStringLiteral("Lumira"));
        QVERIFY(QDir().mkpath(data));
        for (const QString& p : {home.path(), data})
            QCOMPARE(::chown(QFile::encodeName(p).constData(), AsNobody::kUid, AsNobody::kGid), 0);
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 0500), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        ui::ScriptedMessageBoxes boxes;
        {
            AsNobody nobody;
            // The old XDG_DATA_HOME is restored before skipping as well as after the run, so
            // neither path leaves this test's value for later tests.
            if (!nobody.active()) {
                qputenv("XDG_DATA_HOME", oldXdg);
                QSKIP("acting as an ordinary user needs root");
            }
            QVERIFY(!InitialiseLumiraMDB());
        }
        qputenv("XDG_DATA_HOME", oldXdg);
        QCOMPARE(boxes.shown().size(), 2); // the creation prompt, then the error
        // The error names the database that could not be created in the data folder, together with
        // that folder, not the template that was to be copied into it. The target must not exist
        // afterwards.
        const QString target = QDir(data).filePath(QStringLiteral("Lumira.mdb"));
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Error 75, Cannot create %1: read-only folder %2\nPlease exit "
                                "and try again.")
                     .arg(target, data));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(m_ended, 1);
        // Gives the owner write access back to the data folder before the temporary home is
        // removed.
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    }

    // Side files a former database left behind are not replayed into the new one.
    void staleSideFilesAreNotReplayed() {
        makeProgramFolder();
        // Only the notes database exists, so the reviews database is created from its template
        // after the prompt.
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        {
            // Another database whose last changes live only in its WAL.
            QVERIFY(QFile::copy(file("LMBlank.mdb"), file("old.mdb")));
            // The copy is made owner-writable so changes can be written to it through the engine.
            QFile::setPermissions(file("old.mdb"), QFile::ReadOwner | QFile::WriteOwner);
            db::Database old;
            QVERIFY(old.open(file("old.mdb")));
            QVERIFY(old.execute(QStringLiteral("UPDATE System_Parameters SET DBRevision = 7")));
            QVERIFY(old.execute(QStringLiteral("CREATE TABLE Stale (Name Text(50))")));
            // The side file is copied while old.mdb is still open, so it holds the revision 7
            // update and the Stale table. It is placed where the new reviews database's side file
            // would be.
            QVERIFY(QFile::copy(file("old.mdb-wal"), file("Lumira.mdb-wal")));
        }
        // A non-empty side file makes sure there is really something that could be replayed.
        QVERIFY(QFileInfo(file("Lumira.mdb-wal")).size() > 0);
        ui::ScriptedMessageBoxes boxes;
        // The new database must come up at revision 20 without the Stale table, and its quick
        // check must return an empty string, that is, report no problem.
        QVERIFY(InitialiseLumiraMDB());
        QCOMPARE(SystemParameters().value(QStringLiteral("DBRevision")).toInt(), 20);
        QVERIFY(!ReviewsDb().tableExists(QStringLiteral("Stale")));
        QCOMPARE(ReviewsDb().quickCheck(), QString());
    }

    // ---- Damaged databases ---------------------------------------------------------------

    // Garbage in one page of a database: found by a read-only check before anything writes to
    // the file; the user is told which file and what to do, it is logged, the file is left as
    // it was, and the program ends with a failure status.
    void damagedDatabaseIsRefusedBeforeAnyWrite_data() {
        // Each row names a database, a table in it, and an insert whose one parameter is bound to
        // the row number.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::newRow("reviews") << "Lumira.mdb"
                                 << "Patient_Details"
                                 << "INSERT INTO Patient_Details (ReviewID, Surname, Deceased, "
                                    "WorkflowRequired, WorkflowComplete, WorkflowManual) VALUES "
                                    "(?, 'Surname', False, 0, 0, 0)";
        QTest::newRow("notes") << "LMNotes.mdb"
                               << "Notes"
                               << "INSERT INTO Notes (NotesID, Keywords, FullText) VALUES "
                                  "(?, 'kw', 'A clinical statement')";
    }
    // Twenty rows are inserted first so the table's root page holds real content before it is
    // overwritten.
    void damagedDatabaseIsRefusedBeforeAnyWrite() {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, insert);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        const QString path = m_dir->filePath(name);
        {
            db::Database d;
            QVERIFY(d.open(path));
            for (int i = 0; i < 20; ++i)
                QVERIFY2(d.execute(insert, {i}), qPrintable(d.lastError().text));
        }
        // Damaging the table's root page and then taking the fingerprint lets the test show that
        // the refusal wrote nothing to the file.
        QVERIFY(damageFirstPage(path, table));
        const QString before = fingerprint(path);
        ui::ScriptedMessageBoxes boxes;
        frmLoad load;
        QVERIFY(!load.Activate());
        // The loading window stops at the step that opens the databases. The box names the file
        // and the log records the damage under CheckDatabases.
        QCOMPARE(load.currentStep(), QStringLiteral("Load open MDB..."));
        QCOMPARE(m_ended, 1);
        QCOMPARE(state().ExitCode, 1);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(fingerprint(path), before);
        QCOMPARE(boxes.last().text, damagedText(path));
        QCOMPARE(boxes.last().icon, ui::Icon::Critical);
        QCOMPARE(boxes.last().title, VersionTitle());
        QVERIFY2(readLog().contains(QStringLiteral("frmLoad.CheckDatabases: ") + path +
                                    QStringLiteral(" is damaged: ")),
                 qPrintable(readLog()));
        QVERIFY(!ReviewsDb().isOpen());
    }

    // ---- Databases unchanged since a clean end ---------------------------------------------

    // A clean end vouches for the databases it accepted, as they are when it ends; anything
    // that touches a file afterwards takes that back.
    void cleanEndVouchesOnlyForTheUnchangedFile_data() {
        // The "none" row is the only one where the vouching survives. Every other row touches the
        // reviews file or its surroundings after a clean end in a different way.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("none") << "none" << true;
        QTest::newRow("a row written through the engine") << "row" << false;
        QTest::newRow("its own bytes written back") << "same bytes" << false;
        QTest::newRow("replaced by a copy of itself") << "copy" << false;
        QTest::newRow("a log left beside it") << "log" << false;
        QTest::newRow("stamp gone") << "no stamp" << false;
    }
    // Before the first run nothing vouches for the file. After a normal start and a clean
    // ShutDown, both databases are vouched for.
    void cleanEndVouchesOnlyForTheUnchangedFile() {
        QFETCH(QString, change);
        QFETCH(bool, unchanged);
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        const QString path = file("Lumira.mdb");
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!UnchangedSinceChecked(path));
        QVERIFY(InitialiseLumiraMDB());
        ShutDown();
        QCOMPARE(m_ended, 1);
        QVERIFY(UnchangedSinceChecked(path));
        QVERIFY(UnchangedSinceChecked(file("LMNotes.mdb")));

        if (change == QLatin1String("row")) {
            db::Database d;
            QVERIFY(d.open(path));
            QVERIFY(d.execute(QStringLiteral("INSERT INTO User_Details (UserID, Name) VALUES "
                                             "('u1', 'Pharmacist')")));
            d.close();
        } else if (change == QLatin1String("same bytes")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(100);
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(head), qint64(100));
        } else if (change == QLatin1String("copy")) {
            QVERIFY(QFile::copy(path, file("copy.mdb")));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(file("copy.mdb"), path));
        } else if (change == QLatin1String("log")) {
            writeFile(path + QStringLiteral("-wal"), QByteArray("work"));
        } else if (change == QLatin1String("no stamp")) {
            // Removing the stamp that CheckedStampPath names removes the vouching itself.
            QVERIFY(QFile::remove(CheckedStampPath(path)));
        }
        QCOMPARE(UnchangedSinceChecked(path), unchanged);
    }

    // Damage after a clean end is found at the next start as before: the page check runs on
    // a file that changed since, and nothing has written to it when it is refused.
    void damageAfterACleanEndIsRefused() {
        // The first run writes a patient row and ends cleanly, so the file is vouched for with
        // real content in Patient_Details.
        makeProgramFolder();
        QVERIFY(QFile::copy(file("LMBlank.mdb"), file("Lumira.mdb")));
        QVERIFY(QFile::copy(file("LMNtsBlk.mdb"), file("LMNotes.mdb")));
        const QString path = file("Lumira.mdb");
        {
            ui::ScriptedMessageBoxes boxes;
            QVERIFY(InitialiseLumiraMDB());
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Patient_Details (ReviewID, Surname, Deceased, "
                               "WorkflowRequired, WorkflowComplete, WorkflowManual) VALUES "
                               "('r1', 'Surname', False, 0, 0, 0)")));
            ShutDown();
        }
        QVERIFY(UnchangedSinceChecked(path));
        // damageFirstPage writes to the file after the clean end, so the next start cannot rely on
        // the vouching and runs the page check.
        QVERIFY(damageFirstPage(path, QStringLiteral("Patient_Details")));
        const QString before = fingerprint(path);

        // The next start of the program.
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!InitialiseLumiraMDB());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, damagedText(path));
        QCOMPARE(fingerprint(path), before);
        QVERIFY(!ReviewsDb().isOpen());
        // Nor does the end of a refused run vouch for the file.
        QVERIFY(!UnchangedSinceChecked(path));
    }

    // ---- One copy per data folder --------------------------------------------------------

    // A second copy with another runtime folder still finds the first: the lock lives in the
    // data folder.
    void oneCopyPerDataFolderWhateverTheEnvironment() {
        // The first instance is made while XDG_RUNTIME_DIR names runtime1, and the variable is
        // restored straight after. serverName still starting with runtime1 shows the runtime
        // folder is taken when the object is constructed.
        QTemporaryDir data;
        QTemporaryDir runtime1;
        QTemporaryDir runtime2;
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime1.path()));
        auto first = std::make_unique<SingleInstance>(data.path());
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        QVERIFY(first->acquire());
        // The lock file sits in the data folder itself, which is why a second copy with another
        // runtime folder finds it.
        QCOMPARE(first->lockPath(), data.filePath(QStringLiteral("lumira.lock")));
        QVERIFY(first->serverName().startsWith(runtime1.path()));

        // Runs this test program again in --try-lock mode with runtime2 as its runtime folder. It
        // returns the child's exit code, or -1 if the child has not finished within 30 seconds.
        auto tryLock = [&]() {
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime2.path());
            second.setProcessEnvironment(env);
            second.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--try-lock"), data.path()});
            if (!second.waitForFinished(30000))
                return -1;
            return second.exitCode();
        };
        QCOMPARE(tryLock(), 1); // refused
        // Destroying the first instance frees the lock, so the next attempt gets it and exits 0.
        first.reset();
        QCOMPARE(tryLock(), 0); // free again once the first copy is gone
    }

    void privateRuntimeFolder_data() {
        // Each setup decides whether the folder passes as private. Only a missing folder (which
        // the check creates) and the user's own 0700 folder pass.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("used");
        QTest::newRow("missing: made 0700") << "missing" << true;
        QTest::newRow("mine, 0700") << "mine 0700" << true;
        QTest::newRow("mine, open to others") << "mine 0755" << false;
        QTest::newRow("another user's") << "nobody 0700" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void privateRuntimeFolder() {
        QFETCH(QString, setup);
        QFETCH(bool, used);
        QTemporaryDir tmp;
        // The folder name carries the effective user id, for example "lumira-1000" for user 1000.
        const QString path = tmp.filePath(QStringLiteral("lumira-%1").arg(::geteuid()));
        const QByteArray native = QFile::encodeName(path);
        // The "mine" and "nobody" setups create the folder at 0700 and then set 0755 or 0700
        // explicitly, since mkdir's mode is reduced by the umask.
        if (setup.startsWith(QLatin1String("mine")) || setup.startsWith(QLatin1String("nobody"))) {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            QCOMPARE(
                ::chmod(native.constData(), setup.endsWith(QLatin1String("0755")) ? 0755 : 0700),
                0);
        }
        // Giving the folder to nobody only tests another user's folder when the test is not itself
        // running as nobody.
        if (setup.startsWith(QLatin1String("nobody"))) {
            if (::geteuid() == AsNobody::kUid)
                QSKIP("needs a user other than nobody");
            QCOMPARE(::chown(native.constData(), AsNobody::kUid, AsNobody::kGid), 0);
        }
        // The link points at a real 0700 folder, yet is still expected to be refused.
        if (setup == QLatin1String("link")) {
            QCOMPARE(::mkdir(QFile::encodeName(tmp.filePath("real")).constData(), 0700), 0);
            QVERIFY(QFile::link(tmp.filePath("real"), path));
        }
        if (setup == QLatin1String("file"))
            writeFile(path, "x");
        QCOMPARE(IsPrivateFolder(path), used);
        // A missing folder is created by the check, and its mode afterwards must be exactly 0700.
        if (setup == QLatin1String("missing"))
            QCOMPARE(modeOf(path), mode_t(0700));
    }

    // Only the message is checked here: its exact text, the program's name as title, and the
    // information icon.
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
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QVERIFY(first.acquire());
        // The spy counts raise requests that reach the first instance. QTRY_VERIFY runs events
        // while waiting, which lets the first instance answer the second copy.
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--second-copy"), folder.path()});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        // Exit code 3 from secondCopy means the lock was refused and the raise request was
        // answered. One recorded signal shows it reached this process.
        QCOMPARE(second.exitCode(), 3); // not acquired, raise answered
        QCOMPARE(raised.count(), 1);
    }
};

// A later copy that only tries the lock: 0 when it got it, 1 when another copy holds it.
static int tryLock(int argc, char* argv[]) {
    // A core application is enough for the lock attempt. argv[2] is the data folder given by the
    // parent test.
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    return instance.acquire() ? 0 : 1;
}

// The second copy of secondCopyRaisesTheFirst.
static int secondCopy(int argc, char* argv[]) {
    // argv[2] is the shared folder.
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    // Getting the lock here would mean the first copy was not found, so it exits 1. Otherwise it
    // asks the holder to come to the front and waits up to 5000 ms: 3 if answered, 2 if not.
    if (instance.acquire())
        return 1;
    return instance.askToRaise(5000) ? 3 : 2;
}

int main(int argc, char* argv[]) {
    // The helper modes are picked before any application object exists and only with exactly two
    // arguments after the program name. The child copies never construct the widget application or
    // run the tests.
    if (argc == 3 && qstrcmp(argv[1], "--second-copy") == 0)
        return secondCopy(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--try-lock") == 0)
        return tryLock(argc, argv);
    // The tests create widgets, so the normal run needs a full QApplication rather than a core
    // one.
    QApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
