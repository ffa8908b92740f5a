#include "ServerHost.h"

#include "Peer.h"
#include "PeerSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusServer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace ipc {

namespace {

int terminatePipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminatePipe[1], &byte, 1);
}

// The socket file of a "unix:path=" address, with its escapes undone.
QString socketPathOf(const QString& address) {
    const QString prefix = QStringLiteral("unix:path=");
    if (!address.startsWith(prefix))
        return QString();
    QString value = address.mid(prefix.size());
    const int comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0)
        value.truncate(comma);
    return QString::fromLocal8Bit(QByteArray::fromPercentEncoding(value.toLatin1()));
}

} // namespace

ServerHost::ServerHost(QObject* parent) : QObject(parent) {}

ServerHost::~ServerHost() {
    close();
}

void ServerHost::close() {
    // Sessions release their objects, which unloads their windows. Ended sessions waiting for
    // deleteLater go too: the event loop that would delete them may be over.
    m_sessions.clear();
    qDeleteAll(findChildren<PeerSession*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_server;
    m_server = nullptr;
    if (!m_socketPath.isEmpty()) {
        QFile::remove(m_socketPath);
        QDir().rmdir(QFileInfo(m_socketPath).path());
        m_socketPath.clear();
    }
}

void ServerHost::registerClass(const QString& className, Factory factory) {
    m_classes.insert(className, std::move(factory));
}

bool ServerHost::listen(const QString& address) {
    delete m_server;
    m_server = new QDBusServer(address, this);
    if (!m_server->isConnected()) {
        m_error = m_server->lastError().message();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // Only the same user may connect: EXTERNAL authentication, never anonymous.
    m_server->setAnonymousAuthenticationAllowed(false);
    m_socketPath = socketPathOf(address);
    connect(m_server, &QDBusServer::newConnection, this, &ServerHost::acceptConnection);
    return true;
}

void ServerHost::watchStandardInput() {
    if (m_stdin)
        return;
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, [this] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            m_stdin->setEnabled(false);
            finish();
        }
    });
}

void ServerHost::watchTermination() {
    if (m_terminate || ::pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    m_terminate = new QSocketNotifier(terminatePipe[0], QSocketNotifier::Read, this);
    connect(m_terminate, &QSocketNotifier::activated, this, [this] {
        m_terminate->setEnabled(false);
        finish();
    });
}

QObject* ServerHost::makeObject(const QString& className) {
    const auto it = m_classes.constFind(className);
    if (it == m_classes.constEnd())
        return nullptr;
    QObject* object = it.value()();
    if (object)
        ++m_objectCount;
    return object;
}

QString ServerHost::nextPath(const QString& className) {
    return QLatin1Char('/') + className + QLatin1Char('/') + QString::number(++m_serial);
}

void ServerHost::objectReleased() {
    if (--m_objectCount == 0)
        finish();
}

void ServerHost::acceptConnection(const QDBusConnection& connection) {
    // Runs before the bus library dispatches anything on the new connection, so the host object
    // is there for the first call.
    auto* session = new PeerSession(*this, connection);
    session->setParent(this);
    m_sessions.append(session);
    connect(session, &PeerSession::disconnected, this, [this, session] { endSession(session); });
}

void ServerHost::endSession(PeerSession* session) {
    if (!m_sessions.removeOne(session))
        return;
    session->releaseAll();
    session->deleteLater();
    if (m_sessions.isEmpty() && m_objectCount == 0)
        finish();
}

void ServerHost::finish() {
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

QString peerAddress(const QStringList& arguments) {
    const int i = arguments.indexOf(QString::fromLatin1(PeerOption));
    return i >= 0 ? arguments.value(i + 1) : QString();
}

int runServer(ServerHost& host, const QString& address) {
    host.watchTermination();
#ifdef Q_OS_LINUX
    // Do not outlive the program that started us, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setQuitOnLastWindowClosed(false);
    host.watchStandardInput();
    if (!host.listen(address)) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(address),
                     qPrintable(host.errorText()));
        return 2;
    }
    QObject::connect(&host, &ServerHost::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
    std::printf("%s\n", ReadyLine);
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    host.close();
    return code;
}

void endServerProcess(int code) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check normally runs from the exit handlers skipped below.
    __lsan_do_leak_check();
#endif
    // Qt's D-Bus thread may still be tearing down the closed connections when the exit handlers
    // destroy the library's statics, and that race can hang the exit for good. Everything a
    // server must leave tidy was closed before this point.
    ::_exit(code);
}

} // namespace ipc
