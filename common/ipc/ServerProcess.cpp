/*
 * ServerProcess runs one server executable as a child process and talks to it over a private
 * peer-to-peer D-Bus connection. launch() checks the program, makes a private temporary folder for
 * the unix socket, builds the escaped address and starts the child with the peer option and that
 * address. connectLaunched() then waits for the ready line on the child's output and connects
 * under a unique connection name, which createObject(), releaseObject() and call() all use with
 * m_callTimeout. stop() undoes this: it disconnects, closes the child's input, kills it if it
 * lingers, and removes the folder. Every failure path goes through fail(), so a failed start
 * leaves nothing running.
 */
#include "ServerProcess.h"

#include "Peer.h"
#include "ipc_serverhost_proxy.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/wait.h>

namespace ipc {

namespace {

// Longest unix socket path (sun_path holds 108 bytes with its terminator).
constexpr int MaxSocketPath = 107;

// XDG_RUNTIME_DIR is used only when it is set and names a writable folder; otherwise the system
// temporary folder is used.
QString runtimeBase() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.isWritable())
        return runtime;
    return QDir::tempPath();
}

// Values in a D-Bus address escape every byte outside [-0-9A-Za-z_/.\*].
QString addressValue(const QString& text) {
    // Escaping works on local 8-bit bytes, so in a UTF-8 locale a space becomes %20 and "é"
    // becomes %c3%a9 (lower-case hex from QByteArray::number).
    QByteArray out;
    for (const char c : text.toLocal8Bit()) {
        const uchar u = uchar(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            u == '-' || u == '_' || u == '/' || u == '.' || u == '\\' || u == '*') {
            out += c;
        } else {
            out += '%';
            // The padding keeps two digits for small bytes: a tab (9) becomes %09.
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        }
    }
    return QString::fromLatin1(out);
}

QString newConnectionName(const QString& program) {
    // The atomic counter keeps names unique across threads. fetchAndAddRelaxed returns the old
    // value, so the first name ends in 1; the second connection to /x/printer from process 4321 is
    // "lumira-peer-printer-4321-2".
    static QAtomicInteger<int> counter;
    return QStringLiteral("lumira-peer-%1-%2-%3")
        .arg(QFileInfo(program).fileName())
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess() {
    stop();
}

bool ServerProcess::fail(const QString& text) {
    m_error = text;
    // A server that failed to start properly is not given time to end on its own.
    stop(0);
    return false;
}

bool ServerProcess::start(const QString& programDir, const QString& executable) {
    return launch(programDir, executable) && connectLaunched();
}

bool ServerProcess::launch(const QString& programDir, const QString& executable) {
    // Any previous process and connection are stopped first, so one ServerProcess only ever owns
    // one child.
    stop();
    m_error.clear();
    m_program = QDir(programDir).absoluteFilePath(executable);
    const QString shown = QDir::toNativeSeparators(m_program);
    const QFileInfo info(m_program);
    if (!info.isFile())
        return fail(QStringLiteral("The program %1 was not found.").arg(shown));
    if (!info.isExecutable())
        return fail(QStringLiteral("The program %1 cannot be run.").arg(shown));

    // QTemporaryDir replaces XXXXXX with random characters and deletes the folder, with the socket
    // in it, when it is reset.
    m_folder = std::make_unique<QTemporaryDir>(runtimeBase() + QStringLiteral("/lumira-XXXXXX"));
    if (!m_folder->isValid())
        return fail(QStringLiteral("No private folder could be made for %1: %2")
                        .arg(shown, m_folder->errorString()));
    // The folder, not the socket, keeps other users out.
    QFile::setPermissions(m_folder->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = m_folder->path() + QLatin1Char('/') + info.fileName();
    // The limit is on bytes, so the length is measured in the local 8-bit encoding, not in
    // characters.
    if (socket.toLocal8Bit().size() > MaxSocketPath)
        return fail(QStringLiteral("The socket path %1 is too long.").arg(socket));
    m_address = QStringLiteral("unix:path=") + addressValue(socket);

    m_process.setProgram(m_program);
    m_process.setArguments({QString::fromLatin1(PeerOption), m_address});
    // The server's diagnostics go where ours go; its output carries only the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QIODevice::ReadWrite);
    // This waits only for the process to start; waiting for the ready line is left to
    // connectLaunched(), so several launches can proceed side by side.
    if (!m_process.waitForStarted(m_readyTimeout))
        return fail(QStringLiteral("The program %1 could not be started: %2")
                        .arg(shown, m_process.errorString()));
    return true;
}

bool ServerProcess::connectLaunched() {
    const QString shown = QDir::toNativeSeparators(m_program);
    // waitForReady() has already called fail() on each false path, so the process is stopped and
    // errorText() says why.
    if (!waitForReady())
        return false;

    // Each connection gets a fresh name, since Qt keeps a named peer connection registered until
    // disconnectFromPeer().
    m_connectionName = newConnectionName(m_program);
    const QDBusConnection connection = QDBusConnection::connectToPeer(m_address, m_connectionName);
    if (!connection.isConnected())
        return fail(QStringLiteral("No connection could be made to the program %1: %2")
                        .arg(shown, connection.lastError().message()));
    return true;
}

bool ServerProcess::waitForReady() {
    const QString shown = QDir::toNativeSeparators(m_program);
    const QDeadlineTimer deadline(m_readyTimeout);
    for (;;) {
        // Buffered lines are checked before the process state, so a ready line written just before
        // the child exits still counts; other lines are read and dropped.
        while (m_process.canReadLine()) {
            if (m_process.readLine().trimmed() == ReadyLine)
                return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            if (m_process.exitStatus() == QProcess::CrashExit)
                return fail(
                    QStringLiteral("The program %1 ended unexpectedly while starting.").arg(shown));
            return fail(QStringLiteral("The program %1 ended while starting (exit code %2).")
                            .arg(shown)
                            .arg(m_process.exitCode()));
        }
        // One deadline covers the whole wait, so a stream of lines that are not the ready line
        // cannot extend it.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return fail(QStringLiteral("The program %1 did not report that it was ready within "
                                       "%2 seconds.")
                            .arg(shown)
                            .arg(m_readyTimeout / 1000.0));
        // The wait returns early on new output or on the child's exit; the loop then checks both
        // again.
        m_process.waitForReadyRead(int(left));
    }
}

