// The print selection dialog in-process, on a reviews database of its own: the list and its
// filters, the date range, the selection as SQL and formula, the options and the settings, and
// the printer frame's rules. No printer is reachable here (CUPS_SERVER names no scheduler), so
// the no-printer paths are the ones taken; printing on a real queue is tst_print_cups.
#include "../../support/Clipping.h"
#include "../ReviewFixture.h"
#include "PrintSelection.h"
#include "PrinterChoice.h"
#include "clsLMPrintCallback.h"
#include "db/Recordset.h"
#include "frmPrinting.h"
#include "modLMPrint.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Drives the print selection dialog through its widgets and public calls, with a fresh dialog and
// database for every test function. init builds a database in a temporary directory with two
// facilities and four reviews: two for the same patient, and one marked deceased. It points the
// shared lmprint state at that directory, then makes and starts the form; cleanup deletes the form
// before it resets the report, closes the database and removes the directory. Widgets are found by
// object name through child, and entries cuts each list row down to "Surname, First". Message
// boxes are caught by ScriptedMessageBoxes objects, whose shown() list gives each box's title and
// text; tests that count boxes make their own and count from there.
class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listFollowsTheFilters_data();
    void listFollowsTheFilters();
    void showPrintFormSelectsTheReview();
    void someSelectedPrintByIdentifier();
    void allSelectedWithLatestUsesTheSelectedColumn();
    void identifiersOfAnotherShapeStayOut();
    void formulaLimit_data();
    void formulaLimit();
    void copiesBox_data();
    void copiesBox();
    void optionsExcludeEachOther();
    void settingsSurviveTheDialog();
    void closeOnlyHidesWhileUsed();
    void dateRange_data();
    void dateRange();
    void dateBoxKeys_data();
    void dateBoxKeys();
    void uncheckingTheDateRangeEmptiesIt();
    void shiftClickSelectsUpToTheClickedEntry();
    void selectAllKeepsTheScrollPosition();
    void usableFonts_data();
    void usableFonts();
    void printerList();
    void noPrinter();
    void noPrinterChosenAtPrint();
    void fontSettingsSurviveTheDialog();
    void helpWindow_data();
    void helpWindow();
    void screenshot();

private:
    // The form's patient list; every row check, click and scroll in these tests goes through it.
    QListWidget* list() const { return m_form->list(); }
    // findChild gives nullptr for a wrong name or type, so these names must match the form's
    // object names exactly or the test crashes on use instead of failing a compare.
    template <class T> T* child(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    // Row texts up to the first " - ", in list order, so filters can be checked as plain names.
    QStringList entries() const;

    // Holds the database file; it is reset last in cleanup, after the database is closed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made before the form and reset after it is deleted, so the no-printer box from the first
    // showing is caught here and not by a test's own recorder.
    std::unique_ptr<ui::ScriptedMessageBoxes> m_boxes;
    // Owned here: tests that rebuild the form delete and replace it, and cleanup deletes whatever
    // is left, including nullptr.
    frmPrinting* m_form = nullptr;
    // Facility identifiers from addFacility, used as NHID filter values.
    QString m_lodge, m_manor;
    // smithOld (10 Jan 2025) and smithNew (20 Feb 2026) are the same patient, so "latest review"
    // lists only smithNew; brown is made deceased, so the default living filter hides him.
    QString m_smithOld, m_smithNew, m_jones, m_brown;
};

void TestPrinting::init() {
    // A new directory for every test function, so no database state carries from one test to the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    // An empty path means the database could not be made; the reason comes back through error and
    // is printed by QVERIFY2.
    const QString path = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    {
        db::Database d;
        QVERIFY(d.open(path));
        // The facility combo sorts by name: Banksia Manor comes before Wattle Lodge even though it
        // was added second.
        m_lodge = fixture::addFacility(d, QStringLiteral("Wattle Lodge"));
        m_manor = fixture::addFacility(d, QStringLiteral("Banksia Manor"));
        m_smithOld = fixture::addReview(d, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                        QDate(2025, 1, 10));
        m_smithNew = fixture::addReview(d, m_lodge, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                        QDate(2026, 2, 20));
        m_jones = fixture::addReview(d, m_manor, QStringLiteral("Jones"), QStringLiteral("Bob"),
                                     QDate(2026, 1, 5));
        m_brown = fixture::addReview(d, m_lodge, QStringLiteral("Brown"), QStringLiteral("Cy"),
                                     QDate(2026, 1, 6));
        // Only brown is deceased, which the deceased filter and the "living" formula terms depend
        // on.
        QVERIFY(fixture::update(d, QStringLiteral("Patient_Details"), m_brown,
                                {{QStringLiteral("Deceased"), true}}));
    }
    // FinishStartUp opens the database from this directory; the next check confirms it did.
    lmprint::state().programDir = m_dir->path();
    m_boxes = std::make_unique<ui::ScriptedMessageBoxes>();
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    QVERIFY(lmprint::state().database.isOpen());
    // The first showing says there is no printer; said here, it stays out of the tests' boxes.
    m_form->ShowPrintForm(QString());
    // QTRY_COMPARE keeps the event loop running while it waits, since the box may come after
    // ShowPrintForm has returned.
    QTRY_COMPARE(m_boxes->shown().size(), 1);
    // Every test starts with the form hidden; those that need real geometry or visibility show it
    // themselves.
    m_form->hide();
}

