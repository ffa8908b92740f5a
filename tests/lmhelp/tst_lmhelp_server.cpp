// The real lmhelp executable driven across the process boundary through LMHelpClient.
#include "../support/ProcessProbe.h"
#include "ipc/LMHelpClient.h"
#include "ui/MsgBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Folder of the built lmhelp program, fixed when the test is compiled. initTestCase stops the run
// early if lmhelp there is not executable, so later failures are not just a missing build.
const QString ProgramDir = QStringLiteral(LUMIRA_PROGRAM_DIR);
// Exact text of the message box expected whenever Show cannot reach the server; unreachableServer
// compares the last scripted box against it word for word.
const QString Unreachable = QStringLiteral(
    "The Lumira Tips window could not be shown because the tips program is not responding.");

} // namespace

class TestTipsServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showAcrossProcesses_data();
    void showAcrossProcesses();
    void createNeedsTheProgram();
    void releaseEndsServer();
    void killedServerIsStartedAgain();
    void unreachableServer_data();
    void unreachableServer();
};

void TestTipsServer::initTestCase() {
    const QFileInfo program(ProgramDir + QStringLiteral("/lmhelp"));
    QVERIFY2(program.isExecutable(), qPrintable(program.filePath()));
}

// Positions are passed to the server unchanged, whatever the row: an ordinary position, an x far
// past any screen, and -1/-1.
void TestTipsServer::showAcrossProcesses_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("page 0 at a position") << 0 << 1500.0 << 2200.0;
    QTest::newRow("page 3, clamped") << 3 << 999999.0 << 0.0;
    QTest::newRow("page 5 where it was") << 5 << -1.0 << -1.0;
}

void TestTipsServer::showAcrossProcesses() {
    QFETCH(int, page);
    QFETCH(double, x);
    QFETCH(double, y);

    // Records message boxes instead of showing them, so a successful call can be checked to have
    // raised none.
    ui::ScriptedMessageBoxes boxes;
    ipc::LMHelpClient client;
    QVERIFY2(client.create(ProgramDir), qPrintable(client.errorText()));
    QVERIFY(client.isCreated());
    QVERIFY(processAlive(client.processId()));

    // By-reference x and y come back as the server leaves them: unchanged.
    double cx = x;
    double cy = y;
    // Show takes x and y by reference, so copies are passed and compared against the originals
    // afterwards.
    QVERIFY(client.Show(page, cx, cy));
    QCOMPARE(cx, x);
    QCOMPARE(cy, y);
    // A second call on the same object.
    QVERIFY(client.Show(1, cx, cy));
    QVERIFY(boxes.shown().isEmpty());
}

// A fresh temporary folder holds no lmhelp, so create must fail, leave the client uncreated and
// say why in errorText.
void TestTipsServer::createNeedsTheProgram() {
    QTemporaryDir empty;
    ipc::LMHelpClient client;
    QVERIFY(!client.create(empty.path()));
    QVERIFY(!client.isCreated());
    QVERIFY2(client.errorText().contains(QStringLiteral("was not found")),
             qPrintable(client.errorText()));
}

void TestTipsServer::releaseEndsServer() {
    ipc::LMHelpClient client;
    QVERIFY2(client.create(ProgramDir), qPrintable(client.errorText()));
    double x = 1500;
    double y = 1500;
    QVERIFY(client.Show(2, x, y));
    // The process id is taken before release, so the check afterwards does not depend on what
    // processId reports once released.
    const qint64 pid = client.processId();
    QVERIFY(processAlive(pid));
    client.release();
    QVERIFY(!client.isCreated());
    QVERIFY(!processAlive(pid));
}

// SIGKILL stands in for a crash. The next Show must start a new server on its own, log exactly one
// line and show no message box.
void TestTipsServer::killedServerIsStartedAgain() {
    QStringList log;
    ipc::setLogSink([&log](const QString& line) { log << line; });
    ui::ScriptedMessageBoxes boxes;
    ipc::LMHelpClient client;
    QVERIFY2(client.create(ProgramDir), qPrintable(client.errorText()));
    const qint64 first = client.processId();
    QCOMPARE(::kill(pid_t(first), SIGKILL), 0);

    double x = 1500;
    double y = 1500;
    QVERIFY(client.Show(4, x, y));
    QVERIFY(boxes.shown().isEmpty());
    const qint64 second = client.processId();
    QVERIFY(second != first);
    QVERIFY(processAlive(second));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral(
                 "lmhelp (clsLMHelp) ended unexpectedly (killed or crashed); started it again")),
             qPrintable(log.first()));
    // Later calls go to the new server as usual.
    QVERIFY(client.Show(1, x, y));
    // Still one line, so the restart is logged once, not on every later call.
    QCOMPARE(log.size(), 1);

    client.release();
    QVERIFY(!processAlive(second));
    // The sink lambda captures the local log by reference, so it is cleared before log goes out of
    // scope.
    ipc::setLogSink({});
}

// Three ways the server stops answering: stopped with SIGSTOP, killed with its program removed so
// no restart can work, or released by the client.
void TestTipsServer::unreachableServer_data() {
    QTest::addColumn<QString>("how");
    QTest::addRow("hanging") << "hanging";
    QTest::addRow("killed, program gone") << "gone";
    QTest::addRow("released") << "released";
}

void TestTipsServer::unreachableServer() {
    QFETCH(QString, how);

    // A program folder of its own, so the program can be taken away.
    QTemporaryDir dir;
    // A symbolic link in a temporary folder, so the "gone" row can delete it without touching the
    // real program.
    QVERIFY(QFile::link(ProgramDir + QStringLiteral("/lmhelp"),
                        dir.filePath(QStringLiteral("lmhelp"))));
    QStringList log;
    ipc::setLogSink([&log](const QString& line) { log << line; });
    ui::ScriptedMessageBoxes boxes;
    ipc::LMHelpClient client;
    // A short timeout, so the hanging case gives up well inside the 10000 ms limit checked below.
    client.setTimeout(1000);
    QVERIFY2(client.create(dir.path()), qPrintable(client.errorText()));
    const qint64 pid = client.processId();
    if (how == QLatin1String("hanging")) {
        // SIGSTOP keeps the process alive but unable to answer, which tests the timeout rather
        // than a dead pipe.
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    } else if (how == QLatin1String("gone")) {
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("lmhelp"))));
        // The program is removed before the kill, so the client's attempt to start it again has
        // nothing to launch.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    } else {
        client.release();
    }

    QElapsedTimer clock;
    clock.start();
    double x = 1500;
    double y = 1500;
    QVERIFY(!client.Show(4, x, y));
    // Well within the test's own limits: the call gave up instead of waiting for the server.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.last().text, Unreachable);
    QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
    QCOMPARE(boxes.last().icon, ui::Icon::Warning);
    QCOMPARE(boxes.last().buttons, ui::Buttons::Ok);
    // A server that hangs is not waited for again.
    QVERIFY(!processAlive(pid));
    // Only the "gone" row tries a restart and so logs its failure; a timeout or a released client
    // logs nothing.
    if (how == QLatin1String("gone")) {
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("starting it again failed: The program ")),
                 qPrintable(log.first()));
    } else {
        QVERIFY(log.isEmpty());
    }

    client.release();
    ipc::setLogSink({});
}

QTEST_MAIN(TestTipsServer)
#include "tst_lmhelp_server.moc"
