// The print selection dialog in-process, on a reviews database of its own: the list and its
// filters, the selection as SQL and formula, the options and the settings.
#include "../../support/Clipping.h"
#include "../ReviewFixture.h"
#include "PrintSelection.h"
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
#include <QTemporaryDir>
#include <QTest>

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
    void screenshot();

private:
    QListWidget* list() const { return m_form->list(); }
    template <class T> T* child(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList entries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    frmPrinting* m_form = nullptr;
    QString m_lodge, m_manor;
    QString m_smithOld, m_smithNew, m_jones, m_brown;
};

void TestPrinting::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    const QString path = fixture::makeDatabase(m_dir->path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    {
        db::Database d;
        QVERIFY(d.open(path));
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
        QVERIFY(fixture::update(d, QStringLiteral("Patient_Details"), m_brown,
                                {{QStringLiteral("Deceased"), true}}));
    }
    lmprint::state().programDir = m_dir->path();
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    QVERIFY(lmprint::state().database.isOpen());
}

void TestPrinting::cleanup() {
    delete m_form;
    m_form = nullptr;
    lmprint::state().report.reset();
    lmprint::state().database.close();
    m_dir.reset();
}

QStringList TestPrinting::entries() const {
    QStringList texts;
    for (int i = 0; i < list()->count(); ++i)
        texts << list()->item(i)->text().section(QStringLiteral(" - "), 0, 0);
    return texts;
}

void TestPrinting::listFollowsTheFilters_data() {
    QTest::addColumn<int>("home"); // combo index: 0 all, 1 Banksia Manor, 2 Wattle Lodge
    QTest::addColumn<bool>("deceased");
    QTest::addColumn<bool>("latest");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("all living, latest")
        << 0 << false << true << QStringList{"Jones, Bob", "Smith, Ann"};
    QTest::newRow("one facility") << 2 << false << true << QStringList{"Smith, Ann"};
    QTest::newRow("deceased only") << 0 << true << true << QStringList{"Brown, Cy"};
    QTest::newRow("every review") << 2 << false << false << QStringList{"Smith, Ann", "Smith, Ann"};
}

void TestPrinting::listFollowsTheFilters() {
    QFETCH(int, home);
    QFETCH(bool, deceased);
    QFETCH(bool, latest);
    QFETCH(QStringList, shown);
    auto* combo = child<QComboBox>("cboNursingHome");
    QCOMPARE(combo->itemText(0), QStringLiteral("All Nursing Homes"));
    QCOMPARE(combo->count(), 3);
    combo->setCurrentIndex(home);
    child<QCheckBox>("chkShowDeceased")->setChecked(deceased);
    child<QCheckBox>("chkLatestReview")->setChecked(latest);
    m_form->RefreshPatientList();
    QCOMPARE(entries(), shown);
}

void TestPrinting::showPrintFormSelectsTheReview() {
    m_form->ShowPrintForm(m_jones);
    QVERIFY(m_form->isVisible());
    QCOMPARE(list()->selectedItems().size(), 1);
    QCOMPARE(m_form->ListPatReviewID(list()->row(list()->selectedItems().first())), m_jones);
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(1 review selected)"));
    QCOMPARE(m_form->ListPatReviewID(99), QString());
    // A review the filters hide: nothing selected.
    m_form->ShowPrintForm(m_smithOld);
    QVERIFY(list()->selectedItems().isEmpty());
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(No reviews selected)"));
}

void TestPrinting::someSelectedPrintByIdentifier() {
    m_form->ShowPrintForm(m_smithNew);
    QCOMPARE(m_form->SelectionFormula(), QStringLiteral("{patient_details.ReviewID} in ['") +
                                             m_smithNew + QStringLiteral("']"));
    QCOMPARE(m_form->SelectionSQL(), QStringLiteral(" where ReviewID in (?)"));
    QCOMPARE(m_form->SelectionParams(), QVariantList{m_smithNew});
}

