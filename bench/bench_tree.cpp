// The main window's tree at 5,000, 20,000 and 100,000 reviews (100 facilities and the home
// reviews' one, 1 to 5 reviews per patient, a tenth deceased, each review with a 300-character
// memo and 10 drug rows: 1,000,000 drug rows at 100,000 reviews). The tree shows the facilities
// first and reads a facility's patients when it is opened. Figures per size, each against the
// same SQL texts (as the layer translates them) run on a second connection through the SQLite
// C API with the layer's pragmas (WAL, synchronous FULL, 64 MB page cache, temp_store MEMORY),
// every column of every row read and no nodes built:
//   full build   frmMain::UpdateTree after SetUpdate (the start-up and the user's refresh) with
//                every facility closed: the facilities with whether each has reviews, the
//                facilities the reviews name (from the NHID index) against those that exist, and
//                the reviews of no facility, their node texts and workflow images, the widget
//                items. C API: the same four statements.
//   every facility opened
//                each facility opened in turn (its reviews read, nodes made and shown).
//                C API: each facility's reviews statement.
//   full build, all open
//                the full build with every facility left open, so every review is read again.
//                C API: the full build's statements and every facility's reviews statement.
//   back from the editor
//                the main window shown again after the editor changed one review (its surname
//                and review date, so the node moves): ShowMainWindow through RefreshMainWindow,
//                as the program runs it; a different review each time, its facility opened by
//                selecting it, the others as the start-up left them.
// Also the heap the window holds with every facility open (glibc's count of bytes in use), per
// node.
// Headless: offscreen unless QT_QPA_PLATFORM says otherwise.
//   bench_tree [runs] [size...] [--screenshot file.png]

#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ReviewsDb.h"
#include "mainwindow/frmMain.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

using namespace lumira;

namespace {

QString newId(QRandomGenerator& rng) {
    QByteArray b(16, 0);
    for (char& c : b)
        c = char(rng.bounded(256));
    return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces).toUpper();
}

bool generate(db::Database& d, QRandomGenerator& rng, int size, QStringList* ids) {
    static const char* surnames[] = {"Smith", "Nguyen", "Brown", "O'Neil", "Wilson", "Taylor",
                                     "Lee",   "Martin", "White", "Walker", "Hall",   "Young"};
    static const char* names[] = {"Ann", "Bo", "Carl", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida"};
    const QString memo =
        QString(QStringLiteral("Lives alone, daughter visits weekly. ")).repeated(8);
    if (!d.beginTrans())
        return false;
    QStringList facilities;
    for (int f = 0; f <= 100; ++f) {
        const QString nhid = newId(rng);
        facilities << nhid;
        const QString name = f == 100
                                 ? QStringLiteral("DMMR")
                                 : QStringLiteral("Facility %1").arg(f, 3, 10, QLatin1Char('0'));
        if (!d.execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                       {nhid, name}))
            return false;
    }
    int count = 0;
    int patient = 0;
    while (count < size) {
        const QString nhid = facilities[rng.bounded(101)];
        const QString surname =
            QString::fromLatin1(surnames[rng.bounded(12)]) + QString::number(patient / 40);
        const QString name = QString::fromLatin1(names[rng.bounded(9)]);
        const QDate dob = QDate(1920, 1, 1).addDays(rng.bounded(20000));
        const bool deceased = rng.bounded(10) == 0;
        const int n = std::min(1 + int(rng.bounded(5)), size - count);
        for (int r = 0; r < n; ++r) {
            const QString id = newId(rng);
            const QDate ivr = QDate(2020, 1, 1).addDays(rng.bounded(1500));
            if (!d.execute(QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, "
                                          "Name, DOB, IVRDate, Deceased, WorkflowRequired, "
                                          "WorkflowComplete, WorkflowManual, Sent, Comments) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, 251663167, ?, 201326592, "
                                          "?, ?)"),
                           {id, nhid, surname, name, dob, ivr, deceased,
                            int(rng.bounded(0x0E00133F)), ivr.addDays(20), memo}))
                return false;
            // Every review has its intervention record; without one the tree offers deletion.
            if (!d.execute(
                    QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID) VALUES (?)"),
                    {id}))
                return false;
            if (!deceased)
                *ids << id;
        }
        count += n;
        ++patient;
    }
    // Ten drug rows per review, written in one statement.
    char* err = nullptr;
    if (sqlite3_exec(d.handle(),
                     "INSERT INTO DRUGS (NAME, STRENGTH, ReviewID, SeqAdd, SeqDisplay) "
                     "SELECT 'Drug ' || k || ' 100mg tablet', '1 mane', ReviewID, k, k FROM "
                     "Patient_Details, (WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k + 1 "
                     "FROM c WHERE k < 10) SELECT k FROM c)",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "drugs: %s\n", err);
        sqlite3_free(err);
        return false;
    }
    std::printf("%d reviews of %d patients in 101 facilities, %lld drug rows\n", count, patient,
                d.scalar(QStringLiteral("SELECT Count(*) FROM DRUGS")).toLongLong());
    return d.commitTrans();
}

