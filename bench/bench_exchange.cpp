// Review exchange files against sqlite3's own dump of the same rows: 5,000 generated reviews
// (about 10 drugs and 5 tests each, one in three with home review details, realistic texts)
// exported, imported into an empty database, and imported again over themselves with the
// file's version kept. The anchor: sqlite3's .dump of the same tables, and the dump's rows
// (.dump --data-only) loaded by the sqlite3 shell into a new file made with the program's own
// schema (the same tables, indexes and rules, so the same triggers run on every row), with the
// layer's settings (WAL, synchronous FULL, 64 MB page cache, temporaries in memory) in one
// transaction, as the import runs in one; and, as the engine's floor for those rows under
// those rules, the same tables copied into such a file by INSERT ... SELECT (nothing parsed
// or prepared per row). Times are wall and processor time; the shell's processor time is
// its own (a child process), read after it ends.
//   build/bench/bench_exchange [reviews]
//   build/bench/bench_exchange --seeds DIR   writes small real exports for the fuzz corpus
// LUMIRA_BENCH_CACHE_MB=N gives the importing connection an N MB page cache first.
#include "../tests/support/ReviewData.h"

#include "exchange/clsImportExportLM.h"

#include "helpers/AppState.h"
#include "mainwindow/ReviewOps.h"

#include "db/Database.h"
#include "store/ReviewSchema.h"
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
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

QTextStream out(stdout);

// The facilities and every table that holds a review's rows.
const QStringList kTables = QStringList{"Nursing_home"} + lumira::ReviewTables();

bool makeDb(const QString& path, db::Database& d) {
    QString error;
    if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error)) {
        out << "cannot create " << path << ": " << error << Qt::endl;
        return false;
    }
    return d.open(path);
}

bool generate(db::Database& d, int reviews, int facilities, quint32 seed) {
    QRandomGenerator rng(seed);
    reviewdata::Generated g;
    return d.beginTrans() && reviewdata::addFacilities(d, rng, facilities, &g) &&
           reviewdata::addReviews(d, rng, reviews, 10, 5, &g) && d.commitTrans();
}

// Wall time, and the processor time of this process (the machine is shared).
struct Timer {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart() {
        wall.restart();
        cpu = std::clock();
    }
    QString text() const {
        return QStringLiteral("%1 s (cpu %2 s)")
            .arg(wall.nsecsElapsed() / 1e9, 0, 'f', 2)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0, 'f', 2);
    }
};