void ServerProcess::disconnect() {
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection::disconnectFromPeer(m_connectionName);
    // Clearing the name makes isConnected() false and makes createObject() and releaseObject()
    // fail early.
    m_connectionName.clear();
}

void ServerProcess::closeInput() {
    if (m_process.state() != QProcess::NotRunning)
        m_process.closeWriteChannel();
}

bool ServerProcess::waitForFinished(int ms) {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(ms);
}

void ServerProcess::stop(int graceMs) {
    // Disconnecting first means the server sees its client go as well as its input close.
    disconnect();
    if (m_process.state() != QProcess::NotRunning) {
        // A server ends when its input closes; one that hangs is killed.
        closeInput();
        // With graceMs 0 a process still running is killed at once; the killed process then gets
        // DefaultStopGraceMs to be reaped.
        if (!m_process.waitForFinished(graceMs)) {
            m_process.kill();
            m_process.waitForFinished(DefaultStopGraceMs);
        }
    }
    // The folder is removed even when the process had already ended, which deletes the socket too.
    m_folder.reset();
}

bool ServerProcess::isRunning() const {
    return m_process.state() != QProcess::NotRunning;
}

bool ServerProcess::hasEnded() const {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // WNOWAIT leaves the child to QProcess, which reaps it and records how it ended.
    siginfo_t info = {};
    // With WNOHANG the call returns 0 and leaves si_pid 0 while the child runs, and a nonzero
    // si_pid once it has exited. ECHILD (no such child, for example one already reaped) counts as
    // ended; other errors count as still running.
    if (::waitid(P_PID, id_t(m_process.processId()), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid != 0;
}

bool ServerProcess::isConnected() const {
    // An empty name means never connected or disconnected; otherwise the library reports whether
    // the peer link is still up.
    return !m_connectionName.isEmpty() && connection().isConnected();
}

qint64 ServerProcess::processId() const {
    return m_process.processId();
}

QString ServerProcess::socketFolder() const {
    return m_folder ? m_folder->path() : QString();
}

QDBusConnection ServerProcess::connection() const {
    return QDBusConnection(m_connectionName);
}

void ServerProcess::prepare(QDBusAbstractInterface& proxy) const {
    proxy.setTimeout(m_callTimeout);
}

QString ServerProcess::createObject(const QString& className) {
    if (m_connectionName.isEmpty()) {
        m_error = QStringLiteral("The program %1 is not running.")
                      .arg(QDir::toNativeSeparators(m_program));
        return QString();
    }
    // The service name is empty because a peer connection has no bus to route names on; the host
    // object sits at HostPath.
    ServerHostProxy host(QString(), QString::fromLatin1(HostPath), connection());
    prepare(host);
    const QDBusReply<QString> reply = host.CreateObject(className);
    if (!reply.isValid()) {
        m_error = describe(reply.error());
        return QString();
    }
    // A valid but empty path is how the server says it does not provide that class.
    if (reply.value().isEmpty()) {
        m_error = QStringLiteral("The program %1 does not provide %2.")
                      .arg(QDir::toNativeSeparators(m_program), className);
        return QString();
    }
    return reply.value();
}

bool ServerProcess::releaseObject(const QString& path) {
    if (m_connectionName.isEmpty())
        return false;
    ServerHostProxy host(QString(), QString::fromLatin1(HostPath), connection());
    prepare(host);
    const QDBusReply<bool> reply = host.ReleaseObject(path);
    if (!reply.isValid()) {
        m_error = describe(reply.error());
        return false;
    }
    // A false answer is passed on as failure without setting an error text.
    return reply.value();
}

QDBusMessage ServerProcess::call(const QString& path, const QString& interface,
                                 const QString& method, const QVariantList& arguments,
                                 QDBus::CallMode mode) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString(), path, interface, method);
    message.setArguments(arguments);
    // The reply is returned whatever its type, so the caller can read it; any type other than a
    // method return also leaves its description in m_error.
    const QDBusMessage reply = connection().call(message, mode, m_callTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = describe(reply);
    return reply;
}

QString ServerProcess::describe(const QDBusMessage& reply) const {
    return describe(QDBusError(reply));
}

QString ServerProcess::describe(const QDBusError& error) const {
    // For example: "The program /x/printer did not answer: <message>
    // (org.freedesktop.DBus.Error.NoReply)".
    return QStringLiteral("The program %1 did not answer: %2 (%3)")
        .arg(QDir::toNativeSeparators(m_program), error.message(), error.name());
}

} // namespace ipc
