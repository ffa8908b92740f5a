#pragma once

#include "ServerObject.h"

#include <QString>
#include <memory>

class ClsLMHelpProxy;

namespace ipc {

// The main program's handle on the tips server: one clsLMHelp object in its own lmhelp process.
class LMHelpClient {
public:
    static constexpr char Executable[] = "lmhelp";
    static constexpr char ClassName[] = "clsLMHelp";

    LMHelpClient();
    ~LMHelpClient();
    LMHelpClient(const LMHelpClient&) = delete;
    LMHelpClient& operator=(const LMHelpClient&) = delete;

    // Starts lmhelp from programDir and creates the object. Returns false, with errorText(), when
    // the program is missing, does not get ready in time, or refuses the object.
    bool create(const QString& programDir);

    // Shows tips page iHelp with its left and top edges at x, y (twips, screen), or where it was
    // when both are -1; x and y come back as the server leaves them. A server that ended is
    // started again once (and logged); when it cannot be reached even so (hangs, cannot start,
    // never created) the user is told and false is returned.
    bool Show(int iHelp, double& x, double& y);

    // Releases the object; the server process then ends. Errors are ignored.
    void release();

    bool isCreated() const;
    QString errorText() const { return m_error; }
    qint64 processId() const;

    // How long one call may take before it counts as failed.
    int timeout() const;
    void setTimeout(int ms);

private:
    void reportUnreachable();

    ServerObject m_object;
    std::unique_ptr<ClsLMHelpProxy> m_proxy;
    QString m_error;
};

} // namespace ipc