// Processor time of the child processes that have ended.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    QTemporaryDir tmp;
    db::Database d;
    if (!makeDb(tmp.filePath("Lumira.mdb"), d) || !generate(d, 3, 2, 11))
        return 1;
    if (!d.execute("insert into Doctor (DoctorID, Name, Suburb, LstModDate) values "
                   "('DDDDDDDD-0000-0000-0000-000000000001', 'Dr Zoë O’Brien', 'Carlton', "
                   "#2 Feb 2022#)") ||
        !d.execute("insert into Doctor (DoctorID, Name) values "
                   "('DDDDDDDD-0000-0000-0000-000000000002', 'Dr Lee')"))
        return 1;
    ui::ScriptedMessageBoxes boxes;
    exchange::clsImportExportLM ex(d);
    const bool ok = ex.Export("select ReviewID from patient_details", folder + "/reviews.lmx") &&
                    ex.Export("select ReviewID from patient_details where Surname = 'nobody'",
                              folder + "/none.lmx") &&
                    ex.ExportDoctors(folder + "/doctors.drx");
    // One review without drugs or tests: empty sections beside full ones.
    d.execute("delete from DRUGS");
    d.execute("delete from Test_Results");
    return ok && ex.Export("select ReviewID from patient_details", folder + "/nodrugs.lmx") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    sys::PinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    lumira::state().ProgramDir = tmp.path();
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--seeds"))
        return writeSeeds(args.at(2));
    const int reviews = args.size() > 1 ? args.at(1).toInt() : 5000;

    db::Database a;
    db::Database b;
    if (!makeDb(tmp.filePath("a.mdb"), a) || !makeDb(tmp.filePath("b.mdb"), b))
        return 1;
    Timer t;
    t.restart();
    if (!generate(a, reviews, 20, 42)) {
        out << "generating failed: " << a.lastError().text << Qt::endl;
        return 1;
    }
    const int drugs = a.scalar("select count(*) from DRUGS").toInt();
    const int tests = a.scalar("select count(*) from Test_Results").toInt();
    out << "data: " << reviews << " reviews, " << drugs << " drugs, " << tests
        << " tests (generated in " << t.text() << ")" << Qt::endl;

    ui::ScriptedMessageBoxes boxes;
    const QString file = tmp.filePath("all.lmx");
    exchange::clsImportExportLM ex(a);
    t.restart();
    const bool exported = ex.Export("select ReviewID from patient_details", file);
    const QString exportTime = t.text();

    // What a larger page cache during the import's one transaction would give (a setting
    // of the database layer, not made by the import itself).
    const int cacheMb = qEnvironmentVariableIntValue("LUMIRA_BENCH_CACHE_MB");
    if (cacheMb > 0)
        sqlite3_exec(
            b.handle(),
            QByteArray("PRAGMA cache_size=-" + QByteArray::number(cacheMb * 1024)).constData(),
            nullptr, nullptr, nullptr);
    exchange::clsImportExportLM im(b);
    im.ImportStyleQuestion = [](QWidget*) { return int(exchange::kKeepFromFile); };
    t.restart();
    const bool imported = im.Import(file);
    const QString importTime = t.text();
    t.restart();
    const bool reimported = im.Import(file);
    const QString replaceTime = t.text();

    bool same = exported && imported && reimported;
    for (const QString& table : kTables) {
        const QString sql = QStringLiteral("select * from [%1]").arg(table);
        same = same && reviewdata::rowsOf(a, sql) == reviewdata::rowsOf(b, sql);
    }
    const qint64 fileBytes = QFileInfo(file).size();

    // sqlite3's dump of the same tables, plain and compressed.
    a.close();
    const QString dump = tmp.filePath("dump.sql");
    QProcess p;
    p.setStandardOutputFile(dump);
    QStringList dumpArgs{tmp.filePath("a.mdb"), QStringLiteral(".dump")};
    for (const QString& table : kTables)
        dumpArgs.last() += QLatin1Char(' ') + table;
    t.restart();
    const double dumpCpu0 = childCpuSeconds();
    p.start(QStringLiteral("sqlite3"), dumpArgs);
    const bool dumped = p.waitForFinished(120000) && p.exitCode() == 0;
    const QString dumpTime =
        t.text() +
        QStringLiteral(", sqlite3 cpu %1 s").arg(childCpuSeconds() - dumpCpu0, 0, 'f', 2);
    const qint64 dumpBytes = QFileInfo(dump).size();
    // The dump's rows loaded again into a file with the program's schema, with the settings
    // the layer gives the importing connection, in one transaction.
    QProcess rows;
    const QString rowsFile = tmp.filePath("rows.sql");
    rows.setStandardOutputFile(rowsFile);
    QStringList rowsArgs{tmp.filePath("a.mdb"), QStringLiteral(".dump --data-only")};
    for (const QString& table : kTables)
        rowsArgs.last() += QLatin1Char(' ') + table;
    rows.start(QStringLiteral("sqlite3"), rowsArgs);
    bool loaded = rows.waitForFinished(120000) && rows.exitCode() == 0;
    {
        db::Database c;
        loaded = loaded && makeDb(tmp.filePath("c.mdb"), c);
    }
    QProcess load;
    load.setStandardOutputFile(QProcess::nullDevice());
    QFile rowsText(rowsFile);
    QByteArray script = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
                        "PRAGMA cache_size=-65536;\nPRAGMA temp_store=MEMORY;\n"
                        ".bail on\nBEGIN IMMEDIATE;\n";
    if (rowsText.open(QIODevice::ReadOnly))
        script += rowsText.readAll();
    script += "COMMIT;\n";
    t.restart();
    const double loadCpu0 = childCpuSeconds();
    load.start(QStringLiteral("sqlite3"), {tmp.filePath("c.mdb")});
    load.write(script);
    load.closeWriteChannel();
    loaded = loaded && load.waitForFinished(120000) && load.exitCode() == 0;
    const QString loadTime =
        t.text() +
        QStringLiteral(", sqlite3 cpu %1 s").arg(childCpuSeconds() - loadCpu0, 0, 'f', 2);
    if (loaded) {
        db::Database c;
        loaded = c.open(tmp.filePath("c.mdb")) &&
                 c.scalar("select count(*) from DRUGS").toInt() == drugs;
    }
    // The engine's floor for the same rows under the same rules: each table copied by one
    // INSERT ... SELECT from the source file, nothing parsed or prepared per row.
    bool copied = false;
    {
        db::Database e;
        copied = makeDb(tmp.filePath("e.mdb"), e);
    }
    QByteArray copyScript = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
                            "PRAGMA cache_size=-65536;\nPRAGMA temp_store=MEMORY;\n.bail on\n"
                            "ATTACH '" +
                            tmp.filePath("a.mdb").toUtf8().replace("'", "''") +
                            "' AS src;\nBEGIN IMMEDIATE;\n";
    for (const QString& table : kTables)
        copyScript += "INSERT INTO main.\"" + table.toUtf8() + "\" SELECT * FROM src.\"" +
                      table.toUtf8() + "\";\n";
    copyScript += "COMMIT;\n";
    QProcess copy;
    copy.setStandardOutputFile(QProcess::nullDevice());
    t.restart();
    const double copyCpu0 = childCpuSeconds();
    copy.start(QStringLiteral("sqlite3"), {tmp.filePath("e.mdb")});
    copy.write(copyScript);
    copy.closeWriteChannel();
    copied = copied && copy.waitForFinished(120000) && copy.exitCode() == 0;
    const QString copyTime =
        t.text() +
        QStringLiteral(", sqlite3 cpu %1 s").arg(childCpuSeconds() - copyCpu0, 0, 'f', 2);
    QProcess gz;
    gz.setStandardOutputFile(tmp.filePath("dump.sql.gz"));
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-c"), dump});
    gz.waitForFinished(120000);
    const qint64 gzBytes = QFileInfo(tmp.filePath("dump.sql.gz")).size();

    out << "export:            " << exportTime << " (target < 3 s)" << Qt::endl;
    out << "import, empty db:  " << importTime << " (target < 3 s)" << Qt::endl;
    out << "import, replacing: " << replaceTime << Qt::endl;
    out << "exchange file:     " << fileBytes << " bytes" << Qt::endl;
    if (dumped) {
        out << "sqlite3 .dump:     " << dumpTime << " wall, " << dumpBytes << " bytes, gzip "
            << gzBytes << " bytes" << Qt::endl;
        out << "sqlite3 reload:    " << (loaded ? loadTime : QStringLiteral("failed"))
            << " (the dump's rows into a new file with the program's schema)" << Qt::endl;
        out << "sqlite3 copy:      " << (copied ? copyTime : QStringLiteral("failed"))
            << " (INSERT ... SELECT of the same tables into such a file)" << Qt::endl;
    } else {
        out << "sqlite3 .dump:     failed (" << p.errorString() << ")" << Qt::endl;
    }
    out << "round trip:        " << (same ? "every column equal" : "DIFFERENT") << Qt::endl;
    return same ? 0 : 1;
}
