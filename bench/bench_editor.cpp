// Times the review editor as the program uses it: one editor opens (ShowPMP) and saves after
// one change (WriteDatabase) reviews with 30 medications and 10 tests each, several different
// ones in turn, in databases of 5,000, 20,000 and 100,000 other reviews with 10 medications
// and 2 tests each (100,000 reviews: about 1,000,000 medication rows). Then New Review
// (CreateReviewRecord: the six rows of a new review) and Next Review (CopyReviewForward of a
// review with 30 drugs and 10 tests) as the main window runs them. Prints the median of each
// for each size; the goal is an absolute one (under 50 ms whatever the size), so there is no
// second side.
//   build/bench/bench_editor [opens per size] [number of other reviews]...
#include "db/Database.h"
#include "editor/frmPMP.h"
#include "helpers/AppState.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "mainwindow/ReviewOps.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>

using namespace lumira;

namespace {

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Inserts one review: a Patient_Details row, a row holding only the ReviewID in each of three
// tables, one intervention record, one medication review, then `drugs` DRUGS rows and `tests`
// Test_Results rows. The index i spreads the details, so surnames repeat every 700 reviews. For
// example, i = 1234 gives Surname534, a birth date of 3 Nov 1964, and an IVRDate of 1 Jan 2024
// plus 34 days (4 Feb 2024).
void addReview(db::Database& d, const QString& id, const QString& nhid, int i, int drugs,
               int tests) {
    d.execute(QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                             "Gender, IVRDate, LstModDate, Deceased, WorkflowRequired, "
                             "WorkflowComplete, WorkflowManual) VALUES (?, ?, ?, ?, ?, 'F', ?, ?, "
                             "False, 251663167, 0, 201326592)"),
              {id, nhid, QStringLiteral("Surname%1").arg(i % 700), QStringLiteral("Given%1").arg(i),
               QDate(1930 + i % 60, 1 + i % 12, 1 + i % 28), QDate(2024, 1, 1).addDays(i % 300),
               QDateTime(QDate(2024, 1, 1).addDays(i % 300), QTime(10, 0))});
    for (const char* t : {"Patient_History", "Medical_Problems", "Therapy"})
        d.execute(QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (?)").arg(QLatin1String(t)),
                  {id});
    d.execute(QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID, REVIEWDATE, REC) "
                             "VALUES (?, #5 Mar 2024#, 'Reviewed with the GP')"),
              {id});
    d.execute(QStringLiteral("INSERT INTO Comprehensive_Med_Review (ReviewID, CMR_date, Findings) "
                             "VALUES (?, #5 Mar 2024#, 'Stable on current therapy')"),
              {id});
    // SeqAdd and SeqDisplay both count 1..drugs, so the display order matches the order the drugs
    // were added.
    for (int k = 0; k < drugs; ++k)
        d.execute(QStringLiteral("INSERT INTO DRUGS (NAME, STRENGTH, ReviewID, SeqAdd, SeqDisplay) "
                                 "VALUES (?, '1 mane', ?, ?, ?)"),
                  {QStringLiteral("Drug %1 100mg tablet").arg(k), id, k + 1, k + 1});
    // Test dates are stored as text and cycle from 01/02/2024 to 09/02/2024; k = 9 gives 01 again.
    for (int k = 0; k < tests; ++k)
        d.execute(QStringLiteral("INSERT INTO Test_Results (DATE, TEST, RESULT, ReviewID) VALUES "
                                 "(?, 'eGFR', '45 mL/min', ?)"),
                  {QStringLiteral("0%1/02/2024").arg(1 + k % 9), id});
}