void TestPrinting::allSelectedWithLatestUsesTheSelectedColumn() {
    db::Database& d = lmprint::state().database;
    // A stale mark from an earlier print must not stay.
    QVERIFY(
        d.execute(QStringLiteral("update Patient_Details set Selected = True where ReviewID = ?"),
                  {m_smithOld}));
    m_form->ShowPrintForm(QString());
    child<QPushButton>("cmdSelectAll")->click();
    QCOMPARE(child<QLabel>("lblSelected")->text(), QStringLiteral("(2 reviews selected)"));
    QCOMPARE(m_form->SelectionFormula(),
             QStringLiteral("NOT {patient_details.Deceased} and {patient_details.Selected}"));
    QStringList marked;
    db::Recordset rs(d);
    QVERIFY(rs.open(QStringLiteral("select ReviewID from Patient_Details where Selected = True "
                                   "order by Surname"),
                    db::RecordsetType::Snapshot));
    for (; !rs.eof(); rs.moveNext())
        marked << rs.value(0).toString();
    QCOMPARE(marked, (QStringList{m_jones, m_smithNew}));
}

void TestPrinting::identifiersOfAnotherShapeStayOut() {
    lmprint::Filter filter;
    filter.nhid = QStringLiteral("x' or '1'='1");
    const lmprint::Condition c = lmprint::FilterCondition(filter);
    QVERIFY(!c.sql.contains(QLatin1Char('\'')));
    QVERIFY(!c.formula.contains(QLatin1String("NHID")));
    filter.nhid = m_lodge;
    const lmprint::Condition lodge = lmprint::FilterCondition(filter);
    QCOMPARE(lodge.params, QVariantList{m_lodge});
    QVERIFY(lodge.sql.startsWith(QLatin1String(" where pd.NHID = ? and ")));
    QVERIFY(lodge.formula.startsWith(QStringLiteral("{patient_details.NHID} = '") + m_lodge +
                                     QStringLiteral("' and ")));
    const lmprint::Condition ids =
        lmprint::ReviewsCondition({m_jones, QStringLiteral("a'] or true or ['")});
    QCOMPARE(ids.formula,
             QStringLiteral("{patient_details.ReviewID} in ['") + m_jones + QStringLiteral("']"));
    QCOMPARE(ids.params, QVariantList{m_jones});
}

void TestPrinting::formulaLimit_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("tooMany");
    QTest::newRow("3000 goes on") << 3000 << false;
    QTest::newRow("3001 refused") << 3001 << true;
}

void TestPrinting::formulaLimit() {
    QFETCH(int, length);
    QFETCH(bool, tooMany);
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: the print would go to it");
    ui::ScriptedMessageBoxes boxes;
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
    emit box->editingFinished();
    QCOMPARE(box->text(), kept);
    QCOMPARE(child<QLabel>("lblCopies")->text(), label);
}

void TestPrinting::optionsExcludeEachOther() {
    auto* all = child<QCheckBox>("chkPrintAll");
    auto* preview = child<QCheckBox>("chkPreview");
    m_form->show();
    all->setChecked(true);
    QVERIFY(child<QPushButton>("cmdPrint")->isVisible());
    QVERIFY(!child<QPushButton>("cmdPMP")->isVisible());
    preview->setChecked(true);
    QVERIFY(!all->isChecked());
    QVERIFY(!child<QPushButton>("cmdPrint")->isVisible());
    QVERIFY(child<QPushButton>("cmdIRF")->isVisible());
    all->setChecked(true);
    QVERIFY(!preview->isChecked());
}

void TestPrinting::settingsSurviveTheDialog() {
    child<QCheckBox>("chkPreview")->setChecked(true);
    child<QLineEdit>("txtCopies")->setText(QStringLiteral("4"));
    delete m_form;
    m_form = new frmPrinting;
    m_form->FinishStartUp();
    QVERIFY(child<QCheckBox>("chkPreview")->isChecked());
    QVERIFY(!child<QCheckBox>("chkPrintAll")->isChecked());
    QCOMPARE(child<QLineEdit>("txtCopies")->text(), QStringLiteral("4"));
}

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
    m_form->ShowPrintForm(m_jones);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(clipping::saveShot(m_form, QStringLiteral("frmPrinting.png")));
    const QStringList cut = clipping::clippedTexts(m_form);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestPrinting)
#include "tst_frmprinting.moc"
