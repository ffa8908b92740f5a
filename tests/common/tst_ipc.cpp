// The peer-to-peer server plumbing on its own. This executable is also its own server: started
// with a peer address it serves a small probe class, and with --launcher it starts a server and
// then dies without cleaning up, as a crashing parent would.
#include "../support/ProcessProbe.h"
#include "ipc/Peer.h"
#include "ipc/ServerHost.h"
#include "ipc/ServerObject.h"
#include "ipc/ServerProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// How the probe server behaves, read from the environment it inherits.
constexpr char ProbeMode[] = "LUMIRA_IPC_PROBE";
// Interface name every probe call in the tests is addressed to; it matches the D-Bus Interface
// class info of Probe.
const QString ProbeInterface = QStringLiteral("Lumira.Probe");

// Object the probe server creates for clsProbe; deriving from QDBusContext gives AskBack the
// connection the current call arrived on.
class Probe : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Lumira.Probe")
public slots:
    Q_SCRIPTABLE QString Echo(const QString& text) { return text; }
    // Blocks the server's thread for ms milliseconds before replying, which lets a test make a
    // call outlive the client's call timeout.
    Q_SCRIPTABLE void Sleep(int ms) { QThread::msleep(ms); }
    // Calls back into the client before answering.
    Q_SCRIPTABLE int AskBack(int n) {
        // No service name is given because a peer-to-peer connection has no bus to route by; the
        // call goes straight to the object the client registered at /Callback.
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), QStringLiteral("/Callback"),
                                                           QStringLiteral("Lumira.Callback"),
                                                           QStringLiteral("Twice"));
        call << n;
        // Waits up to 5000 ms, so the client must keep dispatching incoming calls while its own
        // call to AskBack is still pending.
        const QDBusMessage reply = connection().call(call, QDBus::Block, 5000);
        // Answers Twice(n) + 1, so n = 20 gives 2 * 20 + 1 = 41; an error or timeout reply gives
        // -1.
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() + 1
                                                          : -1;
    }
};

// Object the test registers on the client's side of the connection; calls counts how often the
// server reached it, once per AskBack.
class Callback : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Lumira.Callback")
public:
    int calls = 0;
public slots:
    Q_SCRIPTABLE int Twice(int n) {
        ++calls;
        return 2 * n;
    }
};

// Body of the probe server process. The inherited mode picks a failure: exit returns 3 at once,
// and silent sleeps 60 seconds without reporting ready; any other value serves clsProbe on the
// peer address taken from the arguments.
int serveProbe() {
    const QByteArray mode = qgetenv(ProbeMode);
    if (mode == "exit")
        return 3;
    if (mode == "silent") {
        QThread::sleep(60);
        return 0;
    }
    ipc::ServerHost host;
    host.registerClass(QStringLiteral("clsProbe"), [] { return new Probe; });
    return ipc::runServer(host, ipc::peerAddress(QCoreApplication::arguments()));
}

// Ends as the real servers do.
int runProbe(int argc, char** argv) {
    int code = 0;
    {
        // The application lives in its own block so it is destroyed before endServerProcess
        // receives the exit code.
        QCoreApplication app(argc, argv);
        code = serveProbe();
    }
    ipc::endServerProcess(code);
}

QString selfDir() {
    return QCoreApplication::applicationDirPath();
}

QString selfName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Parent that starts a server, creates one clsProbe object and then ends abruptly; on a failure it
// prints the error text to stderr and returns 1.
int runLauncher(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto* server = new ipc::ServerProcess; // never deleted: this parent "crashes"
    if (!server->start(selfDir(), selfName()) ||
        server->createObject(QStringLiteral("clsProbe")).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server->errorText()));
        return 1;
    }
    // Prints the pid and the socket folder on one line separated by a space;
    // serverEndsWithDeadParent splits on that space and expects exactly two fields.
    std::printf("%lld %s\n", static_cast<long long>(server->processId()),
                qPrintable(server->socketFolder()));
    // The flush is needed because _exit skips stdio's buffer flushing as well as destructors, so
    // the line would otherwise be lost.
    std::fflush(stdout);
    ::_exit(0);
}

