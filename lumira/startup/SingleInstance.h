#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace lumira {

// Allows one running copy of the main program per data folder, whatever the environment says:
// the first copy holds a lock file in the data folder itself. It also listens on a socket in a
// private runtime folder, so that a later copy can ask it to come to the front before ending.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // False only when another copy holds the lock. A lock file that cannot be written (a
    // read-only data folder) is no other copy: the start-up goes on and reports the folder.
    bool acquire();
    // From a later copy: asks the running one to raise its window. True when it answered.
    bool askToRaise(int timeoutMs = 2000);

    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; } // empty without a private folder

signals:
    // A later copy asked the running one to come to the front.
    void raiseRequested();

private:
    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// True when path is a folder of this user that nobody else can enter: not a link, owned by this
// user, mode 0700. A missing one is made so first. Anything else (another user made it first,
// or left it open) is refused.
bool IsPrivateFolder(const QString& path);

// XDG_RUNTIME_DIR when it is private, else <temp>/lumira-<uid> when it is; empty when neither.
QString PrivateRuntimeFolder();

// Brings the window whose title begins with "Lumira V" to the front (failures ignored).
void RaiseRunningWindow();

} // namespace lumira
