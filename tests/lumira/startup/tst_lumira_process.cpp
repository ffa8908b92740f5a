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

    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void startsAndEndsOnSigterm() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        // The program folder is where the executable lies, so the executable is copied there.
        for (const char* f : {"lumira", "lmhelp", "lmprint", "dictionary", "artg.mdb",
                              "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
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

    // The session ends while the first-start prompt is open: ShutDown runs inside the box and
    // once only; nothing is created after it.
    void sigtermWhileThePromptIsOpen() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        for (const char* f : {"lumira", "lmhelp", "lmprint", "dictionary", "artg.mdb",
                              "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
            QVERIFY(QFile::copy(bin.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))));
        const QString boxes = dir.filePath(QStringLiteral("boxes.log"));

        QProcess lumira;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
        env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxes);
        env.remove(QStringLiteral("LUMIRA_BOX_ANSWERS")); // the prompt stays open
        lumira.setProcessEnvironment(env);
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
        QVERIFY(lumira.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(read(boxes).contains(QStringLiteral("no Lumira reviews database")),
                                 10000);
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(10000));
        QCOMPARE(lumira.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumira.exitCode(), 0);
        QCOMPARE(log(dir).count(QStringLiteral(" - ended ")), 1);
        QCOMPARE(read(boxes).count(QLatin1Char('\n')), 1); // no error box after it
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Lumira.mdb"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("LMNotes.mdb"))));
    }
};

QTEST_GUILESS_MAIN(tst_LumiraProcess)
#include "tst_lumira_process.moc"
