// The dictionary client against a real dictionary server process: the waiting window's lookup,
// the events coming back, quick insert through the text sources, the insertion rule, and a server
// that dies during a lookup.
#include "../../support/ProcessProbe.h"
#include "../../support/ScriptedDrugs.h"
#include "db/Database.h"
#include "dictclient/DictionaryClient.h"
#include "dictclient/DoctorDictionary.h"
#include "dictclient/TextInsertion.h"
#include "dictclient/TextSources.h"
#include "dictclient/frmDictionaryClient.h"
#include "helpers/AppState.h"
#include "ipc/ServerObject.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using lumira::DictionaryClient;

namespace {

// A phrases database and a dictionary server process whose user follows script.
struct Fixture {
    // Declared first, so the directory is destroyed last, after the client and any file it opened.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("phrases.mdb"));
    DictionaryClient client;

    // The environment is set before client.create so that the started server process inherits it:
    // its generic plugin "dictscript" plays the script as that process's user. The two script
    // variables are unset afterwards so that later processes do not replay this script;
    // QT_PLUGIN_PATH stays set.
    explicit Fixture(const QString& script) {
        qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
        qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
        qputenv("LUMIRA_DICT_SCRIPT", script.toUtf8());
        db::Database db;
        QVERIFY(db.create(path));
        // "bd" and "bdx" both start with "b", which the non-unique quick-insert row relies on. Doc
        // keys are text, and Notes keywords hold several words each.
        for (const char* sql :
             {"CREATE TABLE Abbr (AbbreviationID Long not null, Keyword Text(50), FullText "
              "Text(255))",
              "CREATE UNIQUE INDEX AbbreviationID ON Abbr (AbbreviationID)",
              "INSERT INTO Abbr VALUES (1, 'bd', 'twice daily')",
              "INSERT INTO Abbr VALUES (2, 'bdx', 'something else')",
              "CREATE TABLE Doc (DoctorID Text(40), Name Text(50), CONSTRAINT PrimaryKey PRIMARY "
              "KEY (DoctorID))",
              "INSERT INTO Doc VALUES ('A', 'Dr Adams')",
              "CREATE TABLE Notes (NotesID Long not null, Keywords Text(255), FullText Text(255))",
              "CREATE UNIQUE INDEX NotesID ON Notes (NotesID)",
              "INSERT INTO Notes VALUES (1, 'paracetamol dose', 'paracetamol 500mg two qid')",
              "INSERT INTO Notes VALUES (2, 'paracetamol liver', 'reduce paracetamol dose')",
              "INSERT INTO Notes VALUES (3, 'falls', 'at risk of falls')",
              "CREATE TABLE tblDrugs (ARTGID Long not null, Drug Text(255))",
              "CREATE UNIQUE INDEX ARTGID ON tblDrugs (ARTGID)",
              "INSERT INTO tblDrugs VALUES (1, 'ZOCOR simvastatin 5mg tablet')",
              "INSERT INTO tblDrugs VALUES (2, 'simvastatin 10mg tablet')"})
            QVERIFY2(db.execute(QString::fromLatin1(sql)), qPrintable(db.lastError().text));
        // The database is closed before the server is started and opens the same file.
        db.close();
        QVERIFY2(client.create(QStringLiteral(LUMIRA_PROGRAM_DIR)), qPrintable(client.errorText()));
        qunsetenv("LUMIRA_DICT_SCRIPT");
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
    }
    // Chooses the index, key column and keyword and text columns for each table. Any name other
    // than Abbr, Doc and tblDrugs gets the Notes layout.
    bool load(const QString& table) {
        const DictionaryClient::Table t =
            table == "Abbr"
                ? DictionaryClient::Table{path,      table,     "AbbreviationID", "AbbreviationID",
                                          "Keyword", "FullText"}
            : table == "Doc"
                ? DictionaryClient::Table{path, table, "PrimaryKey", "DoctorID", "Name", "Name"}
            : table == "tblDrugs"
                ? DictionaryClient::Table{path, table, "ARTGID", "ARTGID", "Drug", "Drug"}
                : DictionaryClient::Table{path,      table,      "NotesID",
                                          "NotesID", "Keywords", "FullText"};
        // The drug list as the program opens it: read-only, nothing to add or edit.
        const bool drugs = table == "tblDrugs";
        // These settings are made before InitLoadPhrases, which hands the table to the server.
        client.setReadOnly(drugs);
        client.setAllowAdd(!drugs);
        client.setAllowEdit(!drugs);
        client.setCaption(drugs ? QStringLiteral("Drugs List") : table);
        return client.InitLoadPhrases(t);
    }
};

} // namespace