void TestPrinting::cleanup() {
    // The form goes while the database is still open, because it writes its settings there; both
    // settings tests read those writes back.
    delete m_form;
    m_form = nullptr;
    m_boxes.reset();
    // The report is dropped before its database is closed.
    lmprint::state().report.reset();
    lmprint::state().database.close();
    m_dir.reset();
}

// Example: a row "Jones, Bob - 05 Jan 2026" gives "Jones, Bob"; a row with no " - " is kept whole.
QStringList TestPrinting::entries() const {
    QStringList texts;
    for (int i = 0; i < list()->count(); ++i)
        texts << list()->item(i)->text().section(QStringLiteral(" - "), 0, 0);
    return texts;
}

// Each row sets the three filters and the surnames expected, in list order.
void TestPrinting::listFollowsTheFilters_data() {
    QTest::addColumn<int>("home"); // combo index: 0 all, 1 Banksia Manor, 2 Wattle Lodge
    QTest::addColumn<bool>("deceased");
    QTest::addColumn<bool>("latest");
    QTest::addColumn<QStringList>("shown");

    // All homes, living, latest: Brown is hidden as deceased and Smith appears once (the 2026
    // review), giving Jones then Smith.
    QTest::newRow("all living, latest")
        << 0 << false << true << QStringList{"Jones, Bob", "Smith, Ann"};
    QTest::newRow("one facility") << 2 << false << true << QStringList{"Smith, Ann"};
    // With the deceased box checked only Brown is listed, so the box swaps living for deceased
    // patients rather than adding them.
    QTest::newRow("deceased only") << 0 << true << true << QStringList{"Brown, Cy"};
    // Wattle Lodge with latest off: both Smith reviews are listed, and Brown is still left out as
    // deceased.
    QTest::newRow("every review") << 2 << false << false << QStringList{"Smith, Ann", "Smith, Ann"};
}

// The filter widgets are set first and RefreshPatientList is called directly, so the check does
// not depend on which widget signals trigger a refresh.
void TestPrinting::listFollowsTheFilters() {
    QFETCH(int, home);
    QFETCH(bool, deceased);
    QFETCH(bool, latest);
    QFETCH(QStringList, shown);
    auto* combo = child<QComboBox>("cboNursingHome");
    QCOMPARE(combo->itemText(0), QStringLiteral("All Nursing Homes"));
    // "All Nursing Homes" plus the two facilities.
    QCOMPARE(combo->count(), 3);
    combo->setCurrentIndex(home);
    child<QCheckBox>("chkShowDeceased")->setChecked(deceased);
    child<QCheckBox>("chkLatestReview")->setChecked(latest);
    m_form->RefreshPatientList();
    QCOMPARE(entries(), shown);
}

// ShowPrintForm with an identifier shows the form and selects that review's row; the count label
// follows the selection.
void TestPrinting::showPrintFormSelectsTheReview() {
    m_form->ShowPrintForm(m_jones);
    QVERIFY(m_form->isVisible());
    QCOMPARE(list()->selectedItems().size(), 1);
    QCOMPARE(m_form->ListPatReviewID(list()->row(list()->selectedItems().first())), m_jones);
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(1 review selected)"));
    // A row past the end of the list gives an empty identifier.
    QCOMPARE(m_form->ListPatReviewID(99), QString());
    // A review the filters hide: nothing selected.
    m_form->ShowPrintForm(m_smithOld);
    QVERIFY(list()->selectedItems().isEmpty());
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(No reviews selected)"));
}

// One selected review is printed by its identifier: quoted in the report formula, and a "?"
// placeholder with a parameter in the SQL.
void TestPrinting::someSelectedPrintByIdentifier() {
    m_form->ShowPrintForm(m_smithNew);
    QCOMPARE(m_form->SelectionFormula(), QStringLiteral("{patient_details.ReviewID} in ['") +
                                             m_smithNew + QStringLiteral("']"));
    QCOMPARE(m_form->SelectionSQL(), QStringLiteral(" where ReviewID in (?)"));
    QCOMPARE(m_form->SelectionParams(), QVariantList{m_smithNew});
}

