/*
 * The first copy for a data folder holds a lock file there and listens on a local socket in a
 * private runtime folder. A later copy that fails to get the lock calls askToRaise, which writes
 * kRaise and waits for kAck. The running copy answers and emits raiseRequested. RaiseRunningWindow
 * brings the titled main window forward.
 */
#include "SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace lumira {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kAck = "ok\n";

} // namespace

bool IsPrivateFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Mode 0700 applies only to a folder made here; an existing one passes on to the checks below.
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    // lstat: a link planted in the folder's place is refused, not followed.
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // All permission bits, setuid and sticky included, must read exactly 0700.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == S_IRWXU;
}

QString PrivateRuntimeFolder() {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    // Named by the real user id, so each user gets their own fallback folder.
    const QString fallback = QDir::tempPath() + QStringLiteral("/lumira-%1").arg(::getuid());
    return IsPrivateFolder(fallback) ? fallback : QString();
}

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent) : QObject(parent) {
    const QDir dir(dataDir);
    m_lockPath = dir.filePath(QStringLiteral("lumira.lock"));
    const QString runtime = PrivateRuntimeFolder();
    if (!runtime.isEmpty()) {
        const QByteArray folder = dir.canonicalPath().toUtf8();
        // The first 12 hex digits of the SHA-1 of the canonical path, so each data folder gets its
        // own socket.
        const QString tag = QString::fromLatin1(
            QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12));
        m_serverName = runtime + QStringLiteral("/lumira-") + tag + QStringLiteral(".sock");
    }
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // a lock whose process is gone is taken over at once
    if (!m_lock->tryLock(0)) {
        // LockFailedError means another process holds the lock; any other error drops the lock and
        // the start-up goes on.
        const bool otherCopy = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (otherCopy)
            return false;
    }
    if (m_serverName.isEmpty())
        return true; // still the only copy; it just cannot be raised from outside
    // Reached only with the lock held or unwritable, so a socket file left behind by a copy that
    // died is removed before listening.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // UserAccessOption lets only this user connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName))
        return true;
    connect(m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer]() {
                // The trimmed prefix still matches when the newline is missing.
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
    if (m_serverName.isEmpty())
        return false;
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
            // Clears only the minimized bit and keeps the other state bits.
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

} // namespace lumira