// Sets the probe mode for servers started while it lives, since they read it from the environment
// they inherit at start. An empty mode leaves the variable untouched, yet the destructor always
// unsets it.
struct ProbeModeScope {
    explicit ProbeModeScope(const QByteArray& mode) {
        if (!mode.isEmpty())
            qputenv(ProbeMode, mode);
    }
    ~ProbeModeScope() { qunsetenv(ProbeMode); }
};

} // namespace

class TestIpc : public QObject {
    Q_OBJECT
private slots:
    void startCallStop();
    void startFailures_data();
    void startFailures();
    void unknownClass();
    void hangingCallTimesOut();
    void callbackWhileWaiting();
    void serverEnds_data();
    void serverEnds();
    void lastObjectKeepsServer();
    void serverEndsWithDeadParent();
    void serverObjectStartsAgainOncePerUse();
    void serverObjectTakesALaunchedProcess();
};

// Full life of one server: start, check the socket folder's permissions and the address, create an
// object, echo a non-ASCII string, then stop and confirm the process and the folder are gone.
void TestIpc::startCallStop() {
    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    QVERIFY(server.isConnected());
    const qint64 pid = server.processId();

    // The socket lies in a folder only this user can enter.
    const QString folder = server.socketFolder();
    QVERIFY(QFileInfo(folder).isDir());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Any group or other permission bit on the folder makes this differ from the empty set.
    QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
    QVERIFY(server.address().startsWith(QStringLiteral("unix:path=") + folder));

    const QString path = server.createObject(QStringLiteral("clsProbe"));
    QVERIFY2(!path.isEmpty(), qPrintable(server.errorText()));
    const QDBusMessage reply =
        server.call(path, ProbeInterface, QStringLiteral("Echo"), {QStringLiteral("héllo")});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(reply.arguments().value(0).toString(), QStringLiteral("héllo"));

    server.stop();
    QVERIFY(!server.isRunning());
    QVERIFY(!processAlive(pid));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestIpc::startFailures_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("error");

    // The first two rows name files in the temporary directory; an empty executable starts this
    // test binary, with the mode making the probe fail.
    QTest::newRow("missing program") << "no-such-server" << QByteArray() << "was not found";
    QTest::newRow("not executable") << "plain-file" << QByteArray() << "cannot be run";
    QTest::newRow("ends while starting")
        << QString() << QByteArray("exit") << "ended while starting (exit code 3)";
    QTest::newRow("never ready") << QString() << QByteArray("silent")
                                 << "did not report that it was ready within 1.5 seconds";
}

void TestIpc::startFailures() {
    QFETCH(QString, executable);
    QFETCH(QByteArray, mode);
    QFETCH(QString, error);

    QTemporaryDir dir;
    // An empty file is created without execute permission, so the not executable row has something
    // that exists but cannot run.
    QFile plain(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    ProbeModeScope scope(mode);
    ipc::ServerProcess server;
    // 1.5 seconds is far below the silent probe's 60 second sleep, and the never ready message
    // quotes this figure.
    server.setReadyTimeout(1500);
    const bool started = executable.isEmpty() ? server.start(selfDir(), selfName())
                                              : server.start(dir.path(), executable);
    QVERIFY(!started);
    QVERIFY2(server.errorText().contains(error), qPrintable(server.errorText()));
    QVERIFY(!server.isRunning());
    QVERIFY(!server.isConnected());
}

void TestIpc::unknownClass() {
    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    // A class the host never registered yields an empty path and an error that names the class.
    QVERIFY(server.createObject(QStringLiteral("clsNothing")).isEmpty());
    QVERIFY2(server.errorText().contains(QStringLiteral("does not provide clsNothing")),
             qPrintable(server.errorText()));
    // The server still serves what it has.
    QVERIFY(!server.createObject(QStringLiteral("clsProbe")).isEmpty());
}

void TestIpc::hangingCallTimesOut() {
    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    const QString path = server.createObject(QStringLiteral("clsProbe"));
    QVERIFY(!path.isEmpty());

    // 500 ms against a 4000 ms sleep; the 3500 ms bound below leaves time for the error path while
    // still proving the call did not wait for the answer.
    server.setCallTimeout(500);
    QElapsedTimer clock;
    clock.start();
    const QDBusMessage reply = server.call(path, ProbeInterface, QStringLiteral("Sleep"), {4000});
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // It returned long before the server would have answered.
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!server.errorText().isEmpty());
}