// The tree's statements as SQLite runs them, taken from the layer's own translation.
QByteArray nativeSql(const QString& jet) {
    const db::Translation t = ReviewsDb().translate(jet);
    return t.statements.value(0).toUtf8();
}

const QString kColumns = QStringLiteral(
    "pd.ReviewID, pd.Surname, pd.Name, pd.DOB, pd.IVRDate, pd.Deceased, pd.WorkflowRequired, "
    "pd.WorkflowComplete, pd.Sent, pd.Billed");
const QString kOrder =
    QStringLiteral(" ORDER BY pd.Surname, pd.Name, pd.DOB, pd.IVRDate DESC, pd.rowid DESC");

const QString kFacilities = QStringLiteral(
    "SELECT nh.NHID, nh.Name, EXISTS (SELECT 1 FROM Patient_Details pd WHERE pd.NHID = nh.NHID "
    "AND pd.Deceased = ?) FROM Nursing_Home nh ORDER BY nh.Name");

qint64 readRows(sqlite3_stmt* st, int columns) {
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sink += sqlite3_column_type(st, c) == SQLITE_INTEGER ? sqlite3_column_int64(st, c) & 1
                                                                 : sqlite3_column_bytes(st, c);
    return sink;
}

// The tree's statements through the C API, prepared once as the layer keeps its statements.
struct CApi {
    sqlite3_stmt* facilities = nullptr;
    sqlite3_stmt* reviews = nullptr;
    sqlite3_stmt* orphans = nullptr;
    explicit CApi(sqlite3* raw) {
        const QByteArray facilitiesSql = nativeSql(kFacilities);
        const QByteArray reviewsSql = nativeSql(
            QStringLiteral("SELECT ") + kColumns +
            QStringLiteral(" FROM Patient_Details pd WHERE pd.NHID = ? AND pd.Deceased = ?") +
            kOrder);
        // The generated reviews all name a facility that exists: the statement without an
        // IN list, as the tree runs it then.
        const QByteArray orphansSql =
            nativeSql(QStringLiteral("SELECT ") + kColumns +
                      QStringLiteral(" FROM Patient_Details pd WHERE pd.Deceased = ? AND "
                                     "(pd.NHID Is Null)") +
                      kOrder);
        sqlite3_prepare_v2(raw, facilitiesSql.constData(), -1, &facilities, nullptr);
        sqlite3_prepare_v2(raw, reviewsSql.constData(), -1, &reviews, nullptr);
        sqlite3_prepare_v2(raw, orphansSql.constData(), -1, &orphans, nullptr);
        sqlite3_prepare_v2(raw,
                           nativeSql(QStringLiteral("SELECT NHID FROM Nursing_Home")).constData(),
                           -1, &known, nullptr);
        sqlite3_prepare_v2(raw,
                           nativeSql(QStringLiteral("SELECT DISTINCT NHID FROM Patient_Details "
                                                    "WHERE NHID Is Not Null"))
                               .constData(),
                           -1, &named, nullptr);
    }
    ~CApi() {
        for (sqlite3_stmt* st : {facilities, reviews, orphans, known, named})
            sqlite3_finalize(st);
    }
    sqlite3_stmt* known = nullptr;
    sqlite3_stmt* named = nullptr;
    // The facilities (with whether each has reviews) and the reviews of no facility; with
    // openAll also every facility's reviews.
    double build(bool openAll) {
        QElapsedTimer t;
        t.start();
        qint64 sink = 0;
        QList<QByteArray> ids;
        sqlite3_bind_int(facilities, 1, 0);
        while (sqlite3_step(facilities) == SQLITE_ROW) {
            sink += sqlite3_column_bytes(facilities, 1) + sqlite3_column_int(facilities, 2);
            if (openAll && sqlite3_column_int(facilities, 2))
                ids << QByteArray(
                    reinterpret_cast<const char*>(sqlite3_column_text(facilities, 0)));
        }
        sqlite3_reset(facilities);
        for (const QByteArray& id : std::as_const(ids))
            sink += facility(id);
        // The facilities the reviews name that are gone, then the reviews of none.
        QSet<QByteArray> existing;
        while (sqlite3_step(known) == SQLITE_ROW)
            existing.insert(
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(known, 0))).toLower());
        sqlite3_reset(known);
        while (sqlite3_step(named) == SQLITE_ROW)
            if (!existing.contains(
                    QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(named, 0)))
                        .toLower()))
                ++sink;
        sqlite3_reset(named);
        sqlite3_bind_int(orphans, 1, 0);
        sink += readRows(orphans, 10);
        sqlite3_reset(orphans);
        return t.nsecsElapsed() / 1e6 + (sink < 0 ? 1 : 0);
    }
    qint64 facility(const QByteArray& nhid) {
        sqlite3_bind_text(reviews, 1, nhid.constData(), int(nhid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(reviews, 2, 0);
        const qint64 sink = readRows(reviews, 10);
        sqlite3_reset(reviews);
        return sink;
    }
    // Every facility's reviews, as opening each in turn reads them.
    double openEach(const QList<QByteArray>& nhids) {
        QElapsedTimer t;
        t.start();
        qint64 sink = 0;
        for (const QByteArray& id : nhids)
            sink += facility(id);
        return t.nsecsElapsed() / 1e6 + (sink < 0 ? 1 : 0);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Bytes the process holds on its heap (glibc): the growth is what the tree keeps, whatever the
// allocator returned or kept from earlier sizes.
long heapKb() {
    return long(mallinfo2().uordblks / 1024);
}

} // namespace

int main(int argc, char** argv) {
    sys::PinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QList<int> sizes;
    QString screenshot;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (i == 1)
            runs = std::max(1, atoi(argv[i]));
        else
            sizes << atoi(argv[i]);
    }
    if (sizes.isEmpty())
        sizes = {5000, 20000, 100000};
    ui::ScriptedMessageBoxes boxes; // none expected; never wait for a person
    QTemporaryDir dir;
    state().ProgramDir = dir.path();
    for (const int size : sizes) {
        const QString path = dir.filePath(QStringLiteral("Lumira%1.mdb").arg(size));
        QString error;
        if (!ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error) ||
            !ReviewsDb().open(path) || !OpenSystemParameters()) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(error));
            return 1;
        }
        QRandomGenerator rng(7);
        QStringList living;
        if (!generate(ReviewsDb(), rng, size, &living)) {
            std::fprintf(stderr, "generate: %s\n", qPrintable(ReviewsDb().lastError().text));
            return 1;
        }
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return 1;
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_exec(raw,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA "
                     "cache_size=-65536; PRAGMA temp_store=MEMORY",
                     nullptr, nullptr, nullptr);
        CApi capi(raw);
        capi.build(true); // both sides start with a warm page cache

        const long before = heapKb();
        {
            frmMain main; // builds the tree once on load
            // The facilities with reviews: the ones that read any when opened.
            QTreeWidgetItem* root = main.tree()->topLevelItem(0);
            QList<QTreeWidgetItem*> facilities;
            QList<QByteArray> nhids;
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                    nhids << root->child(i)->data(0, frmMain::kKeyRole).toString().toUtf8();
            std::vector<double> full, capiFull, opened, capiOpened, fullOpen, capiFullOpen, back;
            // One full build against the C API's statements.
            auto timeBuild = [&](bool allOpen, std::vector<double>* ours,
                                 std::vector<double>* theirs) {
                theirs->push_back(capi.build(allOpen));
                QElapsedTimer t;
                t.start();
                main.SetUpdate();
                main.UpdateTree();
                ours->push_back(t.nsecsElapsed() / 1e6);
            };
            for (int i = 0; i < runs; ++i)
                timeBuild(false, &full, &capiFull);
            main.show();
            // Back from the editor: a review opened from the tree (its facility opened),
            // changed, the window shown.
            for (int i = 0; i < runs; ++i) {
                const QString id = living.at(int(rng.bounded(living.size())));
                main.tree()->setCurrentItem(main.node(id));
                main.hide();
                main.ReviewsChanged({id});
                ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = ?, "
                                                   "IVRDate = ? WHERE ReviewID = ?"),
                                    {QStringLiteral("Moved%1").arg(i), QDate(2024, 6, 1 + i), id});
                QElapsedTimer t;
                t.start();
                main.ShowMainWindow();
                back.push_back(t.nsecsElapsed() / 1e6);
                if (!main.node(id) || main.tree()->currentItem() != main.node(id)) {
                    std::fprintf(stderr, "the changed review is not selected\n");
                    return 1;
                }
            }
            for (int i = 0; i < runs; ++i) {
                // Every facility closed and unread, then opened one by one.
                main.SetUpdate();
                main.UpdateTree();
                root = main.tree()->topLevelItem(0);
                facilities.clear();
                for (int f = 0; f < root->childCount(); ++f)
                    if (root->child(f)->data(0, frmMain::kTagRole).toString() ==
                        QLatin1String("NHName"))
                        facilities << root->child(f);
                capiOpened.push_back(capi.openEach(nhids));
                QElapsedTimer t;
                t.start();
                for (QTreeWidgetItem* f : std::as_const(facilities))
                    f->setExpanded(true);
                QApplication::processEvents();
                opened.push_back(t.nsecsElapsed() / 1e6);
                for (QTreeWidgetItem* f : std::as_const(facilities))
                    f->setExpanded(false);
            }
            for (QTreeWidgetItem* f : std::as_const(facilities))
                f->setExpanded(true);
            const long grown = heapKb() - before;
            int nodes = 0;
            for (QTreeWidgetItemIterator it(main.tree()); *it; ++it)
                ++nodes;
            for (int i = 0; i < runs; ++i)
                timeBuild(true, &fullOpen, &capiFullOpen);
            const double fullMs = median(full), capiMs = median(capiFull);
            const double openMs = median(opened), capiOpenMs = median(capiOpened);
            const double allMs = median(fullOpen), capiAllMs = median(capiFullOpen);
            std::printf("%d reviews, %d nodes:\n  full build %.1f ms, C API %.1f ms, ratio %.2f "
                        "(target <= 3%s)\n  every facility opened %.1f ms, C API %.1f ms, ratio "
                        "%.2f\n  full build, all open %.1f ms, C API %.1f ms, ratio %.2f\n  back "
                        "from the editor %.2f ms (target < 50)\n  tree memory %ld KB, %.0f bytes "
                        "per node\n",
                        size, nodes, fullMs, capiMs, fullMs / capiMs,
                        size >= 100000  ? ", < 1000 ms"
                        : size >= 20000 ? ", < 300 ms"
                                        : "",
                        openMs, capiOpenMs, openMs / capiOpenMs, allMs, capiAllMs,
                        allMs / capiAllMs, median(back), grown, nodes ? grown * 1024.0 / nodes : 0);
            std::fflush(stdout);
            if (!screenshot.isEmpty() && size == sizes.last()) {
                // The first facility open, its first patient's latest review selected.
                QTreeWidgetItem* facility = main.tree()->topLevelItem(0)->child(1);
                facility->setExpanded(true);
                for (int i = 0; i < facility->childCount() && i < 12; ++i)
                    facility->child(i)->setExpanded(i % 3 == 0);
                main.tree()->setCurrentItem(facility->child(0));
                QApplication::processEvents();
                if (!main.grab().save(screenshot))
                    std::fprintf(stderr, "could not save %s\n", qPrintable(screenshot));
            }
        }
        sqlite3_close(raw);
        SystemParameters().close();
        ReviewsDb().close();
    }
    if (!boxes.shown().isEmpty())
        std::printf("unexpected message: %s\n", qPrintable(boxes.last().text));
    return 0;
}
