#include "LMHelpClient.h"

#include "ServerProcess.h"
#include "ipc_clslmhelp_proxy.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDBusReply>

namespace ipc {

LMHelpClient::LMHelpClient()
    : m_server(std::make_unique<ServerProcess>()), m_timeout(ServerProcess::DefaultCallTimeoutMs) {}

LMHelpClient::~LMHelpClient() {
    release();
}

bool LMHelpClient::create(const QString& programDir) {
    release();
    m_error.clear();
    m_server->setCallTimeout(m_timeout);
    if (!m_server->start(programDir, QString::fromLatin1(Executable))) {
        m_error = m_server->errorText();
        return false;
    }
    m_path = m_server->createObject(QString::fromLatin1(ClassName));
    if (m_path.isEmpty()) {
        m_error = m_server->errorText();
        m_server->stop();
        return false;
    }
    m_proxy = std::make_unique<ClsLMHelpProxy>(QString(), m_path, m_server->connection());
    m_server->prepare(*m_proxy);
    return true;
}

bool LMHelpClient::Show(int iHelp, double& x, double& y) {
    if (!isCreated() || !m_server->isRunning()) {
        reportUnreachable();
        return false;
    }
    double yOut = y;
    const QDBusReply<double> reply = m_proxy->Show(iHelp, x, y, yOut);
    if (!reply.isValid()) {
        m_error = m_server->describe(reply.error());
        reportUnreachable();
        return false;
    }
    x = reply.value();
    y = yOut;
    return true;
}

void LMHelpClient::release() {
    m_proxy.reset();
    // A server that does not answer the release is not waited for again.
    const bool answered =
        m_path.isEmpty() || (m_server->isConnected() && m_server->releaseObject(m_path));
    m_path.clear();
    m_server->stop(answered ? ServerProcess::DefaultStopGraceMs : 0);
}

bool LMHelpClient::isCreated() const {
    return m_proxy != nullptr;
}

qint64 LMHelpClient::processId() const {
    return m_server->processId();
}

int LMHelpClient::timeout() const {
    return m_timeout;
}

void LMHelpClient::setTimeout(int ms) {
    m_timeout = ms;
    m_server->setCallTimeout(ms);
    if (m_proxy)
        m_server->prepare(*m_proxy);
}

void LMHelpClient::reportUnreachable() {
    ui::MsgBox(QStringLiteral("The Lumira Tips window could not be shown because the tips "
                              "program is not responding."),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"),
               QApplication::activeWindow());
}

} // namespace ipc
