#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

namespace db {
class Database;
}

// The save hand-shake before a print: the client saves what is being edited, writes a new
// PrintSynch token and returns it; the print goes on once this process reads the token back
// through its own connection.
class clsLMPrintCallback : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool RequestUpdateBeforePrintOk READ RequestUpdateBeforePrintOk)
public:
    // How long the token may take to become visible.
    static constexpr int SynchSeconds = 10;
    // How long the client may take to save (it may ask its user something).
    static constexpr int EventTimeoutMs = 120000;

    // database gives the connection the token is read through, opened if need be.
    explicit clsLMPrintCallback(std::function<db::Database*()> database, QObject* parent = nullptr);

    bool RequestUpdateBeforePrintOk();

    // The client's answer to the event. answered is false when nobody is attached; timedOut when
    // the client did not answer in time.
    struct EventResult {
        bool answered = false;
        bool timedOut = false;
        bool cancelPrint = false;
        qint32 synch = 0;
    };
    // Raises the event; tests and the bus client set it.
    std::function<EventResult()> raiseEvent;

    // Called through the generated adaptor: the client exported its events object at path on the
    // connection this object was reached through.
    void ConnectEvents(const QString& path);

private:
    bool synchVisible(qint32 synch);
    bool askPrintAnyway();

    std::function<db::Database*()> m_database;
};
