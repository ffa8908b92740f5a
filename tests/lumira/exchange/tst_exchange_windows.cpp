// "Choose Reviews", the import-style question and the commands that run an exchange.
#include "../../support/Clipping.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/frmChooseReviews.h"
#include "exchange/frmImportStyle.h"

#include "helpers/AppState.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace exchange;

namespace {

// Facility IDs. The rows in init() name kF1 "Rosewood" and kF2 "Elm Court", and the window shows
// these names as "Facility: <name>".
const QString kF1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kF2 = QStringLiteral("11111111-2222-3333-4444-666666666666");
// The review IDs differ only in their last digit, so "order by ReviewID" in ids() sorts them kOld,
// kMid, kNew, kOther, kNoName. The expected lists in latestReviewIsTheLatest rely on that order.
const QString kOld = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kMid = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");
const QString kNew = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000003");
const QString kOther = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000004");
const QString kNoName = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000005");

// Takes the window's own text for its "latest review only" condition. Expected queries use it, so
// they match whatever the window builds for that condition.
QString latest() {
    return frmChooseReviews::LatestReviewCondition();
}

// Clicks a button of the next modal window of that name.
void clickInModal(const QString& window, const QString& button, int* clicked = nullptr) {
    // The timer has no parent and polls every 10 ms, because the call that opens the modal window
    // blocks until the window closes. Arm this before that call. The timer stops and deletes
    // itself once it finds a modal window with the given object name, and until then it keeps
    // polling.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != window)
            return;
        timer->stop();
        timer->deleteLater();
        if (clicked)
            ++*clicked;
        modal->findChild<QPushButton*>(button)->click();
    });
    timer->start(10);
}

} // namespace

// Each slot runs against a fresh database made by init(). It holds two facilities and five
// reviews, and the clock is fixed, so counts, IDs and default dates are predictable.
class TestExchangeWindows : public QObject {
    Q_OBJECT

private:
    // A new temporary directory is made in each init(). It holds the database file and serves as
    // the program directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::Database> m_db;
    // The fixed clock returns this date, so 5 Mar 2024 is the default date wherever a review gives
    // none.
    const QDate m_today{2024, 3, 5};

    // Writes one Patient_Details row with DOB fixed at 1 Feb 1930, which the window shows as
    // "01/02/1930", and workflow flags of 0. It then writes a bare row under the same ReviewID in
    // five more tables.
    void addReview(const QString& id, const QString& nhid, const QString& surname,
                   const QString& name, const QDate& ivr, bool deceased) {
        QVERIFY(m_db->execute(
            QStringLiteral("insert into Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                           "IVRDate, Deceased, WorkflowRequired, WorkflowComplete, "
                           "WorkflowManual) values (?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
            {id, nhid, surname, name, QDate(1930, 2, 1), ivr, deceased}));
        // A review has a row in each of its tables; the export joins them.
        for (const char* t : {"Patient_History", "Medical_Problems", "therapy",
                              "Comprehensive_Med_Review", "Intervention_Record_Form"})
            QVERIFY(m_db->execute(
                QStringLiteral("insert into %1 (ReviewID) values (?)").arg(QLatin1String(t)),
                {id}));
    }

    // Runs the query ordered by ReviewID and returns the first column. If the query fails to open,
    // it returns a one-item list holding the error text, so a comparison fails and shows the error
    // instead of an empty list.
    QStringList ids(const QString& sql) {
        db::Recordset rs(*m_db);
        if (!rs.open(sql + QStringLiteral(" order by ReviewID"), db::RecordsetType::Snapshot))
            return {rs.lastError().text};
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toString();
        return out;
    }

private slots:
    // Runs before every test. The app state is reset and the clock is pinned to 10:00 on m_today
    // before the database is made.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        lumira::state() = lumira::AppState();
        lumira::state().ProgramDir = m_dir->path();
        const QDateTime now(m_today, QTime(10, 0));
        sys::setClock([now] { return now; });
        const QString path = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        m_db = std::make_unique<db::Database>();
        QVERIFY(m_db->open(path));
        // Two facilities. kF1 gets Smith's three reviews, and kF2 gets Ng's review and the unnamed
        // deceased one.
        QVERIFY(m_db->execute(QStringLiteral("insert into Nursing_home (NHID, Name) values (?, ?)"),
                              {kF1, QStringLiteral("Rosewood")}));
        QVERIFY(m_db->execute(QStringLiteral("insert into Nursing_home (NHID, Name) values (?, ?)"),
                              {kF2, QStringLiteral("Elm Court")}));
        // One patient with three reviews, another with one, a deceased one without a name.
        addReview(kOld, kF1, QStringLiteral("Smith"), QStringLiteral("Ann"), QDate(2021, 4, 1),
                  false);
        addReview(kMid, kF1, QStringLiteral("Smith"), QStringLiteral("Ann"), QDate(2022, 4, 1),
                  false);
        addReview(kNew, kF1, QStringLiteral("Smith"), QStringLiteral("Ann"), QDate(2023, 4, 1),
                  false);
        addReview(kOther, kF2, QStringLiteral("Ng"), QStringLiteral("Bo"), QDate(2022, 4, 1),
                  false);
        addReview(kNoName, kF2, QString(), QString(), QDate(2020, 1, 1), true);
    }

