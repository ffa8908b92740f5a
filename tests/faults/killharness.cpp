// Kills the real programs at random moments and checks what they leave: lumira worked by the
// driver plug-in (New, saves of reviews with 30 drugs and rows typed into the drugs grid, Next,
// Delete, imports of exchange files) and
// dbwarden compacting, backing up and restoring. After each kill: PRAGMA integrity_check is ok
// and every review is wholly its old or wholly its new version, compared row by row across the
// review tables; then the program is started again and the check repeated.
//   killharness SECONDS PROGRAM_DIR PLUGIN_DIR WORK_DIR [SEED]
// Prints one line per kill, and the counts of kills, checks and findings at the end; exits 1
// when something was found.
#include "../support/ReviewData.h"

#include "exchange/clsImportExportLM.h"
#include "helpers/AppState.h"
#include "mainwindow/ReviewOps.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

// One review as stored: every row of every review table, each as text, sorted per table.
using Version = QStringList;
using Snapshot = QHash<QString, Version>;

const QStringList kEditBoxes = {"txtPhone", "txtExistProb", "txtOthInfo", "txtRecommendation"};

struct Counts {
    int kills = 0;
    int checks = 0;
    int findings = 0;
    QHash<QString, int> killsBy;
};

class Harness {
public:
    Harness(QString bin, QString plugins, QString work, quint32 seed)
        : m_bin(std::move(bin)), m_plugins(std::move(plugins)), m_work(std::move(work)),
          m_rng(seed) {}

    bool setUp();
    void run(qint64 seconds);
    const Counts& counts() const { return m_counts; }
    qint64 checkMs() const { return m_checkMs; }
    int editedBoxes() const { return m_editedBoxes; }

private:
    QString db() const { return m_prog.filePath(QStringLiteral("Lumira.mdb")); }

    void finding(const QString& what) {
        ++m_counts.findings;
        out << "  FINDING: " << what << Qt::endl;
        if (!m_lastJournal.isEmpty())
            out << "  driver's journal: " << m_lastJournal.join(QStringLiteral("; ")) << Qt::endl;
    }

    // Raw engine access, as a tool other than the programs would read the file.
    bool read(Snapshot* snap, QString* integrity);
    bool check(const QString& when, const std::function<void(const Snapshot&)>& reviews);

    void lumiraCycle();
    void checkLumira(const QStringList& lines, const QString& import, const Snapshot& before,
                     const Snapshot& now);
    void wardenCycle();
    int runWarden(const QString& mode, const QString& folder, qint64 killAfterMs, bool* killed);
    QProcessEnvironment env(const QString& journal) const;
    static void killGroup(QProcess& p) {
        if (p.processId() > 0)
            ::kill(-pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }

    QString m_bin, m_plugins, m_work;
    QDir m_prog;
    QRandomGenerator m_rng;
    Counts m_counts;
    Snapshot m_now;                 // the database as the last check found it
    QList<Snapshot> m_backups;      // what a restore may bring back
    QHash<QString, Version> m_pool; // the reviews of the import files, as exported
    QStringList m_imports;          // files not yet imported
    QHash<QString, QStringList> m_importIds;
    int m_editedBoxes = -1; // tagged cells a completed save leaves (learned from the first)
    qint64 m_wardenMs = 400;
    QStringList m_lastJournal; // of the lumira run being checked
    qint64 m_checkMs = 0;
    qint64 m_lastStartMs = 0;
    QString m_newShape, m_newSavedShape; // of a new review as made, and once saved
public:
    int m_typedDrugs = 0; // drug rows typed into the grid found in the database after kills
};

// The mark of a review whose Patient_Details row has no surname.
constexpr char kUnnamed[] = "Unnamed|";

// Each row rendered with its column's storage class, so Null, '' and 0 differ.
QString cellText(sqlite3_stmt* s, int c) {
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL:
        return QStringLiteral("~");
    case SQLITE_INTEGER:
        return QStringLiteral("i") + QString::number(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT:
        return QStringLiteral("r") + QString::number(sqlite3_column_double(s, c), 'g', 17);
    default:
        return QStringLiteral("t") +
               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
    }
}

bool readFile(const QString& path, Snapshot* snap, QString* integrity) {
    snap->clear();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        *integrity = QStringLiteral("cannot open: ") + sqlite3_errmsg(h);
        sqlite3_close(h);
        return false;
    }
    sqlite3_busy_timeout(h, 10000);
    sqlite3_stmt* s = nullptr;
    *integrity = QStringLiteral("no answer");
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        *integrity = cellText(s, 0).mid(1);
    sqlite3_finalize(s);
    for (const QString& table : lumira::ReviewTables()) {
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
            *integrity = QStringLiteral("cannot read %1: %2").arg(table, sqlite3_errmsg(h));
            sqlite3_close(h);
            return false;
        }
        int key = -1, surname = -1;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
            if (name.compare(QLatin1String("ReviewID"), Qt::CaseInsensitive) == 0)
                key = c;
            if (name.compare(QLatin1String("Surname"), Qt::CaseInsensitive) == 0 &&
                table.compare(QLatin1String("Patient_Details"), Qt::CaseInsensitive) == 0)
                surname = c;
        }
        while (key >= 0 && sqlite3_step(s) == SQLITE_ROW) {
            QStringList cells{table};
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                cells << cellText(s, c);
            Version& v = (*snap)[cellText(s, key).mid(1).toUpper()];
            v << cells.join(QLatin1Char('|'));
            // A review never saved with a surname: the editor's cancel deletes it whole.
            if (surname >= 0 && sqlite3_column_bytes(s, surname) == 0)
                v << QString::fromLatin1(kUnnamed);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    for (Version& v : *snap)
        v.sort();
    return *integrity == QLatin1String("ok");
}