void TestIpc::callbackWhileWaiting() {
    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    Callback callback;
    // Registered before the call so the server's call to /Callback finds it; ExportScriptableSlots
    // exposes Twice because it is marked Q_SCRIPTABLE.
    QVERIFY(server.connection().registerObject(QStringLiteral("/Callback"), &callback,
                                               QDBusConnection::ExportScriptableSlots));
    const QString path = server.createObject(QStringLiteral("clsProbe"));
    QVERIFY(!path.isEmpty());

    const QDBusMessage reply =
        server.call(path, ProbeInterface, QStringLiteral("AskBack"), {20}, QDBus::BlockWithGui);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(reply.arguments().value(0).toInt(), 41);
    QCOMPARE(callback.calls, 1);
}

void TestIpc::serverEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("last object released") << "release";
    QTest::newRow("connection closed") << "disconnect";
    QTest::newRow("input closed") << "input";
}

void TestIpc::serverEnds() {
    QFETCH(QString, how);

    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    const QString path = server.createObject(QStringLiteral("clsProbe"));
    QVERIFY(!path.isEmpty());
    // The server is still running 200 ms after the object exists, so its ending below comes from
    // the chosen trigger.
    QVERIFY(!server.waitForFinished(200));

    // Only the one way: the others stay open until the server has gone.
    if (how == QLatin1String("release"))
        QVERIFY(server.releaseObject(path));
    else if (how == QLatin1String("disconnect"))
        server.disconnect();
    else
        server.closeInput();
    QVERIFY(server.waitForFinished(5000));
}

void TestIpc::lastObjectKeepsServer() {
    ipc::ServerProcess server;
    QVERIFY2(server.start(selfDir(), selfName()), qPrintable(server.errorText()));
    const QString first = server.createObject(QStringLiteral("clsProbe"));
    const QString second = server.createObject(QStringLiteral("clsProbe"));
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);

    QVERIFY(server.releaseObject(first));
    // A second release of the same path returns false.
    QVERIFY(!server.releaseObject(first));
    // While the second object is held, the server stays up and only calls to the released object
    // fail.
    QVERIFY(!server.waitForFinished(300));
    QCOMPARE(
        server.call(first, ProbeInterface, QStringLiteral("Echo"), {QStringLiteral("a")}).type(),
        QDBusMessage::ErrorMessage);
    const QDBusMessage reply =
        server.call(second, ProbeInterface, QStringLiteral("Echo"), {QStringLiteral("b")});
    QCOMPARE(reply.arguments().value(0).toString(), QStringLiteral("b"));

    QVERIFY(server.releaseObject(second));
    QVERIFY(server.waitForFinished(5000));
}