// With every listed review selected under the "latest" filter, the formula uses the Selected
// column instead of listing identifiers, and the column is rewritten to mark only the listed
// reviews.
void TestPrinting::allSelectedWithLatestUsesTheSelectedColumn() {
    db::Database& d = lmprint::state().database;
    // A stale mark from an earlier print must not stay.
    QVERIFY(
        d.execute(QStringLiteral("update Patient_Details set Selected = True where ReviewID = ?"),
                  {m_smithOld}));
    // An empty identifier shows the form with nothing selected; Select All then selects the two
    // listed rows, Jones and the newer Smith.
    m_form->ShowPrintForm(QString());
    child<QPushButton>("cmdSelectAll")->click();
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(2 reviews selected)"));
    QCOMPARE(m_form->SelectionFormula(),
             QStringLiteral("NOT {patient_details.Deceased} and {patient_details.Selected}"));
    QStringList marked;
    db::Recordset rs(d);
    // Ordered by surname, the marked rows come out as Jones then Smith; smithOld's earlier mark is
    // gone.
    QVERIFY(rs.open(QStringLiteral("select ReviewID from Patient_Details where Selected = True "
                                   "order by Surname"),
                    db::RecordsetType::Snapshot));
    for (; !rs.eof(); rs.moveNext())
        marked << rs.value(0).toString();
    QCOMPARE(marked, (QStringList{m_jones, m_smithNew}));
}

// Identifiers that do not have the expected shape are dropped from the SQL, the formula and the
// parameters, while a well-formed one passes through.
void TestPrinting::identifiersOfAnotherShapeStayOut() {
    lmprint::Filter filter;
    // An identifier made of quotes and SQL text; its condition must contain no quote and no NHID
    // term at all.
    filter.nhid = QStringLiteral("x' or '1'='1");
    const lmprint::Condition c = lmprint::FilterCondition(filter);
    QVERIFY(!c.sql.contains(QLatin1Char('\'')));
    QVERIFY(!c.formula.contains(QLatin1String("NHID")));
    filter.nhid = m_lodge;
    const lmprint::Condition lodge = lmprint::FilterCondition(filter);
    QCOMPARE(lodge.params, QVariantList{m_lodge});
    // A real facility identifier goes to the SQL as a placeholder on the pd alias, and quoted into
    // the formula.
    QVERIFY(lodge.sql.startsWith(QLatin1String(" where pd.NHID = ? and ")));
    QVERIFY(lodge.formula.startsWith(QStringLiteral("{patient_details.NHID} = '") + m_lodge +
                                     QStringLiteral("' and ")));
    // The malformed second identifier is dropped, leaving only Jones in both formula and
    // parameters.
    const lmprint::Condition ids =
        lmprint::ReviewsCondition({m_jones, QStringLiteral("a'] or true or ['")});
    QCOMPARE(ids.formula,
             QStringLiteral("{patient_details.ReviewID} in ['") + m_jones + QStringLiteral("']"));
    QCOMPARE(ids.params, QVariantList{m_jones});
}

// A formula of 3000 characters passes the length check; 3001 is refused.
void TestPrinting::formulaLimit_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("tooMany");
    QTest::newRow("3000 goes on") << 3000 << false;
    QTest::newRow("3001 refused") << 3001 << true;
}

void TestPrinting::formulaLimit() {
    QFETCH(int, length);
    QFETCH(bool, tooMany);
    // With a real printer present, the 3000-character case would go on to print, so the test is
    // skipped.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: the print would go to it");
    ui::ScriptedMessageBoxes boxes;
    // PrintKind returns false in both rows; which box it raises shows how far it got.
    QVERIFY(!m_form->PrintKind(QStringLiteral("PMP"), QString(length, QLatin1Char('x'))));
    QCOMPARE(boxes.shown().size(), 1);
    if (tooMany) {
        QCOMPARE(boxes.last().text,
                 QStringLiteral("You have selected too many individual reviews to report.\n"
                                "Try doing one or more of the following:\n"
                                "- Choose only one Facility / Nursing Home at a time\n"
                                "- Choose ALL the reviews displayed in the list\n"
                                "- Choose blocks of reviews by sections of the alphabet"));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira Reporting"));
    } else {
        // Past the limit check: the next one is the printer.
        QCOMPARE(boxes.last().text,
                 QStringLiteral("You must select a printer before printing or previewing"));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira - Print Report"));
    }
}

// Example rows: 0 and an empty box both become 1 with the singular label, 25 comes back as 9, and
// 3 is kept with the plural label.
void TestPrinting::copiesBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << "0"
                       << "1"
                       << "C&opy";
    QTest::newRow("25") << "25"
                        << "9"
                        << "C&opies";
    QTest::newRow("empty") << ""
                           << "1"
                           << "C&opy";
    QTest::newRow("3") << "3"
                       << "3"
                       << "C&opies";
}

