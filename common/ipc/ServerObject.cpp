/*
 * ServerObject keeps one object of a server class alive in its own ServerProcess. create() starts
 * the program, or adopts a process that launchAhead() left in a process-wide list, and creates the
 * object. ensure() checks before each use and starts the server again when it has ended. abandon()
 * ends a server after a failed call, and release() frees the object and stops the process.
 * m_wanted decides whether a restart is allowed, and m_abandoned carries the reason for the log to
 * the next ensure().
 */
#include "ServerObject.h"

#include "ServerProcess.h"

#include <QDir>
#include <QProcess>

#include <vector>

namespace ipc {

namespace {
// A function-local static is constructed on first use, so logLine() works whenever it is first
// called.
LogSink& sink() {
    static LogSink s;
    return s;
}

std::vector<std::unique_ptr<ServerProcess>>& launched() {
    static std::vector<std::unique_ptr<ServerProcess>> processes;
    return processes;
}

// A process launched ahead for that program that is still running, if any.
std::unique_ptr<ServerProcess> takeLaunched(const QString& program) {
    auto& all = launched();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Processes for other programs and ones that already ended are skipped; ended ones stay
        // listed until dropLaunched(). The first match is moved out and erased, so each launched
        // process goes to at most one caller, and returning at once keeps the invalidated iterator
        // unused.
        if ((*it)->programPath() != program || (*it)->hasEnded())
            continue;
        std::unique_ptr<ServerProcess> p = std::move(*it);
        all.erase(it);
        return p;
    }
    return nullptr;
}
} // namespace

void ServerObject::launchAhead(const QString& programDir, const QString& executable) {
    auto p = std::make_unique<ServerProcess>();
    // A process whose launch() failed is dropped here, its destructor stopping it; the next
    // create() starts the program itself and reports the error.
    if (p->launch(programDir, executable))
        launched().push_back(std::move(p));
}

void ServerObject::dropLaunched() {
    // Nobody is connected to them: no grace to wait for.
    for (const auto& p : launched())
        p->stop(0);
    launched().clear();
}

void setLogSink(LogSink s) {
    sink() = std::move(s);
}

void logLine(const QString& text) {
    if (sink())
        sink()(text);
}

ServerObject::ServerObject(const QString& executable, const QString& className)
    : m_server(std::make_unique<ServerProcess>()), m_executable(executable), m_className(className),
      m_callTimeout(ServerProcess::DefaultCallTimeoutMs) {}

ServerObject::~ServerObject() {
    release();
}

void ServerObject::setCallTimeout(int ms) {
    m_callTimeout = ms;
    m_server->setCallTimeout(ms);
}

// The previous object and process go first, and m_wanted keeps the outcome, so after a failed
// create() every ensure() returns Failed.
bool ServerObject::create(const QString& programDir) {
    release();
    m_programDir = programDir;
    m_wanted = startAndCreate();
    return m_wanted;
}

bool ServerObject::startAndCreate() {
    m_error.clear();
    m_path.clear();
    std::unique_ptr<ServerProcess> ahead =
        takeLaunched(QDir(m_programDir).absoluteFilePath(m_executable));
    const bool adopted = ahead != nullptr;
    if (adopted) {
        // The adopted process takes over the ready and call timeouts of the idle one, which is
        // stopped without grace before it is replaced.
        ahead->setReadyTimeout(m_server->readyTimeout());
        m_server->stop(0);
        m_server = std::move(ahead);
    }
    m_server->setCallTimeout(m_callTimeout);
    const bool started =
        adopted ? m_server->connectLaunched() : m_server->start(m_programDir, m_executable);
    if (!started) {
        m_error = m_server->errorText();
        return false;
    }
    m_path = m_server->createObject(m_className);
    if (m_path.isEmpty()) {
        m_error = m_server->errorText();
        m_server->stop(0);
        return false;
    }
    return true;
}

QString ServerObject::goneText() const {
    if (!m_server->hasEnded() && m_server->isConnected())
        return QStringLiteral("did not answer and was ended");
    // Ended or ending (its connection closes before the last of its threads has gone): this
    // only collects how.
    if (!m_server->waitForFinished(ServerProcess::DefaultStopGraceMs))
        return QStringLiteral("lost its connection");
    if (m_server->exitStatus() == QProcess::CrashExit)
        return QStringLiteral("ended unexpectedly (killed or crashed)");
    return QStringLiteral("ended unexpectedly (exit code %1)").arg(m_server->exitCode());
}

bool ServerObject::isAlive() const {
    return !m_path.isEmpty() && !m_server->hasEnded() && m_server->isConnected();
}

ServerObject::State ServerObject::ensure() {
    if (!m_wanted) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The %1 object was not created.").arg(m_className);
        return State::Failed;
    }
    if (isAlive())
        return State::Ready;

    // Once per use: a server that keeps failing is reported, not started over and over.
    const QString why = m_path.isEmpty() ? m_abandoned : goneText();
    m_server->stop(0);
    // m_wanted stays true on failure, so the next ensure() tries again, logging "could not be
    // started last time" as the reason.
    if (!startAndCreate()) {
        m_abandoned = QStringLiteral("could not be started last time");
        logLine(QStringLiteral("%1 (%2) %3; starting it again failed: %4")
                    .arg(m_executable, m_className, why, m_error));
        return State::Failed;
    }
    logLine(QStringLiteral("%1 (%2) %3; started it again (process %4)")
                .arg(m_executable, m_className, why)
                .arg(m_server->processId()));
    return State::Restarted;
}

void ServerObject::abandon() {
    // goneText() must run before stop(), since it judges by whether the process still runs and is
    // connected.
    m_abandoned = goneText();
    m_path.clear();
    m_server->stop(0);
}

void ServerObject::release() {
    m_wanted = false;
    // A server that does not answer the release is not waited for again.
    const bool answered =
        m_path.isEmpty() || (m_server->isConnected() && m_server->releaseObject(m_path));
    m_path.clear();
    m_server->stop(answered ? ServerProcess::DefaultStopGraceMs : 0);
}

} // namespace ipc
