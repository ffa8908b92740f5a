// One clsDictionary driven in-process: loading and its states, lookups by keystrokes, the lookup
// window's keys, and adding, editing and deleting phrases.
#include "../support/Clipping.h"

#include "CheckedPhrases.h"
#include "clsDictionary.h"
#include "db/Database.h"
#include "frmDictionary.h"
#include "frmDictionaryEdit.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Each test slot gets its own Fixture through init() and cleanup(), so every test starts from a
// new temporary folder holding an empty database with the four tables; the folder goes away when
// the QTemporaryDir is destroyed.
struct Fixture {
    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared first: members are built in declaration
    // order, and swapping the two lines would ask an unbuilt QTemporaryDir for a path.
    QString path = dir.filePath(QStringLiteral("phrases.mdb"));

    // Abbr: 32-bit IDs the object gives out; Doc: text IDs from the client; Auto: the database's.
    Fixture() {
        // A failed QVERIFY here returns from the constructor, marks the current test failed and
        // leaves any later tables uncreated.
        db::Database db;
        QVERIFY(db.create(path));
        // Four layouts: Abbr and Notes use a long ID with a unique index, Doc has a text key under
        // the constraint named PrimaryKey, and Auto numbers its own rows through a Counter column.
        // The index names are the ones the tests later pass to InitLoadPhrases.
        for (const char* sql :
             {"CREATE TABLE Abbr (AbbreviationID Long not null, Keyword Text(50), FullText "
              "Text(255))",
              "CREATE UNIQUE INDEX AbbreviationID ON Abbr (AbbreviationID)",
              "CREATE TABLE Doc (DoctorID Text(40), Name Text(50), CONSTRAINT PrimaryKey PRIMARY "
              "KEY (DoctorID))",
              "CREATE TABLE Auto (ID Counter, Drug Text(255))",
              "CREATE UNIQUE INDEX ID ON Auto (ID)",
              "CREATE TABLE Notes (NotesID Long not null, Keywords Text(255), FullText Text(255))",
              "CREATE UNIQUE INDEX NotesID ON Notes (NotesID)"})
            QVERIFY2(db.execute(QString::fromLatin1(sql)), qPrintable(db.lastError().text));
    }
    // Opens a new connection for every call, so rows written here come from a connection other
    // than the one the dictionary holds. The checked-phrases test relies on this for its "another
    // connection" case.
    void exec(const QString& sql, const QVariantList& params = {}) {
        db::Database db;
        QVERIFY(db.open(path));
        QVERIFY2(db.execute(sql, params), qPrintable(db.lastError().text));
    }
    // Returns an invalid QVariant when the file cannot be opened instead of using QVERIFY, because
    // QVERIFY can only return from a function that returns void.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        db::Database db;
        if (!db.open(path))
            return {};
        return db.scalar(sql, params);
    }
};

// Wraps one clsDictionary and records, in order, the true or false of every lookup result it
// reports.
struct Dictionary {
    std::unique_ptr<clsDictionary> object = std::make_unique<clsDictionary>();
    QList<bool> results;

    Dictionary() {
        // The callback captures this, so a Dictionary must stay where it was built: a moved one
        // would leave the object writing into the old results list.
        object->onLookupResult = [this](bool matched) { results << matched; };
    }
    frmDictionary* form() const { return object->form(); }
    QLineEdit* box() const { return form()->findChild<QLineEdit*>(QStringLiteral("txtKeywords")); }
    QListView* words() const { return form()->findChild<QListView*>(QStringLiteral("lstWords")); }
    QString caption() const {
        return form()->findChild<QLabel*>(QStringLiteral("lblWordCount"))->text();
    }
    bool moreShown() const {
        // isVisibleTo(form()) asks whether the notice would show inside the form, so the answer
        // holds even while the form itself is hidden.
        return form()->findChild<QLabel*>(QStringLiteral("lblMore"))->isVisibleTo(form());
    }
    // Succeeds only when InitLoadPhrases returns 0. Any other code is printed with its error text,
    // so a failing test shows why the load was refused.
    bool init(const QString& path, const QString& table, const QString& index, const QString& id,
              const QString& keywords, const QString& text) {
        QString error;
        const int n = object->InitLoadPhrases(path, table, index, id, keywords, text, error);
        if (n != 0)
            qWarning("InitLoadPhrases: %d %s", n, qPrintable(error));
        return n == 0;
    }
    // Status() gives plain numbers: the tests expect 3 before a load is accepted and 19 right
    // after one starts, and they treat Idle as "loaded and refreshed".
    bool idle() const { return object->Status() == clsDictionary::Idle; }
    // Collects the label texts of the shown phrases in display order, stopping at
    // MatchesDisplayed(), so labels hidden beyond that count are left out.
    QStringList shown() const {
        QStringList out;
        for (int i = 0; i < form()->MatchesDisplayed(); ++i)
            out << form()->phraseLabelText(i);
        return out;
    }
    // Types text into the keyword box as a user would and waits for the refresh.
    bool type(const QString& text) {
        // keyClicks sends one key press and release per character, the way a user would type them,
        // rather than setting the text all at once.
        QTest::keyClicks(box(), text);
        // Processes events for up to five seconds until the refresh has run, and returns false on
        // timeout so the caller's QVERIFY fails instead of hanging.
        return QTest::qWaitFor([this] { return idle(); }, 5000);
    }
};