void TestPrinting::copiesBox() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, label);
    auto* box = child<QLineEdit>("txtCopies");
    box->setText(typed);
    // setText does not emit editingFinished, so the signal is sent by hand to run the box's check.
    emit box->editingFinished();
    QCOMPARE(box->text(), kept);
    QCOMPARE(child<QLabel>("lblCopies")->text(), label);
}

// Print All and Preview cannot both be on, and Print All swaps the separate report buttons for a
// single Print button.
void TestPrinting::optionsExcludeEachOther() {
    auto* all = child<QCheckBox>("chkPrintAll");
    auto* preview = child<QCheckBox>("chkPreview");
    // Shown because isVisible on a child is false while its window is hidden.
    m_form->show();
    all->setChecked(true);
    QVERIFY(child<QPushButton>("cmdPrint")->isVisible());
    QVERIFY(!child<QPushButton>("cmdPMP")->isVisible());
    // Checking Preview unchecks Print All and brings the report buttons back.
    preview->setChecked(true);
    QVERIFY(!all->isChecked());
    QVERIFY(!child<QPushButton>("cmdPrint")->isVisible());
    QVERIFY(child<QPushButton>("cmdIRF")->isVisible());
    all->setChecked(true);
    QVERIFY(!preview->isChecked());
}

// Preview and the copies count set on one form are read back by a new form made after it is
// deleted; editingFinished is never emitted here.
void TestPrinting::settingsSurviveTheDialog() {
    child<QCheckBox>("chkPreview")->setChecked(true);
    child<QLineEdit>("txtCopies")->setText(QStringLiteral("4"));
    delete m_form;
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    QVERIFY(child<QCheckBox>("chkPreview")->isChecked());
    // Preview was on, so Print All comes back off.
    QVERIFY(!child<QCheckBox>("chkPrintAll")->isChecked());
    QCOMPARE(child<QLineEdit>("txtCopies")->text(), QStringLiteral("4"));
}

// While Use has been called, Close only hides the form and leaves its use count alone; Release
// then reports the count left.
void TestPrinting::closeOnlyHidesWhileUsed() {
    m_form->Use();
    m_form->ShowPrintForm(QString());
    child<QPushButton>("cmdClose")->click();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->uses(), 1);
    QCOMPARE(m_form->Release(), 0);
}

// The dialog reads whole at its size; its picture goes to LUMIRA_SHOTS.
void TestPrinting::screenshot() {
    // Jones selected gives the dialog its usual content for the picture and the clipping check.
    m_form->ShowPrintForm(m_jones);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(clipping::saveShot(m_form, QStringLiteral("frmPrinting.png")));
    // Texts that do not fit their widgets; any found are listed in the failure message.
    const QStringList cut = clipping::clippedTexts(m_form);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    // Without a printer: preview forced, the font lists off.
    QVERIFY(clipping::saveShot(child<QWidget>("fraPrinter"),
                               QStringLiteral("frmPrinting_printer_none.png")));
}

// Dates are day/month/year. Jones was reviewed on 5 Jan 2026 and the newer Smith on 20 Feb 2026;
// these rows pick out one, the other or both.
void TestPrinting::dateRange_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("boxes"); // "title|text" of each message, in order
    QTest::addColumn<QStringList>("shown"); // the list afterwards
    QTest::addColumn<QString>("fromAfter");
    QTest::addColumn<QString>("formulaStart");
    // The leading "|" means these boxes have an empty title.
    const QString invalid = QStringLiteral("|The date you entered is not valid.");
    const QStringList both{"Jones, Bob", "Smith, Ann"};
    // From 1/2/2026 (1 Feb) keeps only Smith, and the box is rewritten as "01 Feb 2026".
    QTest::newRow("from only") << "1/2/2026"
                               << "" << QStringList() << QStringList{"Smith, Ann"} << "01 Feb 2026"
                               << "{patient_details.IVRDate} >= Date(2026,02,01) and ";
    // To 31/1/2026 keeps only Jones; only the From box is checked afterwards, and it is still
    // empty.
    QTest::newRow("to only") << ""
                             << "31/1/2026" << QStringList() << QStringList{"Jones, Bob"} << ""
                             << "{patient_details.IVRDate} <= Date(2026,01,31) and ";
    // Both bounds fall exactly on the two review dates and both reviews stay listed, so each end
    // of the range is inclusive.
    QTest::newRow("both, written out")
        << "5 Jan 2026"
        << "20/02/2026" << QStringList() << both << "05 Jan 2026"
        << "{patient_details.IVRDate} >= Date(2026,01,05) and {patient_details.IVRDate} <= "
           "Date(2026,02,20) and ";
    // Nothing entered: one box, the list unchanged, and no formula to check.
    QTest::newRow("both empty")
        << ""
        << ""
        << QStringList{"Date Range|To use the \"Date Range\" feature you must enter at "
                       "least one of the \"From\" and \"To\" dates."}
        << both << ""
        << "";
    // 31 Feb is not a date: the text stays as typed and the list is unchanged.
    QTest::newRow("from not a date")
        << "31/2/2026"
        << "" << QStringList{"\"Start Date\" Date Field" + invalid} << both << "31/2/2026"
        << "";
    // Both boxes are told, even when the first fails.
    QTest::newRow("neither a date") << "99/99/2026"
                                    << "1/13/20266"
                                    << QStringList{"\"Start Date\" Date Field" + invalid,
                                                   "\"Finish Date\" Date Field" + invalid}
                                    << both << "99/99/2026"
                                    << "";
}

