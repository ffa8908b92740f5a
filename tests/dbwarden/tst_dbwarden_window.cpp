// The window: it starts the work when first shown, shows the status lines, closes itself and
// then starts the after-command; a restore shows only the backup line.
#include "frmDbwarden.h"
#include "wardenfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

// Each test uses one temporary folder that lives as long as the test object, so the databases each
// test makes sit side by side, under their own subfolder where a backup folder is needed.
class tst_DbwardenWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    // Loading only fills in the titles and labels; the work starts when the window is first shown,
    // which emits finished and hides the window once the after-command is launched.
    void compactThenAfterCommand() {
        const QString db = m_tmp.filePath(QStringLiteral("Lumira.mdb"));
        // With holes set, rows from 150 on are deleted again, leaving room for compaction to
        // shrink the file.
        QVERIFY(makeDatabase(db, 600, 200, true));
        Boxes boxes;
        FakeMedia media;
        QList<QStringList> started;
        dbwarden::Warden::Settings s;
        // Records each command instead of running it, so the test can check what would have
        // started.
        s.startCommand = [&](const QStringList& c) {
            started << c;
            return true;
        };
        frmDbwarden w(&media, s);
        // Arguments are the program, the verb, the database, an empty backup folder, and then the
        // after-command, which is expected to come back as one command with no arguments.
        QVERIFY(w.load(
            QStringLiteral("\"dbwarden2\" \"compress\" \"%1\" \"\" /opt/lumira/lumira").arg(db)));
        QCOMPARE(w.windowTitle(), QStringLiteral("Compress MDB"));
        QCOMPARE(w.appTitle(), QStringLiteral("Compress MDB \"%1\"").arg(db));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblDatabase"))->text(), db);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblCompactStatus"))->text(),
                 QStringLiteral("Locking database..."));
        // Nothing is started before show, which proves that loading alone does not run the work.
        QVERIFY(started.isEmpty());

        QSignalSpy done(&w, &frmDbwarden::finished);
        w.show();
        QVERIFY(done.wait(60000));
        QVERIFY(w.workSucceeded());
        QVERIFY(!w.isVisible());
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblCompactStatus"))
                    ->text()
                    .startsWith(QLatin1String("Database compacted by ")));
        // Exactly one message box appears, the success notice.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Database successfully compacted.")});
        QCOMPARE(started, QList<QStringList>{{QStringLiteral("/opt/lumira/lumira")}});
    }

    // A failed restore still closes the window and starts the main program again.
    void failedRestoreStillRestarts() {
        // The backup folder exists but holds no file, so the restore finds nothing to restore.
        const QString db = m_tmp.filePath(QStringLiteral("r/Lumira.mdb"));
        QDir().mkpath(m_tmp.filePath(QStringLiteral("r/backup")));
        QVERIFY(makeDatabase(db, 20));
        Boxes boxes;
        FakeMedia media;
        int starts = 0;
        dbwarden::Warden::Settings s;
        // Always returns true and counts how often a start was asked for.
        s.startCommand = [&](const QStringList&) { return ++starts > 0; };
        frmDbwarden w(&media, s);
        QVERIFY(w.load(QStringLiteral("\"dbwarden2\" \"restore\" \"%1\" \"%2\" /opt/lumira/lumira")
                           .arg(db, m_tmp.filePath(QStringLiteral("r/backup")))));
        QSignalSpy done(&w, &frmDbwarden::finished);
        w.show();
        QVERIFY(done.wait(60000));
        QVERIFY(!w.workSucceeded());
        // The restore layout hides the compaction line and uses only the backup line.
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblCompactStatus"))->isHidden());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblBackupStatus"))->text(),
                 QStringLiteral("Restore failed."));
        QCOMPARE(boxes.texts().last(), QStringLiteral("No backup file found to restore"));
        QCOMPARE(starts, 1);
    }

    // Closing the window while the work runs does not cut the work off: it stops at its next
    // safe point (here, before the next disk), and only then does the window go.
    void closeDuringWork() {
        const QString db = m_tmp.filePath(QStringLiteral("c/Lumira.mdb"));
        const QString backup = m_tmp.filePath(QStringLiteral("c/backup/"));
        QDir().mkpath(backup);
        // Large rows with no holes make the compressed backup bigger than one disk.
        QVERIFY(makeDatabase(db, 600, 1200));
        Boxes boxes;
        FakeMedia media;
        // A removable destination with 150000 bytes free on every disk forces the backup to span
        // disks.
        media.removable = true;
        media.free = {150000};
        int starts = 0;
        dbwarden::Warden::Settings s;
        s.startCommand = [&](const QStringList&) { return ++starts > 0; };
        frmDbwarden w(&media, s);
        // Closing from inside the no-fit message simulates the user closing the window while the
        // work waits.
        boxes.react = [&](const ui::MessageRecord& m) {
            if (m.text.startsWith(QLatin1String("The backup does not fit on this disk")))
                w.close();
            return ui::Answer::Ok;
        };
        QVERIFY(w.load(
            QStringLiteral("\"dbwarden2\" \"backupc\" \"%1\" \"%2\" /opt/lumira").arg(db, backup)));
        QSignalSpy done(&w, &frmDbwarden::finished);
        w.show();
        QVERIFY(done.wait(60000));
        // The window reports closing, yet the after-command is still started exactly once below.
        QVERIFY(w.closing());
        QVERIFY(!w.workSucceeded());
        QVERIFY(!w.isVisible());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().startsWith(
            QLatin1String("The backup does not fit on this disk:\n") + backup));
        // The first disk was written; the status line stopped changing once the window closed.
        QCOMPARE(QDir(backup).entryList(QDir::Files), QStringList{QStringLiteral("Lumira.mdb.p1")});
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblBackupStatus"))->text(),
                 QStringLiteral("DB file compressed."));
        QCOMPARE(starts, 1);
    }
};

// A full application object is needed because the test creates and shows widgets.
QTEST_MAIN(tst_DbwardenWindow)
#include "tst_dbwarden_window.moc"