// Runs action on the next modal dialog once it is open; the flag tells when it has run.
std::shared_ptr<bool> onModal(std::function<void(QWidget*)> action) {
    // The flag is shared so it outlives this call and is set from the timer's lambda. Callers that
    // read it straight after the click that opens the dialog rely on that click returning only
    // once the dialog has closed.
    auto ran = std::make_shared<bool>(false);
    // Has no parent, so it is freed by the deleteLater below once a dialog has been found. Until
    // then it keeps polling.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action, ran] {
        // When no modal widget is open the tick does nothing, and the timer tries again in 10 ms.
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before the action runs, so a tick that fires while the action is busy cannot
            // run the action a second time on the same dialog.
            timer->stop();
            timer->deleteLater();
            // A failed check inside must not leave the dialog blocking the test.
            const auto close = qScopeGuard([w, ran] {
                // Closes the dialog only if it is still shown, since a Save or Delete click may
                // already have closed it. The flag is set only after that, so a true flag means
                // the dialog is gone.
                if (w->isVisible())
                    w->close();
                *ran = true;
            });
            // Runs inside the guard's scope, so the guard fires both after a normal finish and
            // after a QVERIFY or QCOMPARE in the action returns early.
            action(w);
        }
    });
    timer->start(10);
    return ran;
}

} // namespace