// Turns the date range on, enters the two dates, presses Set, then compares the boxes, the list
// and the From text with the row.
void TestPrinting::dateRange() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, shown);
    QFETCH(QString, fromAfter);
    QFETCH(QString, formulaStart);
    ui::ScriptedMessageBoxes messages;
    auto* check = child<QCheckBox>("chkPrintViaDate");
    auto* set = child<QPushButton>("cmdSetDate");
    auto* txtFrom = child<QLineEdit>("txtFromDate");
    auto* txtTo = child<QLineEdit>("txtToDate");
    // The date boxes are off until the date range box is checked.
    QVERIFY(!txtFrom->isEnabled());
    m_form->ShowPrintForm(QString());
    check->setChecked(true);
    QVERIFY(txtFrom->isEnabled() && txtTo->isEnabled() && set->isEnabled());
    txtFrom->setText(from);
    txtTo->setText(to);
    set->click();
    QStringList told;
    for (const ui::MessageRecord& m : messages.shown())
        told << m.title + QLatin1Char('|') + m.text;
    QCOMPARE(told, boxes);
    QCOMPARE(entries(), shown);
    QCOMPARE(txtFrom->text(), fromAfter);
    // A range that failed leaves "Set" on, for another try.
    QCOMPARE(set->isEnabled(), !boxes.isEmpty());
    if (!boxes.isEmpty())
        return;
    // Selecting all rows makes the formula carry the date terms ahead of the rest of the
    // selection.
    child<QPushButton>("cmdSelectAll")->click();
    const QString formula = m_form->SelectionFormula();
    QVERIFY2(formula.startsWith(formulaStart), qPrintable(formula));
    // The SQL must not contain a "#" character.
    QVERIFY(!m_form->SelectionSQL().contains(QLatin1Char('#')));
}

// Typing into a date box turns ".", " ", "-" and "\" into "/" and drops letters.
void TestPrinting::dateBoxKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("separators become /") << "5.1 2026"
                                         << "5/1/2026";
    QTest::newRow("dash and backslash") << "5-1\\26"
                                        << "5/1/26";
    // Traced: "5", space to "/", "Jan" dropped, space to "/", "x" dropped, space to "/", then
    // "2026", giving "5///2026".
    QTest::newRow("letters refused") << "5 Jan x 2026"
                                     << "5///2026";
}

// Typed key by key so the box's key handling runs; setText would bypass it.
void TestPrinting::dateBoxKeys() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    m_form->ShowPrintForm(QString());
    child<QCheckBox>("chkPrintViaDate")->setChecked(true);
    auto* box = child<QLineEdit>("txtFromDate");
    // Set is turned off first so the test can see that editing turns it back on.
    child<QPushButton>("cmdSetDate")->setEnabled(false);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), kept);
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace works as usual and also re-enables Set.
    QCOMPARE(box->text(), kept.chopped(1));
    QVERIFY(child<QPushButton>("cmdSetDate")->isEnabled());
}

// Unchecking the date range box clears and disables its fields and Set, and lists the reviews
// again without the range and without any box.
void TestPrinting::uncheckingTheDateRangeEmptiesIt() {
    ui::ScriptedMessageBoxes messages;
    m_form->ShowPrintForm(QString());
    auto* check = child<QCheckBox>("chkPrintViaDate");
    check->setChecked(true);
    child<QLineEdit>("txtFromDate")->setText(QStringLiteral("1/2/2026"));
    child<QPushButton>("cmdSetDate")->click();
    // From 1 Feb 2026 leaves only Smith, proving the range was in force before it is switched off.
    QCOMPARE(entries(), QStringList{"Smith, Ann"});
    check->setChecked(false);
    QCOMPARE(child<QLineEdit>("txtFromDate")->text(), QString());
    QVERIFY(!child<QLineEdit>("txtFromDate")->isEnabled());
    QVERIFY(!child<QPushButton>("cmdSetDate")->isEnabled());
    QCOMPARE(entries(), (QStringList{"Jones, Bob", "Smith, Ann"}));
    QVERIFY(messages.shown().isEmpty());
}

