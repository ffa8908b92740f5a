// The main window's tree: a reviews database with 100 facilities and 20,000 reviews (about
// 8,000 patients, 1 to 5 reviews each, some deceased), UpdateTree from an empty tree to a
// filled one, against the time of the queries it runs on their own.
//   bench_tree [runs] [--screenshot file.png]   the window with a facility open and a review
//                                               selected, saved as a picture

#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ReviewsDb.h"
#include "mainwindow/frmMain.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <algorithm>
#include <cstdio>

using namespace lumira;

namespace {

QString newId(QRandomGenerator& rng) {
    QByteArray b(16, 0);
    for (char& c : b)
        c = char(rng.bounded(256));
    return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces).toUpper();
}

bool generate(db::Database& d, QRandomGenerator& rng, int* reviews) {
    static const char* surnames[] = {"Smith", "Nguyen", "Brown", "O'Neil", "Wilson", "Taylor",
                                     "Lee",   "Martin", "White", "Walker", "Hall",   "Young"};
    static const char* names[] = {"Ann", "Bo", "Carl", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida"};
    if (!d.beginTrans())
        return false;
    QStringList facilities;
    for (int f = 0; f < 100; ++f) {
        const QString nhid = newId(rng);
        facilities << nhid;
        if (!d.execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                       {nhid, QStringLiteral("Facility %1").arg(f, 3, 10, QLatin1Char('0'))}))
            return false;
    }
    int count = 0;
    int patient = 0;
    while (count < 20000) {
        const QString nhid = facilities[rng.bounded(100)];
        const QString surname =
            QString::fromLatin1(surnames[rng.bounded(12)]) + QString::number(patient / 40);
        const QString name = QString::fromLatin1(names[rng.bounded(9)]);
        const QDate dob = QDate(1920, 1, 1).addDays(rng.bounded(20000));
        const bool deceased = rng.bounded(10) == 0;
        const int n = std::min(1 + int(rng.bounded(5)), 20000 - count);
        for (int r = 0; r < n; ++r) {
            const QString id = newId(rng);
            const QDate ivr = QDate(2020, 1, 1).addDays(rng.bounded(1500));
            if (!d.execute(QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, "
                                          "Name, DOB, IVRDate, Deceased, WorkflowRequired, "
                                          "WorkflowComplete, WorkflowManual, Sent) VALUES (?, ?, "
                                          "?, ?, ?, ?, ?, 251663167, ?, 201326592, ?)"),
                           {id, nhid, surname, name, dob, ivr, deceased,
                            int(rng.bounded(0x0E00133F)), ivr.addDays(20)}))
                return false;
            // Every review has its intervention record; without one the tree offers deletion.
            if (!d.execute(
                    QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID) VALUES (?)"),
                    {id}))
                return false;
        }
        count += n;
        ++patient;
    }
    *reviews = count;
    std::printf("generated %d reviews of %d patients in 100 facilities\n", count, patient);
    return d.commitTrans();
}

// The queries UpdateTree runs, each row's fields read, nothing built.
double rawQueries() {
    QElapsedTimer t;
    t.start();
    QStringList nhids;
    db::Recordset nh(ReviewsDb());
    nh.open(QStringLiteral("SELECT NHID, Name FROM Nursing_Home ORDER BY Name"),
            db::RecordsetType::Snapshot);
    for (; !nh.eof(); nh.moveNext())
        nhids << nh.value(0).toString();
    qint64 sink = 0;
    auto walk = [&sink](db::Recordset& rs) {
        for (; !rs.eof(); rs.moveNext())
            for (const char* f : {"Surname", "Name", "DOB", "IVRDate", "ReviewID", "Deceased",
                                  "WorkflowRequired", "WorkflowComplete", "Sent", "Billed"})
                sink += rs.value(QLatin1String(f)).isNull() ? 0 : 1;
    };
    for (const QString& nhid : nhids) {
        db::Recordset rs(ReviewsDb());
        rs.open(QStringLiteral("SELECT * FROM Patient_Details WHERE NHID = ? AND Deceased = ? "
                               "ORDER BY Surname, Name, DOB, IVRDate DESC"),
                db::RecordsetType::Snapshot, {nhid, false});
        walk(rs);
    }
    db::Recordset orphans(ReviewsDb());
    orphans.open(QStringLiteral("SELECT pd.* FROM Patient_Details pd LEFT JOIN Nursing_Home nh ON "
                                "nh.NHID = pd.NHID WHERE nh.NHID Is Null AND pd.Deceased = ? "
                                "ORDER BY pd.Surname, pd.Name, pd.DOB, pd.IVRDate DESC"),
                 db::RecordsetType::Snapshot, {false});
    walk(orphans);
    return t.nsecsElapsed() / 1e6 + (sink < 0 ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    sys::PinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(1, atoi(argv[1])) : 5;
    QString screenshot;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--screenshot") == 0)
            screenshot = QString::fromLocal8Bit(argv[i + 1]);
    QTemporaryDir dir;
    state().ProgramDir = dir.path();
    const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
    QString error;
    if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error) ||
        !ReviewsDb().open(path) || !OpenSystemParameters()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }
    QRandomGenerator rng(7);
    int reviews = 0;
    if (!generate(ReviewsDb(), rng, &reviews)) {
        std::fprintf(stderr, "generate: %s\n", qPrintable(ReviewsDb().lastError().text));
        return 1;
    }
    frmMain main; // builds the tree once on load
    std::vector<double> tree, raw;
    for (int i = 0; i < runs; ++i) {
        raw.push_back(rawQueries());
        main.tree()->clear();
        QElapsedTimer t;
        t.start();
        main.SetUpdate();
        main.UpdateTree();
        tree.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(tree.begin(), tree.end());
    std::sort(raw.begin(), raw.end());
    const double treeMs = tree[tree.size() / 2], rawMs = raw[raw.size() / 2];
    int nodes = 0;
    for (QTreeWidgetItemIterator it(main.tree()); *it; ++it)
        ++nodes;
    std::printf("UpdateTree: %.1f ms (median of %d), %d nodes\n", treeMs, runs, nodes);
    std::printf("raw queries: %.1f ms; ratio %.2f (target <= 3), under 300 ms: %s\n", rawMs,
                treeMs / rawMs, treeMs < 300 ? "yes" : "no");
    if (!screenshot.isEmpty()) {
        // The first facility open, its first patient's latest review selected.
        QTreeWidgetItem* root = main.tree()->topLevelItem(0);
        QTreeWidgetItem* facility = root->child(1);
        facility->setExpanded(true);
        for (int i = 0; i < facility->childCount() && i < 12; ++i)
            facility->child(i)->setExpanded(i % 3 == 0);
        main.show();
        main.tree()->setCurrentItem(facility->child(0));
        QApplication::processEvents();
        if (!main.grab().save(screenshot))
            std::fprintf(stderr, "could not save %s\n", qPrintable(screenshot));
    }
    return 0;
}
