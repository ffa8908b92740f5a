// The database layer against raw sqlite3 calls doing the same work, on the same data: a
// Patient_Details table of 20,000 reviews with their memos, made with the program's schema
// (its rules included) in two files. The raw side is the SQLite C API on a connection with
// the layer's own settings (WAL, synchronous FULL, 64 MB page cache, temporaries in memory,
// the same busy timeout and functions), in the same transactions (BEGIN IMMEDIATE around the
// writes, none around the reads); it binds and reads the same values through the layer's
// value conversions (db::bindValue, db::columnValue with each statement's declared types read
// once), each operation on the same rows. What only the layer does (its temporary conversion
// triggers, its change counting, Jet translation, the recordset's row list) is its overhead.
//   build/bench/bench_dblayer [rows]
// Prints, per operation, the layer's and the raw side's wall and processor times and their
// ratios; on a loaded machine the processor-time ratio is the one to read.
#include "db/Database.h"
#include "db/JetFunctions.h"
#include "db/Recordset.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <ctime>
#include <functional>

#include <sqlite3.h>

namespace {

const char* const kInsert =
    "INSERT INTO Patient_Details (Surname, Name, DOB, LstModDate, RelSocHist, Comments, "
    "ReviewID, NHID, Deceased, WorkflowRequired, WorkflowComplete, WorkflowManual) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

QVariantList rowValues(int i, const QString& id) {
    return {QStringLiteral("Surname%1").arg(i % 700),
            QStringLiteral("Given%1").arg(i),
            QDateTime(QDate(1930 + i % 60, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
            QDateTime(QDate(2024, 1, 1).addDays(i % 700), QTime(10, 0)),
            QString(300, QLatin1Char('h')),
            QString(200, QLatin1Char('c')),
            id,
            QStringLiteral("NH%1").arg(i % 12),
            false,
            63,
            1,
            0};
}

// What the layer binds for each value, bound by hand for the raw side.
void bindRaw(sqlite3_stmt* s, const QVariantList& v) {
    for (int k = 0; k < v.size(); ++k)
        db::bindValue(s, k + 1, v.at(k));
}

struct Result {
    QString name;
    double layerMs;
    double rawMs;
    double layerCpuMs;
    double rawCpuMs;
};

// Wall time, and the processor time of this thread: the machine may be shared, and the ratio
// of processor times is the one a loaded machine does not blur (a commit's wait for the disk
// shows in the wall time only).
struct Clock {
    QElapsedTimer wall;
    qint64 cpu0 = 0;
    static qint64 cpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    void restart() {
        cpu0 = cpuNs();
        wall.restart();
    }
    double ms() const { return wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNs() - cpu0) / 1e6; }
};

bool makeDb(const QString& path) {
    db::Database d;
    return d.create(path) && ReviewSchema::CreateReviewsSchema(d);
}

sqlite3* rawOpen(const QString& path) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_busy_timeout(h, 10000);
    db::JetFunctions::registerOn(h);
    // The settings Database::open gives its connections.
    sqlite3_exec(h,
                 "PRAGMA temp_store=MEMORY; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                 "PRAGMA cache_size=-65536",
                 nullptr, nullptr, nullptr);
    return h;
}

// The declared types of a statement's columns, upper case, read once per statement as the
// layer does.
QVector<QByteArray> declaredTypes(sqlite3_stmt* s) {
    QVector<QByteArray> types;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const char* decl = sqlite3_column_decltype(s, c);
        types << (decl ? QByteArray(decl).toUpper() : QByteArray());
    }
    return types;
}

// Each side of each operation is a function of its own, so that a profile
// (valgrind --tool=callgrind) shows their instruction counts apart.

void layerInsert(db::Database& d, const QStringList& ids) {
    const QString jetInsert = QString::fromLatin1(kInsert);
    d.beginTrans();
    for (int i = 0; i < ids.size(); ++i)
        d.execute(jetInsert, rowValues(i, ids.at(i)));
    d.commitTrans();
}

void rawInsert(sqlite3* raw, const QStringList& ids) {
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, kInsert, -1, &ins, nullptr);
    for (int i = 0; i < ids.size(); ++i) {
        bindRaw(ins, rowValues(i, ids.at(i)));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
}

void layerWalk(db::Database& d) {
    db::Recordset rs(d);
    rs.openTable(QStringLiteral("Patient_Details"));
    rs.setIndex(QStringLiteral("PrimaryKey"));
    const int n = int(rs.fieldNames().size());
    for (; !rs.eof(); rs.moveNext())
        for (int c = 0; c < n; ++c)
            rs.value(c);
}

void rawWalk(sqlite3* raw) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM Patient_Details ORDER BY ReviewID", -1, &s, nullptr);
    const QVector<QByteArray> types = declaredTypes(s);
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            db::columnValue(s, c, types.at(c));
    sqlite3_finalize(s);
}

const char* const kJetSelect =
    "select * from Patient_Details where NHID = \"NH3\" and Deceased = False order by Surname";

int layerSelect(db::Database& d) {
    int found = 0;
    for (int k = 0; k < 5; ++k) {
        db::Recordset rs(d);
        rs.open(QString::fromLatin1(kJetSelect));
        found = rs.recordCount();
    }
    return found;
}

void rawSelect(sqlite3* raw) {
    for (int k = 0; k < 5; ++k) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT rowid, * FROM Patient_Details WHERE NHID = 'NH3' AND "
                           "Deceased = 0 ORDER BY Surname",
                           -1, &s, nullptr);
        const QVector<QByteArray> types = declaredTypes(s);
        const int n = sqlite3_column_count(s);
        QVector<QVector<QVariant>> all;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = db::columnValue(s, c, types.at(c));
            all << row;
        }
        sqlite3_finalize(s);
    }
}