// Shift-click works from the last plain-clicked row, and a plain click toggles just one row.
void TestPrinting::shiftClickSelectsUpToTheClickedEntry() {
    db::Database& d = lmprint::state().database;
    // Six more Banksia Manor reviews; surnames Zed0 to Zed5 sort after Jones and Smith, so rows 2
    // to 7 are the new ones.
    for (int i = 0; i < 6; ++i)
        fixture::addReview(d, m_manor, QStringLiteral("Zed%1").arg(i), QStringLiteral("Al"),
                           QDate(2026, 3, 1 + i));
    // The facilities are refreshed before the form is shown again, so the new reviews are listed.
    m_form->RefreshFacilities();
    m_form->ShowPrintForm(QString());
    m_form->show();
    // Real clicks need the list laid out on screen, hence show and wait for exposure.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QCOMPARE(list()->count(), 8);
    // Clicks in the middle of the row's rectangle on the viewport, where the list takes mouse
    // input.
    auto click = [this](int row, Qt::KeyboardModifiers mods) {
        const QRect r = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, mods, r.center());
    };
    auto selectedRows = [this]() {
        QList<int> rows;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->isSelected())
                rows << i;
        return rows;
    };
    click(1, Qt::NoModifier);
    QCOMPARE(selectedRows(), QList<int>{1});
    // From row 1 to row 4, every row in between is selected.
    click(4, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(4 reviews selected)"));
    // Upwards, unselecting: the clicked entry went off, and so does everything from the anchor.
    click(2, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), QList<int>{1});
    // Without Shift only the clicked entry changes.
    click(6, Qt::NoModifier);
    QCOMPARE(selectedRows(), (QList<int>{1, 6}));
}

// Select All must leave the scroll position and the current row where they were.
void TestPrinting::selectAllKeepsTheScrollPosition() {
    db::Database& d = lmprint::state().database;
    // 60 extra reviews make the list long enough to scroll; the zero-padded numbers keep the names
    // sorting in numeric order.
    for (int i = 0; i < 60; ++i)
        fixture::addReview(d, m_manor, QStringLiteral("Zed%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Al"));
    m_form->RefreshFacilities();
    m_form->ShowPrintForm(QString());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QScrollBar* bar = list()->verticalScrollBar();
    // Checks that there really is room to scroll before testing that it is kept.
    QVERIFY(bar->maximum() > 10);
    // NoUpdate moves the current row to 30 without selecting it.
    list()->setCurrentRow(30, QItemSelectionModel::NoUpdate);
    bar->setValue(bar->maximum() / 2);
    const int top = bar->value();
    child<QPushButton>("cmdSelectAll")->click();
    QCOMPARE(list()->selectedItems().size(), list()->count());
    QCOMPARE(bar->value(), top);
    QCOMPARE(list()->currentRow(), 30);
}

// A font is offered only when both screen and printer have it and the MakeFont callback makes it
// as a usable Latin, non-symbol font of the same family.
void TestPrinting::usableFonts_data() {
    QTest::addColumn<QStringList>("screen");
    QTest::addColumn<QStringList>("printer");
    QTest::addColumn<QStringList>("usable");
    // How the fake system makes fonts: "Subst" comes out as another family, "Wingbats" is a
    // symbol font, "Greekish" writes no Latin, "Broken" cannot be made.
    QTest::newRow("both have it, sorted after <default>")
        << QStringList{"Verdana", "arial", "Courier"} << QStringList{"Verdana", "Courier", "arial"}
        << QStringList{" <default>", "arial", "Courier", "Verdana"};
    // Fonts on only one side are not offered.
    QTest::newRow("one side only")
        << QStringList{"ScreenOnly", "Both"} << QStringList{"PrinterOnly", "Both"}
        << QStringList{" <default>", "Both"};
    QTest::newRow("offered once, names trimmed")
        << QStringList{"Both"} << QStringList{"Both", " Both "}
        << QStringList{" <default>", "Both"};
    QTest::newRow("substituted, symbol, not Latin, not made")
        << QStringList{"Subst", "Wingbats", "Greekish", "Broken", "Fine"}
        << QStringList{"Subst", "Wingbats", "Greekish", "Broken", "Fine"}
        << QStringList{" <default>", "Fine"};
    // No screen fonts: only the default is offered.
    QTest::newRow("none") << QStringList() << QStringList{"Fine"} << QStringList{" <default>"};
}

