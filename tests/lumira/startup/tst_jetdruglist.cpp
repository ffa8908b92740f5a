// A drug list of the earlier program's Access format in the program folder.
#include "../../support/SharedFiles.h"
#include "../support/AsNobody.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/Version.h"
#include "startup/JetDrugList.h"
#include "startup/Servers.h"
#include "startup/ShutDown.h"
#include "store/JetImport.h"
#include "ui/MsgBox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumira;

namespace {

using support::fileHash;
using support::sharedMdb;

// Each table of the Jet file with its row count, as mdbtools reads it.
QMap<QString, int> jetCounts(const QString& jetPath) {
    // The map stays empty when the schema cannot be read, and callers such as
    // convertsBesideTheOriginal treat an empty map as a failure.
    QMap<QString, int> counts;
    JetImport import;
    QList<JetTable> tables;
    if (!import.readSchema(jetPath, &tables))
        return counts;
    for (const JetTable& t : std::as_const(tables)) {
        QList<QVariantList> rows;
        // A table whose rows cannot be read is left out of the map, so the later comparison covers
        // only the tables mdbtools could read.
        if (import.readRows(jetPath, t, &rows))
            counts[t.name] = int(rows.size());
    }
    return counts;
}

// Counts the rows of each named table in the converted copy. The copy is opened read-only so
// counting cannot change it, and a copy that cannot be opened gives an empty map, which never
// equals a non-empty expectation.
QMap<QString, int> copyCounts(const QString& copyPath, const QStringList& tables) {
    QMap<QString, int> counts;
    db::Database d;
    if (!d.open(copyPath, db::OpenMode::ReadOnly))
        return counts;
    for (const QString& t : tables)
        counts[t] = d.scalar(QStringLiteral("select count(*) from [%1]").arg(t)).toInt();
    return counts;
}

// A table the test adds to a copy: still there means the copy was reused, not made again.
bool markCopy(const QString& copyPath) {
    db::Database d;
    // This is false when the copy cannot be opened or the Marker table cannot be created, so the
    // test stops before it compares anything.
    return d.open(copyPath) && d.execute(QStringLiteral("CREATE TABLE Marker (N LONG)"));
}

bool hasMarker(const QString& copyPath) {
    db::Database d;
    // The copy is opened read-only so that looking for the marker leaves it unchanged.
    return d.open(copyPath, db::OpenMode::ReadOnly) &&
           d.tableDef(QStringLiteral("Marker")).isValid();
}

bool replaceWith(const QString& sharedName, const QString& target) {
    // The target is removed first because QFile::copy does not overwrite an existing file. The
    // owner gets read and write rights so later steps can open the file ReadWrite, whatever rights
    // the shared file had.
    return QFile::remove(target) && QFile::copy(sharedMdb(sharedName), target) &&
           QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// Drives PrepareDrugList, FinishDrugListCopy and StartDictionary against a fresh temporary program
// folder per test, checking which file the drug list resolves to and what is left on disk.
class tst_JetDrugList : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts calls of the process-end hook set in init. A failed conversion must end the program
    // exactly once, and a success must not end it at all.
    int m_ended = 0;

    QString program(const char* name) const {
        // Every path here lies under the program folder of the current temporary directory.
        return m_dir->filePath(QStringLiteral("program/") + QLatin1String(name));
    }
    // This is where the converted copy is expected while the program folder is writable.
    QString copyPath() const { return program(kConvertedDrugListName); }

    // A program folder with the dictionary server of this build and, unless empty, a copy of a
    // shared Access file as its drug list.
    bool makeProgramFolder(const QString& sharedName) {
        // Replacing the pointer deletes the previous temporary directory, so each test begins with
        // an empty folder.
        m_dir = std::make_unique<QTemporaryDir>();
        // The global state is reset so that values such as DrugListPath cannot carry over from an
        // earlier test.
        state() = AppState();
        state().ProgramDir = m_dir->filePath(QStringLiteral("program"));
        state().AppTitle = VersionTitle() + QStringLiteral(" - ");
        if (!QDir().mkpath(state().ProgramDir))
            return false;
        // The program folder links to this build's dictionary instead of copying it.
        QFile::link(QDir(QStringLiteral(LUMIRA_PROGRAM_DIR)).filePath(QStringLiteral("dictionary")),
                    program("dictionary"));
        // An empty name yields a folder with no drug list at all.
        return sharedName.isEmpty() ||
               (QFile::copy(sharedMdb(sharedName), program(kDrugListName)) &&
                QFile::setPermissions(program(kDrugListName),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

private slots:
    void init() {
        m_ended = 0;
        // The hook replaces the real end of the process, so a failure is counted instead of
        // stopping the test run.
        setProcessEnd([this]() { ++m_ended; });
        // Every test either uses testV1997.mdb or needs the shared folder, so the whole set is
        // skipped when that file is missing.
        if (!QFile::exists(sharedMdb(QStringLiteral("testV1997.mdb"))))
            QSKIP("The Access test files are not on this machine.");
    }
    void cleanup() {
        // QtTest calls this after each test function. It clears any scripted box handler and
        // releases the servers that StartDictionary may have started.
        ui::setMessageBoxHandler({});
        ReleaseServers();
    }

    // A drug list of ours, or none, is opened where it is; nothing is made.
    void ourOwnListIsReadInPlace() {
        QVERIFY(makeProgramFolder(QString()));
        ui::ScriptedMessageBoxes boxes;
        // The first call runs with no drug list file at all, and the path still resolves to the
        // usual name.
        QVERIFY(PrepareDrugList());
        QCOMPARE(DrugListPath(), program(kDrugListName));
        {
            db::Database d;
            // A database of our own format is created under the drug list name, so the second call
            // must read it where it is.
            QVERIFY(d.create(program(kDrugListName)));
        }
        QVERIFY(PrepareDrugList());
        QCOMPARE(DrugListPath(), program(kDrugListName));
        // No converted copy may appear for a list that is already in our format.
        QVERIFY(!QFile::exists(copyPath()));
        QVERIFY(boxes.shown().isEmpty());
    }

    void convertsBesideTheOriginal_data() {
        QTest::addColumn<QString>("jetFile");
        QTest::newRow("Jet 3") << QStringLiteral("testV1997.mdb");
        QTest::newRow("Jet 4") << QStringLiteral("testV2003.mdb");
    }
    void convertsBesideTheOriginal() {
        QFETCH(QString, jetFile);
        QVERIFY(makeProgramFolder(jetFile));
        // The hash is taken before the conversion so the test can prove the original is never
        // written.
        const QByteArray original = fileHash(program(kDrugListName));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(PrepareDrugList());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(m_ended, 0);
        QCOMPARE(DrugListPath(), copyPath());
        QCOMPARE(fileHash(program(kDrugListName)), original);
        // The original also matches the shared file, which shows that the folder received an exact
        // copy.
        QCOMPARE(fileHash(sharedMdb(jetFile)), original);
        // No file with the .converting suffix may remain after a successful conversion.
        QVERIFY(!QFile::exists(copyPath() + QStringLiteral(".converting")));
        const QMap<QString, int> expected = jetCounts(program(kDrugListName));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(copyCounts(copyPath(), expected.keys()), expected);
        // The stamp stored in the copy must equal the stamp of the original, because the next
        // start compares these two stamps.
        QVERIFY(ReadSourceStamp(copyPath()) == SourceStampOf(program(kDrugListName)));
    }

    // The next start reads the copy it made; a changed original is converted again.
    void reusedUntilTheOriginalChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << QString();
        QTest::newRow("new time") << QStringLiteral("touch");
        QTest::newRow("other file") << QStringLiteral("testV2000.mdb");
    }
    // The three rows test a copy that is still current, an original whose modification time moved
    // while its contents stayed the same, and an original replaced by another file.
    void reusedUntilTheOriginalChanges() {
        QFETCH(QString, change);
        QVERIFY(makeProgramFolder(QStringLiteral("testV1997.mdb")));
        QVERIFY(PrepareDrugList());
        // The copy is marked after the first start. A marker that survives the second start shows
        // the copy was reused.
        QVERIFY(markCopy(copyPath()));
        const QString original = program(kDrugListName);
        if (change == QLatin1String("touch")) {
            QFile f(original);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The time is set an hour back so it differs from the stamped time even if both starts
            // fall within one second.
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        } else if (!change.isEmpty()) {
            QVERIFY(replaceWith(change, original));
        }
        const QByteArray before = fileHash(original);
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(PrepareDrugList());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(DrugListPath(), copyPath());
        // Only the unchanged row keeps the marker. A new time alone is enough to make the copy
        // again.
        QCOMPARE(hasMarker(copyPath()), change.isEmpty());
        QVERIFY(ReadSourceStamp(copyPath()) == SourceStampOf(original));
        // The hash is taken after the change and before the start, so this check proves the start
        // itself left the original alone.
        QCOMPARE(fileHash(original), before);
        const QMap<QString, int> expected = jetCounts(original);
        QCOMPARE(copyCounts(copyPath(), expected.keys()), expected);
    }

    // An installed copy: this user cannot write the program folder, so the copy goes to the
    // per-user data folder.
    void readOnlyProgramFolder() {
        QVERIFY(makeProgramFolder(QStringLiteral("testV2003.mdb")));
        const QString home = m_dir->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const QByteArray programDir = QFile::encodeName(state().ProgramDir);
        // QTemporaryDir is made with owner-only rights, so the root gets 0755 to let another user
        // pass through. The original becomes read-only, and the program folder becomes readable
        // but not writable.
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(program(kDrugListName)).constData(), 0444), 0);
        QCOMPARE(::chmod(programDir.constData(), 0555), 0);
        // When the test runs as root, the home folder is given to the AsNobody user so the program
        // can write its copy there.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(home).constData(), AsNobody::kUid, AsNobody::kGid),
                     0);
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
        // Pointing XDG_DATA_HOME at the test home keeps the per-user data folder inside the
        // temporary directory, which gives the expected path home/Lumira/<converted name>.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        // The guard restores the variable and makes the program folder writable again, so
        // QTemporaryDir can delete it even when a check fails.
        auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", oldXdg);
            ::chmod(programDir.constData(), 0755);
        });
        // The listing is taken before the start to prove that no copy or work file is added to the
        // program folder.
        const QStringList before = QDir(state().ProgramDir).entryList(QDir::AllEntries);
        const QByteArray original = fileHash(program(kDrugListName));
        ui::ScriptedMessageBoxes boxes;
        bool prepared = false;
        {
            // Root writes any folder: the program runs as an ordinary user here.
            AsNobody nobody;
            // The test still runs as root here only when AsNobody did not leave root, and in that
            // case the folder rights would not stop the program.
            if (::geteuid() == 0)
                QSKIP("acting as an ordinary user needs root");
            prepared = PrepareDrugList();
        }
        QVERIFY(prepared);
        QVERIFY(boxes.shown().isEmpty());
        const QString copy =
            QDir(home).filePath(QStringLiteral("Lumira/") + QLatin1String(kConvertedDrugListName));
        QCOMPARE(DrugListPath(), copy);
        QVERIFY(ReadSourceStamp(copy) == SourceStampOf(program(kDrugListName)));
        // The program folder must list exactly the same entries as before the start.
        QCOMPARE(QDir(state().ProgramDir).entryList(QDir::AllEntries), before);
        QCOMPARE(fileHash(program(kDrugListName)), original);
    }

    // A damaged original: the user is told, nothing is half made, and the copy of the earlier
    // list stays as it was.
    void damagedOriginalIsReported() {
        QVERIFY(makeProgramFolder(QStringLiteral("testV1997.mdb")));
        // The first start converts testV1997.mdb. Replacing the original afterwards makes the
        // stamps differ, so the next start tries a new conversion.
        QVERIFY(PrepareDrugList());
        const QByteArray earlier = fileHash(copyPath());
        const QString original = program(kDrugListName);
        QVERIFY(replaceWith(QStringLiteral("testV2003.mdb"), original));
        {
            QFile f(original);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file is cut to its first 4096 bytes and then 4096 bytes of 0xff are written
            // after them, which gives an 8192-byte file that cannot be read as a whole.
            QVERIFY(f.resize(4096));
            f.seek(4096);
            f.write(QByteArray(4096, '\xff'));
        }
        const QByteArray damaged = fileHash(original);
        ui::ScriptedMessageBoxes boxes;
        // A failed conversion returns false, ends the process once and shows one box.
        QVERIFY(!PrepareDrugList());
        QCOMPARE(m_ended, 1);
        QCOMPARE(boxes.shown().size(), 1);
        const ui::MessageRecord m = boxes.last();
        // Only the opening, which names the original, and the closing sentences are fixed. The
        // reason in between is not checked.
        QVERIFY2(m.text.startsWith(QStringLiteral("Lumira could not convert the drug list ") +
                                   original + QStringLiteral(".\n")),
                 qPrintable(m.text));
        QVERIFY2(m.text.endsWith(QStringLiteral("\n\nThe original file has not been changed.\n"
                                                "For further assistance, contact Lumira support.")),
                 qPrintable(m.text));
        QCOMPARE(m.icon, ui::Icon::Warning);
        QCOMPARE(m.title, QStringLiteral("Lumira"));
        QCOMPARE(m.buttons, ui::Buttons::Ok);
        QCOMPARE(fileHash(original), damaged);
        // The copy of the earlier list must be byte-for-byte the same, because a failed conversion
        // may not overwrite it.
        QCOMPARE(fileHash(copyPath()), earlier);
        // No work file with .converting in its name may be left in the program folder.
        QCOMPARE(QDir(state().ProgramDir).entryList({QStringLiteral("*.converting*")}, QDir::Files),
                 QStringList());
    }

    // Another process still reading an out-of-date copy keeps it; the copy is made again once
    // nobody holds it.
    void copyHeldByAnotherProcess() {
        QVERIFY(makeProgramFolder(QStringLiteral("testV1997.mdb")));
        QVERIFY(PrepareDrugList());
        QVERIFY(markCopy(copyPath()));
        // The original is replaced after the copy is marked, so the copy is now out of date.
        QVERIFY(replaceWith(QStringLiteral("testV2003.mdb"), program(kDrugListName)));

        QProcess holder;
        // The child process keeps the copy open. The test waits for its "ready" line so that the
        // hold is in place before PrepareDrugList runs.
        holder.start(QStringLiteral(LMDB_CHILD), {QStringLiteral("hold"), copyPath()});
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        ui::ScriptedMessageBoxes boxes;
        // With the copy held, the start still succeeds and uses the out-of-date copy as it is,
        // which is why the marker is still present.
        QVERIFY(PrepareDrugList());
        QCOMPARE(DrugListPath(), copyPath());
        QVERIFY(hasMarker(copyPath()));
        // Closing the child's input and waiting for it to finish releases the hold.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));

        // Once nobody holds the copy, the next start makes it again: the marker is gone and the
        // stamp matches the new original.
        QVERIFY(PrepareDrugList());
        QVERIFY(!hasMarker(copyPath()));
        QVERIFY(ReadSourceStamp(copyPath()) == SourceStampOf(program(kDrugListName)));
        QVERIFY(boxes.shown().isEmpty());
    }

    // The key of an Access drug list comes through the conversion unnamed; the copy gets its
    // ARTGID index back only where ARTGID is that key.
    void keyIndexGivenBack_data() {
        QTest::addColumn<QString>("ddl");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("key ARTGID")
            << QStringLiteral("ALTER TABLE tblDrugs ADD CONSTRAINT PrimaryKey PRIMARY KEY (ARTGID)")
            << true;
        QTest::newRow("key Drug")
            << QStringLiteral("ALTER TABLE tblDrugs ADD CONSTRAINT PrimaryKey PRIMARY KEY (Drug)")
            << false;
        QTest::newRow("own index")
            << QStringLiteral("CREATE INDEX ARTGID ON tblDrugs (ARTGID)") << true;
        QTest::newRow("no key") << QString() << false;
    }
    // A copy is built directly in our format so that FinishDrugListCopy is tested alone, without
    // any conversion. The data rows give it an ARTGID key, a key on Drug, a plain index named
    // ARTGID, or nothing.
    void keyIndexGivenBack() {
        QFETCH(QString, ddl);
        QFETCH(bool, indexed);
        QVERIFY(makeProgramFolder(QString()));
        const QString path = copyPath();
        {
            db::Database d;
            QVERIFY(d.create(path));
            QVERIFY(
                d.execute(QStringLiteral("CREATE TABLE tblDrugs (ARTGID LONG, Drug TEXT(255))")));
            for (int i = 1; i <= 3; ++i)
                QVERIFY(
                    d.execute(QStringLiteral("INSERT INTO tblDrugs (ARTGID, Drug) VALUES (?, ?)"),
                              {i, QStringLiteral("Drug %1").arg(i)}));
            if (!ddl.isEmpty())
                QVERIFY2(d.execute(ddl), qPrintable(d.lastError().text));
        }
        // These stamp values are arbitrary. The test only checks that FinishDrugListCopy stores
        // them and that ReadSourceStamp reads them back equal.
        JetSourceStamp stamp;
        stamp.path = QStringLiteral("/somewhere/artg.mdb");
        stamp.size = 4096;
        stamp.modified = 1700000000123;
        QString why;
        QVERIFY2(FinishDrugListCopy(path, stamp, &why), qPrintable(why));
        QVERIFY(ReadSourceStamp(path) == stamp);
        db::Database d;
        QVERIFY(d.open(path, db::OpenMode::ReadOnly));
        // An index named ARTGID must exist exactly in the rows marked as indexed.
        QCOMPARE(d.tableDef(QStringLiteral("tblDrugs")).index(QStringLiteral("ARTGID")) != nullptr,
                 indexed);
        d.close();

        // The real dictionary server reads the copy: only with the index can it open the list.
        state().DrugListPath = path;
        db::Error error;
        QCOMPARE(StartDictionary(0, &error), indexed);
        if (!indexed) {
            // Without the index the start fails with this number and text, not with a crash.
            QCOMPARE(error.number, 3800);
            QCOMPARE(error.text, QStringLiteral("'ARTGID' is not an index in this table."));
        }
    }

    // A converted file without the drug table takes the dictionary's usual failure: an error
    // number and text for the start-up to log, not a crash.
    void convertedListWithoutDrugTable() {
        QVERIFY(makeProgramFolder(QStringLiteral("testV2003.mdb")));
        // The conversion of testV2003.mdb succeeds, although, as the error below shows, the file
        // has no tblDrugs table.
        QVERIFY(PrepareDrugList());
        db::Error error;
        QVERIFY(!StartDictionary(0, &error));
        QCOMPARE(error.number, 3078);
        QCOMPARE(error.text, QStringLiteral("Cannot find the table 'tblDrugs'."));
    }
};

QTEST_MAIN(tst_JetDrugList)
#include "tst_jetdruglist.moc"
