// The whole suite, worked the way a pharmacist works it: the real programs on a virtual screen
// with a window manager, with nothing but keys and clicks (xdotool). The widgetmap plug-in only
// says where things are. After each step the databases are read (read-only, beside the running
// program) and, when $LUMIRA_SHOTS names a folder, the screen is kept there as <step>.png.
#include "../support/PrivateCups.h"
#include "Desk.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using endtoend::Desk;
using endtoend::Seen;

namespace {

// The files copied from the build into each program folder. Neither Lumira.mdb nor LMNotes.mdb is
// among them, so each folder's first start finds no databases and offers to make both, which flow
// checks.
const QStringList kProgramFiles = {"lumira",      "lmhelp",       "lmprint",
                                   "dictionary",  "dbwarden",     "artg.mdb",
                                   "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"};

// A value read from a database without writing to it, while its program runs.
QVariant readOnly(const QString& path, const QString& sql, const QVariantList& params = {}) {
    // Qt keeps connections in one table keyed by name; a fresh name on every call keeps this
    // connection apart from any other, and removeDatabase below drops only this one.
    const QString name = QUuid::createUuid().toString();
    QVariant value;
    {
        // The database and query live in this inner block so they are gone before removeDatabase;
        // Qt warns that a connection is still in use when it is removed while objects still refer
        // to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so the test never changes what the program sees; the busy timeout lets a read
        // wait up to five seconds while the program holds a lock, rather than failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        // When the open fails, the query fails or no row comes back, the result stays an invalid
        // QVariant whose text is empty, so waitValue keeps polling instead of stopping.
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& p : params)
                q.addBindValue(p);
            // Only the first column of the first row is taken; every query here is written to give
            // one value.
            if (q.exec() && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace

// One test slot, workedByHand, runs the whole flow; the helpers below all go through the desk, and
// each step's database state is read by readOnly while the program keeps running.
class tst_EndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Made in initTestCase once Desk::missing reports nothing; desk() dereferences it unchecked,
    // so the helpers are usable only after that.
    std::unique_ptr<Desk> m_desk;
    // Taken from $LUMIRA_SHOTS and passed as it is to every screenshot call.
    QString m_shots;
    // Counts the shots taken so their names carry a running number and sort in step order.
    int m_shot = 0;
    // The programs started in the two folders; ended with the test, whatever happened.
    QProcess m_lumira;
    // The program in the second folder, started for the import step; m_lumira is the one in the
    // first folder.
    QProcess m_second;
    std::unique_ptr<support::PrivateCups> m_cups;
    // cups-pdf's output before the test: what the test prints is removed, even when it fails.
    QSet<QString> m_pdfsBefore;
    // The name of the cups-pdf queue that initTestCase adds to the private scheduler.
    static constexpr char kQueue[] = "LumiraEndToEnd";

    Desk& desk() { return *m_desk; }

    // Gives a folder under the temporary directory, made if absent; mkpath also succeeds when the
    // folder exists, so calling this again with the same name, as with "maps", gives the same
    // folder.
    QDir folder(const QString& name) const {
        const QDir dir(m_tmp.filePath(name));
        QDir().mkpath(dir.path());
        return dir;
    }

    // A program folder as the build leaves it, without any database.
    void makeProgramFolder(const QDir& dir) {
        // The folder the build supplies through LUMIRA_PROGRAM_DIR.
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        // QFile::copy does not overwrite an existing file, so each program folder can be made only
        // once; the first file that cannot be copied ends the step.
        for (const QString& f : kProgramFiles)
            if (!QFile::copy(bin.filePath(f), dir.filePath(f)))
                desk().fail(QStringLiteral("cannot copy %1 from %2").arg(f, bin.path()));
    }

    // Takes the screenshot of the step just ending, then names the next one. The number is padded
    // to two digits before the name goes into %2: the third shot, taken as "welcome" ends, is
    // named 03-welcome. Nothing is taken while no step is current.
    void step(const QString& name) {
        if (!desk().step().isEmpty())
            desk().screenshot(
                m_shots,
                QStringLiteral("%1-%2").arg(++m_shot, 2, 10, QLatin1Char('0')).arg(desk().step()));
        desk().setStep(name);
    }

    // The widgetmap plug-in is loaded into the program through Qt's generic plug-in variable and
    // given the same maps folder the desk was made with, which is how the desk finds the program's
    // widgets. The program's output is forwarded to the test's own.
    void startLumira(QProcess& lumira, const QDir& dir) {
        QProcessEnvironment env = desk().environment();
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("widgetmap"));
        env.insert(QStringLiteral("LUMIRA_WIDGET_MAP"), folder(QStringLiteral("maps")).path());
        lumira.setProcessEnvironment(env);
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
        if (!lumira.waitForStarted())
            desk().fail(QStringLiteral("lumira did not start: ") + lumira.errorString());
    }

    // Polls the database for up to 20 seconds until the query's first value matches. Both sides
    // are compared as text, so an integer 1 from count(*) matches an expected 1 or "1".
    void waitValue(const QString& db, const QString& sql, const QVariantList& params,
                   const QVariant& expected) {
        QVariant last;
        desk().waitFor(QStringLiteral("\"%1\" gives %2").arg(sql, expected.toString()), 20000,
                       [&]() {
                           last = readOnly(db, sql, params);
                           return last.toString() == expected.toString();
                       });
    }

    // Clicks a box and types into it, then waits until the box shows the text.
    void fill(const QRegularExpression& window, const QString& box, const QString& text,
              const QString& shown = QString()) {
        // An empty shown means the box must show the typed text itself; a box that reformats its
        // input, like the date of birth typed as 12031938 and shown as 12/03/1938, is given what
        // it shows.
        desk().click(desk().widget(window, box));
        desk().type(text);
        desk().waitText(window, box, shown.isEmpty() ? text : shown);
    }

    void press(const QRegularExpression& window, const QString& name) {
        desk().click(desk().widget(window, name));
    }

    // Presses Page Down in the editor until the named widget lies wholly inside its page.
    void scrollTo(const QRegularExpression& editor, const QString& name) {
        // At most 40 presses, each followed by a fresh reading of both rectangles, before the step
        // fails.
        for (int i = 0; i < 40; ++i) {
            const Seen page = desk().widget(editor, QStringLiteral("fraScrollContainer"));
            const Seen w = desk().widget(editor, name, false);
            if (page.rect.contains(w.rect))
                return;
            // A widget whose top lies below the page's top is further down, so Page Down ("Next");
            // otherwise Page Up ("Prior").
            desk().key(w.rect.top() > page.rect.top() ? QStringLiteral("Next")
                                                      : QStringLiteral("Prior"));
            // A short pause between a press and the next reading of the positions.
            QThread::msleep(100);
        }
        desk().fail(name + QStringLiteral(" cannot be scrolled into view"));
    }

    // Opens the drugs lookup on the name cell of the row, finds a product by its first letters
    // and clicks the first entry that names it; returns the entry's text.
    QString addDrug(const QRegularExpression& editor, int row, const QString& keywords,
                    const QString& named) {
        // Column 0 of the row is the drug's name cell; F4 there opens the drugs lookup.
        desk().click(desk().cell(editor, QStringLiteral("dbgDrugs"), row, 0));
        desk().key(QStringLiteral("F4"));
        const QRegularExpression lookup = Desk::title(QStringLiteral("Drugs List"));
        // Typing goes to the window that has the keyboard: wait until the lookup has it.
        desk().waitWindow(lookup);
        desk().type(keywords);
        desk().waitText(lookup, QStringLiteral("txtKeywords"), keywords);
        std::optional<Seen> entry;
        // The entries fill in after the keywords are typed, so the lookup is read again until one
        // of the lblPhrase( labels names the drug, case ignored.
        desk().waitFor(QStringLiteral("the drugs lookup offers an entry naming ") + named, 20000,
                       [&]() {
                           entry = desk().find(lookup, [&](const Seen& s) {
                               return s.fields[0] == QLatin1String("C") &&
                                      s.fields[1].startsWith(QLatin1String("lblPhrase(")) &&
                                      s.text.contains(named, Qt::CaseInsensitive);
                           });
                           return entry.has_value();
                       });
        // The label may show the entry shortened; the cell gets it whole.
        desk().click(*entry);
        // Choosing an entry closes the lookup; the editor gets the keyboard back only after that.
        desk().waitNoWindow(lookup);
        QString text;
        // The whole name is read back from the cell, and it is this text that the later steps
        // compare with the Drugs table and the printed PMP.
        desk().waitFor(QStringLiteral("the drug's name is in row %1").arg(row), 20000, [&]() {
            text = desk().cell(editor, QStringLiteral("dbgDrugs"), row, 0).text;
            return text.contains(named, Qt::CaseInsensitive);
        });
        return text;
    }

private slots:
    void initTestCase() {
        // When the desk reports something it needs is absent, the whole test case is skipped
        // rather than failed.
        const QString why = Desk::missing();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Every folder and database of the run lives in this temporary directory.
        QVERIFY(m_tmp.isValid());
        m_shots = qEnvironmentVariable("LUMIRA_SHOTS");
        // A runtime folder of the test's own, set before anything starts so the programs inherit
        // it.
        qputenv("XDG_RUNTIME_DIR", folder(QStringLiteral("runtime")).path().toLocal8Bit());
        // Owner-only access (0700); Qt warns about a runtime folder with wider permissions.
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The desk reads widget positions from the maps folder that startLumira later hands to the
        // plug-in.
        m_desk = std::make_unique<Desk>(folder(QStringLiteral("maps")).path());
        // Printing needs a scheduler of our own; without one the print step is left out.
        if (support::PrivateCups::missing().isEmpty()) {
            m_cups = std::make_unique<support::PrivateCups>();
            QString error;
            // Once the scheduler is there, a failure to start it or add the queue fails the test
            // case instead of leaving printing out.
            QVERIFY2(m_cups->start(&error), qPrintable(error));
            QVERIFY2(m_cups->addPdfQueue(QString::fromLatin1(kQueue),
                                         QStringLiteral("Lumira end to end"), &error),
                     qPrintable(error));
            // The PDFs present before the run, so cleanup removes only what this run printed.
            m_pdfsBefore = support::PrivateCups::pdfFiles();
        } else {
            qWarning("printing left out: %s", qPrintable(support::PrivateCups::missing()));
        }
    }

    void cleanupTestCase() {
        // With no private scheduler nothing was printed and nothing is removed.
        if (m_cups)
            support::PrivateCups::removePdfsSince(m_pdfsBefore);
    }

    void workedByHand() {
        // A failing step throws StepFailed out of flow. The screenshot and ending the programs
        // come before QFAIL, since QFAIL returns from the slot at once.
        try {
            flow();
        } catch (const endtoend::StepFailed& e) {
            desk().screenshot(m_shots, QStringLiteral("failed"));
            endLumira();
            QFAIL(e.what());
        }
        endLumira();
    }

private:
    // The steps build on each other and must stay in this order: the facility and doctor exist
    // before the review picks them, the export file before the import, and the backup before the
    // delete and the restore it undoes.
    void flow() {
        const QDir first = folder(QStringLiteral("first"));
        // Made by the program on its first start in this folder; every database check of the first
        // folder reads it.
        const QString reviews = first.filePath(QStringLiteral("Lumira.mdb"));
        step(QStringLiteral("start-the-screen"));
        desk().start();
        makeProgramFolder(first);

        step(QStringLiteral("first-start"));
        startLumira(m_lumira, first);
        const QRegularExpression lumiraBox = Desk::title(QStringLiteral("Lumira"));
        // The first start must offer to make both databases; any other prompt ends the flow.
        const QString prompt = desk().messageText(lumiraBox);
        if (!prompt.contains(QLatin1String("There is currently no Lumira reviews database on "
                                           "this computer.")) ||
            !prompt.contains(QLatin1String("There is currently no Lumira \"Notes\"")))
            desk().fail(QStringLiteral("the first start asks: ") + prompt);
        desk().click(desk().button(lumiraBox, QStringLiteral("OK")));
        // Pressing OK makes both files; their presence is taken as the databases being made.
        desk().waitFor(QStringLiteral("both databases are made"), 20000, [&]() {
            return QFileInfo::exists(reviews) &&
                   QFileInfo::exists(first.filePath(QStringLiteral("LMNotes.mdb")));
        });

        step(QStringLiteral("welcome"));
        const QRegularExpression welcome = Desk::title(QStringLiteral("Welcome"));
        // Up to a minute for the welcome window, since it follows the making of the databases.
        desk().waitWindow(welcome, 60000);
        fill(welcome, QStringLiteral("txtPharmacy"), QStringLiteral("Corner Pharmacy"));
        fill(welcome, QStringLiteral("txtPharmacist"), QStringLiteral("Jane Citizen"));
        press(welcome, QStringLiteral("cmdOK"));
        const QRegularExpression fastAdd = Desk::title(QStringLiteral("Fast-Add Pharmacist"));
        // Confirms the pharmacist's fast-add before the database is checked for the new user.
        desk().click(desk().button(fastAdd, QStringLiteral("OK")));
        desk().waitNoWindow(fastAdd);
        waitValue(reviews, QStringLiteral("SELECT Company FROM System_Parameters"), {},
                  QStringLiteral("Corner Pharmacy"));
        waitValue(reviews, QStringLiteral("SELECT count(*) FROM User_Details WHERE Name = ?"),
                  {QStringLiteral("Jane Citizen")}, 1);
        // The version between "Vers" and the dash is matched by \S+, so the title fits any version
        // without spaces.
        const QRegularExpression mainMenu(QStringLiteral("^Lumira Vers \\S+ - Main Menu$"));
        desk().waitText(mainMenu, QStringLiteral("lblPharmacy"), QStringLiteral("Corner Pharmacy"));

        step(QStringLiteral("options-facility"));
        press(mainMenu, QStringLiteral("cmdNH"));
        const QRegularExpression facilities =
            Desk::title(QStringLiteral("System Options - Facilities/Homes"));
        desk().waitWindow(facilities);
        press(facilities, QStringLiteral("cmdAdd"));
        desk().widget(facilities, QStringLiteral("txtName"));
        fill(facilities, QStringLiteral("txtName"), QStringLiteral("Sunny Acres Home"));
        fill(facilities, QStringLiteral("txtContact"), QStringLiteral("Mary Manager"));
        fill(facilities, QStringLiteral("txtPhone"), QStringLiteral("02 9999 1234"));
        press(facilities, QStringLiteral("cmdSave"));
        // Both fields are joined into one value so a single wait checks them together.
        waitValue(reviews,
                  QStringLiteral("SELECT Contact || '/' || Phone FROM Nursing_Home WHERE "
                                 "Name = ?"),
                  {QStringLiteral("Sunny Acres Home")},
                  QStringLiteral("Mary Manager/02 9999 1234"));

        step(QStringLiteral("options-doctor"));
        // The tab's caption as written, with & before its shortcut letter; the window's title
        // follows the tab, hence the new title to wait for.
        desk().click(desk().tab(facilities, QStringLiteral("Doc&tors")));
        const QRegularExpression doctors = Desk::title(QStringLiteral("System Options - Doctors"));
        desk().waitWindow(doctors);
        press(doctors, QStringLiteral("cmdAdd"));
        fill(doctors, QStringLiteral("txtName"), QStringLiteral("Dr Alan Grant"));
        fill(doctors, QStringLiteral("txtEmployment_Place"), QStringLiteral("Harbour Medical"));
        press(doctors, QStringLiteral("cmdSave"));
        waitValue(reviews, QStringLiteral("SELECT Employment_Place FROM Doctor WHERE Name = ?"),
                  {QStringLiteral("Dr Alan Grant")}, QStringLiteral("Harbour Medical"));
        press(doctors, QStringLiteral("cmdClose"));
        desk().waitNoWindow(doctors);

        step(QStringLiteral("new-review"));
        press(mainMenu, QStringLiteral("cmdNew"));
        const QRegularExpression editor(
            QStringLiteral("^Lumira Vers \\S+ - Patient Review( - .+)?$"));
        desk().waitWindow(editor);
        // A patient row exists as soon as the editor opens, before anything is typed.
        waitValue(reviews, QStringLiteral("SELECT count(*) FROM Patient_Details"), {}, 1);

        step(QStringLiteral("patient-details"));
        fill(editor, QStringLiteral("txtSurname"), QStringLiteral("Whitfield"));
        fill(editor, QStringLiteral("txtName"), QStringLiteral("Eleanor"));
        fill(editor, QStringLiteral("mskDOB"), QStringLiteral("12031938"),
             QStringLiteral("12/03/1938"));
        // The facility box already shows the only facility made in the options.
        desk().waitText(editor, QStringLiteral("dbcSelNH"), QStringLiteral("Sunny Acres Home"));
        // Clicking the doctor's box opens the doctors list; typing part of the name puts the
        // doctor in the first phrase, and Return takes it.
        press(editor, QStringLiteral("txtDoc"));
        const QRegularExpression doctorsList = Desk::title(QStringLiteral("Doctors List"));
        desk().waitWindow(doctorsList);
        desk().type(QStringLiteral("gran"));
        desk().waitText(doctorsList, QStringLiteral("lblPhrase(0)"),
                        QStringLiteral("Dr Alan Grant"));
        desk().key(QStringLiteral("Return"));
        desk().waitNoWindow(doctorsList);
        desk().waitText(editor, QStringLiteral("txtDoc"), QStringLiteral("Dr Alan Grant"));
        // Any other key let go in the doctor's box opens the doctors list again.
        press(editor, QStringLiteral("txtPhone"));

        step(QStringLiteral("three-drugs"));
        // The drugs grid must be wholly on the page before its cells are clicked.
        scrollTo(editor, QStringLiteral("dbgDrugs"));
        QStringList drugs;
        // Rows 0, 1 and 2 get one drug each; the names returned are kept for the checks that
        // follow.
        drugs << addDrug(editor, 0, QStringLiteral("paracet 500 tab"), QStringLiteral("500mg"));
        drugs << addDrug(editor, 1, QStringLiteral("metformin 500"), QStringLiteral("metformin"));
        drugs << addDrug(editor, 2, QStringLiteral("atorvastatin 20"),
                         QStringLiteral("atorvastatin"));
        // Leaves the third row by clicking the fourth row's second cell.
        desk().click(desk().cell(editor, QStringLiteral("dbgDrugs"), 3, 1));

        step(QStringLiteral("save"));
        // Saving with alt+s closes the editor back to the main menu.
        desk().key(QStringLiteral("alt+s"));
        desk().waitWindow(mainMenu);
        // date(DOB) gives the stored date as YYYY-MM-DD: 12/03/1938 entered as day, month and year
        // reads back as 1938-03-12.
        waitValue(reviews,
                  QStringLiteral("SELECT Surname || '/' || Name || '/' || DocKey || '/' || "
                                 "date(DOB) FROM Patient_Details"),
                  {}, QStringLiteral("Whitfield/Eleanor/Dr Alan Grant/1938-03-12"));
        // Ordering by SeqAdd puts the names in the order they were added, so three drugs a, b, c
        // give "a|b|c", the same as drugs joined below.
        const QString drugList = QStringLiteral(
            "SELECT group_concat(NAME, '|') FROM (SELECT NAME FROM Drugs ORDER BY SeqAdd)");
        waitValue(reviews, drugList, {}, drugs.join(QLatin1Char('|')));

        step(QStringLiteral("intervention"));
        press(mainMenu, QStringLiteral("cmdEdit"));
        desk().waitWindow(editor);
        press(Desk::title(QString()), QStringLiteral("chkIRF"));
        desk().click(desk().cell(editor, QStringLiteral("dbgIRFDrugs"), 0, 1));
        // The label shows the first drug with a space on each side.
        desk().waitText(editor, QStringLiteral("lblSelectedDrug"),
                        QLatin1Char(' ') + drugs[0] + QLatin1Char(' '));
        // The lists take ticks once they show the chosen drug's.
        desk().widget(editor, QStringLiteral("lstIRFPS"));
        desk().click(
            desk().item(editor, QStringLiteral("lstIRFPS"), QStringLiteral("new drug required")));
        desk().item(editor, QStringLiteral("lstIRFPS"), QStringLiteral("new drug required"), true);
        desk().key(QStringLiteral("alt+s"));
        desk().waitWindow(mainMenu);
        // The ticked "new drug required" is stored as 1 in PS2.
        const QString newDrugRequired = QStringLiteral("SELECT PS2 FROM Intervention_Record_Form");
        waitValue(reviews, newDrugRequired, {}, QStringLiteral("1"));

        // Printing runs only when initTestCase started the private scheduler.
        if (m_cups) {
            step(QStringLiteral("print-pmp"));
            // pdfTextSince reads only the PDFs made after this set, and they are removed as soon
            // as they are read, so later steps never see them.
            const QSet<QString> before = support::PrivateCups::pdfFiles();
            press(mainMenu, QStringLiteral("cmdPrint"));
            const QRegularExpression printing = Desk::title(QStringLiteral("Lumira Printing"));
            desk().waitWindow(printing);
            desk().widget(printing, QStringLiteral("cmdPMP"));
            press(printing, QStringLiteral("cmdPMP"));
            QString text;
            desk().waitFor(QStringLiteral("the PMP is printed to a PDF"), 60000, [&]() {
                text = support::PrivateCups::pdfTextSince(before);
                // The patient's name as the PMP prints it: surname in capitals, then the first
                // name.
                return text.contains(QLatin1String("WHITFIELD, Eleanor"));
            });
            support::PrivateCups::removePdfsSince(before);
            // simplified() collapses every run of white space, line breaks included, to one space
            // before each search; the date of birth is sought as the print writes it.
            for (const QString& expected :
                 {QStringLiteral("Corner Pharmacy"), QStringLiteral("Prepared by Jane Citizen"),
                  QStringLiteral("12 Mar 1938"), QStringLiteral("Dr Alan Grant"),
                  QStringLiteral("Sunny Acres Home"), drugs[0], drugs[1], drugs[2]})
                // Long names wrap inside their column.
                if (!text.simplified().contains(expected))
                    desk().fail(
                        QStringLiteral("the printed PMP lacks \"%1\":\n%2").arg(expected, text));
            press(printing, QStringLiteral("cmdClose"));
            desk().waitWindow(mainMenu);
        }

        step(QStringLiteral("export"));
        const QString exchange =
            folder(QStringLiteral("exchange")).filePath(QStringLiteral("whitfield.lmx"));
        // The export is reached through the menu by keyboard: alt+r, then p.
        desk().key(QStringLiteral("alt+r"));
        desk().key(QStringLiteral("p"));
        const QRegularExpression choose = Desk::title(QStringLiteral("Choose Reviews"));
        desk().waitWindow(choose);
        press(choose, QStringLiteral("cmdOK"));
        desk().waitWindow(Desk::title(QStringLiteral("Save Reviews to Lumira Export File...")));
        const QRegularExpression exportFile = Desk::title(QStringLiteral("Export Lumira Reviews"));
        // The full path of the exchange file goes into the save dialog, and Return saves.
        desk().type(exchange);
        desk().key(QStringLiteral("Return"));
        const QString exported = desk().messageText(exportFile);
        if (exported != QLatin1String("Export was complete."))
            desk().fail(QStringLiteral("the export says: ") + exported);
        desk().click(desk().button(exportFile, QStringLiteral("OK")));
        desk().waitWindow(mainMenu);
        // QFileInfo::size is 0 for a file that does not exist as well as for an empty one, so both
        // end the step.
        if (!QFileInfo(exchange).size())
            desk().fail(exchange + QStringLiteral(" was not written"));

        step(QStringLiteral("backup"));
        const QDir backups = folder(QStringLiteral("backup"));
        // Backs up the first folder's database into the backup folder; the program then ends and
        // Dbwarden runs.
        chooseBackup(mainMenu, QStringLiteral("optBackup"), backups);
        const QRegularExpression backupBox = Desk::title(QStringLiteral("Compress / Backup MDB"));
        const QString backedUp = desk().messageText(backupBox);
        if (backedUp != QLatin1String("Database successfully compressed and backed up."))
            desk().fail(QStringLiteral("the backup says: ") + backedUp);
        // The backup is written as pieces named after the database, Lumira.mdb.p followed by more.
        if (backups.entryList({QStringLiteral("Lumira.mdb.p*")}, QDir::Files).isEmpty())
            desk().fail(QStringLiteral("no backup pieces in ") + backups.path());
        desk().click(desk().button(backupBox, QStringLiteral("OK")));
        // Dbwarden starts the program again when it is done.
        desk().waitWindow(mainMenu, 60000);
        // After the restart the drugs must still be there as saved.
        waitValue(reviews, drugList, {}, drugs.join(QLatin1Char('|')));

        step(QStringLiteral("delete-review"));
        // Started again, the program has no review chosen: the facility is opened by keyboard
        // and the review clicked.
        desk().click(
            desk().item(mainMenu, QStringLiteral("TreeView1"), QStringLiteral("Sunny Acres Home")));
        // Right opens the facility's node so its reviews are listed.
        desk().key(QStringLiteral("Right"));
        // The tree fills in after the node opens, so it is searched until an item naming the
        // patient appears, and that item is clicked.
        desk().click(desk().settle(QStringLiteral("Whitfield's review is listed"), 20000, [&]() {
            return desk().find(mainMenu, [](const Seen& s) {
                return s.fields[0] == QLatin1String("I") &&
                       s.fields[1] == QLatin1String("TreeView1") &&
                       s.text.contains(QLatin1String("Whitfield"), Qt::CaseInsensitive);
            });
        }));
        // The review's rows: its patient details, drugs and intervention.
        const QString reviewRows = QStringLiteral(
            "SELECT (SELECT count(*) FROM Patient_Details) || '/' || (SELECT count(*) FROM "
            "Drugs) || '/' || (SELECT count(*) FROM Intervention_Record_Form)");
        // Taken before the delete as the value the restore must bring back. A count of zero at the
        // start means no patient, "/0" no drugs or no intervention: "1/3/1" passes, "1/3/0" fails.
        const QString backedUpRows = readOnly(reviews, reviewRows).toString();
        if (backedUpRows.startsWith(QLatin1Char('0')) || backedUpRows.contains(QLatin1String("/0")))
            desk().fail(QStringLiteral("the review's rows before the delete: ") + backedUpRows);
        press(mainMenu, QStringLiteral("cmdDel"));
        const QRegularExpression deleteBox = Desk::title(QStringLiteral("Delete Review?"));
        // The delete must name the patient, first name before surname, before Yes is pressed.
        const QString asked = desk().messageText(deleteBox);
        if (!asked.startsWith(
                QLatin1String("Do you wish to delete the Review on Eleanor Whitfield - ")))
            desk().fail(QStringLiteral("the delete asks: ") + asked);
        desk().click(desk().button(deleteBox, QStringLiteral("Yes")));
        const QRegularExpression deletedBox = Desk::title(QStringLiteral("Review Deleted."));
        desk().click(desk().button(deletedBox, QStringLiteral("OK")));
        desk().waitNoWindow(deletedBox);
        // The delete takes the patient, drugs and intervention rows, all three down to zero.
        waitValue(reviews, reviewRows, {}, QStringLiteral("0/0/0"));

        step(QStringLiteral("restore"));
        // Restores from the same backup folder; the program ends again and Dbwarden runs.
        chooseBackup(mainMenu, QStringLiteral("optRestore"), backups);
        const QRegularExpression restoreBox = Desk::title(QStringLiteral("Restore MDB"));
        const QString question = desk().messageText(restoreBox);
        // Only the beginning and end of the question are fixed; the path in between depends on the
        // temporary directory.
        if (!question.startsWith(QLatin1String("The file \"")) ||
            !question.endsWith(QLatin1String("Lumira.mdb\" will be overwritten\nby the restored "
                                             "copy.\n\nDo you wish to continue?")))
            desk().fail(QStringLiteral("the restore asks: ") + question);
        desk().click(desk().button(restoreBox, QStringLiteral("Yes")));
        // Restoring can take a while, so the success message is waited for up to a minute before
        // OK is pressed.
        desk().waitFor(QStringLiteral("the restore is done"), 60000, [&]() {
            return desk()
                .find(restoreBox,
                      [](const Seen& s) {
                          return s.fields[0] == QLatin1String("M") &&
                                 s.text == QLatin1String("Database successfully restored.");
                      })
                .has_value();
        });
        desk().click(desk().button(restoreBox, QStringLiteral("OK")));
        desk().waitWindow(mainMenu, 60000);
        // The restored database must give back the counts read before the delete, the drugs in
        // their order and the ticked intervention.
        waitValue(reviews, reviewRows, {}, backedUpRows);
        waitValue(reviews, drugList, {}, drugs.join(QLatin1Char('|')));
        waitValue(reviews, newDrugRequired, {}, QStringLiteral("1"));
        // The first program is closed before the second one starts.
        quit(mainMenu);

        step(QStringLiteral("import-elsewhere"));
        // A fresh program folder with no databases, so it begins like a new installation.
        const QDir second = folder(QStringLiteral("second"));
        const QString reviews2 = second.filePath(QStringLiteral("Lumira.mdb"));
        makeProgramFolder(second);
        startLumira(m_second, second);
        // The same first-start prompt as before; here it is only accepted.
        desk().click(desk().button(lumiraBox, QStringLiteral("OK")));
        desk().waitWindow(welcome, 60000);
        // The welcome window is closed without a pharmacy or pharmacist filled in.
        press(welcome, QStringLiteral("cmdOK"));
        desk().waitWindow(mainMenu);
        // The import is reached by keyboard like the export: alt+r, then i.
        desk().key(QStringLiteral("alt+r"));
        desk().key(QStringLiteral("i"));
        desk().waitWindow(Desk::title(QStringLiteral("Load Reviews From Lumira Export File...")));
        const QRegularExpression importFile = Desk::title(QStringLiteral("Import Lumira Reviews"));
        desk().type(exchange);
        desk().key(QStringLiteral("Return"));
        const QString imported = desk().messageText(importFile);
        if (imported != QLatin1String("Import was complete."))
            desk().fail(QStringLiteral("the import says: ") + imported);
        desk().click(desk().button(importFile, QStringLiteral("OK")));
        // The imported review must carry the same drugs in the same order, its patient and doctor,
        // and the tick.
        waitValue(reviews2, drugList, {}, drugs.join(QLatin1Char('|')));
        waitValue(reviews2,
                  QStringLiteral("SELECT Surname || '/' || Name || '/' || DocKey FROM "
                                 "Patient_Details"),
                  {}, QStringLiteral("Whitfield/Eleanor/Dr Alan Grant"));
        waitValue(reviews2, newDrugRequired, {}, QStringLiteral("1"));
        // The program is quit after "imported" is named, so that step's shot shows the screen once
        // the program has gone.
        step(QStringLiteral("imported"));
        quit(mainMenu);
        // Ends the last step so its shot is taken; no step stays current after the flow.
        step(QString());
    }

    // Opens the backup tab of the options, chooses the action and the folder and presses the
    // button; the program then ends and Dbwarden starts.
    void chooseBackup(const QRegularExpression& mainMenu, const QString& action,
                      const QDir& backups) {
        press(mainMenu, QStringLiteral("cmdCfg"));
        // The options window may open on any tab, so only the title's start is matched.
        const QRegularExpression options(QStringLiteral("^System Options - "));
        desk().waitWindow(options);
        desk().click(desk().tab(options, QStringLiteral("&Backup/Compress")));
        const QRegularExpression backup =
            Desk::title(QStringLiteral("System Options - Backup/Compress"));
        desk().waitWindow(backup);
        // The button's caption follows the chosen action.
        desk().tick(desk().widget(backup, action));
        desk().waitText(backup, QStringLiteral("cmdBackup"),
                        action == QLatin1String("optRestore")
                            ? QStringLiteral("Do: Restore")
                            : QStringLiteral("Do: Compress And Backup"));
        // The folder list is awaited before its first row is clicked.
        desk().widget(backup, QStringLiteral("dirBackup"));
        // The folder list, by keyboard search: each folder down to the backups', once the
        // list has read it.
        desk().click(desk().cell(backup, QStringLiteral("dirBackup"), 0, 0));
        desk().key(QStringLiteral("Home"));
        const QStringList path = backups.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (int i = 0; i < path.size(); ++i) {
            if (i > 0)
                desk().key(QStringLiteral("Right"));
            desk().waitFor(path[i] + QStringLiteral(" is in the folder list"), 20000, [&]() {
                return desk()
                    .find(backup,
                          [&](const Seen& s) {
                              return s.fields[0] == QLatin1String("I") &&
                                     s.fields[1] == QLatin1String("dirBackup") && s.text == path[i];
                          })
                    .has_value();
            });
            // Letters typed within the keyboard search's interval (400 ms) of the last name
            // would be taken as its continuation: a person pauses between names.
            QThread::msleep(600);
            // Typing the name jumps to the folder by the list's keyboard search.
            desk().type(path[i]);
            desk().item(backup, QStringLiteral("dirBackup"), path[i], true);
        }
        // The label shows the chosen folder with a trailing slash once the whole path is chosen.
        desk().waitText(backup, QStringLiteral("lblBackupPath"), backups.path() + QLatin1Char('/'));
        press(backup, QStringLiteral("cmdBackup"));
    }

    // Exits from the main menu and answers Yes to the quit box; the step ends once the main menu
    // is gone.
    void quit(const QRegularExpression& mainMenu) {
        press(mainMenu, QStringLiteral("cmdExit"));
        const QRegularExpression quitBox = Desk::title(QStringLiteral("Lumira - Quit"));
        desk().click(desk().button(quitBox, QStringLiteral("Yes")));
        desk().waitNoWindow(mainMenu);
    }

    void endLumira() {
        // A program that never started, or has already quit, is NotRunning and skipped.
        for (QProcess* p : {&m_lumira, &m_second}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            // Each program is asked to end first and killed only when it has not finished within
            // 20 seconds.
            p->terminate();
            if (!p->waitForFinished(20000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
};

// The test itself runs without a GUI application; every window it works belongs to the programs it
// starts.
QTEST_GUILESS_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
