/*
 * Runs the save hand-shake before printing. ConnectEvents builds raiseEvent, a closure that calls
 * the client's RequestUpdateBeforePrint method over the connection recorded in this object's peer
 * property. RequestUpdateBeforePrintOk raises it, then polls PrintSynch in System_Parameters
 * through the database the provider returns until it equals the token the client sent back or
 * SynchSeconds pass. A timeout, or a token never seen, ends in a question asking the user whether
 * to print anyway.
 */
#include "clsLMPrintCallback.h"

#include "db/Database.h"
#include "db/Recordset.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>

namespace {
constexpr char EventsInterface[] = "Lumira_Printing.clsLMPrintCallbackEvents";
// Pause between reads of the token; with the ten-second window this allows at most about 500
// reads.
constexpr int PollMs = 20;
} // namespace

clsLMPrintCallback::clsLMPrintCallback(std::function<db::Database*()> database, QObject* parent)
    : QObject(parent), m_database(std::move(database)) {}

void clsLMPrintCallback::ConnectEvents(const QString& path) {
    // The connection the call came through (set on the object by the session that exported it).
    const QString connectionName = property("lumiraPeerConnection").toString();
    if (connectionName.isEmpty() || path.isEmpty()) {
        // An empty name or path clears the closure, so later requests behave as if no client were
        // attached.
        raiseEvent = nullptr;
        return;
    }
    // The name and path are captured by value, and the connection is looked up by name on each
    // call, so the closure outlives this call's arguments.
    raiseEvent = [connectionName, path]() {
        EventResult result;
        QDBusConnection connection(connectionName);
        if (!connection.isConnected())
            return result;
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString(), path, QString::fromLatin1(EventsInterface),
                                           QStringLiteral("RequestUpdateBeforePrint"));
        // The method is called with false and zero; the reply's first two values are read back as
        // the cancel flag and the token.
        call << false << qint32(0);
        const QDBusMessage reply = connection.call(call, QDBus::Block, EventTimeoutMs);
        // Only a NoReply error counts as a timeout; any other failure returns answered and
        // timedOut both false with token 0, which the caller treats as nothing to wait for.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            // A client that went away answered nothing; one that hangs did not save in time.
            result.timedOut =
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply");
            result.answered = result.timedOut;
            return result;
        }
        result.answered = true;
        result.cancelPrint = reply.arguments().at(0).toBool();
        result.synch = reply.arguments().at(1).toInt();
        return result;
    };
}

bool clsLMPrintCallback::RequestUpdateBeforePrintOk() {
    // With no closure set, the default result (token 0, not timed out) lets the print go on at
    // once.
    const EventResult event = raiseEvent ? raiseEvent() : EventResult();
    // A timeout skips the wait and goes straight to the question.
    if (!event.timedOut) {
        if (event.synch == 0)
            return true;
        // The cancel flag is looked at only for a non-zero token; a zero token prints even when
        // cancel is set.
        if (event.cancelPrint)
            return false;
        // The loop reads at least once and keeps reading until the clock passes the deadline: a
        // token that shows up after 3 seconds returns true then, while one never seen falls
        // through to the question.
        const QDateTime deadline = sys::Now().addSecs(SynchSeconds);
        do {
            if (synchVisible(event.synch))
                return true;
            // The client's commit needs the disk, not this thread.
            QThread::msleep(PollMs);
        } while (sys::Now() <= deadline);
    }
    return askPrintAnyway();
}

bool clsLMPrintCallback::synchVisible(qint32 synch) {
    // A missing provider, null database or closed connection reads as not visible, so the loop
    // keeps polling until the deadline.
    db::Database* database = m_database ? m_database() : nullptr;
    if (!database || !database->isOpen())
        return false;
    // End our read snapshot so the client's commit is seen.
    database->idle();
    database->idle();
    db::Recordset rs(*database);
    if (!rs.open(QStringLiteral("select PrintSynch from System_Parameters"),
                 db::RecordsetType::ForwardOnly) ||
        rs.eof())
        return false;
    const QVariant stored = rs.value(QStringLiteral("PrintSynch"));
    rs.close();
    // A null stored value never matches, and any other value must equal the token exactly.
    return !stored.isNull() && stored.toInt() == synch;
}

bool clsLMPrintCallback::askPrintAnyway() {
    // Only a Yes answer lets the print go on; the box is parented to whichever window is active.
    return ui::MsgBox(QStringLiteral("The data currently being edited in Lumira has not refreshed "
                                     "to the database.\nDo you want to print your selections "
                                     "anyway?"),
                      ui::Icon::Warning, ui::Buttons::YesNo, QStringLiteral("Lumira Print"),
                      QApplication::activeWindow()) == ui::Answer::Yes;
}
