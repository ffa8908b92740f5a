/*
 * Tests the workflow core functions against a fresh reviews database file created for each test.
 * The tests cover conversion between stored values and 32-bit masks, the complete mask derived
 * from filled-in review fields, the icon key naming a review's next stage, and the values written
 * when a review is added or copied forward. init fixes the clock at kNow and resets the
 * application state, so every day count is exact; cleanup closes the database and restores both.
 * addReview inserts one review with a row in each of the five tables, and setField and openRow
 * change and read those rows by kId.
 */
#include "db/Database.h"
#include "db/Recordset.h"
#include "db/Values.h"
#include "helpers/AppState.h"
#include "helpers/ReviewsDb.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "workflow/WorkflowCore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumira;

namespace {
// The ReviewID shared by every row a test inserts, so a single review is all each table holds.
const QString kId = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
// Serves both as the clock's fixed "now" and as the base of every "days ago" date, set in the
// morning on purpose.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));
constexpr WorkflowMask kDefault = 0x0F00133F; // the shipped WorkflowDefault: one of IRF or CMR
// 0x0F00133F & ~0x1000000 is 0x0E00133F.
constexpr WorkflowMask kBoth = kDefault & ~0x1000000u; // both IRF and CMR required
} // namespace

class TestWorkflowCore : public QObject {
    Q_OBJECT

private:
    // Replaced in each init, which destroys the previous folder together with its database file.
    std::unique_ptr<QTemporaryDir> m_dir;

    // ReviewsDb() is the shared database the code under test also uses; each test opens it in init
    // and closes it in cleanup.
    db::Database& database() { return ReviewsDb(); }

    // One review with a row in each table the complete mask looks at.
    void addReview(qint64 complete) {
        // Only WorkflowComplete takes the given bits; the required and manual masks start at 0 and
        // the review is not deceased. The other four tables get just the id, so all their fields
        // stay null.
        QVERIFY(database().execute(
            QStringLiteral("insert into Patient_Details (ReviewID, Deceased, WorkflowRequired, "
                           "WorkflowComplete, WorkflowManual) values (?, False, 0, ?, 0)"),
            {kId, complete}));
        for (const char* t : {"Patient_History", "Medical_Problems", "Comprehensive_Med_Review",
                              "Intervention_Record_Form"})
            QVERIFY(database().execute(
                QStringLiteral("insert into %1 (ReviewID) values (?)").arg(QLatin1String(t)),
                {kId}));
    }

    // Table and field names are pasted into the SQL text and only the value and id are bound. A
    // failure reports the database's last error text.
    void setField(const char* table, const char* field, const QVariant& value) {
        QVERIFY2(database().execute(QStringLiteral("update %1 set %2 = ? where ReviewID = ?")
                                        .arg(QLatin1String(table), QLatin1String(field)),
                                    {value, kId}),
                 qPrintable(database().lastError().text));
    }

