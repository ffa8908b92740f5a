// Times the main program's start-up steps (everything before the five-second hand-over:
// databases checked and opened, servers started, the editor and the main window loaded, the
// dictionaries told their tables; the phrases load in the servers afterwards), apart from them
// the filling of the main window's tree, which the program does during the hand-over wait, and
// the database operations they rest on, on reviews databases of 5,000, 20,000 and 100,000
// reviews with 10 medication rows each (100,000 reviews: 1,000,000 rows), in a program folder
// holding the build's own executables, templates and drug list. Each start is a process of its
// own, as the program starts, and ends with the program's own shut-down. Two kinds of start
// are timed three times each: after a clean end of the program (the databases unchanged since
// it checked them), and after another program wrote the reviews database (its stamp removed:
// the check reads every page). The goal is absolute (under 300 ms whatever the size), so there
// is no second side. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//   build/bench/bench_startup [reviews]...
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ReviewsDb.h"
#include "startup/Databases.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "startup/frmLoad.h"
#include "store/DatabaseCheck.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>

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

// A program folder with the build's executables, templates and drug list, and a reviews
// database filled by another program.
void prepare(const QString& folder, int reviews, QTextStream& out) {
    const QDir dir(folder);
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
    out << "reviews: " << reviews << " (" << reviews * 10 << " medication rows), filled in "
        << t.elapsed() << " ms\n";
    out.flush();
}

// One start-up in the program folder, then the program's shut-down; false when the steps
// failed. Prints the time of the steps alone on the first line.
bool startUp(const QString& folder, QTextStream& out) {
    state().ProgramDir = folder;
    ui::ScriptedMessageBoxes boxes;
    setProcessEnd([]() {});
    QElapsedTimer t;
    t.start();
    auto* load = new frmLoad();
    const bool ok = load->Activate();
    const qint64 stepsMs = t.elapsed();
    // What the program does on the hand-over's first tick, timed apart.
    t.restart();
    load->FillMainWindow();
    const qint64 fillMs = t.elapsed();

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
    t.restart();
    ShutDown();
    const qint64 endMs = t.elapsed();

    out << stepsMs << "\n";
    out << "    start-up steps to 'Loaded.' (then the 5 s hand-over): " << stepsMs << " ms"
        << (ok ? "" : " (FAILED)") << "; shut-down " << endMs << " ms\n";
    out << "    then, during the hand-over wait, the main window's tree filled: " << fillMs
        << " ms\n";
    if (!ok && !boxes.shown().isEmpty())
        out << "    message: " << boxes.last().text << "\n";
    out << "    then open Patient_Details ordered (" << rows << " rows): " << openMs << " ms\n";
    out << "    then open DRUGS as a table and order by DrugDisplayOrder: " << drugsMs << " ms\n";
    out.flush();
    return ok;
}

// Runs this program again with the arguments; its output, the first line apart, goes on.
bool child(const QStringList& arguments, qint64* firstLine, QTextStream& out) {
    QProcess one;
    one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    one.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = one.waitForFinished(-1);
    QByteArray output = one.readAllStandardOutput();
    if (firstLine) {
        const int eol = output.indexOf('\n');
        *firstLine = output.left(eol).toLongLong();
        output = output.mid(eol + 1);
    }
    out << QString::fromLocal8Bit(output);
    out.flush();
    return finished && one.exitStatus() == QProcess::NormalExit && one.exitCode() == 0;
}

qint64 median(QList<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.value(v.size() / 2);
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.value(0) == QLatin1String("--fill")) {
        prepare(args.value(1), args.value(2).toInt(), out);
        return 0;
    }
    if (args.value(0) == QLatin1String("--start"))
        return startUp(args.value(1), out) ? 0 : 1;

    QList<int> sizes;
    for (const QString& a : std::as_const(args))
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {5000, 20000, 100000};
    bool ok = true;
    for (const int reviews : sizes) {
        QTemporaryDir dir;
        ok =
            child({QStringLiteral("--fill"), dir.path(), QString::number(reviews)}, nullptr, out) &&
            ok;
        const QString stamp =
            CheckedStampPath(QDir(dir.path()).filePath(QStringLiteral("Lumira.mdb")));
        // The fill was another program's write: the first start checks every page.
        for (const bool afterCleanEnd : {false, true}) {
            out << (afterCleanEnd ? "  after a clean end of the program (databases unchanged):\n"
                                  : "  after another program wrote the reviews database (every "
                                    "page checked):\n");
            QList<qint64> steps;
            for (int run = 0; run < 3; ++run) {
                if (!afterCleanEnd)
                    QFile::remove(stamp);
                else if (!QFileInfo::exists(stamp))
                    out << "    (no stamp left by the last end: every page checked)\n";
                qint64 ms = 0;
                ok = child({QStringLiteral("--start"), dir.path()}, &ms, out) && ok;
                steps << ms;
            }
            out << "    median of the start-up steps: " << median(steps) << " ms\n";
        }
    }
    return ok ? 0 : 1;
}