    // Clears the file chooser set by commandsChooseFilesAndRun, closes the database and releases
    // the clock. It also resets the shared app state so nothing carries into the next test.
    void cleanup() {
        setFileChooser({});
        m_db.reset();
        sys::setClock({});
        lumira::state() = lumira::AppState();
    }

    // ---- Choose Reviews ------------------------------------------------------------------

    void opensWithDefaultsWithoutAReview() {
        // With neither a review nor a facility, the facility and patient choices are hidden. The
        // query then keeps only each patient's latest review, whether deceased or not, over all
        // dates.
        frmChooseReviews f(*m_db);
        f.Load(QString(), QString());
        QVERIFY(f.optAllFacilities->isChecked());
        QVERIFY(f.optAllDeceased->isChecked());
        QVERIFY(f.optLatestReview->isChecked());
        QVERIFY(f.optAllDates->isChecked());
        QCOMPARE(f.dtpDate->date(), m_today);
        QVERIFY(f.optFacility->isHidden());
        QVERIFY(f.optPatient->isHidden());
        QCOMPARE(f.SQLwhichListsReviewIDs(),
                 QStringLiteral("select ReviewID from patient_details where ") + latest());
        QCOMPARE(f.windowTitle(), QStringLiteral("Choose Reviews"));
        QCOMPARE(f.fraFacilityPatient->title(), QStringLiteral("Facility / Patient"));
        QCOMPARE(f.optPriorReviews->text(),
                 QStringLiteral("A Patient's prior Reviews may be included"));
    }

