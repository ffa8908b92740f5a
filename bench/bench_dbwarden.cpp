// Dbwarden's compaction and backup on a generated reviews database (the program's schema,
// Patient_Details rows with memos of clinical-looking words, a sixth of them deleted again),
// next to the tools alone: sqlite3's VACUUM INTO, gcab -c -z and zstd -3. Both compactions
// start from the same file in the same folder and run with the same page cache (the sqlite3
// shell's default, which the layer also uses for its VACUUM INTO); Dbwarden also checks the
// copy (quick_check, every table there) and syncs it before it takes the database's name.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//   build/bench/bench_dbwarden [megabytes=100] [runs=3]
// Prints the median time of each and the sizes written.
#include "core/Feedback.h"
#include "core/Media.h"
#include "core/Warden.h"
#include "db/Database.h"
#include "store/ReviewSchema.h"
#include "sys/LocalTimeZone.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>

namespace {

// Feedback that displays nothing, so a Warden can run headless; its only working override,
// letEventsRun, lets queued Qt events be handled when the Warden asks, and closing reports no
// close request, so no run is cut short by it.
class QuietFeedback : public dbwarden::Feedback {
public:
    void showRun(const QString&, const QString&, const QString&) override {}
    void setCompactStatus(const QString&) override {}
    void setBackupStatus(const QString&) override {}
    void showRestoreLayout() override {}
    void advanceSpinner() override {}
    void hideSpinner() override {}
    void letEventsRun() override { QCoreApplication::processEvents(); }
    void pause(int) override {}
    bool closing() const override { return false; }
};

// Builds text of at least length characters from words drawn by r: about one word in nine ends a
// sentence with ". " (bounded(9) == 0), and about one in forty is followed directly by a number
// from 0 to 999.
QString words(QRandomGenerator& r, int length) {
    // Split once per process; the split order fixes which word each bounded() draw picks.
    static const QStringList vocabulary =
        QStringLiteral(
            "patient reports dizziness on standing blood pressure reviewed metoprolol 50mg twice "
            "daily "
            "renal function eGFR declining consider dose reduction of metformin falls risk high "
            "warfarin INR stable recommend review of PRN oxazepam use nursing staff advise "
            "constipation "
            "with codeine paracetamol regular 1g four times daily GP to consider deprescribing "
            "statin therapy in palliative setting allergy penicillin rash 2019 weight 54kg height "
            "160cm")
            .split(QLatin1Char(' '));
    QString s;
    s.reserve(length + 20);
    // The length is checked only before each word, so the result may run past length by one word,
    // its separator and a number; the reserve of 20 extra characters covers most of that.
    while (s.size() < length) {
        s += vocabulary.at(int(r.bounded(vocabulary.size())));
        s += r.bounded(9) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
        if (r.bounded(40) == 0)
            s += QString::number(r.bounded(1000));
    }
    return s;
}

// Fills a new database with the program's schema in transactions of 2000 rows until the main file
// and its WAL together reach megabytes × 1100 × 1024 bytes, about 7% over megabytes MiB (100 gives
// 112,640,000 bytes). The fixed seed repeats the memo words on every run, while the ReviewIDs are
// fresh UUIDs each time.
bool generate(const QString& path, qint64 megabytes) {
    db::Database d;
    if (!d.create(path) || !ReviewSchema::CreateReviewsSchema(d))
        return false;
    QRandomGenerator r(12345);
    const QString insert = QStringLiteral(
        "INSERT INTO Patient_Details (Surname, Name, DOB, RelSocHist, Comments, ReviewID, NHID, "
        "Deceased, WorkflowRequired, WorkflowComplete, WorkflowManual) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)");
    int i = 0;
    // Sizes are read only between batches, so the total can pass the target by up to one batch of
    // 2000 rows.
    while (QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size() <
           megabytes * 1100 * 1024) {
        if (!d.beginTrans())
            return false;
        for (int k = 0; k < 2000; ++k, ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            if (!d.execute(insert,
                           {QStringLiteral("Surname%1").arg(i % 900),
                            QStringLiteral("Given%1").arg(i),
                            QDateTime(QDate(1925 + i % 70, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
                            words(r, 600), words(r, 1200), id, QStringLiteral("NH%1").arg(i % 15),
                            false, 63, 1, 0}))
                return false;
        }
        if (!d.commitTrans())
            return false;
    }
    // Reviews deleted since: the room compaction gives back.
    return d.execute(QStringLiteral("DELETE FROM Patient_Details WHERE Name LIKE '*5'"));
}

// Takes the list by value and sorts the copy; with an even count it returns the upper middle
// value, e.g. for 4 runs the element at index 2.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The time covers launching the program as well as its work, and waitForFinished(-1) waits with no
// time limit; a failed run is reported on stderr, but its time is still returned and enters the
// median.
double runTool(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        QTextStream(stderr) << program << " failed: " << p.readAllStandardError() << '\n';
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    sys::PinLocalTimeZone();
    // Set before QApplication is built, since the platform plugin is chosen in its constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTextStream out(stdout);
    // Prints each message the Warden would show and answers Yes to a Yes/No/Cancel question and Ok
    // to any other, so no dialog waits for a user.
    ui::setMessageBoxHandler([](const ui::MessageRecord& m) {
        QTextStream(stderr) << "message: " << m.text << '\n';
        return m.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes : ui::Answer::Ok;
    });

    // The work folder is made under the current directory and is removed with everything in it
    // when tmp goes out of scope.
    QTemporaryDir tmp(QDir::currentPath() + QStringLiteral("/bench-dbwarden-XXXXXX"));
    const QString source = tmp.filePath(QStringLiteral("source.mdb"));
    QElapsedTimer g;
    g.start();
    if (!generate(source, megabytes)) {
        out << "could not generate the database\n";
        return 1;
    }
    db::clearSideFiles(source);
    out << "generated " << QFileInfo(source).size() / 1048576.0 << " MB in " << g.elapsed() / 1000.0
        << " s\n";

    const QString data = tmp.filePath(QStringLiteral("data/"));
    const QString backup = tmp.filePath(QStringLiteral("backup/"));
    const QString db = data + QStringLiteral("Lumira.mdb");
    QDir().mkpath(data);
    QDir().mkpath(backup);
    // Each run starts from an emptied data folder holding a fresh copy of the source as
    // Lumira.mdb, so the previous run's vacuumed file or compacted database does not carry over.
    auto fresh = [&] {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        QFile::copy(source, db);
    };

    QList<double> vacuum, compaction;
    qint64 vacuumSize = 0, compactSize = 0;
    for (int i = 0; i < runs; ++i) {
        fresh();
        const QString into = data + QStringLiteral("vacuumed.mdb");
        // The shell gets the database and the statement as arguments, runs it once and exits; the
        // copy is written next to the database, in the same folder.
        vacuum << runTool(QStringLiteral("sqlite3"),
                          {db, QStringLiteral("VACUUM INTO '%1'").arg(into)}, data);
        vacuumSize = QFileInfo(into).size();
        fresh();
        QuietFeedback fb;
        dbwarden::SystemMedia media;
        dbwarden::Warden w(&fb, &media, {});
        QElapsedTimer t;
        // The timer starts before load, so parsing the command line is counted in Dbwarden's time,
        // while the sqlite3 time likewise includes the shell's start-up.
        t.start();
        // The command line is quoted words: the program name, the compress verb, the database and
        // an empty fourth word.
        if (!w.load(QStringLiteral("\"dbwarden2\" \"compress\" \"%1\" \"\"").arg(db)) ||
            !w.compact())
            out << "compaction failed\n";
        compaction << t.nsecsElapsed() / 1e6;
        // Read after compact, from the file that now has the database's name.
        compactSize = QFileInfo(db).size();
    }
    out << QStringLiteral("compaction   sqlite3 VACUUM INTO %1 ms   Dbwarden %2 ms   ratio %3   "
                          "(%4 MB -> %5 MB)\n")
               .arg(median(vacuum), 0, 'f', 0)
               .arg(median(compaction), 0, 'f', 0)
               .arg(median(compaction) / median(vacuum), 0, 'f', 2)
               .arg(QFileInfo(source).size() / 1048576.0, 0, 'f', 1)
               .arg(compactSize / 1048576.0, 0, 'f', 1);
    Q_UNUSED(vacuumSize);

    // The backups start from the compacted database, as Dbwarden's do.
    const QString compacted = tmp.filePath(QStringLiteral("compacted.mdb"));
    // The copy is taken from the last run's compacted database, so every backup below starts from
    // the same bytes.
    QFile::copy(db, compacted);
    QList<double> gcab, zstd, wardenBackup;
    qint64 cabSize = 0, zstdSize = 0, piecesSize = 0;
    for (int i = 0; i < runs; ++i) {
        const QString cab = tmp.filePath(QStringLiteral("alone.cab"));
        // Removed first so that the size read afterwards belongs to this run's output alone.
        QFile::remove(cab);
        gcab << runTool(
            QStringLiteral("gcab"),
            {QStringLiteral("-c"), QStringLiteral("-z"), QStringLiteral("-n"), cab, compacted},
            tmp.path());
        cabSize = QFileInfo(cab).size();
        const QString zst = tmp.filePath(QStringLiteral("alone.zst"));
        QFile::remove(zst);
        zstd << runTool(QStringLiteral("zstd"),
                        {QStringLiteral("-3"), QStringLiteral("-q"), QStringLiteral("-f"),
                         compacted, QStringLiteral("-o"), zst},
                        tmp.path());
        zstdSize = QFileInfo(zst).size();

        // The backup folder is emptied every run, so piecesSize sums only the files this run
        // writes.
        QDir(backup).removeRecursively();
        QDir().mkpath(backup);
        QuietFeedback fb;
        dbwarden::SystemMedia media;
        dbwarden::Warden w(&fb, &media, {});
        if (!w.load(QStringLiteral("\"dbwarden2\" \"backupc\" \"%1\" \"%2\"").arg(db, backup))) {
            out << "backup could not start\n";
            return 1;
        }
        // Unlike the compaction, load runs before the timer starts, so only backup() itself is
        // timed here.
        QElapsedTimer t;
        t.start();
        if (!w.backup())
            out << "backup failed\n";
        wardenBackup << t.nsecsElapsed() / 1e6;
        piecesSize = 0;
        for (const QFileInfo& f : QDir(backup).entryInfoList(QDir::Files))
            piecesSize += f.size();
    }
    // The overhead is Dbwarden's median over gcab's, less one, as a percentage: 1200 ms against
    // 1000 ms prints 20.0%.
    out << QStringLiteral("backup       gcab -c -z %1 ms (%2 MB)   Dbwarden %3 ms (%4 MB in "
                          "pieces)   overhead %5%   "
                          "zstd -3 %6 ms (%7 MB)\n")
               .arg(median(gcab), 0, 'f', 0)
               .arg(cabSize / 1048576.0, 0, 'f', 2)
               .arg(median(wardenBackup), 0, 'f', 0)
               .arg(piecesSize / 1048576.0, 0, 'f', 2)
               .arg((median(wardenBackup) / median(gcab) - 1) * 100, 0, 'f', 1)
               .arg(median(zstd), 0, 'f', 0)
               .arg(zstdSize / 1048576.0, 0, 'f', 2);
    return 0;
}