bool Harness::read(Snapshot* snap, QString* integrity) {
    return readFile(db(), snap, integrity);
}

// Rows per table: the shape of a review whose exact values the program chooses.
QString shape(const Version& v) {
    QMap<QString, int> n;
    for (const QString& row : v)
        ++n[row.section(QLatin1Char('|'), 0, 0)];
    QStringList parts;
    for (auto it = n.cbegin(); it != n.cend(); ++it)
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(' '));
}

int tagCount(const Version& v, const QString& tag) {
    int n = 0;
    for (const QString& row : v)
        for (const QString& cell : row.split(QLatin1Char('|')))
            n += cell == QLatin1Char('t') + tag;
    return n;
}

bool Harness::check(const QString& when, const std::function<void(const Snapshot&)>& reviews) {
    ++m_counts.checks;
    QElapsedTimer t;
    t.start();
    const auto took = qScopeGuard([&] { m_checkMs += t.elapsed(); });
    Snapshot snap;
    QString integrity;
    if (!read(&snap, &integrity)) {
        finding(when + QStringLiteral(": integrity_check: ") + integrity);
        return false;
    }
    reviews(snap);
    m_now = snap;
    return true;
}

QProcessEnvironment Harness::env(const QString& journal) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), m_plugins);
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("lumiradriver"));
    env.insert(QStringLiteral("LUMIRA_DRIVER_JOURNAL"), journal);
    env.insert(QStringLiteral("LUMIRA_DRIVER_BOXES"), kEditBoxes.join(QLatin1Char(',')));
    return env;
}

bool copyProgram(const QDir& from, const QDir& to) {
    for (const char* f : {"lumira", "lmhelp", "lmprint", "dictionary", "dbwarden", "artg.mdb",
                          "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
        if (!QFile::copy(from.filePath(QLatin1String(f)), to.filePath(QLatin1String(f))))
            return false;
    return true;
}

// The fields the editor requires, so that a save is a save and never the question whether to
// cancel the review (which deletes a review without a surname).
bool fillRequiredFields(db::Database& d) {
    return d.execute(QStringLiteral("UPDATE Patient_Details SET Name = 'Ann' WHERE Name IS NULL OR "
                                    "Name = ''")) &&
           d.execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Harness' WHERE Surname "
                                    "IS NULL OR Surname = ''")) &&
           d.execute(QStringLiteral("UPDATE Patient_Details SET DOB = #5 Mar 1940# WHERE DOB IS "
                                    "NULL"));
}

bool Harness::setUp() {
    QDir(m_work).removeRecursively();
    QDir().mkpath(m_work + QStringLiteral("/prog"));
    QDir().mkpath(m_work + QStringLiteral("/backup"));
    QDir().mkpath(m_work + QStringLiteral("/imports"));
    m_prog = QDir(m_work + QStringLiteral("/prog"));
    if (!copyProgram(QDir(m_bin), m_prog)) {
        out << "cannot copy the programs from " << m_bin << Qt::endl;
        return false;
    }
    QFile::copy(m_prog.filePath("LMNtsBlk.mdb"), m_prog.filePath("LMNotes.mdb"));
    QFile::setPermissions(m_prog.filePath("LMNotes.mdb"), QFile::ReadOwner | QFile::WriteOwner);

    // The pool: facilities, a dozen reviews for the program's own file, and the reviews the
    // import files carry, all with 30 drugs.
    const QString pool = m_work + QStringLiteral("/pool.mdb");
    QString error;
    if (!ReviewSchema::CreateDatabaseFile(pool, ReviewSchema::Kind::Reviews, &error)) {
        out << error << Qt::endl;
        return false;
    }
    db::Database d;
    reviewdata::Generated own;
    reviewdata::Generated more;
    QRandomGenerator rng(7);
    if (!d.open(pool) || !d.beginTrans() || !reviewdata::addFacilities(d, rng, 3, &own) ||
        !d.execute(QStringLiteral("UPDATE System_Parameters SET Company = 'Harness Pharmacy'")) ||
        !reviewdata::addReviews(d, rng, 12, 30, 3, &own) || !fillRequiredFields(d) ||
        !d.commitTrans()) {
        out << "cannot make the reviews: " << d.lastError().text << Qt::endl;
        return false;
    }
    d.close();
    if (!QFile::copy(pool, db())) {
        out << "cannot copy " << pool << Qt::endl;
        return false;
    }
    QFile::setPermissions(db(), QFile::ReadOwner | QFile::WriteOwner);
    more.facilities = own.facilities;
    if (!d.open(pool) || !d.beginTrans() || !reviewdata::addReviews(d, rng, 400, 30, 3, &more) ||
        !fillRequiredFields(d) || !d.commitTrans())
        return false;
    {
        ui::ScriptedMessageBoxes boxes;
        exchange::clsImportExportLM ex(d);
        for (int i = 0; i + 1 < more.reviews.size(); i += 2) {
            const QString file =
                m_work + QStringLiteral("/imports/imp%1.lmx").arg(i / 2, 3, 10, QLatin1Char('0'));
            const QStringList ids{more.reviews.at(i), more.reviews.at(i + 1)};
            if (!ex.Export(QStringLiteral("select ReviewID from patient_details where ReviewID "
                                          "in ('%1', '%2')")
                               .arg(ids.at(0), ids.at(1)),
                           file))
                return false;
            m_imports << file;
            m_importIds.insert(file, ids);
        }
    }
    d.close();
    Snapshot all;
    QString integrity;
    readFile(pool, &all, &integrity);
    for (const QString& id : std::as_const(more.reviews))
        m_pool.insert(id.toUpper(), all.value(id.toUpper()));
    return read(&m_now, &integrity);
}

// A drug row the driver typed into the grid: named D<tag>-<n>.
bool typedDrug(const QString& row, const QSet<QString>& tags) {
    if (!row.startsWith(QLatin1String("DRUGS|"), Qt::CaseInsensitive))
        return false;
    for (const QString& cell : row.split(QLatin1Char('|')))
        if (cell.startsWith(QLatin1String("tDK")) && tags.contains(cell.mid(2).section('-', 0, 0)))
            return true;
    return false;
}

// The review without the drug rows the driver typed in this run: each such row is written on
// its own as the grid leaves it, so it is checked by its tag.
Version withoutTyped(const Version& v, const QSet<QString>& tags) {
    Version out;
    for (const QString& row : v)
        if (!typedDrug(row, tags))
            out << row;
    return out;
}

int typedDrugs(const Version& v, const QString& tag) {
    int n = 0;
    for (const QString& row : v)
        n += typedDrug(row, {tag});
    return n;
}

