#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QDBusConnection;
class QDBusServer;
class QSocketNotifier;

namespace ipc {

class PeerSession;

// Server side of the peer-to-peer pattern. A server process registers the classes it provides,
// listens on the private address its parent passed, and serves objects to whoever connects
// (checked by the bus library: same user, EXTERNAL authentication, no anonymous peers).
// The process ends when its last object is released, when its last client goes away, or when
// its standard input closes (the parent ended).
class ServerHost : public QObject {
    Q_OBJECT
public:
    // Makes a new object with its adaptors as children; the host owns it. Objects for other
    // threads may be moved there; they are then destroyed with deleteLater.
    using Factory = std::function<QObject*()>;

    explicit ServerHost(QObject* parent = nullptr);
    ~ServerHost() override;

    void registerClass(const QString& className, Factory factory);

    bool listen(const QString& address);
    QString errorText() const { return m_error; }

    // Stops serving: releases every object, stops listening, and removes the socket (and its
    // folder, once empty), which a parent that died can no longer do.
    void close();

    // Finishes when standard input reaches its end or the process is asked to terminate.
    void watchStandardInput();
    void watchTermination();

    // Emits finished() once.
    void finish();

    int objectCount() const { return m_objectCount; }

    // For PeerSession.
    QObject* makeObject(const QString& className);
    QString nextPath(const QString& className);
    void objectReleased();

signals:
    // Nothing keeps the process any more.
    void finished();

private:
    void acceptConnection(const QDBusConnection& connection);
    void endSession(PeerSession* session);

    QHash<QString, Factory> m_classes;
    QDBusServer* m_server = nullptr;
    QSocketNotifier* m_stdin = nullptr;
    QSocketNotifier* m_terminate = nullptr;
    QString m_socketPath;
    QList<PeerSession*> m_sessions;
    QString m_error;
    int m_objectCount = 0;
    quint64 m_serial = 0;
    bool m_finished = false;
};

// The peer address given on a server's command line, or an empty text when there is none.
QString peerAddress(const QStringList& arguments);

// Body of a server's main() once the application object exists: ends with the parent, listens on
// the address, announces readiness on standard output, runs the event loop and cleans up.
// Returns the process's exit code.
int runServer(ServerHost& host, const QString& address);

// Ends a server process once its application object is gone, without running the exit handlers
// (see the definition). main() of a server: { QApplication app; code = ...; }
// endServerProcess(code);
[[noreturn]] void endServerProcess(int code);

} // namespace ipc