    // Each row loads a review ID and a facility ID. It names the radio button expected on, the
    // facility caption and the patient label (empty means hidden). It also says whether
    // prior-reviews and exactly-on-date are expected on, and the expected date.
    void opening_data() {
        QTest::addColumn<QString>("review");
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("facilityText");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<bool>("prior");
        QTest::addColumn<QDate>("date");
        // kF2 is passed, but the facility shown is kNew's own, Rosewood. kNew is Smith's latest
        // review, so prior reviews stay off and the date becomes its IVR date.
        QTest::newRow("latest review") << kNew << kF2 << "optPatient"
                                       << "Facility: Rosewood"
                                       << "Smith, Ann" << false << QDate(2023, 4, 1);
        // kMid is not Smith's latest review. Loading it turns on both prior reviews and the exact
        // date, 1 Apr 2022, so the query can single it out.
        QTest::newRow("earlier review") << kMid << QString() << "optPatient"
                                        << "Facility: Rosewood"
                                        << "Smith, Ann" << true << QDate(2022, 4, 1);
        // The deceased review has no surname or name, so the label reads "<No Name>".
        QTest::newRow("no name") << kNoName << QString() << "optPatient"
                                 << "Facility: Elm Court"
                                 << "<No Name>" << false << QDate(2020, 1, 1);
        // With only a facility, the facility choice is on, no patient is shown and the date stays
        // at today.
        QTest::newRow("facility only")
            << QString() << kF2 << "optFacility"
            << "Facility: Elm Court" << QString() << false << QDate(2024, 3, 5);
        // An ID with no review row falls back to the facility that was passed.
        QTest::newRow("unknown review, facility kept")
            << QStringLiteral("AAAAAAAA-0000-0000-0000-0000000000FF") << kF1 << "optFacility"
            << "Facility: Rosewood" << QString() << false << QDate(2024, 3, 5);
        // An unknown facility falls back to all facilities, and the caption is left as "Facility:
        // " with no name.
        QTest::newRow("unknown facility")
            << QString() << QStringLiteral("11111111-2222-3333-4444-0000000000FF")
            << "optAllFacilities"
            << "Facility: " << QString() << false << QDate(2024, 3, 5);
    }
    void opening() {
        QFETCH(QString, review);
        QFETCH(QString, facility);
        QFETCH(QString, chosen);
        QFETCH(QString, facilityText);
        QFETCH(QString, patient);
        QFETCH(bool, prior);
        QFETCH(QDate, date);
        frmChooseReviews f(*m_db);
        f.Load(review, facility);
        // Each test row names an existing radio button. The patient label shows exactly when the
        // test row gives a patient.
        QVERIFY(f.findChild<QRadioButton*>(chosen)->isChecked());
        QCOMPARE(f.optFacility->text(), facilityText);
        QCOMPARE(f.optPatient->isHidden(), patient.isEmpty());
        if (!patient.isEmpty()) {
            QCOMPARE(f.lblPatient->text(), patient);
            QCOMPARE(f.lblDOB->text(), QStringLiteral("Date of Birth: 01/02/1930"));
        }
        QCOMPARE(f.optPriorReviews->isChecked(), prior);
        QCOMPARE(f.optExactly->isChecked(), prior);
        QCOMPARE(f.dtpDate->date(), date);
    }

    // The conditions are joined with " and ". The date is written between # signs in day, short
    // month, year form, so 2 Jan 2022 becomes #2 Jan 2022#.
    void queryOfChoices_data() {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("conditions");
        const QString nh = QStringLiteral("NHID = '") + kF1 + QLatin1Char('\'');
        const QString rv = QStringLiteral("ReviewID = '") + kMid + QLatin1Char('\'');
        // Choosing the patient still keeps the latest-review condition, added after the ReviewID
        // test.
        QTest::newRow("patient") << QStringList{"optPatient"} << rv + " and " + latest();
        // Choosing prior reviews drops the latest-review condition. Facility and Deceased=True are
        // all that remain.
        QTest::newRow("facility, prior, deceased only")
            << QStringList{"optFacility", "optPriorReviews", "optOnlyDeceased"}
            << nh + " and Deceased=True";
        QTest::newRow("all, exclude deceased, up to")
            << QStringList{"optAllFacilities", "optExcludeDeceased", "optDatesUpTo"}
            << latest() + " and Deceased=False and IVRDate<=#2 Jan 2022#";
        // With all facilities, prior reviews and "since", the date is the only condition.
        QTest::newRow("since") << QStringList{"optAllFacilities", "optPriorReviews",
                                              "optDatesSince"}
                               << "IVRDate>=#2 Jan 2022#";
        // With nothing left to filter on, the query has no where clause at all.
        QTest::newRow("no conditions")
            << QStringList{"optAllFacilities", "optPriorReviews", "optAllDates"} << QString();
    }
    void queryOfChoices() {
        QFETCH(QStringList, choices);
        QFETCH(QString, conditions);
        frmChooseReviews f(*m_db);
        // Loading kMid turns on prior reviews and exactly-on-date. Resetting both next gives every
        // row the same starting point before its own choices are applied.
        f.Load(kMid, kF1);
        f.optLatestReview->setChecked(true);
        f.optAllDates->setChecked(true);
        for (const QString& c : choices)
            f.findChild<QRadioButton*>(c)->setChecked(true);
        // The date is set after the choices, and every row expects the same 2 Jan 2022 literal.
        f.dtpDate->setDate(QDate(2022, 1, 2));
        QCOMPARE(f.SQLwhichListsReviewIDs(),
                 QStringLiteral("select ReviewID from patient_details") +
                     (conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions));
        // Every query the window builds runs.
        m_db->scalar(QStringLiteral("select count(*) from (") + f.SQLwhichListsReviewIDs() + ")");
        QVERIFY2(!m_db->lastError().isSet(), qPrintable(m_db->lastError().text));
    }

