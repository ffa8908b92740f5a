// Times the main program's start-up steps (everything before the five-second hand-over) and
// the database operations they rest on, on a reviews database of a realistic size.
//   build/bench/bench_startup [reviews]
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "startup/Databases.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "startup/frmLoad.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

using namespace lumira;

namespace {

void fill(const QString& path, int reviews) {
    db::Database d;
    d.open(path);
    d.beginTrans();
    for (int i = 0; i < reviews; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        d.execute(QStringLiteral("INSERT INTO Patient_Details (Surname, Name, DOB, IVRDate, "
                                 "LstModDate, ReviewID, NHID, Deceased, WorkflowRequired, "
                                 "WorkflowComplete, WorkflowManual) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                 "False, 0, 0, 0)"),
                  {QStringLiteral("Surname%1").arg(i % 700), QStringLiteral("Given%1").arg(i),
                   QDate(1930 + i % 60, 1 + i % 12, 1 + i % 28),
                   QDate(2020, 1, 1).addDays(i % 2000),
                   QDateTime(QDate(2024, 1, 1).addDays(i % 700), QTime(10, 0)), id,
                   QStringLiteral("NH%1").arg(i % 12)});
        for (int k = 0; k < 8; ++k)
            d.execute(
                QStringLiteral(
                    "INSERT INTO DRUGS (NAME, ReviewID, SeqAdd, SeqDisplay) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("Drug %1 100mg tablet").arg(k), id, k + 1, k + 1});
    }
    d.commitTrans();
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    QApplication app(argc, argv);
    const int reviews = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    QTemporaryDir dir;
    const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
    for (const char* f : {"LMBlank.mdb", "LMNtsBlk.mdb", "lmhelp", "BWLogo2.avi"})
        QFile::link(bin.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)));
    QFile::copy(bin.filePath(QStringLiteral("LMBlank.mdb")),
                dir.filePath(QStringLiteral("Lumira.mdb")));
    QFile::copy(bin.filePath(QStringLiteral("LMNtsBlk.mdb")),
                dir.filePath(QStringLiteral("LMNotes.mdb")));
    QElapsedTimer t;
    t.start();
    fill(dir.filePath(QStringLiteral("Lumira.mdb")), reviews);
    const qint64 fillMs = t.elapsed();

    state().ProgramDir = dir.path();
    ui::ScriptedMessageBoxes boxes;
    setProcessEnd([]() {});
    t.restart();
    auto* load = new frmLoad();
    const bool ok = load->Activate();
    const qint64 stepsMs = t.elapsed();

    t.restart();
    db::Recordset rs(ReviewsDb());
    rs.open(QStringLiteral("select * from Patient_Details order by lstmoddate"));
    const int rows = rs.recordCount();
    const qint64 openMs = t.elapsed();
    t.restart();
    db::Recordset drugs(ReviewsDb());
    drugs.openTable(QStringLiteral("DRUGS"));
    drugs.setIndex(QStringLiteral("DrugDisplayOrder"));
    const qint64 drugsMs = t.elapsed();
    rs.close();
    drugs.close();
    ShutDown();

    QTextStream out(stdout);
    out << "reviews: " << reviews << " (" << reviews * 8 << " medication rows), filled in "
        << fillMs << " ms\n";
    out << "start-up steps to 'Loaded.' (then the 5 s hand-over): " << stepsMs << " ms"
        << (ok ? "" : " (FAILED)") << "\n";
    out << "open Patient_Details ordered (" << rows << " rows): " << openMs << " ms\n";
    out << "open DRUGS as a table and order by DrugDisplayOrder: " << drugsMs << " ms\n";
    return ok ? 0 : 1;
}