void TestPrinting::usableFonts() {
    QFETCH(QStringList, screen);
    QFETCH(QStringList, printer);
    QFETCH(QStringList, usable);
    int askedSize = 0;
    // Builds each font result from its name as described above, and records the size it was asked
    // for.
    const lmprint::MakeFont make = [&askedSize](const QString& name, int size) {
        askedSize = size;
        lmprint::FontMade f;
        f.made = name != QLatin1String("Broken");
        f.family = name == QLatin1String("Subst") ? QStringLiteral("DejaVu Sans") : name;
        f.latin = name != QLatin1String("Greekish");
        f.symbol = name == QLatin1String("Wingbats");
        return f;
    };
    QCOMPARE(lmprint::UsableFonts(screen, printer, 11, make), usable);
    // The size is checked only when a font got through, since askedSize stays 0 if no font was
    // ever made.
    if (usable.size() > 1)
        QCOMPARE(askedSize, 11);
}

// Display names, list building and the no-printer texts, checked without a print system.
void TestPrinting::printerList() {
    using lmprint::PrinterEntry;
    QCOMPARE(lmprint::PrinterDisplayName({"Office", "Laser in the office"}),
             QStringLiteral("Office (Laser in the office)"));
    // A description equal to the name apart from case is left out.
    QCOMPARE(lmprint::PrinterDisplayName({"Office", "office"}), QStringLiteral("Office"));
    // A printer with no name gets no display text, and BuildPrinterList leaves it out of both
    // lists.
    QCOMPARE(lmprint::PrinterDisplayName({"", "Nameless"}), QString());
    const QList<PrinterEntry> printers{{"Front", "Front desk"}, {"", "gone"}, {"Back", ""}};
    lmprint::PrinterList list = lmprint::BuildPrinterList(printers, QString(), "Back");
    // texts and queues run in parallel: index 1 is "Back" in both.
    QCOMPARE(list.texts, (QStringList{"Front (Front desk)", "Back"}));
    QCOMPARE(list.queues, (QStringList{"Front", "Back"}));
    QCOMPARE(list.selected, 1); // nothing chosen before: the system's default
    list = lmprint::BuildPrinterList(printers, "Front (Front desk)", "Back");
    QCOMPARE(list.selected, 0);
    // An earlier choice that is no longer listed selects nothing (-1), and NoPrinterText names
    // that choice.
    list = lmprint::BuildPrinterList(printers, "Gone (away)", "Back");
    QCOMPARE(list.selected, -1);
    QCOMPARE(lmprint::NoPrinterText(QString()),
             QStringLiteral("You must select a printer before printing"));
    QCOMPARE(lmprint::NoPrinterText("Gone (away)"),
             QStringLiteral("The printer \"Gone (away)\" is no longer available.\nPlease select a "
                            "printer."));
}

// With no printer, preview is forced on and locked, Print All and the font lists are off, the
// printer list is empty, and the no-printer box is raised only once.
void TestPrinting::noPrinter() {
    // Guards the premise: the redirect set in main must leave Qt with no printers.
    QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
    ui::ScriptedMessageBoxes messages;
    // Saved settings cannot switch the forced preview off.
    QVERIFY(lmprint::state().database.execute(
        QStringLiteral("update System_Parameters set Preview = False, PrintAll = True")));
    // Rebuilt so the new form starts from the stored settings just written.
    delete m_form;
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    auto* preview = child<QCheckBox>("chkPreview");
    QVERIFY(preview->isChecked());
    QVERIFY(!preview->isEnabled());
    QVERIFY(!child<QCheckBox>("chkPrintAll")->isEnabled());
    QVERIFY(!child<QCheckBox>("chkPrintAll")->isChecked());
    QVERIFY(!child<QComboBox>("cboFont")->isEnabled());
    QVERIFY(!child<QComboBox>("cboFontSize")->isEnabled());
    QCOMPARE(child<QComboBox>("cboPrinter")->count(), 0);
    m_form->ShowPrintForm(m_jones);
    // The PMP report button is disabled while there is no printer.
    QVERIFY(!child<QPushButton>("cmdPMP")->isEnabled());
    QTRY_COMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.last().title, QStringLiteral("Lumira Printing"));
    QCOMPARE(messages.last().text, QStringLiteral("There are no printers configured on\n"
                                                  "this computer.  Before you can print\n"
                                                  "or preview you must configure at least\n"
                                                  "one printer and restart Lumira."));
    // After the box the list takes the focus; that can only be checked while the window is active.
    QTRY_VERIFY(list()->hasFocus() || !m_form->isActiveWindow());
    // Said once only.
    m_form->hide();
    m_form->ShowPrintForm(m_jones);
    // A short wait lets any late second box arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(messages.shown().size(), 1);
}