void Harness::checkLumira(const QStringList& lines, const QString& import, const Snapshot& before,
                          const Snapshot& now) {
    QSet<QString> touched, edited;
    struct Edit {
        QString id;
        int drugs = 0;
        bool done = false;
        bool cancelled = false;
    };
    QHash<QString, Edit> edits; // by tag
    int news = 0;
    QStringList nextFrom; // every review a next was made of in this run
    bool importBegun = false, importDone = false;
    QSet<QString> deleted, deleting;
    QSet<QString> deletedSinceImport; // deletes begun, or done, after the import began
    for (const QString& line : lines) {
        const QStringList w = line.split(QLatin1Char(' '));
        const QString id = w.value(1).toUpper();
        if (w[0] == QLatin1String("edit")) {
            edits.insert(w.value(2), {id, w.value(3).toInt(), false, false});
            touched << id;
            edited << id;
        } else if (w[0] == QLatin1String("saved")) {
            edits[w.value(2)].done = true;
        } else if (w[0] == QLatin1String("cancelled")) {
            // The boxes are rolled back; drug rows already written stay.
            edits[w.value(2)].cancelled = true;
        } else if (w[0] == QLatin1String("new")) {
            ++news;
        } else if (w[0] == QLatin1String("next")) {
            nextFrom << id;
            touched << id;
        } else if (w[0] == QLatin1String("delete")) {
            deleting << id;
            touched << id;
            if (importBegun)
                deletedSinceImport << id;
        } else if (w[0] == QLatin1String("deleted")) {
            deleted += deleting;
            deleting.clear();
        } else if (w[0] == QLatin1String("import")) {
            importBegun = true;
        } else if (w[0] == QLatin1String("imported")) {
            importDone = true;
        }
    }
    QSet<QString> tags;
    for (auto it = edits.cbegin(); it != edits.cend(); ++it)
        tags << it.key();

    const QStringList imported = m_importIds.value(import);
    // Each review of the file is there, or missing because the driver deleted it after the
    // import began (a later import of the same file may bring it back; a kill during the
    // delete may leave it). Some there while others are missing without a delete: a split.
    int importedNow = 0;
    int importedLost = 0;
    for (const QString& id : imported) {
        const QString key = id.toUpper();
        if (now.contains(key))
            ++importedNow;
        else if (!deletedSinceImport.contains(key))
            ++importedLost;
    }
    // The import file's reviews: all or none, each as exported.
    if (importBegun) {
        if (importedNow != 0 && importedLost != 0)
            finding(QStringLiteral("import of %1 left %2 of its %3 reviews")
                        .arg(import)
                        .arg(importedNow)
                        .arg(imported.size()));
        for (const QString& id : imported) {
            const QString key = id.toUpper();
            if (now.contains(key) &&
                shape(withoutTyped(now.value(key), tags)) != shape(m_pool.value(key)))
                finding(QStringLiteral("imported review %1 is not whole: %2, exported %3")
                            .arg(key, shape(now.value(key)), shape(m_pool.value(key))));
        }
        if (importDone && importedNow == 0 && importedLost != 0)
            finding(QStringLiteral("import of %1 said done but nothing is there").arg(import));
        if (importedNow > 0 || importDone)
            m_imports.removeAll(import);
    }

    // Each editor save: its tag in every box of a review or in none (a next review carries
    // it on), its drug rows no more than were typed; once the save is through, all of it in
    // the review saved, unless a later save of that review typed over it or it was deleted.
    QStringList order; // tags in the order typed
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("edit ")))
            order << line.section(QLatin1Char(' '), 2, 2);
    for (int i = 0; i < order.size(); ++i) {
        const QString& tag = order.at(i);
        const Edit& e = edits[tag];
        bool overwritten = false;
        for (int j = i + 1; j < order.size(); ++j) {
            const Edit& later = edits[order.at(j)];
            overwritten = overwritten || (later.done && (later.id == e.id || e.id == "NEW"));
        }
        const bool gone = deleted.contains(e.id) || deleting.contains(e.id) ||
                          (e.id == QLatin1String("NEW") && !(deleted + deleting).isEmpty());
        const bool through = e.done && !e.cancelled && !gone;
        bool held = false;
        for (auto r = now.cbegin(); r != now.cend(); ++r) {
            const int boxes = tagCount(r.value(), tag);
            const int drugs = typedDrugs(r.value(), tag);
            if (boxes == 0 && drugs == 0)
                continue;
            // The review saved; a next review made of it carries only some of the boxes.
            const bool saved = r.key() == e.id || (e.id == QLatin1String("NEW") &&
                                                   !before.contains(r.key()) && nextFrom.isEmpty());
            held = held || (saved && boxes > 0);
            if (through && m_editedBoxes < 0 && boxes > 0 && saved)
                m_editedBoxes = boxes;
            if (saved && boxes != 0 && m_editedBoxes > 0 && boxes != m_editedBoxes)
                finding(QStringLiteral("review %1 holds %2 of the %3 boxes of the save %4")
                            .arg(r.key())
                            .arg(boxes)
                            .arg(m_editedBoxes)
                            .arg(tag));
            if (drugs > e.drugs)
                finding(QStringLiteral("review %1 holds %2 drug rows of the %3 typed")
                            .arg(r.key())
                            .arg(drugs)
                            .arg(e.drugs));
            if (through && !overwritten && (r.key() == e.id) && drugs != e.drugs)
                finding(QStringLiteral("review %1 holds %2 of the %3 drug rows typed and saved")
                            .arg(r.key())
                            .arg(drugs)
                            .arg(e.drugs));
            if (r.key() == e.id || e.id == QLatin1String("NEW"))
                m_typedDrugs += drugs;
        }
        if (through && !overwritten && !held &&
            (e.id != QLatin1String("NEW") || nextFrom.isEmpty()))
            finding(QStringLiteral("review %1 lost the completed save %2").arg(e.id, tag));
    }

    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString& id = it.key();
        if (!now.contains(id)) {
            const bool cancelled = edited.contains(id) && it.value().contains(kUnnamed);
            if (!deleted.contains(id) && !deleting.contains(id) && !cancelled)
                finding(QStringLiteral("review %1 vanished").arg(id));
            continue;
        }
        if (deleted.contains(id))
            finding(QStringLiteral("review %1 is there after its delete").arg(id));
        const Version& v = now.value(id);
        if (!touched.contains(id)) {
            if (v != it.value())
                finding(QStringLiteral("review %1 changed without being worked").arg(id));
            continue;
        }
        if (shape(withoutTyped(v, tags)) != shape(it.value()))
            finding(QStringLiteral("review %1 is not whole: %2, was %3")
                        .arg(id, shape(v), shape(it.value())));
    }
    // Reviews that were not there before: imports, new reviews, or the next review of one.
    int fromNew = 0;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (before.contains(it.key()) || imported.contains(it.key(), Qt::CaseInsensitive))
            continue;
        const Version v = withoutTyped(it.value(), tags);
        // A next review carries every drug and test of the review it was made of.
        auto rows = [&tags](const Version& v, const char* table) {
            int n = 0;
            for (const QString& row : v)
                n += row.startsWith(QLatin1String(table) + QLatin1Char('|'), Qt::CaseInsensitive) &&
                     !typedDrug(row, tags);
            return n;
        };
        bool whole = false;
        for (const QString& from : std::as_const(nextFrom)) {
            // A review deleted since, which this run's import brought in, was as exported.
            const Version f = now.value(from, before.value(from, m_pool.value(from)));
            whole = whole || (rows(v, "DRUGS") == rows(f, "DRUGS") &&
                              rows(v, "Test_Results") == rows(f, "Test_Results"));
        }
        if (whole)
            continue;
        // A new review: made whole by its creation (and its save), the same shape every time.
        if (++fromNew > news) {
            finding(QStringLiteral("review %1 (%2) appeared from nothing").arg(it.key(), shape(v)));
            continue;
        }
        bool saved = false;
        for (const QString& t : std::as_const(tags))
            saved = saved || tagCount(it.value(), t) > 0;
        QString& known = saved ? m_newSavedShape : m_newShape;
        if (known.isEmpty())
            known = shape(v);
        else if (known != shape(v))
            finding(QStringLiteral("new review %1 is not whole: %2, other new reviews %3")
                        .arg(it.key(), shape(v), known));
    }
}

