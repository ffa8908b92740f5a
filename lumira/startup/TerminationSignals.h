#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumira {

// Turns SIGTERM, SIGINT and SIGHUP (logging out, a system shutdown) into an orderly ShutDown,
// so the databases are closed and the log says the program ended.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumira
