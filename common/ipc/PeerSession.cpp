/*
 * Serves one client connection of a server process. The constructor exports the host object at
 * HostPath and listens for the bus library's local Disconnected signal. CreateObject asks the
 * ServerHost for a new object, registers it at a fresh path and records it in m_objects.
 * ReleaseObject and releaseAll take entries out and destroy them. Each destroyed object is
 * reported to ServerHost::objectReleased, which counts the live objects.
 */
#include "PeerSession.h"

#include "Peer.h"
#include "ServerHost.h"
#include "ipc_serverhost_adaptor.h"

#include <QThread>

#include <utility>

namespace ipc {

PeerSession::PeerSession(ServerHost& host, const QDBusConnection& connection)
    : m_host(host), m_connection(connection) {
    // The adaptor is parented to this session, which is how ExportAdaptors finds it when the
    // session is registered at HostPath.
    new ServerHostAdaptor(this);
    m_connection.registerObject(QString::fromLatin1(HostPath), this,
                                QDBusConnection::ExportAdaptors);
    // The bus library reports a lost peer as this local signal.
    m_connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                         QStringLiteral("org.freedesktop.DBus.Local"),
                         QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
}

PeerSession::~PeerSession() {
    releaseAll();
    m_connection.unregisterObject(QString::fromLatin1(HostPath));
    // The peer connection is closed by name only after its objects are gone.
    QDBusConnection::disconnectFromPeer(m_connection.name());
}

QString PeerSession::CreateObject(const QString& className) {
    QObject* object = m_host.makeObject(className);
    if (!object)
        return QString();
    const QString path = m_host.nextPath(className);
    // An object that calls back into its client (events) needs the connection it came over.
    object->setProperty("lumiraPeerConnection", m_connection.name());
    if (!m_connection.registerObject(path, object,
                                     QDBusConnection::ExportAdaptors |
                                         QDBusConnection::ExportScriptableContents)) {
        // With no path there is nothing to unregister, but objectReleased still runs, which
        // balances the count raised by makeObject.
        destroy(QString(), object);
        return QString();
    }
    m_objects.insert(path, object);
    return path;
}

bool PeerSession::ReleaseObject(const QString& path) {
    const auto it = m_objects.find(path);
    if (it == m_objects.end())
        return false;
    QObject* object = it.value();
    m_objects.erase(it);
    destroy(path, object);
    return true;
}

void PeerSession::releaseAll() {
    // Swapped out first: no key may be read after its entry is gone.
    const QMap<QString, QPointer<QObject>> objects = std::exchange(m_objects, {});
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        destroy(it.key(), it.value());
}

void PeerSession::onDisconnected() {
    emit disconnected();
}

void PeerSession::destroy(const QString& path, QObject* object) {
    if (!path.isEmpty())
        m_connection.unregisterObject(path);
    // An entry's QPointer is null when the object was already deleted elsewhere; the release is
    // still counted below.
    if (object) {
        // An object living in another thread is handed to that thread's event loop with
        // deleteLater instead of being deleted here.
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    }
    m_host.objectReleased();
}

} // namespace ipc