void Harness::lumiraCycle() {
    const QString journal = m_work + QStringLiteral("/journal.txt");
    QFile::remove(journal);
    QProcessEnvironment e = env(journal);
    e.insert(QStringLiteral("LUMIRA_DRIVER_SEED"), QString::number(m_rng.bounded(1000000000u)));
    const QString import = m_imports.isEmpty() ? QString() : m_imports.first();
    e.insert(QStringLiteral("LUMIRA_DRIVER_IMPORT"), import);
    QProcess lumira;
    lumira.setProcessEnvironment(e);
    lumira.setStandardOutputFile(QProcess::nullDevice());
    lumira.setStandardErrorFile(m_work + QStringLiteral("/lumira.err"), QIODevice::Append);
    // Its own process group, so that the kill takes the servers it started too.
    lumira.setChildProcessModifier([] { ::setpgid(0, 0); });
    lumira.start(m_prog.filePath(QStringLiteral("lumira")), {});
    if (!lumira.waitForStarted()) {
        finding(QStringLiteral("lumira did not start"));
        return;
    }
    auto readJournal = [&]() {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    };
    // Up to the main window, then a random moment among the driver's steps.
    QElapsedTimer t;
    t.start();
    while (!readJournal().contains(QStringLiteral("ready")) && t.elapsed() < 60000 &&
           lumira.state() == QProcess::Running)
        QThread::msleep(20);
    if (lumira.state() != QProcess::Running) {
        finding(QStringLiteral("lumira ended by itself (exit %1); see %2/lumira.err")
                    .arg(lumira.exitCode())
                    .arg(m_work));
        return;
    }
    // The driver's steps take a second or two each: a few of them fit before the kill.
    const qint64 wait = qint64(m_rng.bounded(4000u));
    QThread::msleep(quint64(wait));
    killGroup(lumira);
    ++m_counts.kills;
    ++m_counts.killsBy[QStringLiteral("lumira")];
    const QStringList lines = readJournal();
    m_lastJournal = lines;
    out << "kill " << m_counts.kills << ": lumira " << wait << " ms after ready (up after "
        << t.elapsed() - wait << " ms); driver: "
        << (lines.size() > 1 ? lines.mid(1).join(QStringLiteral("; ")).left(200)
                             : QStringLiteral("-"))
        << Qt::endl;

    // What each review may be now, from what the driver began and finished.
    const Snapshot before = m_now;
    check(QStringLiteral("after killing lumira"),
          [&](const Snapshot& now) { checkLumira(lines, import, before, now); });
    m_lastJournal.clear();
}

