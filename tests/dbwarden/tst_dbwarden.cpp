// Dbwarden's work, driven in-process: the lock check against a real second process,
// compaction, backup into pieces on fixed and removable media, and restore with its checks and
// roll-back. Message texts are asserted as the user sees them.
#include "core/BackupStream.h"
#include "core/Warden.h"
#include "db/LockFile.h"
#include "oldlayout.h"
#include "wardenfixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

using namespace dbwarden;
using namespace fixture;

namespace {

// The text every restore shows when a piece's sum does not match its data.
const QString kCheckSum = QStringLiteral("Check sum failure.");

// Everything one Warden run needs. The Warden gets pointers to fb and media, and w is declared
// last so it is destroyed before them.
struct Run {
    RecordingFeedback fb;
    FakeMedia media;
    Warden::Settings settings;
    QList<QStringList> started;
    std::unique_ptr<Warden> w;

    explicit Run(const QString& programFolder) {
        settings.programFolder = programFolder;
        // Records the command to run after the work instead of running it. It captures this, so a
        // Run must stay where it was built.
        settings.startCommand = [this](const QStringList& c) {
            started << c;
            return true;
        };
    }
    // Builds a new Warden each time from the settings as they are now, so any change to settings
    // has to come before load.
    Warden& make() {
        w = std::make_unique<Warden>(&fb, &media, settings);
        return *w;
    }
    bool load(const QString& tail) { return make().load(tail); }
};

// Builds the command tail the Warden parses: a quoted tag, mode, database and location, then
// whatever is in after, unquoted. That last part is the command started once the work is done.
QString line(const QString& mode, const QString& db, const QString& location,
             const QString& after = QString()) {
    return QStringLiteral("\"dbwarden2\" \"%1\" \"%2\" \"%3\" %4").arg(mode, db, location, after);
}

// Names come sorted, with hidden files and folders included and . and .. left out.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Moves what is on the "drive" onto a shelf, as taking a disk out; and back.
void moveAll(const QString& from, const QString& to) {
    // Creates the target first; every entry, folders too, is renamed across.
    QDir().mkpath(to);
    for (const QString& n : filesIn(from))
        QFile::rename(from + QLatin1Char('/') + n, to + QLatin1Char('/') + n);
}

} // namespace