    // A patient with three reviews: only the latest is chosen.
    void latestReviewIsTheLatest() {
        // By default there is one review per patient: kNew for Smith (the 2023 review), plus
        // kOther and kNoName.
        frmChooseReviews f(*m_db);
        f.Load(QString(), QString());
        QCOMPARE(ids(f.SQLwhichListsReviewIDs()), (QStringList{kNew, kOther, kNoName}));
        f.optPriorReviews->setChecked(true);
        // With prior reviews allowed, all five reviews match.
        QCOMPARE(ids(f.SQLwhichListsReviewIDs()).size(), 5);
        f.optLatestReview->setChecked(true);
        f.optExactly->setChecked(true);
        // Both kMid and kOther fall on 1 Apr 2022, but only kOther comes back. The latest-review
        // test is made over each patient's whole history, and Smith's latest is kNew from 2023, so
        // kMid is excluded.
        f.dtpDate->setDate(QDate(2022, 4, 1));
        QCOMPARE(ids(f.SQLwhichListsReviewIDs()), QStringList{kOther});
    }

    // The count is delayed by a 1500 ms single run of tmrCount. Until the timer fires, the label
    // shows a placeholder. The timer stops after counting.
    void countFollowsTheChoices() {
        frmChooseReviews f(*m_db);
        f.Load(QString(), QString());
        QCOMPARE(f.lblCount->text(), QStringLiteral("(Count will display here)"));
        QVERIFY(f.tmrCount->isActive());
        QCOMPARE(f.tmrCount->interval(), 1500);
        QSignalSpy fired(f.tmrCount, &QTimer::timeout);
        QVERIFY(fired.wait(5000));
        // Three reviews match the default choices: kNew, kOther and kNoName.
        QCOMPARE(f.lblCount->text(), QStringLiteral("(3 reviews match the above criteria)"));
        QVERIFY(!f.tmrCount->isActive());

        f.optOnlyDeceased->setChecked(true);
        QCOMPARE(f.lblCount->text(), QStringLiteral("(Count will display here)"));
        QVERIFY(fired.wait(5000));
        // Only kNoName is deceased, so the count is one, in the singular wording.
        QCOMPARE(f.lblCount->text(), QStringLiteral("(One review matches the above criteria)"));

        // Back to what was last counted: the count shows again at once.
        f.optExcludeDeceased->setChecked(true);
        QCOMPARE(f.lblCount->text(), QStringLiteral("(Count will display here)"));
        // This brings back the query counted last, so its count shows at once with no wait for the
        // timer.
        f.optOnlyDeceased->setChecked(true);
        QCOMPARE(f.lblCount->text(), QStringLiteral("(One review matches the above criteria)"));
        // A date change that does not change the query changes nothing.
        f.dtpDate->setDate(QDate(2019, 1, 1));
        QCOMPARE(f.lblCount->text(), QStringLiteral("(One review matches the above criteria)"));

        // Only kNoName is left, and its IVR date of 1 Jan 2020 falls after 1 Jan 2019, so nothing
        // matches.
        f.optDatesUpTo->setChecked(true);
        QVERIFY(fired.wait(5000));
        QCOMPARE(f.lblCount->text(), QStringLiteral("(No reviews match the above criteria)"));

        // Dropping the table makes the next count fail. The label then shows the error, between
        // "(Error " and " when counting reviews)".
        QVERIFY(m_db->execute(QStringLiteral("drop table Patient_Details")));
        f.optAllDates->setChecked(true);
        QVERIFY(fired.wait(5000));
        QVERIFY(f.lblCount->text().startsWith(QStringLiteral("(Error ")));
        QVERIFY(f.lblCount->text().endsWith(QStringLiteral(" when counting reviews)")));
    }