// Drives one in-process dictionary per test through its public calls and its window's widgets,
// found by object name. Message boxes are captured with ScriptedMessageBoxes, and dialogs are
// handled with onModal.
class TestDictionaryServer : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fx = std::make_unique<Fixture>(); }
    void cleanup() { m_fx.reset(); }

    void loadsThroughItsStates() {
        for (int i = 1; i <= 30; ++i)
            m_fx->exec(
                QStringLiteral("insert into Notes values (?, ?, ?)"),
                {i, QStringLiteral("word%1 common").arg(i), QStringLiteral("Text %1").arg(i)});
        Dictionary d;
        // State 3 holds before any InitLoadPhrases call.
        QCOMPARE(d.object->Status(), 3);
        // A lookup while loading ends at once with no phrase.
        d.object->ModalClientLookup(QStringLiteral("x"), 0, 0, false);
        // The lookup reports false at once, and the window is never shown.
        QCOMPARE(d.results, QList<bool>{false});
        QVERIFY(!d.form()->isVisible());
        QVERIFY(d.init(m_fx->path, "Notes", "NotesID", "NotesID", "Keywords", "FullText"));
        // InitLoadPhrases returns while loading goes on: the state is already 19, and Idle comes
        // only later.
        QCOMPARE(d.object->Status(), 19);
        // Zero is accepted only when the clock is within the first second of the day.
        QVERIFY(d.object->LoadTime() > 0 || QTime::currentTime().msecsSinceStartOfDay() < 1000);
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        // With all 30 rows read the fraction is exactly 1.0. The empty-table test below shows that
        // a table with no rows ends at 0.0 instead.
        QCOMPARE(d.object->FractionLoaded(), 1.0);
        QCOMPARE(d.object->phraseCount(), 30);
        // Once idle, the same getter is expected to lie between 0 and 60.
        QVERIFY(d.object->LoadTime() >= 0 && d.object->LoadTime() < 60);
        QVERIFY(d.words()->isVisibleTo(d.form()));
    }

    // Two edge cases: a table with no rows still loads and goes idle, and a table that does not
    // exist is refused with a code.
    void emptyTableAndFailedOpen() {
        Dictionary d;
        QVERIFY(d.init(m_fx->path, "Notes", "NotesID", "NotesID", "Keywords", "FullText"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        // Zero rows give 0.0 rather than 1.0, so the fraction cannot be used alone to tell that
        // loading has finished.
        QCOMPARE(d.object->FractionLoaded(), 0.0);
        d.object->ModalClientLookup(QStringLiteral("any"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.form()->MatchesDisplayed(), 0);

        Dictionary missing;
        QString error;
        // A table name that is not in the file returns 3078 with a filled error text. The object
        // stays in state 3, as if init had never been called.
        QCOMPARE(missing.object->InitLoadPhrases(m_fx->path, "Nope", "X", "X", "X", "X", error),
                 3078);
        QVERIFY(!error.isEmpty());
        QCOMPARE(missing.object->Status(), 3);
    }

    void lookupByKeystrokesAndPick() {
        const QStringList phrases = {"Paracetamol 500mg tablet", "Paracetamol 250mg suspension",
                                     "Paraffin soft", "Metformin 500mg tablet",
                                     "Panadol 500mg caplet"};
        // Auto numbers the rows 1 to 5 in insertion order, which is why phrases[0] later comes
        // back with UID 1.
        for (int i = 0; i < phrases.size(); ++i)
            m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"), {phrases[i]});
        Dictionary d;
        d.object->setCaption(QStringLiteral("Drugs List"));
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        // An empty text opens the window with nothing typed; the typing below then drives the
        // lookups.
        d.object->ModalClientLookup(QString(), 0, 0, false);
        QVERIFY(d.form()->isVisible());
        QCOMPARE(d.form()->windowTitle(), QStringLiteral("Drugs List"));
        QVERIFY(d.type(QStringLiteral("par")));
        // Of the first words, only Paracetamol and Paraffin start with "par" (Panadol starts
        // "pan"), so two distinct words match even though three phrases are shown.
        QCOMPARE(d.caption(), QStringLiteral("(2 words start \"par...\")"));
        QCOMPARE(d.words()->model()->index(0, 0).data().toString(), QStringLiteral("Paracetamol"));
        QCOMPARE(d.shown(), (QStringList{phrases[0], phrases[1], phrases[2]}));
        // The window reads whole with its phrases; its picture goes to LUMIRA_SHOTS.
        QVERIFY(clipping::saveShot(d.form(), QStringLiteral("lookup.png")));
        const QStringList cut = clipping::clippedTexts(d.form());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(d.type(QStringLiteral(" 500")));
        // The caption speaks of the last typed word only: "500" starts just "500mg". Of the
        // phrases, only the first holds both a "par" word and a "500" word.
        QCOMPARE(d.caption(), QStringLiteral("(1 word starts \"500...\")"));
        QCOMPARE(d.shown(), QStringList{phrases[0]});
        // Alt+digit picks by position; Enter the first.
        QTest::keyClick(d.box(), Qt::Key_Return);
        QCOMPARE(d.results, QList<bool>{true});
        QVERIFY(!d.form()->isVisible());
        // Keywords equal the text here because both columns given to init are Drug.
        QCOMPARE(d.object->SelectedPhraseText(), phrases[0]);
        QCOMPARE(d.object->SelectedPhraseKeywords(), phrases[0]);
        QCOMPARE(d.object->SelectedPhraseUID().toLongLong(), 1LL);
        // A chosen phrase leaves the keyword box empty, unlike Escape below, which keeps it.
        QCOMPARE(d.box()->text(), QString());

        // The next lookup clears the last result before anything else.
        d.object->ModalClientLookup(QStringLiteral("500"), 0, 0, false);
        // Cleared synchronously by the call, before its refresh has run.
        QCOMPARE(d.object->SelectedPhraseText(), QString());
        // The cleared UID is a 32-bit zero, so the QVariant's type must match as well as its
        // value.
        QCOMPARE(d.object->SelectedPhraseUID(), QVariant(qint32(0)));
        QTRY_VERIFY(d.idle());
        // Rows 1, 4 and 5 hold a word starting "500", and Alt+2 is expected to return the fifth
        // row's text.
        QCOMPARE(d.form()->MatchesDisplayed(), 3);
        QTest::keyClick(d.box(), Qt::Key_2, Qt::AltModifier);
        QCOMPARE(d.results, (QList<bool>{true, true}));
        QCOMPARE(d.object->SelectedPhraseText(), phrases[4]);

        // Escape ends the lookup without a phrase and leaves the text for next time.
        d.object->ModalClientLookup(QStringLiteral("met"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        // With one phrase shown, Return chooses it: this is the third true result.
        QTest::keyClick(d.box(), Qt::Key_Return, Qt::NoModifier); // one phrase: chosen
        d.object->ModalClientLookup(QStringLiteral("zzz"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        // With nothing shown, Return neither closes the window nor reports a result.
        QTest::keyClick(d.box(), Qt::Key_Return); // nothing shown: nothing happens
        QVERIFY(d.form()->isVisible());
        QTest::keyClick(d.box(), Qt::Key_Escape);
        // Escape adds the only false result, and the typed "zzz" stays in the box.
        QCOMPARE(d.results, (QList<bool>{true, true, true, false}));
        QCOMPARE(d.box()->text(), QStringLiteral("zzz"));
    }

    void ticksNarrowAndFKeysToggle() {
        for (const char* p : {"Paracetamol tab", "Paraffin soft", "Paradex cap"})
            m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"),
                       {QString::fromLatin1(p)});
        Dictionary d;
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("para"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.form()->MatchesDisplayed(), 3);
        // F3 ticks the third row (Paraffin); the phrases narrow to it.
        QTest::keyClick(d.box(), Qt::Key_F3);
        QTRY_VERIFY(d.idle());
        // Row 2 is the third row, since rows count from zero.
        QVERIFY(d.words()->selectionModel()->isRowSelected(2, QModelIndex()));
        QCOMPARE(d.shown(), QStringList{"Paraffin soft"});
        // A letter typed while the word list has the focus goes to the keyword box.
        d.words()->setFocus();
        // The typed x is appended to the keyword box's "para", not handled by the list.
        QTest::keyClick(d.words(), Qt::Key_X);
        QCOMPARE(d.box()->text(), QStringLiteral("parax"));
    }

    // Both phrases start with "bd", so a unique match means a keyword equal to the typed text,
    // ignoring case, rather than a prefix: "bd" and "BD" find only row 5. "qid" matches nothing,
    // and a double quote spoils the word.
    void returnIfUnique_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unique");
        QTest::newRow("same case") << "bd" << true;
        QTest::newRow("other case") << "BD" << true;
        QTest::newRow("no row") << "qid" << false;
        QTest::newRow("double quote") << "b\"d" << false;
    }
    void returnIfUnique() {
        QFETCH(QString, typed);
        QFETCH(bool, unique);
        m_fx->exec(QStringLiteral("insert into Abbr values (5, 'bd', 'twice a day')"));
        m_fx->exec(QStringLiteral("insert into Abbr values (6, 'bdx', 'other')"));
        Dictionary d;
        // Set before init so the one-keyword mode is in force for the load and the lookup.
        d.object->setSingleKeyword(true);
        QVERIFY(
            d.init(m_fx->path, "Abbr", "AbbreviationID", "AbbreviationID", "Keyword", "FullText"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        // With the last argument true, a unique match ends the lookup at once without showing the
        // window; otherwise the window opens and no result is reported.
        d.object->ModalClientLookup(typed, 0, 0, true);
        if (unique) {
            QCOMPARE(d.results, QList<bool>{true});
            QVERIFY(!d.form()->isVisible());
            QCOMPARE(d.object->SelectedPhraseText(), QStringLiteral("twice a day"));
            // The keywords come back as typed ("BD"), not as stored ("bd").
            QCOMPARE(d.object->SelectedPhraseKeywords(), typed);
            QCOMPARE(d.object->SelectedPhraseUID().toInt(), 5);
        } else {
            QVERIFY(d.results.isEmpty());
            QVERIFY(d.form()->isVisible());
            // One-keyword mode keeps only word characters in the box.
            QCOMPARE(d.box()->text(), QString(typed).remove(QLatin1Char('"')));
        }
    }

    void showsElevenAndTheRefineNotice() {
        for (int i = 0; i < 14; ++i)
            m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"),
                       {QStringLiteral("amox %1").arg(i)});
        // One long phrase, also found by "amox" since "amoxil" starts with it, whose label must be
        // cut short.
        const QString longText = QStringLiteral("amoxil ") + QString(40, QLatin1Char('w')) +
                                 QString(" word").repeated(38);
        m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"), {longText});
        Dictionary d;
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("amox"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        // As many as fit (eleven at most, one line each here), and the notice for the rest.
        QVERIFY(d.form()->MatchesDisplayed() >= 9 && d.form()->MatchesDisplayed() <= 11);
        QCOMPARE(d.shown().first(), QStringLiteral("amox 0"));
        QVERIFY(d.moreShown());
        d.object->ModalClientLookup(QStringLiteral("amoxil"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.form()->MatchesDisplayed(), 1);
        QVERIFY(!d.moreShown());
        const QString label = d.form()->phraseLabelText(0);
        // The cut label ends in " ..." and, without those four characters, is a prefix of the full
        // text.
        QVERIFY(label.endsWith(QStringLiteral(" ...")));
        QVERIFY(longText.startsWith(label.chopped(4)));
        // A cut label is kept to at most a third of the phrase area's height, with one pixel
        // allowed for rounding.
        QVERIFY(d.form()->phraseLabel(0)->height() <=
                d.form()->findChild<QWidget*>("picPhrases")->height() / 3 + 1);
        QTest::keyClick(d.box(), Qt::Key_Return);
        // Choosing the cut phrase still returns its full stored text.
        QCOMPARE(d.object->SelectedPhraseText(), longText);
    }

    void addGivesIds_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QVariant>("answer"); // the client's answer to RequestNewPhraseUID
        QTest::addColumn<QVariant>("proposed");
        QTest::addColumn<QVariant>("stored");
        // Empty Abbr: the proposal is -2147483647, one above the smallest 32-bit integer, and it
        // is stored as proposed when the client echoes it.
        QTest::newRow("object, empty table")
            << "Abbr"
            << "" << QVariant() << QVariant(-2147483647) << QVariant(-2147483647);
        // With 41 the highest Abbr ID, the proposal is 41 + 1 = 42.
        QTest::newRow("object, rows") << "Abbr"
                                      << "insert into Abbr values (41, 'x', 'y')" << QVariant()
                                      << QVariant(42) << QVariant(42);
        // The client's answer of 7 overrides the object's proposal and is what gets stored.
        QTest::newRow("object, client replaces")
            << "Abbr"
            << "" << QVariant(7) << QVariant(-2147483647) << QVariant(7);
        // Doc has text IDs, so no proposal is made (an invalid QVariant) and the client's string
        // is stored.
        QTest::newRow("client") << "Doc"
                                << "" << QVariant(QStringLiteral("GUID-1")) << QVariant()
                                << QVariant(QStringLiteral("GUID-1"));
        // Auto numbers its own rows: with one row there the new one gets 2, and the client's 99 is
        // not used.
        QTest::newRow("database") << "Auto"
                                  << "insert into Auto (Drug) values ('x')" << QVariant(99)
                                  << QVariant(2) << QVariant(2);
    }
    void addGivesIds() {
        QFETCH(QString, table);
        QFETCH(QString, rows);
        QFETCH(QVariant, answer);
        QFETCH(QVariant, proposed);
        QFETCH(QVariant, stored);
        if (!rows.isEmpty())
            m_fx->exec(rows);
        struct Layout {
            const char *index, *id, *keywords, *text;
        };
        // Index, ID, keyword and text columns for each table, matching the Fixture's schema.
        const Layout l = table == "Abbr"
                             ? Layout{"AbbreviationID", "AbbreviationID", "Keyword", "FullText"}
                         : table == "Doc" ? Layout{"PrimaryKey", "DoctorID", "Name", "Name"}
                                          : Layout{"ID", "ID", "Drug", "Drug"};
        Dictionary d;
        d.object->setCaption(QStringLiteral("Words"));
        QList<QVariant> asked;
        // Records each proposal and returns the row's answer, or echoes the proposal when the row
        // gives none.
        d.object->onRequestNewPhraseUID = [&](const QVariant& p) {
            asked << p;
            return answer.isValid() ? answer : p;
        };
        QVERIFY(d.init(m_fx->path, table, l.index, l.id, l.keywords, l.text));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("newword"), 0, 0, false);
        // Only Abbr keeps keywords and text in separate columns, so only it shows the keywords
        // box.
        const bool separate = QString::fromLatin1(l.keywords) != QString::fromLatin1(l.text);
        // Captures any message box shown while it lives; the add must finish without one.
        ui::ScriptedMessageBoxes boxes;
        const auto added = onModal([separate](QWidget* w) {
            auto* edit = qobject_cast<frmDictionaryEdit*>(w);
            QVERIFY(edit);
            QCOMPARE(edit->windowTitle(), QStringLiteral("Words - Add New Entry"));
            auto* text = edit->findChild<QPlainTextEdit*>(QStringLiteral("txtPhraseText"));
            auto* keywords = edit->findChild<QPlainTextEdit*>(QStringLiteral("txtKeywords"));
            auto* save = edit->findChild<QPushButton*>(QStringLiteral("cmdSave"));
            QCOMPARE(keywords->isVisibleTo(edit), separate);
            // The typed keywords start the keywords box, or the text box without one.
            QCOMPARE((separate ? keywords : text)->toPlainText(), QStringLiteral("newword"));
            // Filling the box counts as a change: Save only wants a text.
            QCOMPARE(save->isEnabled(), !separate);
            // Text that is only spaces counts as empty and disables Save again.
            text->setPlainText(QStringLiteral("   "));
            QVERIFY(!save->isEnabled());
            text->setPlainText(separate ? QStringLiteral("A new phrase")
                                        : QStringLiteral("newword extra"));
            QVERIFY(save->isEnabled());
            save->click();
        });
        QTest::mouseClick(d.form()->findChild<QPushButton*>(QStringLiteral("cmdAddPhrase")),
                          Qt::LeftButton);
        QVERIFY(*added);
        QVERIFY(boxes.shown().isEmpty());
        // The client is asked exactly once, with the object's proposal.
        QCOMPARE(asked, QList<QVariant>{proposed});
        const QString text =
            separate ? QStringLiteral("A new phrase") : QStringLiteral("newword extra");
        // The new row is found by its text, so the row's stored ID can be compared whatever its
        // type.
        const QVariant id = m_fx->scalar(
            QStringLiteral("select [%1] from [%2] where [%3] = ?").arg(l.id, table, l.text),
            {text});
        // Compared as strings, so integer and text IDs are checked the same way.
        QCOMPARE(id.toString(), stored.toString());
        // Found at once under its keywords, and chosen with its ID.
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.form()->MatchesDisplayed(), 1);
        QTest::keyClick(d.box(), Qt::Key_Return);
        QCOMPARE(d.object->SelectedPhraseUID().toString(), stored.toString());
    }

    void editKeywordsKeepsOldWordsAndDeleteReportsMissingRow() {
        m_fx->exec(
            QStringLiteral("insert into Notes values (1, 'falls risk', 'At risk of falls.')"));
        m_fx->exec(QStringLiteral("insert into Notes values (2, 'renal', 'Renal impairment.')"));
        Dictionary d;
        d.object->setCaption(QStringLiteral("Notes"));
        QVERIFY(d.init(m_fx->path, "Notes", "NotesID", "NotesID", "Keywords", "FullText"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("falls"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        // Separate keyword and text columns show as "[keywords]", a line break, then the text.
        QCOMPARE(d.shown(), QStringList{"[falls risk]\nAt risk of falls."});
        const auto edited = onModal([](QWidget* w) {
            auto* del = w->findChild<QPushButton*>(QStringLiteral("cmdDelete"));
            QVERIFY(del->isVisible() && del->isEnabled());
            QCOMPARE(w->windowTitle(), QStringLiteral("Notes - Edit Entry"));
            auto* keywords = w->findChild<QPlainTextEdit*>(QStringLiteral("txtKeywords"));
            keywords->setPlainText(QStringLiteral("  mobility  "));
            // Changing the keywords disables Delete until the edit is saved or dropped.
            QVERIFY(!del->isEnabled());
            w->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
        });
        {
            ui::ScriptedMessageBoxes none;
            // A right press on a phrase label opens its edit window.
            QTest::mousePress(d.form()->phraseLabel(0), Qt::RightButton);
            // Waits both for the action to have run and for the edit window to be gone.
            QTRY_VERIFY(*edited && !QApplication::activeModalWidget());
            QVERIFY(none.shown().isEmpty());
        }
        // Stored trimmed, while the keyword box, at 524, keeps the text as typed, spaces included.
        QCOMPARE(
            m_fx->scalar(QStringLiteral("select Keywords from Notes where NotesID = 1")).toString(),
            QStringLiteral("mobility"));
        QCOMPARE(d.box()->text(), QStringLiteral("  mobility  "));
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.shown(), QStringList{"[mobility]\nAt risk of falls."});
        // The old words still lead to it; the shown keywords are the stored ones.
        d.box()->setText(QStringLiteral("falls"));
        QTRY_VERIFY(d.idle());
        QCOMPARE(d.shown(), QStringList{"[mobility]\nAt risk of falls."});

        // Another program deletes the row; deleting it here says so and refreshes.
        m_fx->exec(QStringLiteral("delete from Notes where NotesID = 1"));
        ui::ScriptedMessageBoxes boxes;
        // The scripted Ok answers the confirmation box, so the delete goes ahead and meets the
        // missing row.
        boxes.answer(ui::Answer::Ok);
        const auto deleted = onModal(
            [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click(); });
        QTest::mousePress(d.form()->phraseLabel(0), Qt::RightButton);
        QTRY_VERIFY(*deleted && !QApplication::activeModalWidget());
        // The confirmation and then the error box; the error's title is the caption followed by "
        // Delete".
        QTRY_COMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown()[0].text,
                 QStringLiteral("Are you SURE you want to permanently delete this phrase?"));
        QCOMPARE(boxes.shown()[0].title, QStringLiteral("Delete"));
        QCOMPARE(boxes.shown()[1].text,
                 QStringLiteral("Could not Delete due to error: selected phrase not found."));
        QCOMPARE(boxes.shown()[1].title, QStringLiteral("Notes Delete"));
        QCOMPARE(boxes.shown()[1].icon, ui::Icon::Critical);
        // The refresh after the failed delete shows nothing for "falls".
        QCOMPARE(d.form()->MatchesDisplayed(), 0);
    }

    // Each refresh reads the shown phrases as they are now (rows others deleted give way to the
    // next ones, others' edits show), and typing on lays the labels out as a fresh window does.
    // A phrase that stays first while typing on keeps its label; the labels no phrase is given
    // any more are hidden and emptied, and another face fits the kept label again.
    void phrasesKeptInPlaceLeftoversHiddenAndRefitInANewFace() {
        // Row 1 is the only one holding "tablet", so it alone survives the " tab" typed later, and
        // it stays in first place.
        m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"),
                   {QStringLiteral("amox 0 tablet")});
        for (int i = 1; i < 14; ++i)
            m_fx->exec(QStringLiteral("insert into Auto (Drug) values (?)"),
                       {QStringLiteral("amox %1").arg(i)});
        Dictionary d;
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QString(), 0, 0, false);
        QVERIFY(d.type(QStringLiteral("amox")));
        QVERIFY(d.form()->MatchesDisplayed() >= 9);
        QVERIFY(d.moreShown());
        // The label widget itself is kept, so the checks below can tell that the same widget is
        // reused in the same place.
        QWidget* first = d.form()->phraseLabel(0);
        const QRect firstPlace = first->geometry();
        QVERIFY(d.type(QStringLiteral(" tab")));
        QCOMPARE(d.shown(), QStringList{QStringLiteral("amox 0 tablet")});
        QCOMPARE(first->geometry(), firstPlace);
        QVERIFY(!d.moreShown());
        // Every label past the first, up to the window's maximum, must be both hidden and emptied.
        for (int i = 1; i < d.form()->MaxMatchesDisplayed(); ++i) {
            QVERIFY(d.form()->phraseLabel(i)->isHidden());
            QVERIFY(d.form()->phraseLabelText(i).isEmpty());
        }

        QFont big = d.form()->font();
        // A face three times the size makes the kept label's text need more height at the same
        // width.
        big.setPointSizeF(big.pointSizeF() * 3);
        d.form()->setFont(big);
        // "amox tabl" still finds only row 1; the refresh must fit the kept label to the new face.
        QVERIFY(d.type(QStringLiteral("l")));
        QCOMPARE(d.shown(), QStringList{QStringLiteral("amox 0 tablet")});
        // The label's height is the height its contents need at its current width, so it grows
        // with the larger face.
        QCOMPARE(first->height(), first->heightForWidth(first->width()));
        QVERIFY(first->height() > firstPlace.height());
    }

    void shownPhrasesAreReadNowAndLaidOutAsAFreshWindow() {
        const QString longText = QStringLiteral("Amoxycillin ") + QString(30, QLatin1Char('w')) +
                                 QString(" and more").repeated(20);
        // Row i reads "Amoxycillin" with i × 125 mg (row 1: 125 mg), except row 5, which holds the
        // long text.
        for (int i = 1; i <= 16; ++i)
            m_fx->exec(QStringLiteral("insert into Abbr values (?, ?, ?)"),
                       {i, QStringLiteral("amox%1 cap").arg(i),
                        i == 5 ? longText : QStringLiteral("Amoxycillin %1 mg").arg(i * 125)});
        // Row 40 has no word starting "amo", so it never appears in these lookups.
        m_fx->exec(QStringLiteral("insert into Abbr values (40, 'paracetamol', 'Paracetamol')"));
        Dictionary d;
        QVERIFY(
            d.init(m_fx->path, "Abbr", "AbbreviationID", "AbbreviationID", "Keyword", "FullText"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QString(), 0, 0, false);
        QVERIFY(d.type(QStringLiteral("amo")));
        const QStringList before = d.shown();
        QVERIFY(before.size() >= 4);
        QCOMPARE(before.first(), QStringLiteral("[amox1 cap]\nAmoxycillin 125 mg"));

        // Changed behind the dictionary's back: rows 2 and 3 go, and row 4 gets new text.
        m_fx->exec(QStringLiteral("delete from Abbr where AbbreviationID in (2, 3)"));
        m_fx->exec(QStringLiteral("update Abbr set FullText = 'Changed' where AbbreviationID = 4"));
        // The box then reads "amox", which still matches all the remaining amox rows.
        QVERIFY(d.type(QStringLiteral("x")));
        // From the earlier display, the second and third entries (rows 2 and 3) are dropped, so
        // entry 1 is row 4 with its new text and entry 2 is row 5, whose long text is cut.
        QStringList expected = before;
        expected.removeAt(1);
        expected.removeAt(1);
        expected[1] = QStringLiteral("[amox4 cap]\nChanged");
        QCOMPARE(d.shown().mid(0, 2), expected.mid(0, 2));
        QVERIFY(d.shown()[2].endsWith(QStringLiteral(" ...")));
        QVERIFY(d.moreShown());

        // A second dictionary that opens straight onto "amox" gives the layout a new window would
        // have, against which the typed-on one is compared label by label.
        Dictionary fresh;
        QVERIFY(fresh.init(m_fx->path, "Abbr", "AbbreviationID", "AbbreviationID", "Keyword",
                           "FullText"));
        QTRY_VERIFY_WITH_TIMEOUT(fresh.idle(), 10000);
        fresh.object->ModalClientLookup(QStringLiteral("amox"), 0, 0, false);
        QTRY_VERIFY(fresh.idle());
        QCOMPARE(d.form()->MatchesDisplayed(), fresh.form()->MatchesDisplayed());
        for (int i = 0; i < d.form()->MatchesDisplayed(); ++i) {
            QCOMPARE(d.form()->phraseLabelText(i), fresh.form()->phraseLabelText(i));
            QCOMPARE(d.form()->phraseLabel(i)->geometry(),
                     fresh.form()->phraseLabel(i)->geometry());
        }
        // A picture is saved only when the environment names a folder; without one, the grab is
        // still checked to be non-empty.
        const QString folder = qEnvironmentVariable("LUMIRA_SCREENSHOTS");
        const QPixmap shot = d.form()->grab();
        QVERIFY(!shot.isNull());
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("dictionary-amox.png"))));
    }

    // The rows a lookup checked are asked for again only once this connection or another one
    // changed the file, or a rollback took a change back.
    void checkedPhrasesLastWhileTheFileIsUnchanged_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("another connection writes") << QStringLiteral("other");
        QTest::newRow("this connection writes") << QStringLiteral("own");
        QTest::newRow("this connection rolls back") << QStringLiteral("rollback");
    }
    void checkedPhrasesLastWhileTheFileIsUnchanged() {
        QFETCH(QString, change);
        db::Database mine;
        QVERIFY(mine.open(m_fx->path));
        dict::CheckedPhrases checked;
        // begin is called before each round of lookups; entries stored since the last begin are
        // kept only while the file is unchanged.
        checked.begin(mine);
        checked.store(7, {true, QStringLiteral("amox"), QStringLiteral("Amoxycillin")});
        checked.store(8, {false, QString(), QString()});
        // A read alone on the same connection does not count as a change.
        QVERIFY(mine.scalar(QStringLiteral("select count(*) from Abbr")).isValid());
        // Nothing changed, so both entries survive, including the one recorded as not existing.
        checked.begin(mine);
        QVERIFY(checked.find(7) && checked.find(7)->exists);
        QCOMPARE(checked.find(7)->text, QStringLiteral("Amoxycillin"));
        QVERIFY(checked.find(8) && !checked.find(8)->exists);

        const QString insert = QStringLiteral("insert into Abbr values (9, 'x', 'y')");
        if (change == QLatin1String("other")) {
            m_fx->exec(insert);
        } else if (change == QLatin1String("own")) {
            QVERIFY(mine.execute(insert));
        } else {
            // Rows read inside the transaction saw the insert that the rollback takes back.
            QVERIFY(mine.beginTrans());
            QVERIFY(mine.execute(insert));
            // Entries stored during the transaction saw its uncommitted insert, so the rollback
            // must drop them too.
            checked.begin(mine);
            checked.store(7, {true, QStringLiteral("amox"), QStringLiteral("Amoxycillin")});
            checked.store(8, {true, QStringLiteral("x"), QStringLiteral("y")});
            QVERIFY(mine.rollback());
        }
        // After any of the three changes, begin drops every stored entry.
        checked.begin(mine);
        QVERIFY(!checked.find(7));
        QVERIFY(!checked.find(8));
    }

    void readOnlyTableIsNeverWritten() {
        m_fx->exec(QStringLiteral("insert into Auto (Drug) values ('aspirin')"));
        Dictionary d;
        // Read-only wins over allowing adds: the add button is hidden.
        d.object->setReadOnly(true);
        d.object->setAllowAdd(true);
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("asp"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        QVERIFY(!d.form()
                     ->findChild<QPushButton*>(QStringLiteral("cmdAddPhrase"))
                     ->isVisibleTo(d.form()));
        // The right-click says why nothing opens instead of doing nothing.
        ui::ScriptedMessageBoxes boxes;
        QTest::mousePress(d.form()->phraseLabel(0), Qt::RightButton);
        QTRY_COMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("This list cannot be changed."));
        // Only the message appears; no edit window is opened.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A read-only list with a writable table of the user's own beside it: both are offered, the
    // own ones marked; only they are added, edited and deleted, and the list is never written.
    void ownPhrasesBesideReadOnlyList() {
        m_fx->exec(
            QStringLiteral("insert into Auto (Drug) values ('ZOCOR simvastatin 5mg tablet')"));
        // The user's own phrases live in a second file whose single row already holds -2147483647.
        const QString own = m_fx->dir.filePath(QStringLiteral("own.mdb"));
        {
            db::Database db;
            QVERIFY(db.create(own));
            QVERIFY(db.execute(
                QStringLiteral("CREATE TABLE OwnDrugs (OwnDrugID Long not null, Drug Text(255))")));
            QVERIFY(db.execute(
                QStringLiteral("CREATE UNIQUE INDEX OwnDrugID ON OwnDrugs (OwnDrugID)")));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO OwnDrugs VALUES (-2147483647, "
                                              "'simvastatin 5mg/ml compounded liquid')")));
        }
        // The list file's bytes are kept so the end of the test can prove it was not written.
        QFile list(m_fx->path);
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray listBefore = list.readAll();
        list.close();

        Dictionary d;
        d.object->setReadOnly(true);
        d.object->setAllowAdd(true);
        d.object->setAllowEdit(true);
        d.object->setCaption(QStringLiteral("Drugs List"));
        QString error;
        // The own table is registered before the main list is loaded, and 0 means it was accepted.
        QCOMPARE(d.object->InitOwnPhrases(own, "OwnDrugs", "OwnDrugID", "OwnDrugID", "Drug", "Drug",
                                          error),
                 0);
        QVERIFY(d.init(m_fx->path, "Auto", "ID", "ID", "Drug", "Drug"));
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
        d.object->ModalClientLookup(QStringLiteral("simva"), 0, 0, false);
        QTRY_VERIFY(d.idle());
        QStringList shown = d.shown();
        // Sorted because the test does not fix the order of the two; the own entry is marked with
        // "(own) ".
        shown.sort();
        QCOMPARE(shown, QStringList({QStringLiteral("(own) simvastatin 5mg/ml compounded liquid"),
                                     QStringLiteral("ZOCOR simvastatin 5mg tablet")}));
        QVERIFY(d.form()
                    ->findChild<QPushButton*>(QStringLiteral("cmdAddPhrase"))
                    ->isVisibleTo(d.form()));
        const int listed = d.shown().indexOf(QStringLiteral("ZOCOR simvastatin 5mg tablet"));
        // Valid only because exactly two phrases are shown, at positions 0 and 1.
        const int mine = 1 - listed;

        // An entry of the list: a message, no edit window.
        {
            ui::ScriptedMessageBoxes boxes;
            // A list entry gives an explanation under the edit window's title instead of opening
            // it.
            QTest::mousePress(d.form()->phraseLabel(listed), Qt::RightButton);
            QTRY_COMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.last().title, QStringLiteral("Drugs List - Edit Entry"));
            QCOMPARE(boxes.last().text,
                     QStringLiteral("This entry is part of the list and cannot be changed here.\n\n"
                                    "Use \"( Add new entry...)\" to add your own."));
        }
        // The user's own: edited in its table.
        const auto edited = onModal([](QWidget* w) {
            auto* edit = qobject_cast<frmDictionaryEdit*>(w);
            QVERIFY(edit);
            QCOMPARE(edit->windowTitle(), QStringLiteral("Drugs List - Edit Entry"));
            edit->findChild<QPlainTextEdit*>(QStringLiteral("txtPhraseText"))
                ->setPlainText(QStringLiteral("simvastatin 10mg/ml compounded liquid"));
            edit->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
        });
        QTest::mousePress(d.form()->phraseLabel(mine), Qt::RightButton);
        QTRY_VERIFY(*edited);
        // Added: into the own table, with the next ID of its own range.
        const auto added = onModal([](QWidget* w) {
            auto* edit = qobject_cast<frmDictionaryEdit*>(w);
            QVERIFY(edit);
            edit->findChild<QPlainTextEdit*>(QStringLiteral("txtPhraseText"))
                ->setPlainText(QStringLiteral("simvastatin 40mg chewable tablet"));
            edit->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
        });
        QTest::mouseClick(d.form()->findChild<QPushButton*>(QStringLiteral("cmdAddPhrase")),
                          Qt::LeftButton);
        // The new row takes -2147483646, the ID right after the own table's existing -2147483647.
        QVERIFY(*added);
        db::Database db;
        QVERIFY(db.open(own));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from OwnDrugs")).toInt(), 2);
        QCOMPARE(
            db.scalar(QStringLiteral("select Drug from OwnDrugs where OwnDrugID = -2147483647"))
                .toString(),
            QStringLiteral("simvastatin 10mg/ml compounded liquid"));
        QCOMPARE(db.scalar(QStringLiteral("select OwnDrugID from OwnDrugs where Drug = ?"),
                           {QStringLiteral("simvastatin 40mg chewable tablet")})
                     .toInt(),
                 -2147483646);
        // Closed before the dictionary reads the own table again.
        db.close();
        QTRY_VERIFY(d.idle());
        d.box()->setText(QStringLiteral("simva"));
        QTRY_VERIFY(d.idle());
        // Both own phrases and the list's one now match "simva".
        QCOMPARE(d.form()->MatchesDisplayed(), 3);
        // The note only labels the window in the saved picture.
        d.form()->setListNote(QStringLiteral("Drug list in use: US Food and Drug Administration, "
                                             "Orange Book products (November 2024)"));
        QVERIFY(clipping::saveShot(d.form(), QStringLiteral("drugs-lookup-own-entries.png")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The list file's bytes are unchanged after the edit, the add and the lookups.
        QCOMPARE(list.readAll(), listBefore);
    }

    // The build's drug list names products by both international names.
    void paracetamolAndAcetaminophenFindTheSameProducts() {
        // Uses the drug list shipped with the build, so this test needs that file to be present.
        const QString list = QStringLiteral(LUMIRA_PROGRAM_DIR "/artg.mdb");
        Dictionary d;
        d.object->setReadOnly(true);
        QVERIFY(d.init(list, "tblDrugs", "ARTGID", "ARTGID", "Drug", "Drug"));
        // The real list is much larger than the Fixture's tables, so it is given a minute to load.
        QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 60000);
        d.object->ModalClientLookup(QString(), 0, 0, false);
        QMap<QString, QStringList> found;
        for (const QString& typed :
             {QStringLiteral("paracetamol 500"), QStringLiteral("acetaminophen 500"),
              QStringLiteral("frusemide 40"), QStringLiteral("furosemide 40")}) {
            // Cleared before each search, so each lookup starts from an empty box.
            d.box()->clear();
            QVERIFY(d.type(typed));
            found[typed] = d.shown();
        }
        QVERIFY(!found.value(QStringLiteral("paracetamol 500")).isEmpty());
        QVERIFY(!found.value(QStringLiteral("frusemide 40")).isEmpty());
        // Each pair must show identical phrases in the same order, and neither list may be empty.
        QCOMPARE(found.value(QStringLiteral("paracetamol 500")),
                 found.value(QStringLiteral("acetaminophen 500")));
        QCOMPARE(found.value(QStringLiteral("frusemide 40")),
                 found.value(QStringLiteral("furosemide 40")));
    }

private:
    // Rebuilt for every test slot by init() and released by cleanup().
    std::unique_ptr<Fixture> m_fx;
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestDictionaryServer)
#include "tst_dictionary_server.moc"
