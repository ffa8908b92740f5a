// A second process on a database, for the tests that need one: it opens the file through the
// database layer, does one thing and reports on standard output.
//
//   lmdb_child exec PATH SQL [VALUE...]   runs a statement, prints "ok N" (rows affected)
//   lmdb_child count PATH SQL             prints the first value of a select
//   lmdb_child hold PATH                  opens, prints "ready", waits for its input to close
//   lmdb_child writer PATH                one row a transaction, printing "committed N" after each
#include "db/Database.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace db;

static int failWith(const Database& d) {
    std::printf("error %d %s\n", d.lastError().number, qPrintable(d.lastError().text));
    std::fflush(stdout);
    return 2;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 1;
    const QString command = args.at(1);
    Database d;
    if (!d.open(args.at(2)))
        return failWith(d);
    if (command == QLatin1String("exec")) {
        QVariantList values;
        for (int i = 4; i < args.size(); ++i)
            values << args.at(i);
        if (!d.execute(args.value(3), values))
            return failWith(d);
        std::printf("ok %d\n", d.recordsAffected());
    } else if (command == QLatin1String("count")) {
        const QVariant v = d.scalar(args.value(3));
        if (d.lastError().isSet())
            return failWith(d);
        std::printf("%s\n", qPrintable(v.toString()));
    } else if (command == QLatin1String("hold")) {
        std::printf("ready\n");
        std::fflush(stdout);
        char buffer[64];
        while (::read(0, buffer, sizeof buffer) > 0) {
        }
    } else if (command == QLatin1String("writer")) {
        for (int n = 1;; ++n) {
            if (!d.beginTrans() ||
                !d.execute(
                    QStringLiteral("INSERT INTO Reviews (N, Surname, Notes) VALUES (?, ?, ?)"),
                    {n, QStringLiteral("Patient %1").arg(n), QString(2000, QLatin1Char('x'))}) ||
                !d.commitTrans())
                return failWith(d);
            std::printf("committed %d\n", n);
            std::fflush(stdout);
        }
    } else {
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
