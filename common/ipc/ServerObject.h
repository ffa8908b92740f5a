#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ipc {

class ServerProcess;

// Where the plumbing reports what the user does not see (a server that died and was started
// again). The main program points it at its log; without a sink the lines are dropped.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);
void logLine(const QString& text);

// One object of a server class in its own server process, as a client wrapper holds it. A server
// that crashed or was killed since the last call is started again once, at the next use, and
// logged, so the user loses nothing but a moment; only when that fails does the caller tell the
// user. Calls still time out, so a server that hangs cannot hang the caller.
class ServerObject {
public:
    enum class State { Ready, Restarted, Failed };

    ServerObject(const QString& executable, const QString& className);
    ~ServerObject();
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;

    // Starts programDir/executable and creates the object. False, with errorText(), when the
    // program is missing, does not get ready in time, or refuses the object.
    bool create(const QString& programDir);

    // Starts programDir/executable now without waiting for it, so that the programs a caller is
    // about to need get ready side by side while it does other work: the next create() or
    // restart of an object of that program takes the launched process instead of starting one.
    // Failures are left to that create() to find and report.
    static void launchAhead(const QString& programDir, const QString& executable);
    // Ends the processes launched ahead that nobody took.
    static void dropLaunched();

    // Before each use. Ready: the object is there. Restarted: its server had ended, was started
    // again and holds a new object (at path()), so proxies must be made anew. Failed: never
    // created, released, or the restart failed (errorText()).
    State ensure();

    // After a call that failed or timed out: the server is ended, so the next ensure() starts a
    // fresh one instead of waiting on one that hangs.
    void abandon();

    // Releases the object; the server process then ends. Errors are ignored.
    void release();

    // Created and not released (a server that ended since counts: the next use restarts it).
    bool isCreated() const { return m_wanted; }
    // The object is there and its server still runs; false as soon as the server has ended,
    // before anyone calls it.
    bool isAlive() const;
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    ServerProcess& process() const { return *m_server; }
    QString executable() const { return m_executable; }

    int callTimeout() const { return m_callTimeout; }
    void setCallTimeout(int ms);

private:
    bool startAndCreate();
    // Why the server is gone, for the log.
    QString goneText() const;

    std::unique_ptr<ServerProcess> m_server;
    QString m_executable;
    QString m_className;
    QString m_programDir;
    QString m_path;
    QString m_error;
    QString m_abandoned; // why abandon() ended the server, for the log
    int m_callTimeout;
    bool m_wanted = false; // created and not released: a server that ended is started again
};

} // namespace ipc
