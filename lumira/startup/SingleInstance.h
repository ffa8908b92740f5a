#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace lumira {

// Allows one running copy of the main program per user and program folder. The first copy
// holds a lock and listens; a later copy asks it to come to the front and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy.
    bool acquire();
    // From a later copy: asks the running one to raise its window. True when it answered.
    bool askToRaise(int timeoutMs = 2000);

    QString serverName() const { return m_serverName; }

signals:
    // A later copy asked the running one to come to the front.
    void raiseRequested();

private:
    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// Brings the window whose title begins with "Lumira V" to the front (failures ignored).
void RaiseRunningWindow();

} // namespace lumira