    void clickingAPatientLabelPicksThePatient() {
        frmChooseReviews f(*m_db);
        f.Load(kNew, QString());
        f.optAllFacilities->setChecked(true);
        // The form must be shown for the mouse click to reach the label.
        f.show();
        QTest::mouseClick(f.lblDOB, Qt::LeftButton);
        QVERIFY(f.optPatient->isChecked());
    }

    void okAndCancel() {
        frmChooseReviews f(*m_db);
        // Armed before ShowForm, which runs the window modally and returns only after the button
        // is clicked. OK records which button closed it, and the count timer is stopped either
        // way.
        clickInModal(QStringLiteral("frmChooseReviews"), QStringLiteral("cmdOK"));
        f.ShowForm(kNew, kF1, nullptr);
        QVERIFY(f.OK);
        QVERIFY(!f.tmrCount->isActive());
        clickInModal(QStringLiteral("frmChooseReviews"), QStringLiteral("cmdCancel"));
        f.ShowForm(kNew, kF1, nullptr);
        QVERIFY(!f.OK);
        QVERIFY(!f.tmrCount->isActive());
    }

    // ---- the import-style question --------------------------------------------------------

    void importStyleAnswers_data() {
        // ImportStyle starts at 2. The buttons set it to 1, 2 or 3, and closing the window without
        // a button gives 3, the same as the Lumira button.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("style");
        QTest::newRow("newest") << "cmdNewest" << 1;
        QTest::newRow("the file's") << "cmdFile" << 2;
        QTest::newRow("Lumira's") << "cmdLumira" << 3;
        QTest::newRow("closed") << QString() << 3;
    }
    void importStyleAnswers() {
        QFETCH(QString, button);
        QFETCH(int, style);
        frmImportStyle f;
        f.ImportStyle = 2;
        // A zero-delay shot runs only once exec() has started its event loop, so the button is
        // clicked inside the running dialog.
        QTimer::singleShot(0, &f, [&] {
            if (button.isEmpty())
                f.reject();
            else
                f.findChild<QPushButton*>(button)->click();
        });
        f.exec();
        QCOMPARE(f.ImportStyle, style);
        QCOMPARE(f.windowTitle(), QStringLiteral("Import Lumira Data"));
        QCOMPARE(
            f.lblExisting->text(),
            QStringLiteral("There are records in this import file which are already in Lumira."));
        QCOMPARE(f.cmdFile->text(), QStringLiteral("Keep the version from the import &file"));
    }

    // The question reads whole and its three answers stand apart; the picture goes to
    // LUMIRA_SHOTS.
    void importStyleReadsWhole() {
        frmImportStyle f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(clipping::saveShot(&f, QStringLiteral("import-style.png")));
        const QStringList cut = clipping::clippedTexts(&f);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Left-to-right order on screen: Newest, Lumira, File. Each button must be at least 24 px
        // wider than its text without the & mnemonic marker, and must start more than 10 px right
        // of the one before it.
        const QPushButton* order[] = {f.cmdNewest, f.cmdLumira, f.cmdFile};
        for (int i = 0; i < 3; ++i) {
            const QPushButton* b = order[i];
            const QString text = b->text().remove(QLatin1Char('&'));
            QVERIFY2(b->width() - b->fontMetrics().horizontalAdvance(text) >= 24,
                     qPrintable(b->objectName()));
            if (i > 0)
                QVERIFY2(b->geometry().left() - order[i - 1]->geometry().right() > 10,
                         qPrintable(b->objectName()));
        }
    }

