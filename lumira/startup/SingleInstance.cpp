#include "SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace lumira {

namespace {

// A folder only this user can enter, for the lock and the socket.
QString privateRuntimeDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/lumira-%1").arg(::getuid());
    QDir().mkpath(base);
    QFile::setPermissions(base,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return base;
}

const QByteArray kRaise = "raise\n";
const QByteArray kAck = "ok\n";

} // namespace

SingleInstance::SingleInstance(const QString& programDir, QObject* parent) : QObject(parent) {
    const QByteArray folder = QDir(programDir).canonicalPath().toUtf8();
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12));
    const QString dir = privateRuntimeDir();
    m_serverName = dir + QStringLiteral("/lumira-") + tag + QStringLiteral(".sock");
    m_lockPath = dir + QStringLiteral("/lumira-") + tag + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // a lock whose process is gone is taken over at once
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName))
        return true; // still the only copy; it just cannot be raised from outside
    connect(m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer]() {
                if (peer->readAll().startsWith(kRaise.trimmed())) {
                    peer->write(kAck);
                    peer->flush();
                    emit raiseRequested();
                }
            });
        }
    });
    return true;
}

bool SingleInstance::askToRaise(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The running copy may still be starting: retry until it listens.
    while (timer.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(200)) {
            socket.write(kRaise);
            socket.flush();
            const bool answered =
                socket.waitForReadyRead(int(qMax<qint64>(100, timeoutMs - timer.elapsed()))) &&
                socket.readAll().startsWith(kAck.trimmed());
            socket.disconnectFromServer();
            return answered;
        }
        QThread::msleep(50);
    }
    return false;
}

void RaiseRunningWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle().startsWith(QLatin1String("Lumira V"))) {
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

} // namespace lumira