// The vector is taken by value, so sorting leaves the caller's timings alone. For an even count
// this returns the upper of the two middle values (size 4 gives index 2), and an empty vector
// gives 0.
double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    // Unless the caller chose a platform, the offscreen one lets the editor's widgets be built
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt gives 0 for a non-number. With 0 runs the timing loops never execute and every median
    // prints 0.
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {5000, 20000, 100000};
    const int opened = 5; // different reviews, spread through the tables
    QTextStream out(stdout);
    out << "reviews with 30 drugs and 10 tests, " << opened << " different ones opened in turn, "
        << runs << " opens and saves per size" << Qt::endl;

    // ProgramDir points into the temporary directory, which is removed with dir when main returns.
    QTemporaryDir dir;
    state().ProgramDir = dir.path();
    for (const int others : sizes) {
        const QString path = dir.filePath(QStringLiteral("Lumira%1.mdb").arg(others));
        QString error;
        if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error)) {
            out << "cannot create the database: " << error << Qt::endl;
            return 1;
        }
        const QString nhid = newId();
        QStringList reviews;
        {
            db::Database d;
            d.open(path);
            d.execute(
                QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, 'Rosewood')"),
                {nhid});
            // All of a size's inserts go in one transaction, committed at the end.
            d.beginTrans();
            for (int i = 0; i < others; ++i) {
                // This picks the large reviews evenly through the table. With others = 5000 the
                // condition is i % 1001 == 500, which matches i = 500, 1501, 2502, 3503 and 4504,
                // giving five reviews. Each is inserted just before the small review of the same
                // index. Below 5 others the modulus is 1, so every index matches.
                if (i % (others / opened + 1) == others / (2 * opened)) {
                    reviews << newId();
                    addReview(d, reviews.last(), nhid, i, 30, 10);
                }
                addReview(d, newId(), nhid, i, 10, 2);
            }
            // With 0 others the loop never runs, so one large review is still added to have
            // something to open.
            if (reviews.isEmpty()) {
                reviews << newId();
                addReview(d, reviews.last(), nhid, 0, 30, 10);
            }
            d.commitTrans();
        }
        ReviewsDb().open(path);
        OpenSystemParameters();
        LoadReportSections();
        ui::ScriptedMessageBoxes boxes; // none expected; never wait for a person

        QVector<double> opens;
        QVector<double> saves;
        {
            frmPMP pmp;
            // A fixed size gives every open the same layout work.
            pmp.resize(1000, 750);
            state().CurrentNHID = nhid;
            QElapsedTimer t;
            for (int i = 0; i < runs; ++i) {
                // Cycling makes consecutive opens load different reviews; with 5 reviews and 15
                // runs, each is opened 3 times.
                state().CurrentReviewID = reviews.at(i % reviews.size());
                t.start();
                pmp.ShowPMP();
                opens << t.nsecsElapsed() / 1e6;
                // Queued events from the open are handled here, outside both the open's and the
                // save's timings.
                QCoreApplication::processEvents();
                // The text differs each run ("555 0", "555 1", ...), so every save has a real
                // change to write.
                pmp.txtPhone->setText(QStringLiteral("555 %1").arg(i));
                t.start();
                const bool ok = pmp.WriteDatabase();
                saves << t.nsecsElapsed() / 1e6;
                if (!ok) {
                    out << "the save failed" << Qt::endl;
                    return 1;
                }
            }
            pmp.HideAll();
        }
        QVector<double> news;
        QVector<double> nexts;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            // facility is passed by pointer, so it is reset to the home's NHID on each run.
            QString facility = nhid;
            QString id;
            db::Error error;
            t.start();
            // Every run adds rows for a new review and a copied one, so these timings are taken on
            // a database that grows over the runs.
            const bool created = CreateReviewRecord(ReviewsDb(), &facility, &id, &error);
            news << t.nsecsElapsed() / 1e6;
            t.start();
            const bool copied =
                CopyReviewForward(ReviewsDb(), reviews.at(i % reviews.size()), &id, &error);
            nexts << t.nsecsElapsed() / 1e6;
            // Failure is checked only after both timings have been recorded. A failed run stops
            // the program with exit code 1.
            if (!created || !copied) {
                out << "New or Next failed: " << error.text << Qt::endl;
                return 1;
            }
        }
        out << others << " other reviews: open (ShowPMP) median "
            << QString::number(median(opens), 'f', 2) << " ms, save after one change median "
            << QString::number(median(saves), 'f', 2) << " ms, New Review median "
            << QString::number(median(news), 'f', 2) << " ms, Next Review median "
            << QString::number(median(nexts), 'f', 2) << " ms" << Qt::endl;
        // Only the last recorded message's text is printed, even if several were shown.
        if (!boxes.shown().isEmpty())
            out << "unexpected message: " << boxes.last().text << Qt::endl;
        // Both shared connections are closed so the next size opens its own file.
        SystemParameters().close();
        ReviewsDb().close();
    }
    return 0;
}