    // ---- the commands ---------------------------------------------------------------------

    void commandsChooseFilesAndRun() {
        QStringList asked;
        QString next = m_dir->filePath(QStringLiteral("out.lmx"));
        setFileChooser([&](QWidget*, const FileChoice& c) {
            asked << (c.save ? QStringLiteral("save ") : QStringLiteral("open ")) + c.title;
            return next;
        });
        // Export takes the current review and facility. With kNew, Smith's latest review, only
        // kNew goes to the file, so the second database ends up with just that review.
        lumira::state().CurrentReviewID = kNew;
        lumira::state().CurrentNHID = kF1;
        ui::ScriptedMessageBoxes boxes;
        clickInModal(QStringLiteral("frmChooseReviews"), QStringLiteral("cmdOK"));
        QVERIFY(ExportReviewsCommand(nullptr, *m_db));
        QCOMPARE(boxes.last().text, QStringLiteral("Export was complete."));
        QVERIFY(QFile::exists(next));

        // Into a second installation.
        const QString other = m_dir->filePath(QStringLiteral("other.mdb"));
        QString error;
        QVERIFY(ReviewSchema::CreateDatabaseFile(other, ReviewSchema::Kind::Reviews, &error));
        db::Database second;
        QVERIFY(second.open(other));
        QVERIFY(ImportReviewsCommand(nullptr, second));
        QCOMPARE(boxes.last().text, QStringLiteral("Import was complete."));
        QCOMPARE(second.scalar(QStringLiteral("select ReviewID from Patient_Details")).toString(),
                 kNew);

        // The doctors export goes to its own file, taken from next again.
        next = m_dir->filePath(QStringLiteral("doctors.drx"));
        QVERIFY(m_db->execute(
            QStringLiteral("insert into Doctor (DoctorID, Name) values (?, ?)"),
            {QStringLiteral("DDDDDDDD-0000-0000-0000-000000000001"), QStringLiteral("Dr Lee")}));
        QVERIFY(ExportDoctorsCommand(nullptr, *m_db));
        QVERIFY(ImportDoctorsCommand(nullptr, second));
        QCOMPARE(second.scalar(QStringLiteral("select Name from Doctor")).toString(),
                 QStringLiteral("Dr Lee"));
        // Each of the four commands asked for exactly one file, in this order, with these titles.
        QCOMPARE(asked, (QStringList{"save Save Reviews to Lumira Export File...",
                                     "open Load Reviews From Lumira Export File...",
                                     "save Save Doctors to Lumira Export File...",
                                     "open Load Doctors From Lumira Doctors Export File..."}));

        // A cancelled file choice does nothing.
        next.clear();
        // With an empty path, both commands return false and show no message box.
        boxes.clear();
        QVERIFY(!ImportReviewsCommand(nullptr, second));
        QVERIFY(!ExportDoctorsCommand(nullptr, *m_db));
        QVERIFY(boxes.shown().isEmpty());
        // Cancel in Choose Reviews asks for no file.
        asked.clear();
        // Cancelling Choose Reviews ends the export before any file is asked for.
        clickInModal(QStringLiteral("frmChooseReviews"), QStringLiteral("cmdCancel"));
        QVERIFY(!ExportReviewsCommand(nullptr, *m_db));
        QVERIFY(asked.isEmpty());
    }
};

// QTEST_MAIN builds the QApplication that the widgets and modal windows need, then runs every
// private slot in order, with init() and cleanup() around each one.
QTEST_MAIN(TestExchangeWindows)
#include "tst_exchange_windows.moc"
