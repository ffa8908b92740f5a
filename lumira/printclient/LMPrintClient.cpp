/*
 * Drives a printing server process over D-Bus through an ipc::ServerObject. Methods go through
 * call, which starts or checks the server, resends the kept names and the callback after a
 * restart, and retries once when the connection dropped. If that fails too, the user is told.
 * Properties are read and written through the standard Properties interface. The callback works by
 * exporting LMPrintEvents at EventsPath and passing that path to the server's callback object,
 * whose own path is read from a property. LMPrint holds the single client for the process.
 */
#include "LMPrintClient.h"

#include "LMPrintEvents.h"
#include "clslmprintcallbackevents_adaptor.h"
#include "helpers/AppState.h"
#include "helpers/clsShowHourglass.h"
#include "ipc/ServerProcess.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>

namespace lumira {

namespace {
// Server interfaces addressed on the object's path, plus the standard interface through which
// their properties are read and written.
const QString Interface = QStringLiteral("Lumira_Printing.clsLMPrint");
const QString CallbackInterface = QStringLiteral("Lumira_Printing.clsLMPrintCallback");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

LMPrintClient::LMPrintClient()
    : m_object(QString::fromLatin1(Executable), QString::fromLatin1(ClassName)),
      m_events(new LMPrintEvents) {
    // The generated adaptor takes m_events as its Qt parent, so it is deleted along with m_events
    // and is what ExportAdaptors publishes.
    new ClsLMPrintCallbackEventsAdaptor(m_events);
}

LMPrintClient::~LMPrintClient() {
    // The server is released before the events object it may still call into is deleted.
    release();
    delete m_events;
}

bool LMPrintClient::create(const QString& programDir) {
    m_error.clear();
    if (!m_object.create(programDir)) {
        m_error = m_object.errorText();
        return false;
    }
    // Names given before the server was there.
    if (!restore()) {
        // A failure from connectCallback has already set m_error, but a failed property set leaves
        // it empty, hence this generic text. The server is then released, so isCreated reports
        // false.
        if (m_error.isEmpty())
            m_error = QStringLiteral("The program %1 did not take its settings.")
                          .arg(m_object.process().programPath());
        m_object.release();
        return false;
    }
    return true;
}

void LMPrintClient::release() {
    m_object.release();
}

bool LMPrintClient::isCreated() const {
    return m_object.isCreated();
}

qint64 LMPrintClient::processId() const {
    return m_object.process().processId();
}

// A single attempt with no restart. BlockWithGui runs a local event loop while waiting, so calls
// the server makes back into this process can still be served.
QDBusMessage LMPrintClient::callOnce(const QString& interface, const QString& method,
                                     const QVariantList& arguments) {
    return m_object.process().call(m_object.path(), interface, method, arguments,
                                   QDBus::BlockWithGui);
}

QString LMPrintClient::callbackPath() {
    const QDBusMessage path =
        callOnce(Properties, QStringLiteral("Get"), {Interface, QStringLiteral("LMPrintCallback")});
    if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty()) {
        m_error = m_object.process().describe(path);
        return QString();
    }
    // A Get reply holds the value wrapped in a QDBusVariant, which is unwrapped before converting.
    return path.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

bool LMPrintClient::RequestUpdateBeforePrintOk(bool* ok) {
    *ok = false;
    if (m_object.ensure() == ipc::ServerObject::State::Failed)
        return false;
    const QString path = callbackPath();
    if (path.isEmpty())
        return false;
    // The server calls back into this process before it answers.
    const int timeout = m_object.callTimeout();
    // The server's answer waits on the callback here, which may run a save, so the limit is raised
    // to 60 s and the previous one restored whatever the reply.
    m_object.process().setCallTimeout(60000);
    const QDBusMessage reply = m_object.process().call(
        path, Properties, QStringLiteral("Get"),
        {CallbackInterface, QStringLiteral("RequestUpdateBeforePrintOk")}, QDBus::BlockWithGui);
    m_object.process().setCallTimeout(timeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = m_object.process().describe(reply);
        return false;
    }
    *ok = true;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool LMPrintClient::connectCallback() {
    QDBusConnection connection = m_object.process().connection();
    const QString events = QString::fromLatin1(EventsPath);
    // Unregistering first lets a repeated SetCallback, or a reconnect after a restart, register
    // the path again.
    connection.unregisterObject(events);
    connection.registerObject(events, m_events, QDBusConnection::ExportAdaptors);
    const QString callbackPath = this->callbackPath();
    if (callbackPath.isEmpty())
        return false;
    const QDBusMessage reply = m_object.process().call(callbackPath, CallbackInterface,
                                                       QStringLiteral("ConnectEvents"), {events});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = m_object.process().describe(reply);
        return false;
    }
    return true;
}

// Only values passed through the setters are sent, so a name deliberately set empty is sent too.
// Order: pharmacy, then pharmacist, then the callback, with the first failure stopping the rest.
bool LMPrintClient::restore() {
    auto set = [this](const QString& name, const QString& value) {
        const QDBusMessage reply =
            callOnce(Properties, QStringLiteral("Set"),
                     {Interface, name, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    if (m_pharmacySet && !set(QStringLiteral("Pharmacy"), m_pharmacy))
        return false;
    if (m_pharmacistSet && !set(QStringLiteral("Pharmacist"), m_pharmacist))
        return false;
    return !m_callbackWanted || connectCallback();
}

// Trace: in round 0, ensure reports Restarted but restore fails, so the server is abandoned and
// round 1 starts it afresh. A Disconnected error also leads to round 1, while any other error ends
// at once. Either way a failure ends with the user told.
bool LMPrintClient::call(const QString& method, const QVariantList& arguments) {
    // The second round is for a server that died during the first call.
    for (int round = 0; round < 2; ++round) {
        const ipc::ServerObject::State state = m_object.ensure();
        if (state == ipc::ServerObject::State::Failed) {
            m_error = m_object.errorText();
            break;
        }
        if (state == ipc::ServerObject::State::Restarted && !restore()) {
            m_object.abandon();
            continue;
        }
        // For "Set", arguments already hold Interface, the name and the value, so the call goes to
        // the Properties interface.
        const QDBusMessage reply = method == QLatin1String("Set")
                                       ? callOnce(Properties, method, arguments)
                                       : callOnce(Interface, method, arguments);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        m_error = m_object.process().describe(reply);
        // Not waited for again: the next use starts a fresh server.
        m_object.abandon();
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
            break;
    }
    reportUnreachable();
    return false;
}

bool LMPrintClient::SetCallback(std::function<qint32(bool*)> handler) {
    // The handler and the flag are stored before the server is reached, so even if this fails the
    // next restore connects the callback.
    m_events->onRequestUpdateBeforePrint = std::move(handler);
    m_callbackWanted = true;
    if (m_object.ensure() == ipc::ServerObject::State::Failed) {
        m_error = m_object.errorText();
        return false;
    }
    return connectCallback();
}

bool LMPrintClient::setProperty(const QString& name, const QString& value) {
    // Kept for the server's creation (windows tested without it give names too).
    if (!m_object.isCreated())
        return true;
    return call(QStringLiteral("Set"), {Interface, name, QVariant::fromValue(QDBusVariant(value))});
}

bool LMPrintClient::setPharmacy(const QString& value) {
    // Kept before sending, so a restart inside call resends the new value.
    m_pharmacy = value;
    m_pharmacySet = true;
    return setProperty(QStringLiteral("Pharmacy"), value);
}

bool LMPrintClient::setPharmacist(const QString& value) {
    m_pharmacist = value;
    m_pharmacistSet = true;
    return setProperty(QStringLiteral("Pharmacist"), value);
}

bool LMPrintClient::ShowPrintForm(const QString& reviewId) {
    return call(QStringLiteral("ShowPrintForm"), {reviewId});
}

bool LMPrintClient::RefreshPatientList() {
    return call(QStringLiteral("RefreshPatientList"));
}

bool LMPrintClient::ResetHiddenSections() {
    return call(QStringLiteral("ResetHiddenSections"));
}

void LMPrintClient::reportUnreachable() {
    ui::MsgBox(QStringLiteral("Lumira Printing could not be shown because the printing program "
                              "is not responding."),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"),
               QApplication::activeWindow());
}

} // namespace lumira

namespace lumira {

LMPrintClient& LMPrint() {
    // Built on first use and destroyed at program exit, when its destructor releases the server.
    static LMPrintClient client;
    return client;
}

bool ShowPrintDialog(const QString& reviewId) {
    clsShowHourglass busy;
    // busy is held across both calls. The form is asked for only when the pharmacist was set, and
    // before creation setting it succeeds without a call.
    return LMPrint().setPharmacist(state().CurrentPharmacist) && LMPrint().ShowPrintForm(reviewId);
}

} // namespace lumira
