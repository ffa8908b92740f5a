// The database layer against raw sqlite3 calls doing the same work, on the same data: a
// Patient_Details table of 20,000 reviews with their memos, made with the program's schema
// (its rules included) in two files. The raw side is the SQLite C API on a connection with
// the layer's own settings (WAL, synchronous FULL, 64 MB page cache, temporaries in memory,
// the same busy timeout and functions) and reads or binds the same values; each operation
// reads or writes the same rows on both sides.
//   build/bench/bench_dblayer [rows]
// Prints, per operation, the layer's time, the raw time and their ratio.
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
};

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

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
    QList<Result> results;
    QElapsedTimer t;

    db::Database d;
    d.open(layerPath);
    sqlite3* raw = rawOpen(rawPath);

    // 1. execute of one insert text, again and again, in one transaction.
    const QString jetInsert = QString::fromLatin1(kInsert);
    t.start();
    d.beginTrans();
    for (int i = 0; i < rows; ++i)
        d.execute(jetInsert, rowValues(i, ids.at(i)));
    d.commitTrans();
    const double layerInsert = ms(t);
    t.restart();
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, kInsert, -1, &ins, nullptr);
    for (int i = 0; i < rows; ++i) {
        bindRaw(ins, rowValues(i, ids.at(i)));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    results << Result{QStringLiteral("execute, repeated insert text (%1 rows)").arg(rows),
                      layerInsert, ms(t)};

    // 2. Recordset reads: a table walked in index order, every field of every row read.
    t.restart();
    {
        db::Recordset rs(d);
        rs.openTable(QStringLiteral("Patient_Details"));
        rs.setIndex(QStringLiteral("PrimaryKey"));
        const int n = int(rs.fieldNames().size());
        for (; !rs.eof(); rs.moveNext())
            for (int c = 0; c < n; ++c)
                rs.value(c);
    }
    const double layerWalk = ms(t);
    t.restart();
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM Patient_Details ORDER BY ReviewID", -1, &s, nullptr);
        const int n = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                db::columnValue(s, c);
        sqlite3_finalize(s);
    }
    results << Result{QStringLiteral("table recordset in index order, every field read"), layerWalk,
                      ms(t)};

    // 3. Opening a select with Jet criteria and reading its rows.
    const QString jetSelect = QStringLiteral(
        "select * from Patient_Details where NHID = \"NH3\" and Deceased = False order by Surname");
    t.restart();
    int found = 0;
    for (int k = 0; k < 5; ++k) {
        db::Recordset rs(d);
        rs.open(jetSelect);
        found = rs.recordCount();
    }
    const double layerSelect = ms(t);
    t.restart();
    for (int k = 0; k < 5; ++k) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT rowid, * FROM Patient_Details WHERE NHID = 'NH3' AND "
                           "Deceased = 0 ORDER BY Surname",
                           -1, &s, nullptr);
        const int n = sqlite3_column_count(s);
        QVector<QVector<QVariant>> all;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = db::columnValue(s, c);
            all << row;
        }
        sqlite3_finalize(s);
    }
    results << Result{QStringLiteral("open a Jet-criteria select (%1 rows) x5").arg(found),
                      layerSelect, ms(t)};

    // 4. Seek by primary key and read the row, in random order.
    QList<int> order;
    for (int i = 0; i < rows; ++i)
        order << i;
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    t.restart();
    {
        db::Recordset rs(d);
        rs.openTable(QStringLiteral("Patient_Details"));
        rs.setIndex(QStringLiteral("PrimaryKey"));
        const int n = int(rs.fieldNames().size());
        for (int i : std::as_const(order)) {
            rs.seek(QStringLiteral("="), {ids.at(i)});
            for (int c = 0; c < n; ++c)
                rs.value(c);
        }
    }
    const double layerSeek = ms(t);
    t.restart();
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM Patient_Details WHERE ReviewID = ?", -1, &s,
                           nullptr);
        const int n = sqlite3_column_count(s);
        for (int i : std::as_const(order)) {
            db::bindValue(s, 1, ids.at(i));
            if (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < n; ++c)
                    db::columnValue(s, c);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    results << Result{QStringLiteral("Seek by key and read the row (%1 seeks)").arg(rows),
                      layerSeek, ms(t)};

    // 5. AddNew/Update against a plain insert, in one transaction.
    const int adds = rows / 4;
    t.restart();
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
    const double layerAdd = ms(t);
    t.restart();
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(raw, kInsert, -1, &ins, nullptr);
    for (int i = 0; i < adds; ++i) {
        bindRaw(ins, rowValues(i, QStringLiteral("A%1").arg(i)));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    results << Result{QStringLiteral("AddNew/Update (%1 rows) vs insert").arg(adds), layerAdd,
                      ms(t)};

    // 6. MoveNext to the end, nothing read: EOF must cost nothing.
    t.restart();
    int steps = 0;
    {
        db::Recordset rs(d);
        rs.openTable(QStringLiteral("Patient_Details"));
        for (; !rs.eof(); rs.moveNext())
            ++steps;
    }
    const double layerEof = ms(t);
    t.restart();
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rowid FROM Patient_Details ORDER BY rowid", -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    results << Result{QStringLiteral("MoveNext until EOF (%1 rows)").arg(steps), layerEof, ms(t)};

    d.close();
    sqlite3_close(raw);
    QTextStream out(stdout);
    out << QStringLiteral("%1  %2  %3  %4\n")
               .arg(QStringLiteral("operation"), -52)
               .arg(QStringLiteral("layer ms"), 9)
               .arg(QStringLiteral("raw ms"), 9)
               .arg(QStringLiteral("ratio"), 6);
    for (const Result& r : std::as_const(results))
        out << QStringLiteral("%1  %2  %3  %4\n")
                   .arg(r.name, -52)
                   .arg(r.layerMs, 9, 'f', 1)
                   .arg(r.rawMs, 9, 'f', 1)
                   .arg(r.layerMs / r.rawMs, 6, 'f', 2);
    return 0;
}