// Asking for the chosen printer with none chosen fails and says so once.
void TestPrinting::noPrinterChosenAtPrint() {
    ui::ScriptedMessageBoxes messages;
    QVERIFY(!m_form->SelectChosenPrinter());
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.last().title, QStringLiteral("Lumira - Print Report"));
    QCOMPARE(messages.last().text, QStringLiteral("You must select a printer before printing"));
}

// Font and size are loaded from the stored settings and saved back from the combos when the form
// is deleted.
void TestPrinting::fontSettingsSurviveTheDialog() {
    delete m_form; // its own settings are saved as it goes
    // Written after the old form is gone, so its own saving cannot overwrite the values.
    QVERIFY(lmprint::state().database.execute(QStringLiteral(
        "update System_Parameters set PrintFont = 'DejaVu Serif', PrintFontSize = 11")));
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    auto* font = child<QComboBox>("cboFont");
    auto* size = child<QComboBox>("cboFontSize");
    // Only the saved font until the list is first opened.
    QCOMPARE(font->count(), 1);
    QCOMPARE(font->currentText(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(size->currentText(), QStringLiteral("11"));
    QStringList sizes;
    for (int i = 0; i < size->count(); ++i)
        sizes << size->itemText(i);
    // The size list offers 8 to 12.
    QCOMPARE(sizes, (QStringList{"8", "9", "10", "11", "12"}));
    // The font list is filled by hand and the smallest size picked; both must be what is saved.
    font->clear();
    font->addItem(QStringLiteral("Liberation Mono"));
    size->setCurrentIndex(0);
    delete m_form;
    // Nulled so cleanup's delete does nothing.
    m_form = nullptr;
    db::Recordset rs(lmprint::state().database);
    QVERIFY(rs.open(QStringLiteral("select PrintFont, PrintFontSize from System_Parameters"),
                    db::RecordsetType::Snapshot));
    // The values chosen above are in the database after the form has been deleted.
    QCOMPARE(rs.value(0).toString(), QStringLiteral("Liberation Mono"));
    QCOMPARE(rs.value(1).toInt(), 8);
}

void TestPrinting::helpWindow_data() {
    QTest::addColumn<bool>("byKey"); // F1, or the help picture
    QTest::newRow("F1") << true;
    QTest::newRow("help picture") << false;
}

// The help opens as a modal dialog over the form, from F1 or the help picture, and Escape closes
// it.
void TestPrinting::helpWindow() {
    QFETCH(bool, byKey);
    m_form->ShowPrintForm(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QStringList texts;
    QString title;
    bool modal = false;
    // The F1 key or the click below blocks while the help runs its own event loop; this zero timer
    // runs inside that loop, reads the help, and closes it with Escape. If no modal window is
    // open, it returns and the title check fails.
    QTimer::singleShot(0, this, [&]() {
        QWidget* help = QApplication::activeModalWidget();
        if (!help)
            return;
        title = help->windowTitle();
        modal = help->isModal() && help->parentWidget() == m_form;
        for (QLabel* l : help->findChildren<QLabel*>())
            texts << l->text();
        // A picture is saved only when the screenshot directory variable is set.
        const QString shots = qEnvironmentVariable("LUMIRA_SHOTS");
        if (!shots.isEmpty())
            help->grab().save(QDir(shots).filePath(QStringLiteral("frmPrinting_help.png")));
        QTest::keyClick(help, Qt::Key_Escape);
    });
    if (byKey)
        QTest::keyClick(m_form, Qt::Key_F1);
    else
        child<QAbstractButton>("picHelp")->click();
    QCOMPARE(title, QStringLiteral("Lumira Printing - Help"));
    QVERIFY(modal);
    // Escape closed the help; no modal window is left.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(texts.value(0), QStringLiteral("Printers, Fonts, and Missing Text"));
    QVERIFY(texts.contains(QStringLiteral(
        "If you are sometimes missing text at the bottom of report sections or the bottom or "
        "right of the page, you may need to select a different font or size !")));
    QVERIFY(texts.contains(
        QStringLiteral("If you are choosing a font, the author personally enjoys:")));
    for (const char* sample :
         {"Comic 9 or 10", "Arial 9 or 10", "Lucida 9 or 10", "Times New Roman 10"})
        QVERIFY2(texts.contains(QString::fromLatin1(sample)), sample);
}

// Runs every test slot with init and cleanup around it, and each data row as its own run.
int main(int argc, char* argv[]) {
    // No scheduler answers here: the machine's own printers must not change what is tested.
    QTemporaryDir none;
    // A socket path inside an empty temporary directory, so nothing answers; it is set before the
    // application and any printer query.
    qputenv("CUPS_SERVER", none.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps widget sizes, and so the clipping checks and pictures, the same on
    // every screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPrinting test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frmprinting.moc"
