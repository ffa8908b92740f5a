// Times the main program's start-up steps (everything before the five-second hand-over:
// databases checked and opened, servers started, phrases loaded) and the database operations
// they rest on, on reviews databases of 5,000, 20,000 and 100,000 reviews with 10 medication
// rows each (100,000 reviews: 1,000,000 rows), in a program folder holding the build's own
// executables, templates and drug list. The goal is absolute (under 300 ms whatever the
// size), so there is no second side. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//   build/bench/bench_startup [reviews]...
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ReviewsDb.h"
#include "startup/Databases.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "startup/frmLoad.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
        for (int k = 0; k < 10; ++k)
            d.execute(
                QStringLiteral(
                    "INSERT INTO DRUGS (NAME, ReviewID, SeqAdd, SeqDisplay) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("Drug %1 100mg tablet").arg(k), id, k + 1, k + 1});
    }
    d.commitTrans();
}

// One start-up on a fresh program folder; false when the steps failed.
bool startUp(int reviews, QTextStream& out) {
    QTemporaryDir dir;
    const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
    // Everything the program folder holds but the data: executables, templates, drug list.
    for (const QString& f : bin.entryList(QDir::Files)) {
        if (f.startsWith(QLatin1String("Lumira.mdb")) || f.startsWith(QLatin1String("LMNotes.mdb")))
            continue;
        QFile::link(bin.filePath(f), dir.filePath(f));
    }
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

    out << "reviews: " << reviews << " (" << reviews * 10 << " medication rows), filled in "
        << fillMs << " ms\n";
    out << "  start-up steps to 'Loaded.' (then the 5 s hand-over): " << stepsMs << " ms"
        << (ok ? "" : " (FAILED)") << "\n";
    if (!ok && !boxes.shown().isEmpty())
        out << "  message: " << boxes.last().text << "\n";
    out << "  open Patient_Details ordered (" << rows << " rows): " << openMs << " ms\n";
    out << "  open DRUGS as a table and order by DrugDisplayOrder: " << drugsMs << " ms\n";
    out.flush();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {5000, 20000, 100000};
    QTextStream out(stdout);
    if (sizes.size() == 1)
        return startUp(sizes.first(), out) ? 0 : 1;
    // Each size in a process of its own, as the program starts: nothing left from the last.
    bool ok = true;
    for (const int reviews : sizes) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(), {QString::number(reviews)});
        ok = one.waitForFinished(-1) && one.exitStatus() == QProcess::NormalExit &&
             one.exitCode() == 0 && ok;
    }
    return ok ? 0 : 1;
}
