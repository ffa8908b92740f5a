#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QPointer>

namespace ipc {

class ServerHost;

// One client's connection to a server process. The objects the client creates over it live until
// the client releases them or the connection goes away.
class PeerSession : public QObject {
    Q_OBJECT
public:
    PeerSession(ServerHost& host, const QDBusConnection& connection);
    ~PeerSession() override;

    // Called through the generated adaptor.
    QString CreateObject(const QString& className);
    bool ReleaseObject(const QString& path);

    void releaseAll();
    QDBusConnection connection() const { return m_connection; }

signals:
    void disconnected();

private slots:
    void onDisconnected();

private:
    void destroy(const QString& path, QObject* object);

    ServerHost& m_host;
    QDBusConnection m_connection;
    QMap<QString, QPointer<QObject>> m_objects;
};

} // namespace ipc