int Harness::runWarden(const QString& mode, const QString& folder, qint64 killAfterMs,
                       bool* killed) {
    QProcess warden;
    QProcessEnvironment e = env(m_work + QStringLiteral("/warden-journal.txt"));
    warden.setProcessEnvironment(e);
    warden.setStandardOutputFile(QProcess::nullDevice());
    warden.setStandardErrorFile(m_work + QStringLiteral("/dbwarden.err"), QIODevice::Append);
    warden.setChildProcessModifier([] { ::setpgid(0, 0); });
    warden.start(m_prog.filePath(QStringLiteral("dbwarden")),
                 {QStringLiteral("dbwarden2"), mode, db(), folder});
    *killed = false;
    QElapsedTimer started;
    started.start();
    if (!warden.waitForStarted())
        return -1;
    m_lastStartMs = started.elapsed();
    if (killAfterMs >= 0) {
        if (!warden.waitForFinished(int(killAfterMs)) && warden.state() == QProcess::Running) {
            killGroup(warden);
            *killed = true;
            return -1;
        }
        return warden.exitCode();
    }
    if (!warden.waitForFinished(120000)) {
        killGroup(warden);
        return -2;
    }
    return warden.exitCode();
}

void Harness::wardenCycle() {
    static const QStringList modes = {"compress", "backupc", "restore"};
    QString mode = modes.at(int(m_rng.bounded(3u)));
    if (mode == QLatin1String("restore") && m_backups.isEmpty())
        mode = QStringLiteral("backupc");
    const QString folder =
        mode == QLatin1String("compress") ? QString() : m_work + QStringLiteral("/backup/");
    const qint64 at = qint64(m_rng.bounded(quint32(m_wardenMs * 12 / 10 + 1)));
    bool killed = false;
    QElapsedTimer t;
    t.start();
    const Snapshot before = m_now;
    const int code = runWarden(mode, folder, at, &killed);
    if (!killed) {
        m_wardenMs = qMax<qint64>(50, (m_wardenMs * 3 + t.elapsed()) / 4);
        if (code != 0)
            out << "  dbwarden " << mode << " ended with " << code << " before the kill"
                << Qt::endl;
        if (mode == QLatin1String("backupc") && code == 0)
            m_backups = {before};
    } else {
        ++m_counts.kills;
        ++m_counts.killsBy[QStringLiteral("dbwarden ") + mode];
        out << "kill " << m_counts.kills << ": dbwarden " << mode << " after " << at << " ms"
            << " (its start took " << m_lastStartMs << " ms)" << Qt::endl;
        // A backup killed half-way may leave a whole new one or pieces a restore must refuse.
        if (mode == QLatin1String("backupc"))
            m_backups << before;
    }
    // Whatever was killed, every review is as before, or (a restore) as in a backup.
    auto sameAsBeforeOrBackup = [&](const QString& when) {
        return [&, when](const Snapshot& now) {
            if (now == before)
                return;
            if (mode == QLatin1String("restore"))
                for (const Snapshot& b : std::as_const(m_backups))
                    if (now == b)
                        return;
            int changed = 0;
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                changed += now.value(it.key()) != it.value();
            finding(QStringLiteral("%1 %2: %3 reviews differ from before and from every backup")
                        .arg(mode, when)
                        .arg(changed + int(now.size() > before.size())));
        };
    };
    if (!QFile::exists(db()) && killed) {
        // The restart puts the file back, or it is lost.
        out << "  Lumira.mdb is missing after the kill; starting dbwarden again" << Qt::endl;
    } else {
        check(QStringLiteral("after killing dbwarden ") + mode,
              sameAsBeforeOrBackup(QStringLiteral("after the kill")));
    }
    if (killed) {
        // The restart: the same work again, to its end.
        bool again = false;
        const int rc = runWarden(mode, folder, -1, &again);
        if (rc == -2)
            finding(QStringLiteral("dbwarden %1 did not end after a kill").arg(mode));
        if (!QFile::exists(db())) {
            finding(QStringLiteral("Lumira.mdb is gone after dbwarden %1 was killed and run "
                                   "again")
                        .arg(mode));
            return;
        }
        if (mode == QLatin1String("backupc") && rc == 0)
            m_backups = {m_now};
        check(QStringLiteral("after dbwarden ") + mode + QStringLiteral(" ran again"),
              sameAsBeforeOrBackup(QStringLiteral("run again")));
    }
}

