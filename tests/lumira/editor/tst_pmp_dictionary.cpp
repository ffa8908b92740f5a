// The review editor's dictionaries against real dictionary server processes: quick insert on
// Alt+A, Alt+N and the Quick Insert menu, the doctor choice through the doctors list, the load
// step that starts that list, and a date pattern that cannot show the stored dates.
#include "editor/DoctorChoice.h"
#include "editor/QuickInsert.h"
#include "editor/frmPMP.h"

#include "db/Database.h"
#include "dictclient/DictionaryClient.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "helpers/ShutDownRequest.h"
#include "startup/Servers.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace lumira;

namespace {

// These are the keys of the home and review rows that init inserts; openReview makes them current,
// and stored() reads by kReview.
const QString kRosewood = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kReview = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");

// The dictionary servers started while this is set play a user who follows script.
struct ScriptedUser {
    // Server processes started while this object lives inherit this environment. They load the
    // generic plugin named dictscript from the test plugin folder, and the script travels in
    // LUMIRA_DICT_SCRIPT.
    explicit ScriptedUser(const QString& script) {
        qputenv("QT_PLUGIN_PATH", LUMIRA_TEST_PLUGINS);
        qputenv("QT_QPA_GENERIC_PLUGINS", "dictscript");
        qputenv("LUMIRA_DICT_SCRIPT", script.toUtf8());
    }
    // QT_PLUGIN_PATH stays set; only the plugin request and the script are removed, so a server
    // started afterwards runs without a script.
    ~ScriptedUser() {
        qunsetenv("LUMIRA_DICT_SCRIPT");
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
    }
};

// Stands in for a source that is not a dictionary (such as a calculator's result).
class FixedSource : public ITextSource {
public:
    // Accepts every request and leaves both integer arguments as they are; quickInsertMenu shows
    // its text landing at the caret.
    bool GotText(QWidget*, const QString&, int&, int&) override { return true; }
    QString TextToInsert() const override { return QStringLiteral("42 mL/min"); }
};

} // namespace

// Each test runs a real frmPMP against database files and dictionary servers that init builds
// afresh and cleanup tears down.
class TestPmpDictionary : public QObject {
    Q_OBJECT

private:
    // A new temporary folder for each test. It serves as ProgramDir and holds both database files
    // and the link to the dictionary program.
    std::unique_ptr<QTemporaryDir> m_dir;
    // cleanup resets this first, while the dictionaries and database it used are still open.
    std::unique_ptr<frmPMP> m_pmp;
    // Counts shutdown requests; the handler installed in init increments it.
    int m_shutDowns = 0;