class tst_Dbwarden : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Numbers the cases' folders, so no case sees another's files.
    int m_case = 0;

    // A fresh data folder and backup folder for each case.
    struct Place {
        QString data, backup, db;
    };
    // With makeDb, db is cleared when the fixture cannot make the database, so callers can check
    // for an empty path. Without makeDb the path is set but no file exists.
    Place place(bool makeDb = true, int rows = 300, int blob = 200, bool holes = false) {
        Place p;
        const QString base = m_tmp.filePath(QString::number(++m_case));
        p.data = base + QStringLiteral("/data/");
        p.backup = base + QStringLiteral("/backup/");
        QDir().mkpath(p.data);
        QDir().mkpath(p.backup);
        // Every backup piece and working file takes its name from this one, such as Lumira.mdb.p1
        // or Lumira.mdb.old.
        p.db = p.data + QStringLiteral("Lumira.mdb");
        if (makeDb && !makeDatabase(p.db, rows, blob, holes))
            p.db.clear();
        return p;
    }
    // One program folder, made in initTestCase, serves every run.
    QString program() { return m_tmp.filePath(QStringLiteral("program")); }

    bool backupTo(const Place& p, Boxes& boxes, const QString& mode = QStringLiteral("backupc"),
                  std::function<void(Run&)> setUp = {}) {
        Run r(program());
        // setUp runs on the Run before load, so it can set the media or settings for the Warden
        // that load builds.
        if (setUp)
            setUp(r);
        // work is called only when load succeeded.
        return r.load(line(mode, p.db, p.backup)) && r.w->work();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        QDir().mkpath(program());
        // Stops the whole suite up front when gcab cannot be found on the path.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gcab")).isEmpty(),
                 "gcab is needed");
    }

    // ---- load ----

    void invalidParameter() {
        // Boxes is never handed to the Warden, yet it collects the Warden's message boxes, so it
        // must stay alive for the whole run it watches.
        Boxes boxes;
        Run r(program());
        // The tag reads dbwarden3, so load refuses the line.
        QVERIFY(!r.load(
            QStringLiteral("\"dbwarden3\" \"backupc\" \"/x/Lumira.mdb\" \"/b/\" /opt/lumira")));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text,
                 QStringLiteral("Invalid parameter or wrong Dbwarden version"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress / Backup / Restore MDB"));
        QCOMPARE(boxes.shown[0].icon, ui::Icon::Critical);
        // After a failed load the trailing command is neither due nor started.
        QVERIFY(!r.w->startAfterCommand());
        QVERIFY(r.started.isEmpty());
    }

    void captionAndStatusAtLoad() {
        const Place p = place();
        Boxes boxes;
        Run r(program());
        // A restore of an existing database; the text after the location is the command to start
        // afterwards.
        QVERIFY(r.load(
            line(QStringLiteral("restore"), p.db, p.backup, QStringLiteral("/opt/lumira -x"))));
        QCOMPARE(r.fb.caption, QStringLiteral("Restore MDB"));
        QCOMPARE(r.fb.title, QStringLiteral("Restore MDB \"") + p.db + QLatin1Char('"'));
        QCOMPARE(r.fb.path, p.db);
        // Only the first status line appears: the lock was had at once, so there was no pause.
        QCOMPARE(r.fb.compactLine, QStringList{QStringLiteral("Locking database...")});
        QVERIFY(r.fb.pauses.isEmpty());
        QVERIFY(r.w->startAfterCommand());
        // The trailing text is split at the space into a program and its argument.
        QCOMPARE(r.started,
                 (QList<QStringList>{{QStringLiteral("/opt/lumira"), QStringLiteral("-x")}}));
    }

    // Another process of the suite has the database open: five tries about five seconds apart,
    // then the question, until it lets go or the user cancels.
    void lockCheck_data() {
        QTest::addColumn<int>("releaseAtPause");    // 0: never
        QTest::addColumn<int>("releaseAtQuestion"); // 0: never; answers Retry until then
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("questions");
        // Held throughout: five tries with four pauses between them, then one question answered
        // Cancel. Released during pause 2: the third try succeeds, so there are two pauses.
        // Released at question 2: the first Retry still finds the file held and the second
        // succeeds; neither retry adds a pause.
        QTest::newRow("held throughout, cancelled") << 0 << 0 << false << 4 << 1;
        QTest::newRow("let go during the second wait") << 2 << 0 << true << 2 << 0;
        QTest::newRow("let go after the first retry failed") << 0 << 2 << true << 4 << 2;
    }
    void lockCheck() {
        QFETCH(int, releaseAtPause);
        QFETCH(int, releaseAtQuestion);
        const Place p = place();
        QProcess holder;
        // The program named by LMDB_CHILD, run with hold, answers ready once it holds the
        // database, so the file is held before load starts.
        holder.start(QStringLiteral(LMDB_CHILD), {QStringLiteral("hold"), p.db});
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        // Closing the child's input lets it go. Waiting for it to end makes sure the file is free
        // before the Warden's next try.
        auto release = [&] {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(20000));
        };

        Boxes boxes;
        int questions = 0;
        // The lock question is the only box in this case, so each call is one question. It answers
        // Cancel when no release is planned and Retry otherwise.
        boxes.react = [&](const ui::MessageRecord&) {
            ++questions;
            if (releaseAtQuestion == 0)
                return ui::Answer::Cancel;
            if (questions == releaseAtQuestion)
                release();
            return ui::Answer::Retry;
        };
        Run r(program());
        // Pauses are numbered from 1, as the row that releases at pause 2 and sees two pauses
        // shows.
        r.fb.onPause = [&](int n) {
            if (n == releaseAtPause)
                release();
        };
        QTEST(r.load(line(QStringLiteral("compress"), p.db, QString())), "loaded");
        // Every pause asked for is 5000 ms.
        QCOMPARE(r.fb.pauses, QStringList(r.fb.pauses.size(), QStringLiteral("5000")));
        QTEST(int(r.fb.pauses.size()), "pauses");
        QTEST(questions, "questions");
        if (questions > 0) {
            const ui::MessageRecord& m = boxes.shown.first();
            QCOMPARE(m.text,
                     QStringLiteral("Could not lock the database file\n") + p.db +
                         QStringLiteral(
                             "\n\nError 3045\nCould not use 'Lumira.mdb'; file already in use."));
            QCOMPARE(m.title, QStringLiteral("Compress / Backup / Restore MDB"));
            QCOMPARE(m.icon, ui::Icon::Warning);
            QCOMPARE(m.buttons, ui::Buttons::RetryCancel);
        }
        // A holder that was never released is ended here, so no child outlives the case.
        if (holder.state() != QProcess::NotRunning)
            release();
    }

    void missingDatabaseSkipsTheLockCheck() {
        // With no database file, load neither checks a lock nor asks anything, and it does not
        // create the file.
        const Place p = place(false);
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("restore"), p.db, p.backup)));
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(!QFile::exists(p.db));
    }

    // ---- compaction ----

    void compactionShrinks() {
        // A larger database with the fixture's holes option on, so that compaction can more than
        // halve it.
        const Place p = place(true, 2000, 400, true);
        QVERIFY(!p.db.isEmpty());
        // content compares what the database holds, bytes compares the file itself. Compaction may
        // change the bytes but not the content.
        const QString before = content(p.db);
        const qint64 oldSize = QFileInfo(p.db).size();
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("compress"), p.db, QString())));
        QVERIFY(r.w->work());
        const qint64 newSize = QFileInfo(p.db).size();
        QVERIFY(newSize < oldSize / 2);
        // The percentage is integer-divided: 1,000,000 bytes down to 300,000 gives (700,000 × 100)
        // / 1,000,000 = 70.
        QCOMPARE(r.fb.compactLine, (QStringList{"Locking database...", "Checking temp file...",
                                                "Compacting database...", "Renaming database...",
                                                QStringLiteral("Database compacted by %1%")
                                                    .arg((oldSize - newSize) * 100 / oldSize)}));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Database successfully compacted.")});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress MDB"));
        QCOMPARE(content(p.db), before);
        QCOMPARE(integrityCheck(p.db), QStringLiteral("ok"));
        // The temporary copy and the pre-compaction name are gone; only the database and its .ldb
        // file remain.
        QCOMPARE(filesIn(p.data), (QStringList{"Lumira.ldb", "Lumira.mdb"}));
        // The compacted file is readable by neither group nor others.
        QCOMPARE(QFileInfo(p.db).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void compactionOfACompactDatabase() {
        const Place p = place(true, 50);
        Boxes boxes;
        { // Compact once, so the second finds nothing to win.
            Run first(program());
            QVERIFY(first.load(line(QStringLiteral("compress"), p.db, QString())) &&
                    first.w->work());
        }
        const QByteArray before = bytes(p.db);
        // The inode is recorded so the second run can be shown to leave the very same file in
        // place, not a copy of it.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(p.db).constData(), &st), 0);
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("compress"), p.db, QString())));
        QVERIFY(r.w->work());
        QCOMPARE(r.fb.compactLine.last(), QStringLiteral("Database was already compacted."));
        // With nothing to win, the copy is not swapped in.
        QVERIFY(!r.fb.compactLine.contains(QStringLiteral("Renaming database...")));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(p.db).constData(), &after), 0);
        QCOMPARE(after.st_ino, st.st_ino);
        QVERIFY(bytes(p.db) == before);
        // The temporary copy is removed even though it was not used.
        QVERIFY(!QFile::exists(p.data + QStringLiteral("TempDbwarden.mdb")));
    }

    // The window unloading before the swap leaves the database as it was and the copy behind.
    void closingBeforeTheSwap() {
        const Place p = place(true, 800, 200, true);
        const QByteArray before = bytes(p.db);
        Boxes boxes;
        Run r(program());
        // The fixture's feedback reports the window as closed once this status line is shown.
        r.fb.closeAt = QStringLiteral("Compacting database...");
        QVERIFY(r.load(line(QStringLiteral("compress"), p.db, QString())));
        // compact is called on its own rather than through work.
        QVERIFY(!r.w->compact());
        QVERIFY(bytes(p.db) == before);
        QVERIFY(QFile::exists(p.data + QStringLiteral("TempDbwarden.mdb")));
        // Closing is silent: no message box is shown.
        QVERIFY(boxes.shown.isEmpty());
    }

    void compactionFails_data() {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::addColumn<QString>("expected");
        // %1 is filled with the database path below.
        QTest::newRow("no database") << QByteArray() << "Error 3024\nCould not find file '%1'.";
        // 8192 bytes of x: a file is there, but it is not a database.
        QTest::newRow("not a database")
            << QByteArray(8192, 'x') << "Error 3343\nUnrecognized database format '%1'.";
    }
    void compactionFails() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        const Place p = place(false);
        if (!file.isEmpty())
            QVERIFY(writeBytes(p.db, file));
        Boxes boxes;
        Run r(program());
        // backupc compacts first; when compaction fails, the backup is never started.
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Could not compact \"") + p.db +
                                            QStringLiteral("\"\n\n") + expected.arg(p.db)});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress / Backup MDB"));
        QCOMPARE(boxes.shown[0].icon, ui::Icon::Critical);
        // Only the failure line appears: the backup never reached its first step.
        QCOMPARE(r.fb.backupLine, QStringList{QStringLiteral("Backup failed.")});
        QVERIFY(bytes(p.db) == file);
        QVERIFY(filesIn(p.backup).isEmpty());
    }

    // A name the old file cannot take: the database keeps its name and its contents.
    void renameFails() {
        const Place p = place(true, 800, 200, true);
        const QByteArray before = bytes(p.db);
        // A folder with a file in it already stands at the .PreCompact name, so renaming the
        // database there fails with error 17.
        QVERIFY(QDir().mkpath(p.db + QStringLiteral(".PreCompact/x")));
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("compress"), p.db, QString())));
        QVERIFY(!r.w->compact());
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Could not rename \"%1\"\nto \"%1.PreCompact\"\n\n"
                                            "Error 17\nFile exists")
                                 .arg(p.db)});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress / Backup MDB"));
        QVERIFY(bytes(p.db) == before);
    }

    // A database found only under its pre-compaction name (a run stopped half way by an older
    // program) is put back before anything else.
    void preCompactNameIsPutBack() {
        const Place p = place(true, 800, 200, true);
        const QString before = content(p.db);
        // Before the run, the database exists only under the .PreCompact name.
        QVERIFY(QFile::rename(p.db, p.db + QStringLiteral(".PreCompact")));
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("compress"), p.db, QString())));
        QVERIFY(r.w->work());
        // The database is back under its own name, with its content unchanged by the compaction
        // that followed.
        QCOMPARE(content(p.db), before);
        QVERIFY(!QFile::exists(p.db + QStringLiteral(".PreCompact")));
    }

    // ---- backup and restore ----

    void backupAndRestoreFixedDisk() {
        const Place p = place(true, 1500, 300, true);
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(r.w->work());
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Database successfully compressed and backed up.")});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress / Backup MDB"));
        QCOMPARE(boxes.shown[0].icon, ui::Icon::Information);
        // Status lines in order: the cabinet step, then the progress lines from 1% to 99%, then
        // the end.
        QCOMPARE(r.fb.backupLine.first(), QStringLiteral("Compressing database file..."));
        QCOMPARE(r.fb.backupLine.at(1), QStringLiteral("DB file compressed."));
        QCOMPARE(r.fb.backupLine.at(2), QStringLiteral("Disk 1, Data 1%"));
        QCOMPARE(r.fb.backupLine.at(r.fb.backupLine.size() - 2),
                 QStringLiteral("Disk 1, Data 99%"));
        QCOMPARE(r.fb.backupLine.last(), QStringLiteral("Backup complete."));
        // A fixed disk takes the whole backup as one piece.
        QCOMPARE(filesIn(p.backup), QStringList{QStringLiteral("Lumira.mdb.p1")});

        // The piece is the stream: header, the cabinet unchanged, its sum.
        const QByteArray cab = bytes(p.db + QStringLiteral(".cab"));
        const QByteArray piece = bytes(p.backup + QStringLiteral("Lumira.mdb.p1"));
        // The cabinet the utility made is left next to the database as Lumira.mdb.cab and starts
        // with the MSCF signature.
        QVERIFY(cab.startsWith("MSCF"));
        // The piece is seven bytes longer: 5 of header and 2 of sum.
        QCOMPARE(piece.size(), cab.size() + 7);
        // The length is stored negated; the older layout stores it as a length that is not
        // negative.
        QCOMPARE(qFromLittleEndian<qint32>(piece.constData()), -qint32(cab.size()));
        QCOMPARE(int(piece.at(4)), 2);
        QVERIFY(piece.mid(5, cab.size()) == cab);
        QCOMPARE(qFromLittleEndian<quint16>(piece.constData() + piece.size() - 2),
                 BackupStream::addToChecksum(0, cab.constData(), cab.size()));

        // Read after the backup, since backupc compacted the file first.
        const QByteArray backedUp = bytes(p.db);
        const QString backedUpContent = content(p.db);
        // Changes the database after the backup, so the restore can be seen to bring back the
        // earlier state.
        QVERIFY(setMarker(p.db, QStringLiteral("later")));
        const QByteArray later = bytes(p.db);

        boxes.shown.clear();
        Run back(program());
        QVERIFY(back.load(line(QStringLiteral("restore"), p.db, p.backup)));
        QVERIFY(back.w->work());
        // First comes the overwrite question, answered by default so the restore goes on, then the
        // success message.
        QCOMPARE(boxes.texts(),
                 (QStringList{QStringLiteral("The file \"") + p.db +
                                  QStringLiteral("\" will be overwritten\nby the restored copy.\n\n"
                                                 "Do you wish to continue?"),
                              QStringLiteral("Database successfully restored.")}));
        QCOMPARE(boxes.shown[0].buttons, ui::Buttons::YesNo);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Restore MDB"));
        QVERIFY(back.fb.restoreLayout);
        QVERIFY(back.fb.backupLine.first().startsWith(QLatin1String("Disk 1, Data ")));
        // The last lines are the final progress step, the renaming of files into place, and the
        // end.
        QCOMPARE(back.fb.backupLine.mid(back.fb.backupLine.size() - 3),
                 (QStringList{"Disk 1, Data 99%", "Renaming files...", "Restore complete."}));
        // The restored file equals the compacted file that was backed up, byte for byte.
        QVERIFY(bytes(p.db) == backedUp);
        QCOMPARE(integrityCheck(p.db), QStringLiteral("ok"));
        QCOMPARE(content(p.db), backedUpContent);
        // The replaced database is kept as .old; the working .restore and .unpack files are gone.
        QVERIFY(bytes(p.db + QStringLiteral(".old")) == later);
        QVERIFY(!QFile::exists(p.db + QStringLiteral(".restore")));
        QVERIFY(!QFile::exists(p.db + QStringLiteral(".unpack")));
    }

    void uncompressedToFixedDisk() {
        const Place p = place(true, 400);
        Boxes boxes;
        // backupu writes a plain copy named like the database, with no stream around it.
        QVERIFY(backupTo(p, boxes, QStringLiteral("backupu")));
        QCOMPARE(filesIn(p.backup), QStringList{QStringLiteral("Lumira.mdb")});
        QVERIFY(bytes(p.backup + QStringLiteral("Lumira.mdb")) == bytes(p.db));

        // An existing copy is overwritten only when the user says so.
        QVERIFY(setMarker(p.db, QStringLiteral("second")));
        const QString ask = QStringLiteral("Destination backup file already exists.\n") + p.backup +
                            QStringLiteral("Lumira.mdb\nDo you wish to overwrite it?");
        // Cancel first, then Ok, on the overwrite question; any other box gets Ok.
        for (const ui::Answer a : {ui::Answer::Cancel, ui::Answer::Ok}) {
            boxes.shown.clear();
            boxes.react = [a](const ui::MessageRecord& m) {
                return m.buttons == ui::Buttons::OkCancel ? a : ui::Answer::Ok;
            };
            Run r(program());
            QVERIFY(r.load(line(QStringLiteral("backupu"), p.db, p.backup)));
            QCOMPARE(r.w->work(), a == ui::Answer::Ok);
            QCOMPARE(boxes.shown[0].text, ask);
            QCOMPARE(boxes.shown[0].title, QStringLiteral("Backup MDB"));
            QCOMPARE(r.fb.backupLine.last(), a == ui::Answer::Ok
                                                 ? QStringLiteral("Backup complete.")
                                                 : QStringLiteral("Backup failed."));
            // After Cancel the copy still holds the first backup, so it differs from the marked
            // database; after Ok it matches.
            QCOMPARE(bytes(p.backup + QStringLiteral("Lumira.mdb")) == bytes(p.db),
                     a == ui::Answer::Ok);
        }
        QCOMPARE(filesIn(p.backup), QStringList{QStringLiteral("Lumira.mdb")});

        // The plain copy comes back as it is.
        const QByteArray copy = bytes(p.backup + QStringLiteral("Lumira.mdb"));
        QVERIFY(setMarker(p.db, QStringLiteral("third")));
        // Back to the default answers for the restore.
        boxes.react = {};
        Run back(program());
        QVERIFY(back.load(line(QStringLiteral("restore"), p.db, p.backup)) && back.w->work());
        // A plain copy is restored with one copy step, not disk-by-disk progress.
        QCOMPARE(back.fb.backupLine,
                 (QStringList{"Copying file...", "Renaming files...", "Restore complete."}));
        QVERIFY(bytes(p.db) == copy);
    }

    // Removable media: one piece per disk, each no larger than the disk's room, and read back
    // disk by disk.
    void spanningDisks_data() {
        // The room each successive disk reports, in bytes; -1 means the room is unknown.
        QTest::addColumn<QList<qint64>>("free");
        QTest::addColumn<bool>("uncompressed");
        QTest::newRow("every disk takes 150000 bytes") << QList<qint64>{150000} << false;
        // 40000 bytes is too little for a piece, so that disk is dropped and asked for again.
        QTest::newRow("second disk too full, asked again")
            << QList<qint64>{150000, 40000, 150000} << false;
        QTest::newRow("unknown room counts as none") << QList<qint64>{150000, -1, 150000} << false;
        QTest::newRow("uncompressed") << QList<qint64>{200000} << true;
    }
    void spanningDisks() {
        QFETCH(QList<qint64>, free);
        QFETCH(bool, uncompressed);
        // Large enough that the backup needs at least three disks of 150000 bytes.
        const Place p = place(true, 600, 1200);
        // Each disk taken out goes to its own numbered folder on the shelf.
        const QString shelf = p.backup + QStringLiteral("../shelf/");
        Boxes boxes;
        int inserted = 0;
        QList<ui::MessageRecord> offers, inserts;
        // Every request for a next disk moves the current disk's files to the shelf, leaving the
        // drive empty for the next piece.
        boxes.react = [&](const ui::MessageRecord& m) {
            if (m.text.startsWith(QLatin1String("The backup does not fit on this disk:\n")))
                offers << m;
            if (m.text.startsWith(QLatin1String("Insert removable disk #"))) {
                inserts << m;
                moveAll(p.backup, shelf + QString::number(++inserted));
            }
            return ui::Answer::Ok;
        };
        // Any negative room is passed on as -1.
        QList<qint64> freeList = free;
        for (qint64& f : freeList)
            if (f < 0)
                f = -1;
        const QString mode = uncompressed ? QStringLiteral("backupu") : QStringLiteral("backupc");
        QVERIFY(backupTo(p, boxes, mode, [&](Run& r) {
            r.media.removable = true;
            r.media.free = freeList;
        }));
        // The disk still in the drive at the end is shelved too, so inserted counts every disk
        // used.
        moveAll(p.backup, shelf + QString::number(++inserted));
        // Read after the run, since backupc compacts the database first.
        const QByteArray backedUp = bytes(p.db);

        // The first disk is taken as it is; going on over more disks is asked once, when the
        // backup turns out not to fit; then each next disk is asked for.
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers[0].title, QStringLiteral("Backup MDB to ") + p.backup);
        QCOMPARE(offers[0].buttons, ui::Buttons::OkCancel);
        QVERIFY2(offers[0].text.endsWith(QStringLiteral(
                     " KB are free.\n\nDo you wish to write it over several removable disks? You "
                     "will be asked for each next disk.")),
                 qPrintable(offers[0].text));
        // The offer is the first box of all: the first disk gets no insert request.
        QCOMPARE(boxes.shown.first().text, offers[0].text);
        // Every disk after the first is asked for, dropped ones included.
        QCOMPARE(inserts.size(), inserted - 1);
        int lastDisk = 1;
        for (const ui::MessageRecord& m : std::as_const(inserts)) {
            QCOMPARE(m.title, QStringLiteral("Backup MDB - ") + p.backup);
            // The text after the 23-character prefix, up to the space, is the disk number. The
            // same number twice means that disk was dropped and asked for again.
            const int n = m.text.mid(23).section(QLatin1Char(' '), 0, 0).toInt();
            QVERIFY2(n == lastDisk + 1 || n == lastDisk, qPrintable(m.text));
            QCOMPARE(m.text, QStringLiteral("Insert removable disk #%1 for this backup.").arg(n));
            lastDisk = n;
        }

        // Disk k holds piece k; dropped disks hold nothing.
        QStringList pieces;
        QByteArray stream;
        for (int d = 1; d <= inserted; ++d) {
            const QStringList onDisk = filesIn(shelf + QString::number(d));
            QVERIFY(onDisk.size() <= 1);
            if (onDisk.isEmpty())
                continue;
            pieces << onDisk.first();
            const QByteArray b =
                bytes(shelf + QString::number(d) + QLatin1Char('/') + onDisk.first());
            // No piece exceeds the first disk's room, the value every row starts with.
            QVERIFY(b.size() <= freeList.first());
            stream += b;
        }
        // Every piece but the last fills its disk but for less than one block.
        for (int d = 1; d <= inserted; ++d) {
            const QStringList onDisk = filesIn(shelf + QString::number(d));
            if (!onDisk.isEmpty() &&
                onDisk.first() != QStringLiteral("Lumira.mdb.p%1").arg(pieces.size()))
                QVERIFY(QFileInfo(shelf + QString::number(d) + QLatin1Char('/') + onDisk.first())
                            .size() > freeList.first() - 65536 - 8);
        }
        // At least three pieces, named p1, p2 and so on in the order written.
        QVERIFY(pieces.size() >= 3);
        for (int i = 0; i < pieces.size(); ++i)
            QCOMPARE(pieces[i], QStringLiteral("Lumira.mdb.p%1").arg(i + 1));
        // Joined, the pieces form one stream: type 0 for a plain copy or 2 for a cabinet, then the
        // data and its sum.
        QCOMPARE(int(stream.at(4)), uncompressed ? 0 : 2);
        const QByteArray data = uncompressed ? backedUp : bytes(p.db + QStringLiteral(".cab"));
        QVERIFY(stream.mid(5, data.size()) == data);
        QCOMPARE(stream.size(), data.size() + 7);

        // Restore: disk 1 in the drive, the others on request.
        QVERIFY(setMarker(p.db, QStringLiteral("later")));
        int firstWithPiece = 1;
        while (filesIn(shelf + QString::number(firstWithPiece)).isEmpty())
            ++firstWithPiece;
        // Only shelves holding a piece, in order, so shelfOfPiece[n - 1] holds piece n.
        QStringList shelfOfPiece;
        for (int d = 1; d <= inserted; ++d)
            if (!filesIn(shelf + QString::number(d)).isEmpty())
                shelfOfPiece << shelf + QString::number(d);
        moveAll(shelfOfPiece.first(), p.backup);
        QStringList asked, titles;
        boxes.shown.clear();
        boxes.react = [&](const ui::MessageRecord& m) {
            if (m.text.startsWith(QLatin1String("Insert backup disk #"))) {
                asked << m.text;
                titles << m.title;
                // The number follows the 20-character prefix. The disk in the drive goes back to
                // its shelf, and the one holding piece n comes in.
                const int n = m.text.mid(20).toInt();
                moveAll(p.backup, shelfOfPiece.at(n - 2));
                moveAll(shelfOfPiece.at(n - 1), p.backup);
                return ui::Answer::Ok;
            }
            // The overwrite question is answered Yes; anything else gets Ok.
            return m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok;
        };
        Run back(program());
        back.media.removable = true;
        QVERIFY(back.load(line(QStringLiteral("restore"), p.db, p.backup)) && back.w->work());
        QCOMPARE(asked.size(), pieces.size() - 1);
        // Disk 1 was already in place, so the first request is for disk 2.
        QCOMPARE(asked.first(), QStringLiteral("Insert backup disk #2"));
        QCOMPARE(titles, QStringList(titles.size(), QStringLiteral("Restore MDB")));
        QVERIFY(bytes(p.db) == backedUp);
        QCOMPARE(integrityCheck(p.db), QStringLiteral("ok"));
        QVERIFY(
            back.fb.backupLine.contains(QStringLiteral("Disk %1, Data 99%").arg(pieces.size())));
    }

    // A removable disk too small for the backup, and the user does not want to go on over
    // several: nothing is written, the disk's own files stay.
    void removableDiskTooSmallDeclined() {
        const Place p = place(true, 600, 1200);
        // A file of the user's is already on the disk.
        QVERIFY(writeBytes(p.backup + QStringLiteral("letter.txt"), "Dear Dr"));
        Boxes boxes;
        boxes.react = [](const ui::MessageRecord&) { return ui::Answer::Cancel; };
        Run r(program());
        r.media.removable = true;
        // 150000 bytes is 146.5 KB, shown rounded up as 147.
        r.media.free = {150000};
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        QCOMPARE(boxes.shown.size(), 1);
        const qint64 cabinet = QFileInfo(p.db + QStringLiteral(".cab")).size();
        // KB needed is the cabinet plus 7 bytes of stream, rounded up: a cabinet of 200000 bytes
        // gives (200007 + 1023) / 1024 = 196.
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("The backup does not fit on this disk:\n") + p.backup +
                     QStringLiteral("\n%1 KB are needed, 147 KB are free.\n\nDo you wish to "
                                    "write it over several removable disks? You will be asked "
                                    "for each next disk.")
                         .arg((cabinet + 7 + 1023) / 1024));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Backup MDB to ") + p.backup);
        QCOMPARE(r.fb.backupLine.last(), QStringLiteral("Backup failed."));
        // The user's file is untouched, and nothing was added beside it.
        QCOMPARE(filesIn(p.backup), QStringList{QStringLiteral("letter.txt")});
        QCOMPARE(bytes(p.backup + QStringLiteral("letter.txt")), QByteArray("Dear Dr"));
    }

    // An earlier backup on a removable disk the user agreed to overwrite: whether the new one
    // fits is asked first, counting the room the earlier one frees, so declining to go on over
    // several disks keeps the earlier backup as it was.
    void earlierBackupOnTooSmallDisk_data() {
        QTest::addColumn<QList<int>>("earlier"); // sizes of the earlier pieces
        QTest::addColumn<bool>("fits");
        QTest::newRow("still too small, declined") << QList<int>{60000, 30000} << false;
        QTest::newRow("the earlier backup's room makes it fit")
            << QList<int>{700000, 400000} << true;
    }
    void earlierBackupOnTooSmallDisk() {
        QFETCH(QList<int>, earlier);
        QFETCH(bool, fits);
        const Place p = place(true, 600, 1200);
        QMap<QString, QByteArray> old;
        qint64 freed = 0;
        for (int i = 0; i < earlier.size(); ++i) {
            // Random filler, so the new p1 cannot match the old one by chance. The sizes are
            // multiples of 4, so fillRange fills every byte.
            QByteArray b(earlier[i], Qt::Uninitialized);
            QRandomGenerator(i + 7).fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
            const QString name = QStringLiteral("Lumira.mdb.p") + QString::number(i + 1);
            QVERIFY(writeBytes(p.backup + name, b));
            old.insert(name, b);
            // The room the earlier pieces would free once overwritten.
            freed += b.size();
        }
        Boxes boxes;
        QList<ui::MessageRecord> offers;
        boxes.react = [&](const ui::MessageRecord& m) {
            if (m.text.startsWith(QLatin1String("The backup does not fit on this disk:\n"))) {
                offers << m;
                return ui::Answer::Cancel;
            }
            // The existing-backup question is answered Yes; all else gets Ok.
            return m.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes : ui::Answer::Ok;
        };
        Run r(program());
        r.media.removable = true;
        r.media.free = {150000};
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QCOMPARE(r.w->work(), fits);
        // The overwrite question comes before the check on whether the backup fits.
        QCOMPARE(boxes.shown.first().text,
                 QStringLiteral("This disk contains an existing backup file.\n"
                                "Do you wish to overwrite this file?"));
        if (fits) {
            QVERIFY(offers.isEmpty());
            // When the backup fits it is one piece, and the earlier p2 has been removed.
            QCOMPARE(filesIn(p.backup), QStringList{QStringLiteral("Lumira.mdb.p1")});
            QVERIFY(bytes(p.backup + QStringLiteral("Lumira.mdb.p1")) !=
                    old.value(QStringLiteral("Lumira.mdb.p1")));
            return;
        }
        // Declined: the earlier pieces are all there, byte for byte.
        QCOMPARE(filesIn(p.backup), QStringList(old.keys()));
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            QVERIFY2(bytes(p.backup + it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(offers.size(), 1);
        // Free room counts the earlier pieces: 150000 + 60000 + 30000 = 240000 bytes, shown as
        // (240000 + 1023) / 1024 = 235 KB.
        QVERIFY2(offers[0].text.endsWith(
                     QStringLiteral(" KB are needed, %1 KB are free.\n\nDo you wish to write it "
                                    "over several removable disks? You will be asked for each "
                                    "next disk.")
                         .arg((150000 + freed + 1023) / 1024)),
                 qPrintable(offers[0].text));
        QCOMPARE(r.fb.backupLine.last(), QStringLiteral("Backup failed."));
    }

    // What is already on the destination before the first piece is written.
    void diskPreparation_data() {
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QList<int>>("answers");   // ui::Answer values, in order
        QTest::addColumn<QStringList>("messages"); // "%B" stands for the location
        QTest::addColumn<bool>("succeeds");
        const int yes = int(ui::Answer::Yes), no = int(ui::Answer::No),
                  cancel = int(ui::Answer::Cancel), retry = int(ui::Answer::Retry);
        const QString existing = QStringLiteral("This disk contains an existing backup file.\n"
                                                "Do you wish to overwrite this file?");
        const QString keep =
            QStringLiteral("Please move or delete any of these files:\n%BLumira.mdb\n"
                           "%BLumira.mdb.p*\nor insert a different disk.\nThen press Retry.");
        QTest::newRow("removable, blank")
            << true << QStringList{} << QList<int>{} << QStringList{} << true;
        // Pieces are matched without regard to case, so LUMIRA.MDB.P2 counts as an earlier piece
        // too.
        QTest::newRow("removable, earlier backup overwritten")
            << true << QStringList{"Lumira.mdb.p1", "LUMIRA.MDB.P2"} << QList<int>{yes}
            << QStringList{existing} << true;
        QTest::newRow("removable, earlier backup kept")
            << true << QStringList{"Lumira.mdb.p1"} << QList<int>{no, cancel}
            << QStringList{existing, keep} << false;
        QTest::newRow("removable, earlier backup kept, moved away, retry")
            << true << QStringList{"Lumira.mdb.p1"} << QList<int>{no, retry}
            << QStringList{existing, keep} << true;
        // Only the bare name, or .p followed by digits, is a backup; these names come close but
        // are the user's files.
        QTest::newRow("removable, the user's files left alone")
            << true
            << QStringList{"notes.txt", ".hidden", "Lumira.mdb.pdf", "Lumira.mdb.q1",
                           "Lumira.mdb.p1x"}
            << QList<int>{} << QStringList{} << true;
        QTest::newRow("fixed, other files ignored")
            << false << QStringList{"notes.txt", "Lumira.mdb.q1", "Lumira.mdb.pdf"} << QList<int>{}
            << QStringList{} << true;
        QTest::newRow("fixed, earlier plain copy overwritten")
            << false << QStringList{"Lumira.mdb"} << QList<int>{yes} << QStringList{existing}
            << true;
        QTest::newRow("fixed, earlier backup kept")
            << false << QStringList{"Lumira.mdb.p1"} << QList<int>{no, cancel}
            << QStringList{existing, "Please move or delete any of these "
                                     "files:\n%BLumira.mdb\n%BLumira.mdb.p*\n"
                                     "Then press Retry."}
            << false;
        // Cancel on the first question stops the backup without showing the list of files.
        QTest::newRow("fixed, question cancelled")
            << false << QStringList{"Lumira.mdb.p3"} << QList<int>{cancel} << QStringList{existing}
            << false;
        // <gone> removes the backup folder itself, and errno 2 is reported. On removable media the
        // user is also told to check the disk.
        QTest::newRow("fixed, folder missing")
            << false << QStringList{"<gone>"} << QList<int>{cancel}
            << QStringList{"An error was encountered attempting to access the disk:\n2:No such "
                           "file or directory\n"
                           "Then press Retry."}
            << false;
        QTest::newRow("removable, folder missing")
            << true << QStringList{"<gone>"} << QList<int>{cancel}
            << QStringList{"An error was encountered attempting to access the disk:\n2:No such "
                           "file or directory\nPlease make sure the removable disk is in place.\n"
                           "Then press Retry."}
            << false;
    }
    void diskPreparation() {
        QFETCH(bool, removable);
        QFETCH(QStringList, present);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, messages);
        QFETCH(bool, succeeds);
        const Place p = place(true, 100);
        for (const QString& n : present) {
            if (n == QLatin1String("<gone>"))
                QVERIFY(QDir(p.backup).removeRecursively());
            else
                QVERIFY(writeBytes(p.backup + n, "old"));
        }
        Boxes boxes;
        boxes.react = [&](const ui::MessageRecord& m) {
            // Answering Retry to the list stands for the user moving the files away, so they are
            // deleted just before the answer is given.
            if (m.text.startsWith(QLatin1String("Please move or delete")) && !answers.isEmpty() &&
                answers.first() == int(ui::Answer::Retry))
                for (const QString& n : present)
                    QFile::remove(p.backup + n);
            if (answers.isEmpty())
                return ui::Answer::Ok;
            // Answers are used up in order; past the end of the list, every box gets Ok.
            return ui::Answer(answers.takeFirst());
        };
        Run r(program());
        r.media.removable = removable;
        // 10 MiB of room, so size plays no part here.
        r.media.free = {10 * 1024 * 1024};
        // Removable rows use plain copies and fixed rows use cabinets, so the disk is prepared in
        // both modes.
        QVERIFY(r.load(line(removable ? QStringLiteral("backupu") : QStringLiteral("backupc"), p.db,
                            p.backup)));
        QCOMPARE(r.w->work(), succeeds);
        QStringList shown = boxes.texts();
        // The closing success message is not part of the preparation.
        shown.removeAll(QStringLiteral("Database successfully compressed and backed up."));
        for (QString& m : messages)
            m.replace(QLatin1String("%B"), p.backup);
        QCOMPARE(shown, messages);
        // Questions about the disk carry the destination in their title.
        for (const auto& m : std::as_const(boxes.shown)) {
            if (m.text.startsWith(QLatin1String("This disk")) ||
                m.text.endsWith(QLatin1String("Retry.")))
                QCOMPARE(m.title, QStringLiteral("Backup MDB to ") + p.backup);
        }
        // On success only the new first piece remains: no earlier piece and no plain copy.
        if (succeeds) {
            QVERIFY(QFile::exists(p.backup + QStringLiteral("Lumira.mdb.p1")));
            QVERIFY(!QFile::exists(p.backup + QStringLiteral("LUMIRA.MDB.P2")));
            QVERIFY(!QFile::exists(p.backup + QStringLiteral("Lumira.mdb")));
        }
        // Whatever is not a backup of this database stays as it was.
        for (const QString& n : std::as_const(present)) {
            // Lower-cased before matching, since pieces are recognised without regard to case.
            const QString lower = n.toLower();
            if (n != QLatin1String("<gone>") && lower != QLatin1String("lumira.mdb") &&
                !QRegularExpression(QStringLiteral("^lumira\\.mdb\\.p[0-9]+$"))
                     .match(lower)
                     .hasMatch())
                QCOMPARE(bytes(p.backup + n), QByteArray("old"));
        }
    }

    // A fixed disk with less room than the backup: no piece is left behind.
    void destinationDiskFull() {
        const Place p = place(true, 600, 1200);
        Boxes boxes;
        Run r(program());
        // Too little room for the cabinet on a fixed disk, so the backup stops before writing
        // anything.
        r.media.free = {120000};
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Destination disk full")});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Backup MDB"));
        QCOMPARE(boxes.shown[0].icon, ui::Icon::Critical);
        QCOMPARE(r.fb.backupLine.last(), QStringLiteral("Backup failed."));
        QVERIFY(filesIn(p.backup).isEmpty());
    }

    // The same on a real filesystem of 512 KiB (needs root to mount it).
    void destinationDiskFullOnSmallFilesystem() {
        const Place p = place(true, 1000, 1500);
        const QString mnt = p.backup + QStringLiteral("small");
        QDir().mkpath(mnt);
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=512k"), QStringLiteral("tmpfs"), mnt});
        // Mounting needs privileges; without them the case is skipped, not failed.
        if (!mount.waitForFinished(20000) || mount.exitCode() != 0)
            QSKIP("cannot mount a small filesystem here (needs root)");
        // Unmounts on every way out of the case, failed checks included.
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mnt}); });
        // The filesystem really is that small.
        QVERIFY(QStorageInfo(mnt).bytesAvailable() <= 512 * 1024);

        for (bool removable : {false, true}) {
            Boxes boxes;
            SystemMedia real;
            std::unique_ptr<Media> media;
            RecordingFeedback fb;
            Warden::Settings s;
            s.programFolder = program();
            // The fixed run reads the real room and is refused up front. The removable run is told
            // of 8 MiB, so it writes until the filesystem refuses with errno 28.
            FakeMedia lying; // says there is room; the filesystem says otherwise
            lying.removable = true;
            lying.free = {8 * 1024 * 1024};
            // Cancel on the next-disk request ends the run; everything else gets Ok.
            boxes.react = [&](const ui::MessageRecord& m) {
                return m.buttons == ui::Buttons::OkCancel &&
                               m.text.startsWith(QLatin1String("Insert"))
                           ? ui::Answer::Cancel
                           : ui::Answer::Ok;
            };
            Warden w(&fb, removable ? static_cast<Media*>(&lying) : &real, s);
            QVERIFY(w.load(line(QStringLiteral("backupc"), p.db, mnt)));
            QVERIFY(!w.work());
            if (!removable) {
                QCOMPARE(boxes.texts().last(), QStringLiteral("Destination disk full"));
                QVERIFY(filesIn(mnt).isEmpty());
            } else {
                // The write that does not fit drops the disk, which is asked for again.
                const QString warning = boxes.texts().at(0);
                QCOMPARE(warning,
                         QStringLiteral("No backup data written to this disk!\n\n"
                                        "Error encountered while saving ") +
                             mnt +
                             QStringLiteral("/Lumira.mdb.p1\n28:No space left on device\n"
                                            "(This disk is now NOT INCLUDED in this backup.)"));
                // The location was given without a trailing slash; the title shows it with one.
                QCOMPARE(boxes.shown.at(0).title,
                         QStringLiteral("Backup MDB to ") + mnt + QLatin1Char('/'));
                // The dropped disk is asked for again under the same number.
                QCOMPARE(boxes.texts().at(1),
                         QStringLiteral("Insert removable disk #1 for this backup."));
                // Clears whatever the failed write left before the mount goes away.
                QFile::remove(mnt + QStringLiteral("/Lumira.mdb.p1"));
            }
        }
    }

    void restoreFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged piece") << "flip" << kCheckSum;
        QTest::newRow("damaged sum") << "sum" << kCheckSum;
        QTest::newRow("no backup") << "none"
                                   << "No backup file found to restore";
        QTest::newRow("piece cut short")
            << "split"
            << "The backup is damaged or incomplete:\n%BLumira.mdb.p1\nends before the end of the "
               "backup, and no next piece\n%BLumira.mdb.p2\nwas found.";
        QTest::newRow("unknown data type") << "type"
                                           << "Decompression failure.";
        QTest::newRow("not a cabinet") << "notcab"
                                       << "Extraction failed from cabinet";
        QTest::newRow("a database without the reviews tables")
            << "notreviews"
            << "The backup is damaged: what it restores is not a usable database.\n\nIt holds no "
               "table System_Parameters, no table Patient_Details.\n\nThe database \"%D\" has "
               "been left as it was.";
        QTest::newRow("user declines") << "decline"
                                       << "";
    }
    void restoreFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const Place p = place(true, 500, 300);
        // %B and %D stand for the backup folder and the database.
        message.replace(QLatin1String("%B"), p.backup).replace(QLatin1String("%D"), p.db);
        // Drops both tables before the backup, so what is restored lacks them.
        if (fault == QLatin1String("notreviews")) {
            db::Database d;
            QVERIFY(d.open(p.db));
            QVERIFY(d.execute(QStringLiteral("DROP TABLE System_Parameters")));
            QVERIFY(d.execute(QStringLiteral("DROP TABLE Patient_Details")));
        }
        Boxes boxes;
        QVERIFY(backupTo(p, boxes));
        const QString p1 = p.backup + QStringLiteral("Lumira.mdb.p1");
        QByteArray piece = bytes(p1);
        // flip changes the middle byte's low bit and leaves the sum. sum raises the last byte, the
        // sum's high one. type sets byte 4, the type, to 7, which is neither 0 nor 2. notcab
        // builds a correct stream of type 2 whose data is not a cabinet, so the stream checks pass
        // and extraction fails.
        if (fault == QLatin1String("flip"))
            piece[piece.size() / 2] = char(piece[piece.size() / 2] ^ 0x01);
        else if (fault == QLatin1String("sum"))
            piece[piece.size() - 1] = char(piece[piece.size() - 1] + 1);
        else if (fault == QLatin1String("type"))
            piece[4] = 7;
        else if (fault == QLatin1String("notcab")) {
            QByteArray junk(4000, 'j');
            piece = BackupStream::header(junk.size(), 2) + junk +
                    BackupStream::checksumBytes(
                        BackupStream::addToChecksum(0, junk.constData(), junk.size()));
        }
        // none removes the only piece; split keeps the piece's first half and writes no p2.
        if (fault == QLatin1String("none"))
            QVERIFY(QFile::remove(p1));
        else if (fault == QLatin1String("split"))
            QVERIFY(writeBytes(p1, piece.left(piece.size() / 2)));
        else
            QVERIFY(writeBytes(p1, piece));
        // An earlier restore's ".old" is never put in the database's place.
        QVERIFY(makeDatabase(p.data + QStringLiteral("Lumira.mdb.old"), 3));
        const QByteArray oldOld = bytes(p.db + QStringLiteral(".old"));
        // The marker makes the current database differ from the backup, so any replacement would
        // show.
        QVERIFY(setMarker(p.db, QStringLiteral("current")));
        const QByteArray current = bytes(p.db);

        boxes.shown.clear();
        // Answering No to the overwrite question ends the restore after that one box.
        if (fault == QLatin1String("decline"))
            boxes.react = [](const ui::MessageRecord&) { return ui::Answer::No; };
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("restore"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        const QStringList shown = boxes.texts();
        // Every fault shows the overwrite question and then one error; declining shows only the
        // question.
        QCOMPARE(shown.size(), message.isEmpty() ? 1 : 2);
        // The cabinet error starts with an error number and ends with the working file's path.
        if (message == QLatin1String("Extraction failed from cabinet")) {
            QVERIFY2(shown.last().startsWith(QLatin1String("Error ")), qPrintable(shown.last()));
            QVERIFY2(
                shown.last().endsWith(QStringLiteral("\nExtraction failed from cabinet\n") + p.db +
                                      QStringLiteral(".restore\nContact support for assistance.")),
                qPrintable(shown.last()));
        } else if (!message.isEmpty()) {
            QCOMPARE(shown.last(), message);
        }
        if (!message.isEmpty()) {
            QCOMPARE(boxes.shown.last().title, QStringLiteral("Restore MDB"));
            QCOMPARE(boxes.shown.last().icon, ui::Icon::Critical);
        }
        // Every failure ends with tidying, then the failure line.
        QCOMPARE(r.fb.backupLine.mid(r.fb.backupLine.size() - 2),
                 (QStringList{"Tidying files...", "Restore failed."}));
        // The database, the earlier .old and the working files are all as they were before the
        // run.
        QVERIFY(bytes(p.db) == current);
        QVERIFY(bytes(p.db + QStringLiteral(".old")) == oldOld);
        QVERIFY(!QFile::exists(p.db + QStringLiteral(".restore")));
        QVERIFY(!QFile::exists(p.db + QStringLiteral(".unpack")));
    }

    // Backups of the older layout: the database itself in stored and run-length coded blocks.
    void olderLayout_data() {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("cut");
        QTest::newRow("full blocks, one piece") << 65536 << 0;
        // Blocks of 40000 bytes, with the second piece starting at byte 90001, in the middle of a
        // block.
        QTest::newRow("odd blocks over two pieces") << 40000 << 90001;
    }
    void olderLayout() {
        QFETCH(int, blockSize);
        QFETCH(int, cut);
        const Place p = place(true, 400, 100);
        const QByteArray original = bytes(p.db);
        const QString originalContent = content(p.db);
        // With coding on, blocks 0, 2, 4 and so on are run-length coded where the coded form is
        // under 65536 bytes; the others are stored.
        const QByteArray s = oldlayout::stream(original, blockSize);
        QVERIFY(s.size() < original.size()); // the run-length blocks won something
        if (cut == 0) {
            QVERIFY(writeBytes(p.backup + QStringLiteral("Lumira.mdb.p1"), s));
        } else {
            QVERIFY(writeBytes(p.backup + QStringLiteral("Lumira.mdb.p1"), s.left(cut)));
            QVERIFY(writeBytes(p.backup + QStringLiteral("Lumira.mdb.p2"), s.mid(cut)));
        }
        QVERIFY(setMarker(p.db, QStringLiteral("later")));
        Boxes boxes;
        Run r(program());
        QVERIFY(r.load(line(QStringLiteral("restore"), p.db, p.backup)) && r.w->work());
        // The older layout brings back the very file, byte for byte.
        QVERIFY(bytes(p.db) == original);
        QCOMPARE(content(p.db), originalContent);
        QCOMPARE(integrityCheck(p.db), QStringLiteral("ok"));
        // Two pieces mean the progress reaches 99% of disk 2.
        if (cut)
            QVERIFY(r.fb.backupLine.contains(QStringLiteral("Disk 2, Data 99%")));
    }

    // ---- the cabinet utility ----

    void utilityFails_data() {
        QTest::addColumn<QString>("script"); // empty: no utility at all
        QTest::addColumn<QString>("description");
        // Nothing is at the utility path, so starting it fails with error 53. Only the start and
        // end of the message are checked.
        QTest::newRow("not there") << QString() << QString();
        // Runs past the 1500 ms limit: error 1, Timeout.
        QTest::newRow("never ends") << "#!/bin/sh\nexec sleep 60\n"
                                    << "Timeout";
        // Exits with 3: the error number is the exit code, and the description is what the script
        // wrote to stderr.
        QTest::newRow("ends with an error") << "#!/bin/sh\necho 'gcab: no room' >&2\nexit 3\n"
                                            << "gcab: no room";
    }
    void utilityFails() {
        QFETCH(QString, script);
        QFETCH(QString, description);
        const Place p = place(true, 100);
        const QString utility = p.data + QStringLiteral("../gcab");
        if (!script.isEmpty()) {
            QVERIFY(writeBytes(utility, script.toLatin1()));
            // The owner may read and run it, which a shell script needs.
            QVERIFY(QFile::setPermissions(utility, QFile::ReadOwner | QFile::ExeOwner));
        }
        Boxes boxes;
        Run r(program());
        r.settings.utility = utility;
        // Short enough that the sleeping script hits the limit quickly.
        r.settings.utilityLimitMs = 1500;
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        QCOMPARE(boxes.shown.size(), 1);
        const QString text = boxes.texts().first();
        const QString tail =
            QStringLiteral("\nCouldn't start the ") + utility +
            QStringLiteral(" compression utility.\nContact support for assistance.");
        if (description.isEmpty())
            QVERIFY2(text.startsWith(QLatin1String("Error 53: ")) && text.endsWith(tail),
                     qPrintable(text));
        else
            QCOMPARE(
                text,
                QStringLiteral("Error %1: ").arg(description == QLatin1String("Timeout") ? 1 : 3) +
                    description + tail);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Compress / Backup MDB"));
        // The utility's failure shows in the status lines as well.
        QCOMPARE(r.fb.backupLine, (QStringList{"Compressing database file...",
                                               "DB file compression failed.", "Backup failed."}));
        // The feedback was spun at least three times during the wait.
        if (description == QLatin1String("Timeout"))
            QVERIFY(r.fb.spins >= 3);
        QVERIFY(filesIn(p.backup).isEmpty());
    }

    // A utility that ends well but leaves nothing to back up.
    void emptyCabinet() {
        const Place p = place(true, 100);
        // A script that empties the file named as its fourth argument, the cabinet, and exits 0.
        const QString utility = p.data + QStringLiteral("../emptygcab");
        // Called as: -c -z -n CABINET FILE
        QVERIFY(writeBytes(utility, "#!/bin/sh\n: > \"$4\"\n"));
        QVERIFY(QFile::setPermissions(utility, QFile::ReadOwner | QFile::ExeOwner));
        Boxes boxes;
        Run r(program());
        r.settings.utility = utility;
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        QVERIFY(!r.w->work());
        // An empty cabinet leaves no size to back up, so the backup stops.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Could not determine database size")});
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Backup MDB"));
        // The utility step itself counts as a success.
        QCOMPARE(r.fb.backupLine, (QStringList{"Compressing database file...",
                                               "DB file compressed.", "Backup failed."}));
    }

    // The window unloading while the utility runs stops the wait and the backup, silently.
    void closingWhileWaiting() {
        const Place p = place(true, 100);
        const QString utility = p.data + QStringLiteral("../slowgcab");
        QVERIFY(writeBytes(utility, "#!/bin/sh\nexec sleep 60\n"));
        QVERIFY(QFile::setPermissions(utility, QFile::ReadOwner | QFile::ExeOwner));
        Boxes boxes;
        Run r(program());
        r.settings.utility = utility;
        QVERIFY(r.load(line(QStringLiteral("backupc"), p.db, p.backup)));
        // Set after load so it cannot act during load.
        r.fb.closeAt = QStringLiteral("Compressing database file...");
        QElapsedTimer t;
        t.start();
        QVERIFY(!r.w->work());
        // Far under the script's 60 s sleep: the wait was cut short, not run out.
        QVERIFY(t.elapsed() < 30000);
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(filesIn(p.backup).isEmpty());
    }
};

// Builds a QApplication for the message-box code.
QTEST_MAIN(tst_Dbwarden)
#include "tst_dbwarden.moc"
