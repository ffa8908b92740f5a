/*
 * Prepares the global program state and a new reviews database for each main-window test, and
 * writes facilities and reviews straight into it with SQL. Db::setUp resets AppState, points it at
 * the temporary folder, fixes the sys clock at kNow, creates the database file, opens it through
 * ReviewsDb and then loads the system parameters. tearDown undoes these in reverse order.
 * ReviewRow carries the values addReview writes, EditorDouble records what is asked of the editor
 * link, and id builds identifier texts. setUp must run before any other Db method, and tearDown
 * must run before the Db and its folder are destroyed.
 */
#pragma once

// A reviews database in a temporary program folder, opened as the program's ReviewsDb, with the
// clock fixed; and a way to add reviews the way the editor leaves them.

#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/FormLinks.h"
#include "helpers/ReviewsDb.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace fixture {

// The one time the fixed clock returns, so date captions and age-based images come out the same on
// every run.
inline const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));
// The WorkflowRequired value a ReviewRow carries unless a test sets another; it is written
// unchanged.
inline constexpr qint64 kDefaultRequired = 0x0F00133F;

// Surname, name and dob are QVariant so that a row can hold SQL null (an empty QVariant) as well
// as text or a date; ivr fills both IVRDate and FstRevDate.
struct ReviewRow {
    QString id;
    QString nhid;
    QVariant surname;
    QVariant name;
    QVariant dob;
    QDate ivr;
    bool deceased = false;
    qint64 required = kDefaultRequired;
    qint64 complete = 0;
};

// The QTemporaryDir member removes its folder when the Db is destroyed, which is why the database
// is closed in tearDown first.
class Db {
public:
    QTemporaryDir dir;

    // Each step runs only if the one before it succeeded; the first failure makes the whole call
    // return false. Resetting AppState first drops anything a previous test left behind.
    bool setUp() {
        lumira::state() = lumira::AppState();
        lumira::state().ProgramDir = dir.path();
        lumira::state().AppTitle = QStringLiteral("Lumira Vers 1.0.0 - ");
        lumira::state().DateFormat = QStringLiteral("DD/MM/YYYY");
        sys::setClock([] { return kNow; });
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error)) {
            qWarning() << error;
            return false;
        }
        // A pharmacy name, so that the welcome window of a first start stays away.
        return lumira::ReviewsDb().open(path) &&
               lumira::ReviewsDb().execute(
                   QStringLiteral("UPDATE System_Parameters SET Company = 'Test Pharmacy'")) &&
               lumira::OpenSystemParameters();
    }
    // The parameters recordset is closed before the database it reads from. The clock is then
    // given an empty function in place of the fixed one.
    void tearDown() {
        lumira::SystemParameters().close();
        lumira::ReviewsDb().close();
        sys::setClock({});
        lumira::state() = lumira::AppState();
    }
    db::Database& db() { return lumira::ReviewsDb(); }

    // On failure the SQL text and the database's error text are logged, so a failing QVERIFY in a
    // test shows the cause.
    bool exec(const QString& sql, const QVariantList& params = {}) {
        if (db().execute(sql, params))
            return true;
        qWarning() << sql << db().lastError().text;
        return false;
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return db().scalar(sql, params);
    }
    // The table name is spliced into the SQL with arg, while id is bound as a parameter; callers
    // pass only table names written in the test.
    int count(const QString& table, const QString& id) {
        return scalar(QStringLiteral("SELECT Count(*) FROM %1 WHERE ReviewID = ?").arg(table), {id})
            .toInt();
    }

    bool addFacility(const QString& nhid, const QString& name) {
        return exec(QStringLiteral("INSERT INTO Nursing_home (NHID, Name) VALUES (?, ?)"),
                    {nhid, name});
    }
    // A review with its row in each of the six tables CreateReview fills.
    bool addReview(const ReviewRow& r, bool withIrf = true) {
        // FstRevDate repeats ivr, and 9:00 on that day becomes LstModDate. WorkflowManual is
        // always the same constant.
        if (!exec(
                QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                               "IVRDate, FstRevDate, LstModDate, Deceased, WorkflowRequired, "
                               "WorkflowComplete, WorkflowManual) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, 201326592)"),
                {r.id, r.nhid, r.surname, r.name, r.dob, r.ivr, r.ivr,
                 QDateTime(r.ivr, QTime(9, 0)), r.deceased, r.required, r.complete}))
            return false;
        // Without withIrf the Intervention_Record_Form row is left out, which gives a review whose
        // details are incomplete. The loop stops at the first failed insert and leaves the rows
        // written so far in place.
        QStringList tables{"Patient_History", "Medical_Problems", "Therapy",
                           "Comprehensive_Med_Review"};
        if (withIrf)
            tables << QStringLiteral("Intervention_Record_Form");
        for (const QString& t : tables)
            if (!exec(QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (?)").arg(t), {r.id}))
                return false;
        return true;
    }
};

// The review editor as the main window and the options window see it: records its calls.
class EditorDouble : public lumira::ReviewEditorLink {
public:
    // Names of the overridden methods in the order they were called.
    QStringList calls;
    // NewReview and CurrentReviewID as they stood when ShowPMP ran, kept because the state changes
    // afterwards.
    bool newReviewAtShow = false;
    QString reviewAtShow;
    // The value WriteDatabase returns; setting it to false makes the save fail.
    bool saves = true;
    // The widget window() hands out; the double itself never shows it.
    QWidget widget;
    void Home() override { calls << QStringLiteral("Home"); }
    void ShowPMP() override {
        calls << QStringLiteral("ShowPMP");
        newReviewAtShow = lumira::state().NewReview;
        reviewAtShow = lumira::state().CurrentReviewID;
    }
    bool WriteDatabase() override {
        calls << QStringLiteral("WriteDatabase");
        return saves;
    }
    QWidget* window() override { return &widget; }
    void HideSections() override { calls << QStringLiteral("HideSections"); }
    bool InitDoctorDictionary() override {
        calls << QStringLiteral("InitDoctorDictionary");
        return true;
    }
};

// Identifier texts that sort in the order they are numbered.
inline QString id(int n) {
    // n is padded with zeros to 12 decimal digits. For example, id(7) ends in 000000000007 and
    // id(12) ends in 000000000012, so text order matches number order.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

} // namespace fixture