void Harness::run(qint64 seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        // Lumira's cycles are slow (start-up), dbwarden's quick: one in four is lumira's.
        if (m_rng.bounded(4u) == 0)
            lumiraCycle();
        else
            wardenCycle();
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's notes on window sizes would bury the kills.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            QTextStream(stderr) << text << Qt::endl;
    });
    sys::PinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        out << "usage: killharness SECONDS PROGRAM_DIR PLUGIN_DIR WORK_DIR [SEED]" << Qt::endl;
        return 2;
    }
    lumira::state().ProgramDir = args.at(4);
    const quint32 seed = args.size() > 5 ? args.at(5).toUInt() : quint32(::time(nullptr));
    Harness h(args.at(2), args.at(3), args.at(4), seed);
    out << "seed " << seed << Qt::endl;
    if (!h.setUp()) {
        out << "set-up failed" << Qt::endl;
        return 2;
    }
    h.run(args.at(1).toLongLong());
    const Counts& c = h.counts();
    out << "kills: " << c.kills << " (";
    QStringList by;
    for (auto it = c.killsBy.cbegin(); it != c.killsBy.cend(); ++it)
        by << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    by.sort();
    out << by.join(QStringLiteral(", ")) << "), checks: " << c.checks
        << ", findings: " << c.findings << Qt::endl;
    out << "boxes each completed editor save left tagged: " << h.editedBoxes() << " of "
        << kEditBoxes.size()
        << "; drug rows typed into the grid found after kills: " << h.m_typedDrugs
        << "; time in checks: " << h.checkMs() / 1000 << " s" << Qt::endl;
    return c.findings > 0 ? 1 : 0;
}