class TestDictionaryClient : public QObject {
    Q_OBJECT
private slots:
    // InsertText replaces the length characters at start and returns the caret just past the
    // inserted text. For example, "take bd daily" with 5, 2 and "twice" gives "take twice daily"
    // with the caret at 5 + 5 = 10. The first letter is raised at the start of the text or after a
    // full stop and whitespace, as in "Stable. \n\tNote".
    void insertText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty field") << "" << 0 << 0 << "note"
                                     << "Note" << 4;
        QTest::newRow("after full stop") << "Stable. \n\t" << 10 << 0 << "note"
                                         << "Stable. \n\tNote" << 14;
        QTest::newRow("after word") << "take " << 5 << 0 << "twice"
                                    << "take twice" << 10;
        QTest::newRow("replaces selection") << "take bd daily" << 5 << 2 << "twice"
                                            << "take twice daily" << 10;
        QTest::newRow("start of text, then words") << "x" << 0 << 0 << "abc "
                                                   << "Abc x" << 4;
        // An empty insert still removes the selected "b", leaving "a. " with the caret at 3.
        QTest::newRow("empty insert") << "a. b" << 3 << 1 << ""
                                      << "a. " << 3;
    }
    void insertText() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, insert);
        QFETCH(QString, result);
        QFETCH(int, caret);
        const lumira::Inserted got = lumira::InsertText(text, start, length, insert);
        QCOMPARE(got.text, result);
        QCOMPARE(got.caret, caret);
    }

    void lookupByKeystrokes() {
        // Typing "para" and then " liv" narrows the notes to the one with both words in its
        // keywords, and Return picks it.
        Fixture fx(QStringLiteral("type:para;type: liv;key:Return"));
        QVERIFY(fx.load(QStringLiteral("Notes")));
        // Lookup starts with empty text and no parent window, and returns true only when a phrase
        // was chosen.
        QVERIFY(lumira::frmDictionaryClient::Lookup(fx.client, QString(), 0, 0, nullptr, false));
        QCOMPARE(fx.client.SelectedPhraseText(), QStringLiteral("reduce paracetamol dose"));
        QCOMPARE(fx.client.SelectedPhraseKeywords(), QStringLiteral("paracetamol liver"));
        QCOMPARE(fx.client.SelectedPhraseUID().toInt(), 2);
        QCOMPARE(fx.client.Status(), 0);
        // After the lookup the client reports status 0 and the whole table loaded.
        QVERIFY(fx.client.FractionLoaded() == 1.0);
    }

    // Doc has text keys, so on an add the client asks onRequestNewPhraseUID for the ID, passing an
    // empty value as its proposal. The returned ID is what is stored.
    void addWithTheClientsId() {
        Fixture fx(QStringLiteral("type:jones;add:|Dr Jones;key:Return"));
        QVERIFY(fx.load(QStringLiteral("Doc")));
        QVariant proposed = QStringLiteral("not asked");
        fx.client.onRequestNewPhraseUID = [&proposed](const QVariant& p) {
            proposed = p;
            return QVariant(QStringLiteral("0F1E2D3C-0000-4000-8000-00000000000A"));
        };
        QVERIFY(lumira::frmDictionaryClient::Lookup(fx.client, QString(), 0, 0, nullptr, false));
        QCOMPARE(proposed, QVariant(QString())); // the client gives out text IDs
        QCOMPARE(fx.client.SelectedPhraseText(), QStringLiteral("Dr Jones"));
        QCOMPARE(fx.client.SelectedPhraseUID().toString(),
                 QStringLiteral("0F1E2D3C-0000-4000-8000-00000000000A"));
        db::Database db;
        QVERIFY(db.open(fx.path));
        QCOMPARE(db.scalar(QStringLiteral("select DoctorID from Doc where Name = ?"),
                           {QStringLiteral("Dr Jones")})
                     .toString(),
                 QStringLiteral("0F1E2D3C-0000-4000-8000-00000000000A"));
    }

    // InitDoctorDictionary starts its own server instead of the fixture's. The script variables
    // are therefore set again around that call only.
    void doctorsGetGuidIds() {
        Fixture fx(QStringLiteral("type:newm;add:|Dr Newman;key:Return"));
        const QString reviews = fx.dir.filePath(QStringLiteral("Lumira.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(LUMIRA_PROGRAM_DIR "/LMBlank.mdb"), reviews));
        // The fixture's server is replaced by the doctors dictionary's own, with the same user.
        qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
        qputenv("LUMIRA_DICT_SCRIPT", "type:newm;add:|Dr Newman;key:Return");
        const bool made =
            lumira::InitDoctorDictionary(fx.client, QStringLiteral(LUMIRA_PROGRAM_DIR), reviews);
        qunsetenv("LUMIRA_DICT_SCRIPT");
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
        QVERIFY2(made, qPrintable(fx.client.errorText()));
        QCOMPARE(fx.client.Caption(), QStringLiteral("Doctors List"));
        QVERIFY(lumira::frmDictionaryClient::Lookup(fx.client, QString(), 0, 0, nullptr, false));
        QCOMPARE(fx.client.SelectedPhraseText(), QStringLiteral("Dr Newman"));
        const QString id = fx.client.SelectedPhraseUID().toString();
        // The new ID must be an upper-case GUID of 8-4-4-4-12 hex digits. The row goes into the
        // Doctor table of the copied blank reviews database, not into phrases.mdb.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        db::Database db;
        QVERIFY(db.open(reviews));
        QCOMPARE(db.scalar(QStringLiteral("select Name from Doctor where DoctorID = ?"), {id})
                     .toString(),
                 QStringLiteral("Dr Newman"));
    }

    void quickInsert_data() {
        // Abbr rows use single keywords: a unique word at the caret expands without any window,
        // and an empty script is enough. Notes rows always open the window and need a script.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("inserted");
        QTest::newRow("abbreviation expands at once")
            << "Abbr"
            << ""
            << "take bd" << 7 << "take twice daily" << true;
        QTest::newRow("caret inside the word")
            << "Abbr"
            << ""
            << "take bd now" << 6 << "take twice daily now" << true;
        // The caret sits before "bd", which still counts as the word. The word follows a full
        // stop, so the expansion is capitalised: "Twice daily".
        QTest::newRow("caret before the word")
            << "Abbr"
            << ""
            << "Stable. bd" << 8 << "Stable. Twice daily" << true;
        // Between two spaces there is no word, so nothing is looked up and the text stays as it
        // was.
        QTest::newRow("between separators") << "Abbr"
                                            << ""
                                            << "take  now" << 5 << "take  now" << false;
        // "b" matches both "bd" and "bdx", so the window opens and the script picks an entry. The
        // result starts the text, so it is capitalised.
        QTest::newRow("not unique opens the window") << "Abbr"
                                                     << "key:Alt+1"
                                                     << "b" << 1 << "Something else" << true;
        QTest::newRow("note after a word") << "Notes"
                                           << "type:fall;key:Return"
                                           << "pt " << 3 << "pt at risk of falls" << true;
        QTest::newRow("note at the start") << "Notes"
                                           << "type:fall;key:Return"
                                           << "" << 0 << "At risk of falls" << true;
        QTest::newRow("escape inserts nothing") << "Notes"
                                                << "key:Escape"
                                                << "pt" << 2 << "pt" << false;
    }
    void quickInsert() {
        QFETCH(QString, source);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, result);
        QFETCH(bool, inserted);
        Fixture fx(script);
        if (source == "Abbr")
            fx.client.setSingleKeyword(true);
        QVERIFY(fx.load(source));
        // Inserting waits until the server has finished loading (status 0), for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fx.client.Status(), 0, 10000);
        QWidget editor;
        auto* field = new QPlainTextEdit(&editor);
        field->setPlainText(text);
        QTextCursor c = field->textCursor();
        c.setPosition(caret);
        field->setTextCursor(c);
        lumira::clsTextSourceAbbrev abbrev(fx.client);
        lumira::clsTextSourceNotes notes(fx.client);
        // Both sources are made from the same client; only the one named by the row is used.
        lumira::ITextSource& s =
            source == "Abbr" ? static_cast<lumira::ITextSource&>(abbrev) : notes;
        QCOMPARE(lumira::InsertFromTextSource(field, s, &editor), inserted);
        QCOMPARE(field->toPlainText(), result);
        // A line edit is a text field too; anything else is left alone.
        QLabel notAField;
        QVERIFY(!lumira::InsertFromTextSource(&notAField, s, &editor));
    }

    // The drugs dictionary killed while its lookup window is open: the waiting window notices,
    // closes, the user is told, the caller has its window back, and the next lookup goes to the
    // server started again in its place.
    void killedDuringLookup() {
        QStringList log;
        ipc::setLogSink([&log](const QString& line) { log << line; });
        ui::ScriptedMessageBoxes boxes;
        // The first server's user does nothing: its lookup window stays open.
        Fixture fx{QString()};
        QVERIFY(fx.load(QStringLiteral("tblDrugs")));
        QTRY_COMPARE_WITH_TIMEOUT(fx.client.Status(), 0, 10000);
        // The first server's process id, used later to confirm it is gone and that a different
        // process took its place.
        const qint64 first = fx.client.processId();

        QWidget editor;
        auto* field = new QLineEdit(&editor);
        // The editor is shown and made active so that focus can be checked when the lookup ends.
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        field->setFocus();

        // The server started again gets a user who picks a drug.
        qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
        // Set before the kill, so the server started again in the first one's place inherits the
        // script that picks a drug.
        qputenv("LUMIRA_DICT_SCRIPT", "type:simva 10;key:Return");
        QElapsedTimer sinceKill;
        QTimer killer;
        // Polls every ten milliseconds while Lookup blocks. The kill happens once the modal
        // waiting window is active and its please-wait widget has gone.
        killer.setInterval(10);
        QObject::connect(&killer, &QTimer::timeout, &killer, [&] {
            auto* waiting =
                qobject_cast<lumira::frmDictionaryClient*>(QApplication::activeModalWidget());
            // Started: the server's lookup window is open.
            if (!waiting || waiting->pleaseWait()->isVisible())
                return;
            // Stopped first, so the first process is killed exactly once.
            killer.stop();
            QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
            // Timed from the kill, so the log line shows how long the caller waited for its
            // window.
            sinceKill.start();
            // Without it a waiting window that never notices would hold the test for good.
            QTimer::singleShot(15000, waiting, [waiting] { waiting->reject(); });
        });
        killer.start();
        // Lookup blocks in the waiting window until it closes, either on its own or through the
        // 15-second reject.
        const bool chosen = lumira::frmDictionaryClient::Lookup(fx.client, QStringLiteral("simva"),
                                                                0, 0, field, false);
        // A valid timer proves that the kill really happened during the lookup.
        QVERIFY(sinceKill.isValid());
        qInfo("the caller had its window back %lld ms after the kill", sinceKill.elapsed());
        qunsetenv("LUMIRA_DICT_SCRIPT");
        qunsetenv("QT_QPA_GENERIC_PLUGINS");

        QVERIFY(!chosen);
        // Exactly one warning, with this text and the title "Lumira", tells the user the
        // dictionary is restarting.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The Drugs List dictionary stopped unexpectedly and is being "
                                "started again.\nPlease try again in a moment."));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        // The caller has its window back, with the focus where it was.
        QVERIFY(!QApplication::activeModalWidget());
        // Focus returns to the field after the modal window closes, so the check retries instead
        // of failing at once.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!processAlive(first));
        const qint64 second = fx.client.processId();
        QVERIFY(second != first);
        QVERIFY(processAlive(second));
        // One log line is written for the restart, and nothing else.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QStringLiteral(
                     "dictionary (clsDictionary) ended unexpectedly (killed or crashed); started "
                     "it again")),
                 qPrintable(log.first()));

        // The second server's scripted user types and picks "simvastatin 10mg tablet". The process
        // id is unchanged and no new box appears, so no further restart happened.
        QVERIFY(lumira::frmDictionaryClient::Lookup(fx.client, QString(), 0, 0, field, false));
        QCOMPARE(fx.client.SelectedPhraseText(), QStringLiteral("simvastatin 10mg tablet"));
        QCOMPARE(fx.client.processId(), second);
        QCOMPARE(boxes.shown().size(), 1);
        // The sink captures the local log list, so it is cleared before that list goes out of
        // scope.
        ipc::setLogSink({});
    }

    // The program's drugs dictionary: what the pharmacist adds goes into the notes database,
    // and is still offered, among the new list's names, after the drug list was replaced.
    void ownDrugSurvivesANewDrugList() {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("artg.mdb"));
        const QString notes = dir.filePath(QStringLiteral("LMNotes.mdb"));
        // The list is written under ".new" and renamed over the old file. std::rename replaces an
        // existing target on POSIX, so the list is swapped in one step.
        const auto writeList = [&](const QString& drug) {
            const QString part = list + QStringLiteral(".new");
            db::Database db;
            QVERIFY(db.create(part));
            QVERIFY(db.execute(
                QStringLiteral("CREATE TABLE tblDrugs (ARTGID Long not null, Drug Text(255))")));
            QVERIFY(db.execute(QStringLiteral("CREATE UNIQUE INDEX ARTGID ON tblDrugs (ARTGID)")));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblDrugs VALUES (1, ?)"), {drug}));
            db.close();
            QVERIFY(std::rename(QFile::encodeName(part).constData(),
                                QFile::encodeName(list).constData()) == 0);
        };
        writeList(QStringLiteral("ZOCOR simvastatin 5mg tablet"));
        {
            // A notes database from before own drug names: the start-up adds their table.
            db::Database db;
            // This notes database has only the Notes table. The drugs dictionary's start-up adds
            // the OwnDrugs table itself.
            QVERIFY(db.create(notes));
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE Notes (NotesID Long not null, "
                                              "Keywords Text(255), FullText Memo)")));
        }
        lumira::AppState& s = lumira::state();
        // The global state is saved. The guard releases the drugs dictionary and restores the
        // state when this function returns, even after a failed check.
        const lumira::AppState saved = s;
        const auto restore = qScopeGuard([&s, saved] {
            lumira::DrugsDictionary().release();
            s = saved;
        });
        s.ProgramDir = QStringLiteral(LUMIRA_PROGRAM_DIR);
        s.NotesDbPath = notes;
        s.DrugListPath = list;
        // The scripted user types "zzq", finds nothing, and adds an own drug name.
        QVERIFY(testsupport::startScriptedDrugs("type:zzq;add:|ZZQUIN own 5mg tablet;key:Return"));
        QCOMPARE(testsupport::lookupDrug(), QStringLiteral("ZZQUIN own 5mg tablet"));
        // Released so that the next start reads the replaced drug list.
        lumira::DrugsDictionary().release();
        {
            db::Database db;
            QVERIFY(db.open(notes));
            // The added name lands in the notes database's OwnDrugs table.
            QCOMPARE(db.scalar(QStringLiteral("select Drug from OwnDrugs")).toString(),
                     QStringLiteral("ZZQUIN own 5mg tablet"));
        }
        writeList(QStringLiteral("LIPITOR atorvastatin 10mg tablet"));

        QVERIFY(testsupport::startScriptedDrugs("type:zzq;key:Return;type:lipi;key:Return"));
        // The two lookups follow the script in order: first the own drug, then a name from the new
        // list.
        QCOMPARE(testsupport::lookupDrug(), QStringLiteral("ZZQUIN own 5mg tablet"));
        QCOMPARE(testsupport::lookupDrug(), QStringLiteral("LIPITOR atorvastatin 10mg tablet"));
        db::Database db;
        QVERIFY(db.open(list, db::OpenMode::ReadOnly));
        // The list still has exactly its one row, so the own drug was never written into it.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblDrugs")).toInt(), 1);
    }

    // Releasing the client's only object ends the server process. Its /proc entry must vanish
    // within ten seconds.
    void serverEndsWithItsLastObject() {
        Fixture fx{QString()};
        QVERIFY(fx.load(QStringLiteral("Notes")));
        const qint64 pid = fx.client.processId();
        QVERIFY(pid > 0);
        fx.client.release();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 10000);
    }
};

QTEST_MAIN(TestDictionaryClient)
#include "tst_dictionary_client.moc"