    // Opens a dynaset on this review's row and returns false when the row is missing, so a test
    // fails at the open and never reads past eof.
    bool openRow(db::Recordset& rs, const char* table) {
        return rs.open(
                   QStringLiteral("select * from %1 where ReviewID = ?").arg(QLatin1String(table)),
                   db::RecordsetType::Dynaset, {kId}) &&
               !rs.eof();
    }

private slots:
    // The steps run in order: new folder, default application state, fixed clock, a new file with
    // the reviews schema, and opening that file as the shared database.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        sys::setClock([] { return kNow; });
        const QString path = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(database().open(path));
    }

    // An empty function passed to setClock brings back the real clock for whatever runs next.
    void cleanup() {
        database().close();
        sys::setClock({});
        state() = AppState();
    }

    // 234885951 is 0x0E00133F in hex. A -1 stored as a signed long comes back with all 32 bits
    // set, text holding a number is parsed, and anything else, null included, gives 0.
    void maskFromValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint32>("mask");
        QTest::newRow("null") << QVariant() << 0u;
        QTest::newRow("full set") << QVariant(234885951) << 0x0E00133Fu;
        QTest::newRow("negative long keeps bit 31") << QVariant(-1) << 0xFFFFFFFFu;
        QTest::newRow("text number") << QVariant(QStringLiteral("63")) << 63u;
        QTest::newRow("not a number") << QVariant(QStringLiteral("x")) << 0u;
    }
    void maskFromValue() {
        QFETCH(QVariant, value);
        QFETCH(quint32, mask);
        QCOMPARE(MaskFromValue(value), mask);
        // The round trip through MaskToLong is only checked where a non-null value gave a non-zero
        // mask.
        if (!value.isNull() && mask != 0)
            QCOMPARE(MaskFromValue(MaskToLong(mask)), mask);
    }

    // Each row fills one field of a review whose WorkflowComplete starts at `start`, then names
    // the mask the computation must return.
    void computeComplete_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withCmrAndIrf");
        QTest::addColumn<quint32>("expected");
        const QVariant x(QStringLiteral("filled"));
        const QVariant empty(QStringLiteral(""));
        // With every field null, no bit is set.
        QTest::newRow("nothing filled")
            << 0ll << QString() << QString() << QVariant() << true << 0u;
        QTest::newRow("doctor") << 0ll << "Patient_Details"
                                << "DocKey" << x << true << 1u;
        // An empty string counts as not filled.
        QTest::newRow("doctor empty text") << 0ll << "Patient_Details"
                                           << "DocKey" << empty << true << 0u;
        QTest::newRow("social history") << 0ll << "Patient_Details"
                                        << "RelSocHist" << x << true << 2u;
        QTest::newRow("medical history") << 0ll << "Patient_History"
                                         << "SigMedHist" << x << true << 4u;
        // Both history fields set the same bit, 4, and so do actions and recommendations, with
        // 512.
        QTest::newRow("surgical history") << 0ll << "Patient_History"
                                          << "SigSurgHist" << x << true << 4u;
        QTest::newRow("existing conditions") << 0ll << "Medical_Problems"
                                             << "ExistingProb" << x << true << 8u;
        QTest::newRow("findings") << 0ll << "Comprehensive_Med_Review"
                                  << "Findings" << x << true << 256u;
        // Passing no CMR or IRF recordset keeps their bits clear even when the fields are filled.
        QTest::newRow("findings, review row not given") << 0ll << "Comprehensive_Med_Review"
                                                        << "Findings" << x << false << 0u;
        QTest::newRow("actions") << 0ll << "Comprehensive_Med_Review"
                                 << "Actions_interventions" << x << true << 512u;
        QTest::newRow("recommendations") << 0ll << "Comprehensive_Med_Review"
                                         << "Recommendations" << x << true << 512u;
        QTest::newRow("intervention comments") << 0ll << "Intervention_Record_Form"
                                               << "REC" << x << true << 4096u;
        QTest::newRow("intervention row not given") << 0ll << "Intervention_Record_Form"
                                                    << "REC" << x << false << 0u;
        // Ticks already there stay, whatever the fields say.
        QTest::newRow("bits only added") << qint64(0x2000008) << "Medical_Problems"
                                         << "ExistingProb" << empty << true << 0x2000008u;
        // The doctor bit is added to the stored 0x8000000, giving 0x8000001.
        QTest::newRow("added to stored bits") << qint64(0x8000000) << "Patient_Details"
                                              << "DocKey" << x << true << 0x8000001u;
    }
    void computeComplete() {
        QFETCH(qint64, start);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, withCmrAndIrf);
        QFETCH(quint32, expected);
        addReview(start);
        if (!table.isEmpty())
            setField(qPrintable(table), qPrintable(field), value);
        // One recordset per table, each on the same review; the CMR and IRF ones are passed as
        // null pointers when the row says so.
        db::Recordset pat(database()), hist(database()), prob(database()), cmr(database()),
            irf(database());
        QVERIFY(openRow(pat, "Patient_Details"));
        QVERIFY(openRow(hist, "Patient_History"));
        QVERIFY(openRow(prob, "Medical_Problems"));
        QVERIFY(openRow(cmr, "Comprehensive_Med_Review"));
        QVERIFY(openRow(irf, "Intervention_Record_Form"));
        QCOMPARE(ComputeWorkflowComplete(pat, hist, prob, withCmrAndIrf ? &cmr : nullptr,
                                         withCmrAndIrf ? &irf : nullptr),
                 expected);
    }

    // The schema upgrade passes one joined row for all five.
    void computeCompleteFromOneJoinedRow() {
        addReview(0);
        setField("Patient_Details", "RelSocHist", QStringLiteral("lives alone"));
        setField("Patient_History", "SigSurgHist", QStringLiteral("hip"));
        setField("Comprehensive_Med_Review", "Recommendations", QStringLiteral("stop"));
        setField("Intervention_Record_Form", "REC", QStringLiteral("GP aware"));
        db::Recordset row(database());
        // One joined row carries the fields of all five tables, and it is passed as every
        // argument, so the computation must find each field by name in whichever recordset it is
        // given.
        QVERIFY2(
            row.open(QStringLiteral(
                         "SELECT pd.WorkflowComplete, pd.DocKey, pd.RelSocHist, ph.SigMedHist, "
                         "ph.SigSurgHist, mp.ExistingProb, c.Findings, c.Actions_interventions, "
                         "c.Recommendations, i.REC FROM (((Patient_Details pd INNER JOIN "
                         "Patient_History ph ON ph.ReviewID = pd.ReviewID) INNER JOIN "
                         "Medical_Problems mp ON mp.ReviewID = pd.ReviewID) INNER JOIN "
                         "Comprehensive_Med_Review c ON c.ReviewID = pd.ReviewID) INNER JOIN "
                         "Intervention_Record_Form i ON i.ReviewID = pd.ReviewID"),
                     db::RecordsetType::Snapshot),
            qPrintable(row.lastError().text));
        QVERIFY(!row.eof());
        // Social history, surgical history, recommendations and REC give 2 | 4 | 512 | 4096, which
        // is 0x1206.
        QCOMPARE(ComputeWorkflowComplete(row, row, row, &row, &row), 2u | 4u | 512u | 4096u);
        // Reading every field from the one joined row must leave no error on it.
        QCOMPARE(row.lastError().number, 0);
    }

    void iconKey_data() {
        QTest::addColumn<quint32>("required");
        QTest::addColumn<quint32>("complete");
        QTest::addColumn<bool>("deceased");
        // Day counts of -1 become null dates through daysAgo in iconKey.
        QTest::addColumn<int>("reviewDaysAgo"); // -1: no date
        QTest::addColumn<int>("sentDaysAgo");   // -1: no date
        QTest::addColumn<bool>("billed");
        QTest::addColumn<bool>("older");
        QTest::addColumn<int>("warnDays");
        QTest::addColumn<int>("followDays");
        QTest::addColumn<QString>("key");
        // The "only one of IRF or CMR" bit, added to kDefault in the "one of" rows.
        const quint32 only = 0x1000000;
        // All six PMP tasks, both CMR bits (256 | 768 covers both), IRF and sent: everything
        // before follow-up and billing.
        const quint32 sentDone = 63 | 768 | 4096 | 0x2000000;
        // clang-format off
        QTest::newRow("new review") << kDefault << 0u << false << 0 << 45000 << false << false << 180 << 14 << "PMP";
        // 31 leaves one PMP task undone, so the key stays PMP.
        QTest::newRow("one PMP task left") << kDefault << 31u << false << 0 << -1 << false << false << 180 << 14 << "PMP";
        QTest::newRow("PMP not required") << (kBoth & ~63u) << 0u << false << 0 << -1 << false << false << 180 << 14 << "IRF";
        QTest::newRow("PMP done") << kBoth << 63u << false << 0 << -1 << false << false << 180 << 14 << "IRF";
        QTest::newRow("IRF done") << kBoth << (63u | 4096) << false << 0 << -1 << false << false << 180 << 14 << "CMR";
        // With both IRF and CMR required, CMR being done does not move past IRF.
        QTest::newRow("CMR done, IRF not") << kBoth << (63u | 768) << false << 0 << -1 << false << false << 180 << 14 << "IRF";
        QTest::newRow("half the CMR") << kBoth << (63u | 4096 | 256) << false << 0 << -1 << false << false << 180 << 14 << "CMR";
        QTest::newRow("shipped default, PMP done") << kDefault << 63u << false << 0 << -1 << false << false << 180 << 14 << "CMR";
        QTest::newRow("one of: CMR done") << (kDefault | only) << (63u | 768) << false << 0 << -1 << false << false << 180 << 14 << "Send";
        QTest::newRow("one of: IRF done") << (kDefault | only) << (63u | 4096) << false << 0 << -1 << false << false << 180 << 14 << "Send";
        // 512 alone is half the CMR and IRF is not done, so CMR is still the next stage even with
        // the option bit set.
        QTest::newRow("one of: neither") << (kDefault | only) << (63u | 512) << false << 0 << -1 << false << false << 180 << 14 << "CMR";
        QTest::newRow("sent, follow-up due") << kDefault << sentDone << false << 0 << 45000 << false << false << 180 << 14 << "FollowUp";
        // With followDays 14, a sent date 13 days back is not yet due and 14 is, so the boundary
        // counts as due.
        QTest::newRow("sent 13 days ago") << kDefault << sentDone << false << 0 << 13 << false << false << 180 << 14 << "Bill";
        QTest::newRow("sent 14 days ago") << kDefault << sentDone << false << 0 << 14 << false << false << 180 << 14 << "FollowUp";
        QTest::newRow("no sent date") << kDefault << sentDone << false << 0 << -1 << false << false << 180 << 14 << "Bill";
        // A follow-up setting of 0 turns the follow-up stage off.
        QTest::newRow("follow-up days 0") << kDefault << sentDone << false << 0 << 45000 << false << false << 180 << 0 << "Bill";
        QTest::newRow("follow-up not required") << (kDefault & ~0x4000000u) << sentDone << false << 0 << 45000 << false << false << 180 << 14 << "Bill";
        QTest::newRow("followed up") << kDefault << (sentDone | 0x4000000) << false << 0 << 45000 << false << false << 180 << 14 << "Bill";
        QTest::newRow("bill ticked") << kDefault << (sentDone | 0x4000000 | 0x8000000) << false << 0 << 45000 << false << false << 180 << 14 << "Complete";
        QTest::newRow("billed date") << kDefault << (sentDone | 0x4000000) << false << 0 << 45000 << true << false << 180 << 14 << "Complete";
        QTest::newRow("nothing required") << 0u << 0u << false << 0 << 45000 << false << false << 180 << 14 << "Complete";
        // With a warning setting of 180 days, a review 180 days old warns and one 179 days old
        // does not.
        QTest::newRow("180 days old") << kDefault << 0u << false << 180 << -1 << false << false << 180 << 14 << "OldReview";
        QTest::newRow("179 days old") << kDefault << 0u << false << 179 << -1 << false << false << 180 << 14 << "PMP";
        // An older review and a warning setting of 0 each stop the warning, even at 400 days.
        QTest::newRow("old but an older review") << kDefault << 0u << false << 400 << -1 << false << true << 180 << 14 << "PMP";
        QTest::newRow("old, warning off") << kDefault << 0u << false << 400 << -1 << false << false << 0 << 14 << "PMP";
        QTest::newRow("no review date") << kDefault << 0u << false << -1 << -1 << false << false << 180 << 14 << "PMP";
        // Every bit complete still warns, so the age check comes before the stage checks.
        QTest::newRow("old and finished") << kDefault << 0xFFFFFFFFu << false << 400 << -1 << false << false << 180 << 14 << "OldReview";
        // A deceased patient skips straight to sending, billing and completion, whatever the age
        // or the other ticks.
        QTest::newRow("deceased, old") << kDefault << 0u << true << 400 << 45000 << false << false << 180 << 14 << "Send";
        QTest::newRow("deceased, sent") << kDefault << 0x2000000u << true << 400 << 45000 << false << false << 180 << 14 << "Bill";
        QTest::newRow("deceased, billed") << kDefault << 0x2000000u << true << 400 << 45000 << true << false << 180 << 14 << "Complete";
        // clang-format on
    }
    void iconKey() {
        QFETCH(quint32, required);
        QFETCH(quint32, complete);
        QFETCH(bool, deceased);
        QFETCH(int, reviewDaysAgo);
        QFETCH(int, sentDaysAgo);
        QFETCH(bool, billed);
        QFETCH(bool, older);
        QFETCH(int, warnDays);
        QFETCH(int, followDays);
        QFETCH(QString, key);
        // Dates late in the day, the clock in the morning: days are counted by the calendar.
        auto daysAgo = [](int days) {
            // At 23:30 fourteen days back, only 13 days and 10.5 hours have passed by 10:00 today,
            // yet the 14-day row still expects FollowUp.
            return days < 0 ? QDateTime() : QDateTime(kNow.date().addDays(-days), QTime(23, 30));
        };
        ReviewWorkflowFacts facts;
        facts.deceased = deceased;
        facts.reviewDate = daysAgo(reviewDaysAgo);
        facts.sent = daysAgo(sentDaysAgo);
        facts.billed = billed;
        WorkflowSettings settings;
        settings.warnReviewDaysOld = warnDays;
        settings.followUpDaysOld = followDays;
        QCOMPARE(WorkflowIconKey(required, complete, facts, older, settings, kNow), key);
    }

    // The row and the settings as the tree reads them from the database.
    void iconKeyFromDatabase() {
        addReview(63 | 768 | 4096 | 0x2000000);
        QVERIFY(database().execute(
            QStringLiteral("update Patient_Details set WorkflowRequired = ?, IVRDate = ?, "
                           "Sent = ? where ReviewID = ?"),
            {kDefault, kNow.date().addDays(-10), kNow.date().addDays(-20), kId}));
        db::Recordset pat(database());
        QVERIFY(openRow(pat, "Patient_Details"));
        const WorkflowMask req = MaskFromValue(pat.value(QStringLiteral("WorkflowRequired")));
        const WorkflowMask done = MaskFromValue(pat.value(QStringLiteral("WorkflowComplete")));
        QCOMPARE(WorkflowIconKey(req, done, pat, false), QStringLiteral("FollowUp"));
        QVERIFY(
            database().execute(QStringLiteral("update System_Parameters set FollowUpDaysOld = 21, "
                                              "WarnReviewDaysOld = 10")));
        // With a follow-up setting of 21, 20 days is not due, so Bill. Passing older as true
        // suppresses the 10-day warning, which would otherwise apply.
        QCOMPARE(WorkflowIconKey(req, done, pat, true), QStringLiteral("Bill"));
        // Changing the settings takes effect on the next call without reopening pat.
        QCOMPARE(WorkflowIconKey(req, done, pat, false), QStringLiteral("OldReview"));
        QVERIFY(database().execute(QStringLiteral("update Patient_Details set Deceased = True, "
                                                  "Billed = ?"),
                                   {kNow.date()}));
        // The requery is needed so pat sees the deceased flag and billed date written behind it.
        QVERIFY(pat.requery());
        QCOMPARE(WorkflowIconKey(req, done, pat, false), QStringLiteral("Complete"));
    }

    void applyNewReviewWorkflow_data() {
        QTest::addColumn<bool>("adding");
        // A new row is added through an open table with addNew.
        QTest::newRow("new row") << true;
        // Copying forward applies it over a row that carries the old review's masks.
        QTest::newRow("copied row") << false;
    }
    void applyNewReviewWorkflow() {
        QFETCH(bool, adding);
        const WorkflowMask def = kDefault | 0x1000000;
        QVERIFY(database().execute(
            QStringLiteral("update System_Parameters set WorkflowDefault = ?"), {MaskToLong(def)}));
        db::Recordset pat(database());
        if (adding) {
            QVERIFY(pat.openTable(QStringLiteral("Patient_Details")));
            QVERIFY(pat.addNew());
            QVERIFY(pat.setValue(QStringLiteral("ReviewID"), kId));
        } else {
            // The copied row starts with complete 0x0E00133F, manual 7 and an old Sent date, all
            // of which must be replaced.
            addReview(0x0E00133F);
            QVERIFY(database().execute(
                QStringLiteral("update Patient_Details set WorkflowManual = 7, Sent = ?"),
                {QDate(2020, 1, 1)}));
            QVERIFY(openRow(pat, "Patient_Details"));
        }
        // The function only sets fields on the current row; pat.update() writes them, in both the
        // add and the edit case.
        QVERIFY(ApplyNewReviewWorkflow(pat));
        QVERIFY2(pat.update(), qPrintable(pat.lastError().text));
        db::Recordset back(database());
        QVERIFY(openRow(back, "Patient_Details"));
        QCOMPARE(MaskFromValue(back.value(QStringLiteral("WorkflowRequired"))), def);
        QCOMPARE(MaskFromValue(back.value(QStringLiteral("WorkflowComplete"))), 0u);
        // 201326592 is 0x0C000000, so the old manual value 7 is replaced, not kept.
        QCOMPARE(MaskFromValue(back.value(QStringLiteral("WorkflowManual"))), 201326592u);
        // Sent is overwritten with this fixed stored value instead of keeping the copied date.
        QCOMPARE(db::Values::dateFromStorage(back.value(QStringLiteral("Sent"))),
                 QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestWorkflowCore)
#include "tst_workflow_core.moc"