    // The script is in force only during this call, so it reaches the server that create starts.
    // Abbreviations load from the Abbreviations table of the reviews file in single-keyword mode,
    // and notes from the Notes table of the notes file. The call then waits up to 20 seconds for
    // Status to reach 0.
    void startDictionary(DictionaryClient& d, const QString& script, bool abbreviations) {
        ScriptedUser user(script);
        QVERIFY2(d.create(state().ProgramDir), qPrintable(d.errorText()));
        d.setAllowAdd(true);
        d.setAllowEdit(true);
        d.setSingleKeyword(abbreviations);
        const bool loaded =
            abbreviations
                ? d.InitLoadPhrases({state().ReviewsDbPath, QStringLiteral("Abbreviations"),
                                     QStringLiteral("AbbreviationID"),
                                     QStringLiteral("AbbreviationID"), QStringLiteral("Keyword"),
                                     QStringLiteral("FullText")})
                : d.InitLoadPhrases({state().NotesDbPath, QStringLiteral("Notes"),
                                     QStringLiteral("NotesID"), QStringLiteral("NotesID"),
                                     QStringLiteral("Keywords"), QStringLiteral("FullText")});
        QVERIFY2(loaded, qPrintable(d.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(d.Status(), 0, 20000);
    }

    // Points the current review and home at the rows from init before showing the form, then waits
    // for activation so that later focus requests succeed.
    void openReview() {
        state().CurrentReviewID = kReview;
        state().CurrentNHID = kRosewood;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
    }

    // Focus moves asynchronously, so the helper waits for it before setting the text and caret. A
    // widget of any other type only gets focus.
    void place(QWidget* field, const QString& text, int caret) {
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->setText(text);
            line->setCursorPosition(caret);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
            memo->setPlainText(text);
            QTextCursor c = memo->textCursor();
            c.setPosition(caret);
            memo->setTextCursor(c);
        }
        // As the focus timer would after a moment: the page knows the field is being edited.
        m_pmp->ScrollToActiveControl(false);
    }

    // Anything that is not a QLineEdit is read as a QPlainTextEdit.
    static QString textOf(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
    }

    // The table and field are pasted into the SQL text, and only the review key is bound; callers
    // pass names written in this file.
    QVariant stored(const QString& table, const QString& field) {
        return ReviewsDb().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE ReviewID = ?").arg(field, table), {kReview});
    }

    // An unreadable log gives an empty string, so a contains check on it fails.
    QString logText() {
        QFile f(LogFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Rebuilds the whole setting for every test: fresh state, paths under the new folder, a fixed
    // clock, a counting shutdown handler, then both database files and their rows.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = QStringLiteral("Lumira Vers 1.0.0 - ");
        state().ReviewsDbPath = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        state().NotesDbPath = m_dir->filePath(QStringLiteral("LMNotes.mdb"));
        // The servers are started from the program folder.
        QVERIFY(QFile::link(QStringLiteral(LUMIRA_PROGRAM_DIR "/dictionary"),
                            m_dir->filePath(QStringLiteral("dictionary"))));
        // Anything the form stamps with the current time is the same on every run.
        sys::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); });
        m_shutDowns = 0;
        // Lets the date pattern test count how many shutdowns the form asked for.
        setShutDownHandler([this] { ++m_shutDowns; });
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(state().ReviewsDbPath,
                                                  ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY2(ReviewSchema::CreateDatabaseFile(state().NotesDbPath, ReviewSchema::Kind::Notes,
                                                  &error),
                 qPrintable(error));
        {
            // This connection lives only within the block; the notes dictionary loads the same
            // file later.
            db::Database notes;
            QVERIFY(notes.open(state().NotesDbPath));
            // The Alt+N row reaches the keyword falls by typing fall.
            QVERIFY(notes.execute(
                QStringLiteral("INSERT INTO Notes VALUES (1, 'falls', 'at risk of falls')")));
            QVERIFY(notes.execute(QStringLiteral(
                "INSERT INTO Notes VALUES (2, 'renal', 'dose adjusted for renal function')")));
        }
        // The shared reviews database stays open through the test and is closed in cleanup.
        db::Database& d = ReviewsDb();
        QVERIFY(d.open(state().ReviewsDbPath));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        // 'bd' is a whole keyword and also the start of 'bdx', while "b" alone is neither, which
        // is the no-keyword row. The two doctors fill the doctors list for doctorChoice.
        for (const char* sql : {"INSERT INTO Abbreviations VALUES (1, 'bd', 'twice daily')",
                                "INSERT INTO Abbreviations VALUES (2, 'bdx', 'something else')",
                                "INSERT INTO Doctor (DoctorID, Name) VALUES ('D1', 'Dr Adams')",
                                "INSERT INTO Doctor (DoctorID, Name) VALUES ('D2', 'Dr Brown')"})
            QVERIFY2(d.execute(QString::fromLatin1(sql)), qPrintable(d.lastError().text));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                          {kRosewood, QStringLiteral("Rosewood")}));
        // The date of birth stored here, with its four-digit year, is what the date pattern test
        // reads back; the workflow columns start at 0.
        QVERIFY(d.execute(
            QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                           "IVRDate, LstModDate, WorkflowRequired, WorkflowComplete, "
                           "WorkflowManual, Deceased) VALUES (?, ?, 'Smith', 'Ann', ?, ?, ?, 0, "
                           "0, 0, False)"),
            {kReview, kRosewood, QDate(1925, 2, 1), QDate(2024, 3, 5),
             QDateTime(QDate(2024, 3, 5), QTime(9, 0))}));
        // stored() finds these rows by ReviewID, and altKeys reads Therapy.Comments and
        // Therapy.agent back from the Therapy row.
        for (const char* t : {"Patient_History", "Medical_Problems", "Therapy"})
            QVERIFY(d.execute(
                QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (?)").arg(QLatin1String(t)),
                {kReview}));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID, "
                                         "REVIEWDATE) VALUES (?, ?)"),
                          {kReview, QDate(2024, 3, 5)}));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Comprehensive_Med_Review (ReviewID, "
                                         "CMR_date) VALUES (?, ?)"),
                          {kReview, QDate(2024, 3, 5)}));
    }

    // The form goes first, then the dictionary servers are released, then the parameters and
    // database are closed. The clock, handler and state are reset so the next init starts from
    // nothing.
    void cleanup() {
        m_pmp.reset();
        AbbreviationsDictionary().release();
        NotesDictionary().release();
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
        setShutDownHandler({});
        state() = AppState();
    }

    // The script goes to the dictionary that the key opens. With the caret at 1, inside "bd", the
    // whole word still expands, and the expansion is capitalised at the start of the field and
    // after "Stable. ". Caret 5 sits between the two spaces of "take  now", where there is no
    // word, so the text stays as it is.
    void altKeys_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("column"); // table.field the save writes it to
        QTest::newRow("Alt+A expands a whole keyword at once")
            << "txtOthInfo"
            << "take bd" << 7 << int(Qt::Key_A) << ""
            << "take twice daily"
            << "Therapy.Comments";
        QTest::newRow("Alt+A inside the word, line edit") << "txtPhone"
                                                          << "bd" << 1 << int(Qt::Key_A) << ""
                                                          << "Twice daily"
                                                          << "Patient_Details.Phone";
        QTest::newRow("Alt+A on a word that is no keyword opens the list")
            << "txtAgent"
            << "Stable. b" << 9 << int(Qt::Key_A) << "key:Alt+1"
            << "Stable. Something else"
            << "Therapy.agent";
        QTest::newRow("Alt+A between separators does nothing")
            << "txtOthInfo"
            << "take  now" << 5 << int(Qt::Key_A) << ""
            << "take  now"
            << "Therapy.Comments";
        QTest::newRow("Alt+N puts a note in after a word")
            << "txtRelSocHist"
            << "Pt " << 3 << int(Qt::Key_N) << "type:fall;key:Return"
            << "Pt at risk of falls"
            << "Patient_Details.RelSocHist";
        QTest::newRow("Alt+N then Escape inserts nothing")
            << "txtOthInfo"
            << "pt" << 2 << int(Qt::Key_N) << "key:Escape"
            << "pt"
            << "Therapy.Comments";
    }
    void altKeys() {
        QFETCH(QString, fieldName);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, script);
        QFETCH(QString, result);
        QFETCH(QString, column);
        // Only the dictionary for the pressed key gets the script; the other starts with none.
        startDictionary(AbbreviationsDictionary(), key == Qt::Key_A ? script : QString(), true);
        startDictionary(NotesDictionary(), key == Qt::Key_N ? script : QString(), false);
        m_pmp = std::make_unique<frmPMP>();
        openReview();
        auto* field = m_pmp->findChild<QWidget*>(fieldName);
        QVERIFY(field);
        place(field, text, caret);
        // The text is compared right after the key, so the insertion is complete by the time
        // keyClick returns.
        QTest::keyClick(field, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(textOf(field), result);
        // Polled, since focus returns to the field only after any list has closed.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // What was put in is saved like typed text.
        QVERIFY(m_pmp->WriteDatabase());
        // column is split at its dot into the table and the field.
        QCOMPARE(stored(column.section('.', 0, 0), column.section('.', 1)).toString(), result);
    }

    // The menu exists as soon as the form is built, before any review is open.
    void quickInsertMenu() {
        startDictionary(AbbreviationsDictionary(), QString(), true);
        m_pmp = std::make_unique<frmPMP>();
        auto* menu = m_pmp->findChild<QMenu*>(QStringLiteral("mnuQuickInsert"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&Quick Insert"));
        // Another source plugs in by its position, without an Alt key.
        m_pmp->quickInsertSources().add({QStringLiteral("Fixed"), QStringLiteral("&Fixed"), 15, 0,
                                         [] { return std::make_unique<FixedSource>(); }});
        // Captions follow position: the source added at 15 lands between Creatinine Clearance and
        // Notes, and its action is named mnuQuickInsert followed by the source name.
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"&Abbreviation", "&Creatinine Clearance", "&Fixed",
                                        "&Notes / Clinical Statements"}));

        openReview();
        // Caret 13 is the end of "penicillin bd", so the menu expands bd as Alt+A does.
        place(m_pmp->txtAgent, QStringLiteral("penicillin bd"), 13);
        menu->findChild<QAction*>(QStringLiteral("mnuQuickInsertAbbrev"))->trigger();
        QCOMPARE(m_pmp->txtAgent->toPlainText(), QStringLiteral("penicillin twice daily"));
        place(m_pmp->txtAgent, QStringLiteral("CrCl "), 5);
        menu->findChild<QAction*>(QStringLiteral("mnuQuickInsertFixed"))->trigger();
        QCOMPARE(m_pmp->txtAgent->toPlainText(), QStringLiteral("CrCl 42 mL/min"));
        // Not a text field: nothing happens.
        m_pmp->optmale->setFocus();
        // With a radio button focused, triggering the menu leaves txtAgent as it was.
        QTRY_COMPARE(QApplication::focusWidget(), m_pmp->optmale);
        menu->findChild<QAction*>(QStringLiteral("mnuQuickInsertFixed"))->trigger();
        QCOMPARE(m_pmp->txtAgent->toPlainText(), QStringLiteral("CrCl 42 mL/min"));
    }

    // Enter, from either key, opens the list when pressed unless Alt is held. Letters and
    // Backspace open it when released, with Shift allowed and Alt not. Releasing Enter, Tab,
    // Escape or a modifier key does not open it.
    void doctorKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter pressed") << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("keypad Enter pressed") << int(Qt::Key_Enter) << 0 << false << true;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << false << false;
        QTest::newRow("letter pressed") << int(Qt::Key_B) << 0 << false << false;
        QTest::newRow("letter released") << int(Qt::Key_B) << 0 << true << true;
        QTest::newRow("Shift+letter released")
            << int(Qt::Key_B) << int(Qt::ShiftModifier) << true << true;
        QTest::newRow("Alt+letter released")
            << int(Qt::Key_B) << int(Qt::AltModifier) << true << false;
        QTest::newRow("Backspace released") << int(Qt::Key_Backspace) << 0 << true << true;
        QTest::newRow("Enter released") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("Tab released") << int(Qt::Key_Tab) << 0 << true << false;
        QTest::newRow("Shift+Tab released")
            << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true << false;
        QTest::newRow("Escape released") << int(Qt::Key_Escape) << 0 << true << false;
        QTest::newRow("Shift released") << int(Qt::Key_Shift) << 0 << true << false;
        QTest::newRow("Ctrl released") << int(Qt::Key_Control) << 0 << true << false;
        QTest::newRow("Alt released") << int(Qt::Key_Alt) << 0 << true << false;
    }
    void doctorKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, released);
        QFETCH(bool, opens);
        QCOMPARE(DoctorKeyOpensList(key, Qt::KeyboardModifiers(modifiers), released), opens);
    }

    // "button" clicks cmdChooseDoc, looking up the field's text, "type" presses B in the field,
    // and "click" clicks into it. After Escape the field keeps "Dr Old".
    void doctorChoice_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("doctor");
        QTest::newRow("button, the field's text looked up") << "button"
                                                            << "Dr"
                                                            << "key:Alt+1"
                                                            << "Dr Brown";
        QTest::newRow("a typed letter starts the lookup") << "type"
                                                          << ""
                                                          << "type:rown;key:Return"
                                                          << "Dr Brown";
        QTest::newRow("click into the field") << "click"
                                              << ""
                                              << "type:adam;key:Return"
                                              << "Dr Adams";
        QTest::newRow("Escape keeps the field") << "button"
                                                << "Dr Old"
                                                << "key:Escape"
                                                << "Dr Old";
    }
    void doctorChoice() {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, script);
        QFETCH(QString, doctor);
        m_pmp = std::make_unique<frmPMP>();
        {
            // The script must be set while Form_Load starts the doctors list server; the block
            // removes it right after.
            ScriptedUser user(script);
            QVERIFY(m_pmp->Form_Load());
        }
        // As with the other dictionaries, Status must reach 0 within 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_pmp->doctorDictionary().Status(), 0, 20000);
        QCOMPARE(m_pmp->doctorDictionary().Caption(), QStringLiteral("Doctors List"));
        openReview();
        m_pmp->txtDoc->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_pmp->txtDoc);
        // The text is set before the action, so the button row looks up "Dr".
        m_pmp->txtDoc->setText(text);
        if (how == "type")
            QTest::keyClick(m_pmp->txtDoc, Qt::Key_B, Qt::NoModifier);
        else if (how == "click")
            QTest::mouseClick(m_pmp->txtDoc, Qt::LeftButton);
        else
            m_pmp->cmdChooseDoc->click();
        // Compared at once, because the choice is in the field as soon as the click or key
        // returns.
        QCOMPARE(m_pmp->txtDoc->text(), doctor);
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("Patient_Details"), QStringLiteral("DocKey")).toString(),
                 doctor);
    }

    void loadFailsWithoutTheDoctorsList() {
        // Removing the link leaves no dictionary program in the folder, so the doctors list cannot
        // start.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("dictionary"))));
        m_pmp = std::make_unique<frmPMP>();
        QVERIFY(!m_pmp->Form_Load());
        // The log entry names both the method and the step that failed.
        QVERIFY2(logText().contains(QStringLiteral("frmPMP.Form_Load: InitDoctorDictionary")),
                 qPrintable(logText()));
        // Without the list the field is typed into like any other.
        openReview();
        m_pmp->txtDoc->setText(QStringLiteral("Dr Typed"));
        m_pmp->cmdChooseDoc->click();
        QCOMPARE(m_pmp->txtDoc->text(), QStringLiteral("Dr Typed"));
    }

    // With a two-digit year pattern, ShowPMP shows one OK message, asks for one shutdown and
    // leaves the form hidden.
    void datePatternThatLosesTheCentury() {
        // A two-digit year shows 1925 as "25", which reads back as 2025.
        state().DateFormat = QStringLiteral("DD/MM/YY");
        // Collects the boxes the form raises so that their text and buttons can be checked.
        ui::ScriptedMessageBoxes boxes;
        m_pmp = std::make_unique<frmPMP>();
        state().CurrentReviewID = kReview;
        state().CurrentNHID = kRosewood;
        m_pmp->ShowPMP();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Incorrect date Format Detected, please Restart your Computer "
                                "to fix this Problem."));
        QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
        QCOMPARE(m_shutDowns, 1);
        QVERIFY(!m_pmp->isVisible());
        // Nothing was written: the stored date of birth is as it was.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("Patient_Details"), QStringLiteral("DOB")).toDate(),
                 QDate(1925, 2, 1));

        // With the century shown the same review opens.
        m_pmp.reset();
        state().DateFormat = QStringLiteral("DD/MM/YYYY");
        boxes.clear();
        m_pmp = std::make_unique<frmPMP>();
        openReview();
        QVERIFY(boxes.shown().isEmpty());
        // The count is still the one from the first attempt, so no new shutdown was requested.
        QCOMPARE(m_shutDowns, 1);
        // The field shows day, month and a four-digit year, in the pattern's order.
        QCOMPARE(m_pmp->mskDOB->text(), QStringLiteral("01/02/1925"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets and focus handling need.
QTEST_MAIN(TestPmpDictionary)
#include "tst_pmp_dictionary.moc"
