#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>
#include <memory>

class QDBusAbstractInterface;
class QTemporaryDir;

namespace ipc {

// Parent side of the peer-to-peer pattern: starts a server executable from the program folder,
// hands it a unix socket in a private folder (mode 0700) on its command line, waits until it says
// it is ready, connects to it and creates and releases its objects. Calls are synchronous and
// time out, so a server that died or hangs cannot hang the caller. Several client wrappers may
// share one process (one object each); the process ends when the last object is released.
class ServerProcess {
public:
    static constexpr int DefaultCallTimeoutMs = 3000;
    static constexpr int DefaultReadyTimeoutMs = 10000;
    // How long a server may take to end once its input is closed.
    static constexpr int DefaultStopGraceMs = 3000;

    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts programDir/executable and connects to it. On failure returns false, leaves nothing
    // running, and errorText() says why.
    bool start(const QString& programDir, const QString& executable);
    // start() in two halves, so that several servers can get ready at once: launch() starts the
    // program without waiting for it; connectLaunched() waits until it is ready and connects.
    bool launch(const QString& programDir, const QString& executable);
    bool connectLaunched();
    // Ends the connection and the process (closing its input, then killing it if it lingers
    // longer than graceMs).
    void stop(int graceMs = DefaultStopGraceMs);

    bool isRunning() const;
    // Asks the system rather than QProcess, which learns of a child's end only from its event
    // loop: true once the process has ended, even if nobody has reaped it yet.
    bool hasEnded() const;
    bool isConnected() const;
    // How the last process ended (once it has).
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    QString errorText() const { return m_error; }
    QString programPath() const { return m_program; }
    qint64 processId() const;
    QString address() const { return m_address; }
    QString socketFolder() const;

    // The connection to the server; a client may also export objects on it for the server to
    // call back into.
    QDBusConnection connection() const;

    int callTimeout() const { return m_callTimeout; }
    void setCallTimeout(int ms) { m_callTimeout = ms; }
    int readyTimeout() const { return m_readyTimeout; }
    void setReadyTimeout(int ms) { m_readyTimeout = ms; }

    // Creates an object of className in the server; returns its path, or an empty text (see
    // errorText()).
    QString createObject(const QString& className);
    bool releaseObject(const QString& path);

    // Makes a generated proxy use this connection's call timeout.
    void prepare(QDBusAbstractInterface& proxy) const;

    // A synchronous call. Use QDBus::BlockWithGui when the server may call back into this process
    // before it answers: the event loop then keeps running (without user input) while waiting.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}, QDBus::CallMode mode = QDBus::Block);

    // Finer steps of stop(), for checking how a server ends.
    void disconnect();
    void closeInput();
    bool waitForFinished(int ms);

    // Text for a failed reply, naming the program.
    QString describe(const QDBusMessage& reply) const;
    QString describe(const QDBusError& error) const;

private:
    bool fail(const QString& text);
    bool waitForReady();

    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_program;
    QString m_address;
    QString m_connectionName;
    QString m_error;
    int m_callTimeout = DefaultCallTimeoutMs;
    int m_readyTimeout = DefaultReadyTimeoutMs;
};

} // namespace ipc
