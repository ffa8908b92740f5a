/*
 * Drives the tips server through a ServerObject, which starts and watches the lmhelp process, and
 * a D-Bus proxy for its clsLMHelp object. create starts the process. Show first makes sure the
 * server is up. It rebuilds the proxy whenever the server was restarted or the proxy was dropped,
 * then makes the call, and retries once if the connection was lost. release drops the proxy before
 * releasing the object.
 */
#include "LMHelpClient.h"

#include "ServerProcess.h"
#include "ipc_clslmhelp_proxy.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDBusReply>

namespace ipc {

LMHelpClient::LMHelpClient()
    : m_object(QString::fromLatin1(Executable), QString::fromLatin1(ClassName)) {}

LMHelpClient::~LMHelpClient() {
    release();
}

bool LMHelpClient::create(const QString& programDir) {
    m_proxy.reset();
    m_error.clear();
    if (!m_object.create(programDir)) {
        m_error = m_object.errorText();
        return false;
    }
    return true;
}

bool LMHelpClient::Show(int iHelp, double& x, double& y) {
    // The second round is for a server that died during the first call.
    for (int round = 0; round < 2; ++round) {
        const ServerObject::State state = m_object.ensure();
        if (state == ServerObject::State::Failed) {
            m_error = m_object.errorText();
            break;
        }
        // A restarted server has a new connection, so the old proxy cannot be reused. setTimeout
        // also reruns prepare, so the new proxy gets the current call settings.
        if (state == ServerObject::State::Restarted || !m_proxy) {
            m_proxy = std::make_unique<ClsLMHelpProxy>(QString(), m_object.path(),
                                                       m_object.process().connection());
            m_object.process().prepare(*m_proxy);
        }
        // y goes in as an input and comes back through yOut, while x comes back as the reply's
        // value.
        double yOut = y;
        const QDBusReply<double> reply = m_proxy->Show(iHelp, x, y, yOut);
        if (reply.isValid()) {
            x = reply.value();
            y = yOut;
            return true;
        }
        m_error = m_object.process().describe(reply.error());
        m_proxy.reset();
        // Not waited for again: the next use starts a fresh server.
        m_object.abandon();
        // Only a lost connection earns the second round; a timeout or a refused call goes straight
        // to the warning.
        if (reply.error().type() != QDBusError::Disconnected)
            break;
    }
    reportUnreachable();
    return false;
}

void LMHelpClient::release() {
    m_proxy.reset();
    m_object.release();
}

bool LMHelpClient::isCreated() const {
    return m_object.isCreated();
}

qint64 LMHelpClient::processId() const {
    return m_object.process().processId();
}

int LMHelpClient::timeout() const {
    return m_object.callTimeout();
}

void LMHelpClient::setTimeout(int ms) {
    m_object.setCallTimeout(ms);
    // Once a proxy exists, the new timeout must be applied to it as well.
    if (m_proxy)
        m_object.process().prepare(*m_proxy);
}

void LMHelpClient::reportUnreachable() {
    ui::MsgBox(QStringLiteral("The Lumira Tips window could not be shown because the tips "
                              "program is not responding."),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"),
               QApplication::activeWindow());
}

} // namespace ipc
