// Times the review editor on a review with 30 medications and 10 tests, in a database of a
// realistic size: opening the review (ShowPMP) and saving it after one change (WriteDatabase).
//   build/bench/bench_editor [runs] [other reviews]
#include "db/Database.h"
#include "editor/frmPMP.h"
#include "helpers/AppState.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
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
    for (int k = 0; k < drugs; ++k)
        d.execute(QStringLiteral("INSERT INTO DRUGS (NAME, STRENGTH, ReviewID, SeqAdd, SeqDisplay) "
                                 "VALUES (?, '1 mane', ?, ?, ?)"),
                  {QStringLiteral("Drug %1 100mg tablet").arg(k), id, k + 1, k + 1});
    for (int k = 0; k < tests; ++k)
        d.execute(QStringLiteral("INSERT INTO Test_Results (DATE, TEST, RESULT, ReviewID) VALUES "
                                 "(?, 'eGFR', '45 mL/min', ?)"),
                  {QStringLiteral("0%1/02/2024").arg(1 + k % 9), id});
}

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 31;
    const int others = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    state().ProgramDir = dir.path();
    const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
    QString error;
    if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error)) {
        out << "cannot create the database: " << error << Qt::endl;
        return 1;
    }
    const QString nhid = newId();
    const QString review = newId();
    {
        db::Database d;
        d.open(path);
        d.execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, 'Rosewood')"),
                  {nhid});
        d.beginTrans();
        for (int i = 0; i < others; ++i)
            addReview(d, newId(), nhid, i, 8, 2);
        addReview(d, review, nhid, 1, 30, 10);
        d.commitTrans();
    }
    ReviewsDb().open(path);
    OpenSystemParameters();
    LoadReportSections();
    ui::ScriptedMessageBoxes boxes; // none expected; never wait for a person

    frmPMP pmp;
    pmp.resize(1000, 750);
    state().CurrentReviewID = review;
    state().CurrentNHID = nhid;
    QVector<double> opens;
    QVector<double> saves;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        pmp.ShowPMP();
        opens << t.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        pmp.txtPhone->setText(QStringLiteral("555 %1").arg(i));
        t.start();
        const bool ok = pmp.WriteDatabase();
        saves << t.nsecsElapsed() / 1e6;
        if (!ok) {
            out << "the save failed" << Qt::endl;
            return 1;
        }
    }
    out << "review with 30 drugs and 10 tests, " << others << " other reviews, " << runs << " runs"
        << Qt::endl;
    out << "open (ShowPMP):        median " << QString::number(median(opens), 'f', 2) << " ms"
        << Qt::endl;
    out << "save after one change: median " << QString::number(median(saves), 'f', 2) << " ms"
        << Qt::endl;
    if (!boxes.shown().isEmpty())
        out << "unexpected message: " << boxes.last().text << Qt::endl;
    pmp.HideAll();
    SystemParameters().close();
    ReviewsDb().close();
    return 0;
}