void TestIpc::serverEndsWithDeadParent() {
    QProcess launcher;
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The launcher is this same binary run with --launcher; its stderr is forwarded so its error
    // text shows in the test log.
    launcher.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launcher")});
    QVERIFY(launcher.waitForFinished(15000));
    QCOMPARE(launcher.exitCode(), 0);
    const QList<QByteArray> printed = launcher.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(printed.size(), 2);
    const qint64 pid = printed.at(0).toLongLong();
    const QString folder = QString::fromLocal8Bit(printed.at(1));
    QVERIFY(pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    // Nobody else is left to remove the socket's folder.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 5000);
}

void TestIpc::serverObjectStartsAgainOncePerUse() {
    QStringList log;
    // The sink refers to the local list by reference; it is cleared at the end so no later log
    // line reaches the list after it is gone.
    ipc::setLogSink([&log](const QString& line) { log << line; });
    ipc::ServerObject object(selfName(), QStringLiteral("clsProbe"));
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Failed); // not created yet
    QVERIFY2(object.create(selfDir()), qPrintable(object.errorText()));
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Ready);
    auto echo = [&object] {
        return object.process()
            .call(object.path(), ProbeInterface, QStringLiteral("Echo"), {QStringLiteral("e")})
            .arguments()
            .value(0)
            .toString();
    };
    QCOMPARE(echo(), QStringLiteral("e"));

    // Killed: the next use starts it again and logs it.
    qint64 pid = object.process().processId();
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // Gone for good, not just its main thread (as processAlive() would say).
    QTRY_VERIFY_WITH_TIMEOUT(object.process().hasEnded(), 5000);
    // The first ensure after a kill starts a new process and reports Restarted, and the log gains
    // exactly one line.
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Restarted);
    QVERIFY(object.process().processId() != pid);
    QCOMPARE(echo(), QStringLiteral("e"));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.last().startsWith(selfName() + QStringLiteral(" (clsProbe) ended unexpectedly "
                                                               "(killed or crashed); started it "
                                                               "again (process ")),
             qPrintable(log.last()));

    // Killed again while it cannot start: one try per use, each logged, until it can.
    pid = object.process().processId();
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // Gone for good, not just its main thread (as processAlive() would say).
    QTRY_VERIFY_WITH_TIMEOUT(object.process().hasEnded(), 5000);
    {
        ProbeModeScope scope("exit");
        QCOMPARE(object.ensure(), ipc::ServerObject::State::Failed);
        QVERIFY2(object.errorText().contains(QStringLiteral("ended while starting (exit code 3)")),
                 qPrintable(object.errorText()));
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.last().contains(QStringLiteral("; starting it again failed: ")),
                 qPrintable(log.last()));
        // Each further ensure while the probe still exits makes one more attempt and logs it, so
        // the count goes from 2 to 3.
        QCOMPARE(object.ensure(), ipc::ServerObject::State::Failed);
        QCOMPARE(log.size(), 3);
    }
    // Once the scope has unset the mode, the next ensure succeeds.
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Restarted);
    QCOMPARE(echo(), QStringLiteral("e"));

    // Abandoned after a call that hung: the next use starts a fresh one.
    pid = object.process().processId();
    // abandon ends the process itself, as the check on the old pid confirms, and leaves the object
    // able to start again.
    object.abandon();
    QVERIFY(!processAlive(pid));
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Restarted);
    QCOMPARE(echo(), QStringLiteral("e"));

    object.release();
    QVERIFY(!object.process().isRunning());
    // After release, ensure does not start a process and reports Failed, as before create.
    QCOMPARE(object.ensure(), ipc::ServerObject::State::Failed);
    ipc::setLogSink({});
}

int main(int argc, char** argv) {
    // Every argument is checked, so the peer option or --launcher diverts this binary into server
    // or launcher mode before QTest sees the arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], ipc::PeerOption) == 0)
            return runProbe(argc, argv);
        if (std::strcmp(argv[i], "--launcher") == 0)
            return runLauncher(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestIpc test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

// A process launched ahead is what the next create() connects to (the program may meanwhile
// fail to start), once; one that was dropped is not used.
void TestIpc::serverObjectTakesALaunchedProcess() {
    ipc::ServerObject object(selfName(), QStringLiteral("clsProbe"));
    // Launched while the mode is still unset, so this waiting process starts normally.
    ipc::ServerObject::launchAhead(selfDir(), selfName());
    {
        // Started now, the program would end at once.
        ProbeModeScope scope("exit");
        QVERIFY2(object.create(selfDir()), qPrintable(object.errorText()));
        QCOMPARE(
            object.process()
                .call(object.path(), ProbeInterface, QStringLiteral("Echo"), {QStringLiteral("a")})
                .arguments()
                .value(0)
                .toString(),
            QStringLiteral("a"));
        ipc::ServerObject second(selfName(), QStringLiteral("clsProbe"));
        // The launched process was taken once, so second starts its own program, which exits with
        // code 3 under the scope.
        QVERIFY(!second.create(selfDir()));
        QVERIFY2(second.errorText().contains(QStringLiteral("ended while starting (exit code 3)")),
                 qPrintable(second.errorText()));

        // Dropped: ended, and not taken by the next create().
        ipc::ServerObject::launchAhead(selfDir(), selfName());
        ipc::ServerObject::dropLaunched();
        QVERIFY(!second.create(selfDir()));
    }
    object.release();

    // Called again after release so that nothing launched ahead is left for later tests.
    ipc::ServerObject::dropLaunched();
}

#include "tst_ipc.moc"
