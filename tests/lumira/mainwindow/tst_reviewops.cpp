/*
 * Checks the review record operations against a fresh fixture database for each test: choosing a
 * facility for a new review, creating, copying forward and deleting a review, marking a patient
 * deceased, moving a patient's reviews, and the next print counter. init() also installs a
 * counting GUID generator, so the review IDs the code under test makes are known in advance.
 * Failure paths use a temporary trigger that aborts inserts on one table, and then show that no
 * partial review is left. Each helper reads single columns back by ReviewID, so every assertion
 * looks at one stored value.
 */
#include "MainWindowFixture.h"

#include "db/Values.h"
#include "helpers/NewGuidText.h"
#include "mainwindow/ReviewOps.h"
#include "workflow/WorkflowCore.h"

#include <sqlite3.h>

using namespace lumira;
using fixture::id;

// Each slot runs between init() and cleanup(), so no test sees another's rows or GUID counter.
class TestReviewOps : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<fixture::Db> m_db;

    // Returns one column of the row with this ReviewID; table and column are pasted into the SQL
    // text, so only fixed literals may be passed, while the ID is bound as a parameter.
    QVariant field(const char* table, const char* name, const QString& reviewId) {
        return m_db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ReviewID = ?")
                                .arg(QLatin1String(name), QLatin1String(table)),
                            {reviewId});
    }
    QDateTime dateField(const char* table, const char* name, const QString& reviewId) {
        // Passes the raw stored value through the storage date conversion, so tests compare
        // QDateTime values and not the stored form.
        return db::Values::dateFromStorage(field(table, name, reviewId));
    }
    // A trigger that makes every insert into the table fail, as a full disk or a lock would.
    void breakInserts(const char* table) {
        // The trigger name is fixed, so a second call in one test would fail on the duplicate
        // name; TEMP keeps it on this connection only, and RAISE(ABORT) carries the 'disk full'
        // text into the error.
        const QByteArray sql = QByteArray("CREATE TEMP TRIGGER broken BEFORE INSERT ON ") + table +
                               " BEGIN SELECT RAISE(ABORT, 'disk full'); END";
        // On failure the macro returns from this helper only, but the test is still marked failed.
        QCOMPARE(sqlite3_exec(m_db->db().handle(), sql.constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }

private slots:
    void init() {
        m_db = std::make_unique<fixture::Db>();
        QVERIFY(m_db->setUp());
        // The counter lives in the generator: init() returns before the test calls it.
        setGuidGenerator([n = 0]() mutable {
            // Successive calls yield id(1000), id(1001) and so on, apart from the fixture IDs used
            // for rows.
            return QUuid::fromString(QStringLiteral("{%1}").arg(id(1000 + n++)));
        });
    }
    void cleanup() {
        // The generator is cleared before the database goes, so no later test uses this test's
        // counter.
        setGuidGenerator({});
        m_db->tearDown();
        m_db.reset();
    }

    void facilityForNewReview_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        // Facilities get id(1), id(2), id(3) in list order, and a current facility that exists is
        // kept as it is.
        QTest::newRow("current facility") << QStringList{"DMMR", "Elm", "Oak"} << id(3) << id(3);
        // id(99) names no facility, so the first one whose name is not a home one wins: "DMMR" is
        // skipped and Elm, id(2), is taken.
        QTest::newRow("current unknown: first not a home one")
            << QStringList{"DMMR", "Elm", "Oak"} << id(99) << id(2);
        // "a DMMR" is also passed over, so the home test is not only an exact match on the name.
        QTest::newRow("none chosen") << QStringList{"a DMMR", "Zed"} << QString() << id(2);
        // When every name is a home one, the first facility, id(1), is still returned.
        QTest::newRow("only home ones") << QStringList{"DMMR", "DMMR north"} << QString() << id(1);
        // With no facilities the result is an empty string, even though a current ID was given.
        QTest::newRow("no facility") << QStringList{} << id(1) << QString();
    }
    void facilityForNewReview() {
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(m_db->addFacility(id(i + 1), names[i]));
        QCOMPARE(FacilityForNewReview(m_db->db(), current), expected);
    }

    void createReview() {
        QVERIFY(m_db->addFacility(id(1), QStringLiteral("Elm")));
        QString nhid = id(1), reviewId;
        db::Error error;
        QVERIFY(CreateReviewRecord(m_db->db(), &nhid, &reviewId, &error));
        // A UUID in text form without braces has 36 characters.
        QCOMPARE(reviewId.size(), 36);
        for (const char* t : {"Patient_Details", "Patient_History", "Medical_Problems", "Therapy",
                              "Intervention_Record_Form", "Comprehensive_Med_Review"})
            QCOMPARE(m_db->count(QLatin1String(t), reviewId), 1);
        // Every review table but DMMR gets exactly one row; DMMR gets none at creation.
        QCOMPARE(m_db->count(QStringLiteral("DMMR"), reviewId), 0);
        // Review dates are stored at midnight of the fixture's day, while LstModDate, checked
        // below, keeps the full fixture time.
        const QDateTime today(fixture::kNow.date(), QTime(0, 0));
        QCOMPARE(field("Patient_Details", "NHID", reviewId).toString(), id(1));
        for (const char* f : {"FstRevDate", "LstRevDate", "IVRDate"})
            QCOMPARE(dateField("Patient_Details", f, reviewId), today);
        QCOMPARE(dateField("Patient_Details", "LstModDate", reviewId), fixture::kNow);
        QCOMPARE(dateField("Intervention_Record_Form", "REVIEWDATE", reviewId), today);
        QCOMPARE(dateField("Comprehensive_Med_Review", "CMR_date", reviewId), today);
        QCOMPARE(field("Patient_Details", "WorkflowRequired", reviewId).toLongLong(),
                 fixture::kDefaultRequired);
        QCOMPARE(field("Patient_Details", "WorkflowManual", reviewId).toLongLong(), 201326592);
    }

    // A failing statement leaves no part of a review behind.
    void createReviewIsWholeOrNothing() {
        // With inserts into Comprehensive_Med_Review aborted, the other tables must still end
        // empty, whatever order the inserts run in.
        breakInserts("Comprehensive_Med_Review");
        QString nhid, reviewId;
        db::Error error;
        QVERIFY(!CreateReviewRecord(m_db->db(), &nhid, &reviewId, &error));
        QVERIFY(error.isSet());
        // The out ID stays empty on failure, so callers cannot select a review that was never
        // stored.
        QVERIFY(reviewId.isEmpty());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details")).toInt(), 0);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Therapy")).toInt(), 0);
    }

    void copyForward() {
        QVERIFY(m_db->addFacility(id(1), QStringLiteral("Elm")));
        const QString old = id(1);
        // The quote in the surname checks that copied text is bound rather than spliced into SQL.
        fixture::ReviewRow r{old,
                             id(1),
                             QStringLiteral("O'Brien"),
                             QStringLiteral("Ann"),
                             QDate(1930, 2, 1),
                             QDate(2023, 6, 1)};
        r.complete = 0x0E00133F;
        QVERIFY(m_db->addReview(r));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET DocKey = 'DR1', Billed = ?, "
                                          "RelSocHist = '' WHERE ReviewID = ?"),
                           {QDate(2023, 7, 1), old}));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_History SET SigMedHist = 'angina' WHERE "
                                          "ReviewID = ?"),
                           {old}));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Comprehensive_Med_Review SET Findings = 'x' "
                                          "WHERE ReviewID = ?"),
                           {old}));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Intervention_Record_Form SET REC = 'y' WHERE "
                                          "ReviewID = ?"),
                           {old}));
        // Drug i gets SeqAdd 10+i and SeqDisplay i*1.5, so the copies can be checked by sum and by
        // one row.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(m_db->exec(
                QStringLiteral("INSERT INTO DRUGS (NAME, SeqAdd, SeqDisplay, ModDate, "
                               "ReviewID) VALUES (?, ?, ?, ?, ?)"),
                {QStringLiteral("drug %1").arg(i), 10 + i, i * 1.5, QDate(2023, 5, i), old}));
        QVERIFY(
            m_db->exec(QStringLiteral("INSERT INTO Test_Results (TEST, RESULT, ReviewID) VALUES "
                                      "('eGFR', '45', ?)"),
                       {old}));
        // A DMMR row is seeded so the copy has to carry over the table that creation leaves empty.
        QVERIFY(m_db->exec(
            QStringLiteral("INSERT INTO DMMR (Addr1, ReviewID) VALUES ('1 High St', ?)"), {old}));

        QString fresh;
        db::Error error;
        QVERIFY2(CopyReviewForward(m_db->db(), old, &fresh, &error), qPrintable(error.text));
        // The copy gets a new GUID from the generator, so it never reuses the old ID.
        QVERIFY(fresh != old);
        QCOMPARE(field("Patient_Details", "Surname", fresh).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(field("Patient_Details", "NHID", fresh).toString(), id(1));
        QCOMPARE(dateField("Patient_Details", "DOB", fresh).date(), QDate(1930, 2, 1));
        // The first review date carries over, but IVRDate, below, is reset to the fixture's day.
        QCOMPARE(dateField("Patient_Details", "FstRevDate", fresh).date(), QDate(2023, 6, 1));
        QCOMPARE(dateField("Patient_Details", "IVRDate", fresh).date(), fixture::kNow.date());
        QCOMPARE(dateField("Patient_Details", "Billed", fresh).date(), QDate(2023, 7, 1));
        // Only the doctor and the medical history are there to see; the rest starts again.
        QCOMPARE(field("Patient_Details", "WorkflowComplete", fresh).toLongLong(), 1 + 4);
        // The manual mask is reset to the same value a new review gets, not copied from the old
        // row.
        QCOMPARE(field("Patient_Details", "WorkflowManual", fresh).toLongLong(), 201326592);
        // Sent is reset to 1899-12-31 in the copy.
        QCOMPARE(dateField("Patient_Details", "Sent", fresh).date(), QDate(1899, 12, 31));
        QCOMPARE(field("Patient_History", "SigMedHist", fresh).toString(),
                 QStringLiteral("angina"));
        // Findings and REC are cleared and CMR_date is set to today, so the review body starts
        // again.
        QVERIFY(field("Comprehensive_Med_Review", "Findings", fresh).isNull());
        QVERIFY(field("Intervention_Record_Form", "REC", fresh).isNull());
        QCOMPARE(dateField("Comprehensive_Med_Review", "CMR_date", fresh).date(),
                 fixture::kNow.date());
        QCOMPARE(m_db->count(QStringLiteral("DRUGS"), fresh), 5);
        // All five drugs are copied with their SeqAdd kept: 11+12+13+14+15 = 65.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Sum(SeqAdd) FROM DRUGS WHERE ReviewID = ?"),
                              {fresh})
                     .toInt(),
                 11 + 12 + 13 + 14 + 15);
        // Display order is kept too: drug 4 had 4 * 1.5 = 6.0.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT SeqDisplay FROM DRUGS WHERE ReviewID = ? AND "
                                             "NAME = 'drug 4'"),
                              {fresh})
                     .toDouble(),
                 6.0);
        QCOMPARE(m_db->count(QStringLiteral("Test_Results"), fresh), 1);
        QCOMPARE(field("DMMR", "Addr1", fresh).toString(), QStringLiteral("1 High St"));
        // The old review is as it was.
        QCOMPARE(m_db->count(QStringLiteral("DRUGS"), old), 5);
        QCOMPARE(field("Patient_Details", "WorkflowComplete", old).toLongLong(), 0x0E00133F);
        QCOMPARE(field("Comprehensive_Med_Review", "Findings", old).toString(),
                 QStringLiteral("x"));
    }

    void copyForwardIsWholeOrNothing() {
        const QString old = id(1);
        QVERIFY(m_db->addReview({old, id(9), QStringLiteral("Ng"), QStringLiteral("Bo"), QVariant(),
                                 QDate(2023, 6, 1)}));
        // The DMMR row makes the copy reach a DMMR insert, which the trigger below aborts.
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DMMR (Addr1, ReviewID) VALUES ('x', ?)"),
                           {old}));
        breakInserts("DMMR");
        QString fresh;
        db::Error error;
        QVERIFY(!CopyReviewForward(m_db->db(), old, &fresh, &error));
        // The message from the trigger's RAISE reaches error.text.
        QVERIFY(error.text.contains(QStringLiteral("disk full")));
        // One review row per table means the copied rows before the failure were rolled back.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details")).toInt(), 1);
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Count(*) FROM Intervention_Record_Form")).toInt(),
            1);
    }

    void deleteReview() {
        // Two reviews, each with one DMMR, DRUGS and Test_Results row, so each review table holds
        // exactly one row per review.
        for (int n : {1, 2})
            QVERIFY(m_db->addReview({id(n), id(9), QStringLiteral("Ng"), QStringLiteral("Bo"),
                                     QVariant(), QDate(2023, n, 1)}));
        for (int n : {1, 2}) {
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DMMR (Addr1, ReviewID) VALUES ('x', ?)"),
                               {id(n)}));
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO DRUGS (NAME, ReviewID) VALUES ('x', ?)"),
                               {id(n)}));
            QVERIFY(m_db->exec(
                QStringLiteral("INSERT INTO Test_Results (TEST, ReviewID) VALUES ('x', ?)"),
                {id(n)}));
        }
        db::Error error;
        QVERIFY(DeleteReviewRecord(m_db->db(), id(1), &error));
        // Every table in ReviewTables() loses all of id(1)'s rows and keeps id(2)'s.
        for (const QString& t : ReviewTables()) {
            QCOMPARE(m_db->count(t, id(1)), 0);
            QCOMPARE(m_db->count(t, id(2)), 1);
        }
    }

    void deceasedAndMove_data() {
        QTest::addColumn<QVariant>("surname");
        QTest::addColumn<QVariant>("name");
        QTest::newRow("plain") << QVariant(QStringLiteral("Smith"))
                               << QVariant(QStringLiteral("Ann"));
        // Single and double quotes in names must match as values, not break the SQL.
        QTest::newRow("quotes") << QVariant(QStringLiteral("O'Brien \"Jr\""))
                                << QVariant(QStringLiteral("D'Arcy"));
        // A null given name must still match rows whose given name is null.
        QTest::newRow("no given name") << QVariant(QStringLiteral("Smith")) << QVariant();
    }
    void deceasedAndMove() {
        QFETCH(QVariant, surname);
        QFETCH(QVariant, name);
        // Two reviews in facility 1, one in facility 2, another patient in facility 1.
        QVERIFY(
            m_db->addReview({id(1), id(91), surname, name, QDate(1930, 1, 1), QDate(2023, 1, 1)}));
        QVERIFY(
            m_db->addReview({id(2), id(91), surname, name, QDate(1930, 1, 1), QDate(2023, 2, 1)}));
        QVERIFY(
            m_db->addReview({id(3), id(92), surname, name, QDate(1930, 1, 1), QDate(2023, 3, 1)}));
        QVERIFY(m_db->addReview(
            {id(4), id(91), QStringLiteral("Other"), name, QDate(1930, 1, 1), QDate(2023, 3, 1)}));
        int changed = 0;
        db::Error error;
        // Marking deceased matches surname, given name and facility: id(1) and id(2) change, while
        // id(3) (another facility) and id(4) (another surname) do not.
        QVERIFY(SetPatientDeceased(m_db->db(), surname, name, id(91), true, &changed, &error));
        QCOMPARE(changed, 2);
        QCOMPARE(field("Patient_Details", "Deceased", id(1)).toBool(), true);
        QCOMPARE(field("Patient_Details", "Deceased", id(2)).toBool(), true);
        QCOMPARE(field("Patient_Details", "Deceased", id(3)).toBool(), false);
        QCOMPARE(field("Patient_Details", "Deceased", id(4)).toBool(), false);
        // Each changed row also gets the fixture time as its last modified date.
        QCOMPARE(dateField("Patient_Details", "LstModDate", id(1)), fixture::kNow);

        int moved = 0;
        // The move matches surname, given name and date of birth across facilities, so id(1),
        // id(2) and id(3) move to id(93), while id(4), another surname, stays at id(91).
        QVERIFY(MovePatientReviews(m_db->db(), surname, name, QDate(1930, 1, 1), id(93), &moved,
                                   &error));
        QCOMPARE(moved, 3); // every facility
        QCOMPARE(field("Patient_Details", "NHID", id(4)).toString(), id(91));
    }

    // A patient without a date of birth can still be moved.
    void moveWithoutDateOfBirth() {
        QVERIFY(m_db->addReview({id(1), id(91), QStringLiteral("Ng"), QStringLiteral("Bo"),
                                 QVariant(), QDate(2023, 1, 1)}));
        QVERIFY(m_db->addReview({id(2), id(91), QStringLiteral("Ng"), QStringLiteral("Bo"),
                                 QDate(1950, 1, 1), QDate(2023, 1, 1)}));
        int moved = 0;
        db::Error error;
        // A null date of birth matches only id(1), which has no birth date; id(2), born 1950,
        // stays.
        QVERIFY(MovePatientReviews(m_db->db(), QStringLiteral("Ng"), QStringLiteral("Bo"),
                                   QVariant(), id(92), &moved, &error));
        QCOMPARE(moved, 1);
        QCOMPARE(field("Patient_Details", "NHID", id(1)).toString(), id(92));
    }

    void printSynch_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("next");
        // A null counter starts at 1, and a stored value steps up by one.
        QTest::newRow("null") << QVariant() << 1;
        QTest::newRow("5") << QVariant(5) << 6;
        QTest::newRow("16777215") << QVariant(16777215) << 16777216;
        // 16777215 still steps to 16777216, but 16777216 wraps back to 1.
        QTest::newRow("16777216") << QVariant(16777216) << 1;
    }
    void printSynch() {
        QFETCH(QVariant, stored);
        QFETCH(int, next);
        QCOMPARE(NextPrintSynch(stored), next);
    }
};

// Runs with a core application only, since these operations need no GUI.
QTEST_GUILESS_MAIN(TestReviewOps)
#include "tst_reviewops.moc"
