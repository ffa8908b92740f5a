// The real lumira program, started in a program folder of its own: it comes up to the main
// window and goes down in order when the session ends it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_LumiraProcess : public QObject {
    Q_OBJECT

    static QString log(const QDir& dir) {
        QFile f(dir.filePath(QStringLiteral("UnTrap.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // True while a process matches pgrep's arguments.
    static bool running(const QStringList& pgrepArgs) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), pgrepArgs);
        pgrep.waitForFinished();
        return pgrep.exitCode() == 0;
    }

private slots:
    void startsAndEndsOnSigterm() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        // The program folder is where the executable lies, so the executable is copied there.
        for (const char* f : {"lumira", "lmhelp", "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
            QVERIFY(QFile::copy(bin.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))));
        QVERIFY(QFile::copy(dir.filePath("LMBlank.mdb"), dir.filePath("Lumira.mdb")));
        QVERIFY(QFile::copy(dir.filePath("LMNtsBlk.mdb"), dir.filePath("LMNotes.mdb")));

        QProcess lumira;
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
        QVERIFY(lumira.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(log(dir).contains(QStringLiteral(" - started")), 10000);
        // The tips server runs beside it once the loading steps are through.
        const QStringList tips = {QStringLiteral("-P"), QString::number(lumira.processId()),
                                  QStringLiteral("lmhelp")};
        QTRY_VERIFY_WITH_TIMEOUT(running(tips), 10000);
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(10000));
        QCOMPARE(lumira.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumira.exitCode(), 0);
        QVERIFY2(log(dir).contains(QStringLiteral(" - ended 0,0")), qPrintable(log(dir)));
        // The tips server ended with it.
        QTRY_VERIFY_WITH_TIMEOUT(!running({QStringLiteral("-f"), dir.filePath("lmhelp")}), 5000);
    }
};

QTEST_GUILESS_MAIN(tst_LumiraProcess)
#include "tst_lumira_process.moc"