void layerSeek(db::Database& d, const QStringList& ids, const QList<int>& order) {
    db::Recordset rs(d);
    rs.openTable(QStringLiteral("Patient_Details"));
    rs.setIndex(QStringLiteral("PrimaryKey"));
    const int n = int(rs.fieldNames().size());
    for (int i : order) {
        rs.seek(QStringLiteral("="), {ids.at(i)});
        for (int c = 0; c < n; ++c)
            rs.value(c);
    }
}

void rawSeek(sqlite3* raw, const QStringList& ids, const QList<int>& order) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT * FROM Patient_Details WHERE ReviewID = ?", -1, &s, nullptr);
    const QVector<QByteArray> types = declaredTypes(s);
    const int n = sqlite3_column_count(s);
    for (int i : order) {
        db::bindValue(s, 1, ids.at(i));
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                db::columnValue(s, c, types.at(c));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

void layerAddNew(db::Database& d, int adds) {
    d.beginTrans();
    {
        db::Recordset rs(d);
        rs.openTable(QStringLiteral("Patient_Details"));
        const QStringList fields{
            "Surname",          "Name",          "DOB",  "LstModDate", "RelSocHist",
            "Comments",         "ReviewID",      "NHID", "Deceased",   "WorkflowRequired",
            "WorkflowComplete", "WorkflowManual"};
        for (int i = 0; i < adds; ++i) {
            const QVariantList v = rowValues(i, QStringLiteral("A%1").arg(i));
            rs.addNew();
            for (int k = 0; k < fields.size(); ++k)
                rs.setValue(fields.at(k), v.at(k));
            rs.update();
        }
    }
    d.commitTrans();
}

void rawAddNew(sqlite3* raw, int adds) {
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, kInsert, -1, &ins, nullptr);
    for (int i = 0; i < adds; ++i) {
        bindRaw(ins, rowValues(i, QStringLiteral("A%1").arg(i)));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
}

int layerToEof(db::Database& d) {
    int steps = 0;
    db::Recordset rs(d);
    rs.openTable(QStringLiteral("Patient_Details"));
    for (; !rs.eof(); rs.moveNext())
        ++steps;
    return steps;
}

void rawToEof(sqlite3* raw) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT rowid FROM Patient_Details ORDER BY rowid", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
}

} // namespace

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    const QString layerPath = dir.filePath(QStringLiteral("layer.mdb"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.mdb"));
    if (!makeDb(layerPath) || !makeDb(rawPath))
        return 1;
    QStringList ids;
    for (int i = 0; i < rows; ++i)
        ids << QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QList<int> order;
    for (int i = 0; i < rows; ++i)
        order << i;
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());

    db::Database d;
    d.open(layerPath);
    sqlite3* raw = rawOpen(rawPath);
    QList<Result> results;
    Clock t;
    auto measure = [&](const QString& name, const std::function<void()>& layer,
                       const std::function<void()>& rawSide) {
        t.restart();
        layer();
        const double layerMs = t.ms();
        const double layerCpu = t.cpuMs();
        t.restart();
        rawSide();
        results << Result{name, layerMs, t.ms(), layerCpu, t.cpuMs()};
    };

    // 1. execute of one insert text, again and again, in one transaction.
    measure(
        QStringLiteral("execute, repeated insert text (%1 rows)").arg(rows),
        [&] { layerInsert(d, ids); }, [&] { rawInsert(raw, ids); });
    // 2. Recordset reads: a table walked in index order, every field of every row read.
    measure(
        QStringLiteral("table recordset in index order, every field read"), [&] { layerWalk(d); },
        [&] { rawWalk(raw); });
    // 3. Opening a select with Jet criteria and reading its rows.
    int found = 0;
    measure(
        QStringLiteral("open a Jet-criteria select x5"), [&] { found = layerSelect(d); },
        [&] { rawSelect(raw); });
    results.last().name = QStringLiteral("open a Jet-criteria select (%1 rows) x5").arg(found);
    // 4. Seek by primary key and read the row, in random order.
    measure(
        QStringLiteral("Seek by key and read the row (%1 seeks)").arg(rows),
        [&] { layerSeek(d, ids, order); }, [&] { rawSeek(raw, ids, order); });
    // 5. AddNew/Update against a plain insert, in one transaction.
    const int adds = rows / 4;
    measure(
        QStringLiteral("AddNew/Update (%1 rows) vs insert").arg(adds),
        [&] { layerAddNew(d, adds); }, [&] { rawAddNew(raw, adds); });
    // 6. MoveNext to the end, nothing read: EOF must cost nothing.
    int steps = 0;
    measure(
        QStringLiteral("MoveNext until EOF"), [&] { steps = layerToEof(d); },
        [&] { rawToEof(raw); });
    results.last().name = QStringLiteral("MoveNext until EOF (%1 rows)").arg(steps);

    d.close();
    sqlite3_close(raw);
    QTextStream out(stdout);
    out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
               .arg(QStringLiteral("operation"), -52)
               .arg(QStringLiteral("layer ms"), 9)
               .arg(QStringLiteral("raw ms"), 9)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("layer cpu"), 9)
               .arg(QStringLiteral("raw cpu"), 9)
               .arg(QStringLiteral("ratio"), 6);
    for (const Result& r : std::as_const(results))
        out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                   .arg(r.name, -52)
                   .arg(r.layerMs, 9, 'f', 1)
                   .arg(r.rawMs, 9, 'f', 1)
                   .arg(r.layerMs / r.rawMs, 6, 'f', 2)
                   .arg(r.layerCpuMs, 9, 'f', 1)
                   .arg(r.rawCpuMs, 9, 'f', 1)
                   .arg(r.layerCpuMs / r.rawCpuMs, 6, 'f', 2);
    return 0;
}
