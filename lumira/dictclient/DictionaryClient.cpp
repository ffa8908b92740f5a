/*
 * Gives the main program a handle on a phrase dictionary that runs in a server process of its own
 * and is reached over D-Bus. Every remote use goes through proxy(), which asks the ServerObject to
 * make sure the server is running. On first use or after a restart it exports the events object
 * again, builds a new proxy and connects the events; after a restart it also replays the stored
 * settings and table. The setters store their value first, so a restart can replay it, then
 * forward it when the server is reachable. callFailed drops the proxy and gives up the server, so
 * the next use starts a fresh one.
 */
#include "DictionaryClient.h"

#include "DictionaryEvents.h"
#include "clsdictionaryevents_adaptor.h"
#include "ipc/ServerProcess.h"
#include "ipc_clsdictionary_proxy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace lumira {

DictionaryClient::DictionaryClient(QObject* parent)
    : QObject(parent), m_object(QString::fromLatin1(Executable), QString::fromLatin1(ClassName)),
      m_events(new DictionaryEvents(this)) {
    // The adaptor exports m_events' LookupResult and RequestNewPhraseUID on the bus; its signals
    // are relayed from this object.
    new ClsDictionaryEventsAdaptor(m_events);
    connect(m_events, &DictionaryEvents::lookupResult, this, &DictionaryClient::lookupResult);
    // Without a handler, id is left as the server proposed it.
    connect(m_events, &DictionaryEvents::requestNewPhraseUID, this, [this](QVariant* id) {
        if (onRequestNewPhraseUID)
            *id = onRequestNewPhraseUID(*id);
    });
}

DictionaryClient::~DictionaryClient() {
    release();
}

// Clearing m_initialised means a restart of this new server does not reload a table until
// InitLoadPhrases is called. The proxy is built at once, so create fails when the first connection
// fails.
bool DictionaryClient::create(const QString& programDir) {
    m_proxy.reset();
    m_error.clear();
    m_initialised = false;
    if (!m_object.create(programDir)) {
        m_error = m_object.errorText();
        return false;
    }
    return proxy() != nullptr;
}

void DictionaryClient::release() {
    m_proxy.reset();
    m_object.release();
}

bool DictionaryClient::isCreated() const {
    return m_object.isCreated();
}

qint64 DictionaryClient::processId() const {
    return m_object.process().processId();
}

// Returns null, with m_error set, when the server cannot be started. When the state is neither
// Failed nor Restarted and a proxy already exists, the existing proxy is returned unchanged.
ClsDictionaryProxy* DictionaryClient::proxy() {
    const ipc::ServerObject::State state = m_object.ensure();
    if (state == ipc::ServerObject::State::Failed) {
        m_error = m_object.errorText();
        m_proxy.reset();
        return nullptr;
    }
    if (state == ipc::ServerObject::State::Restarted || !m_proxy) {
        QDBusConnection connection = m_object.process().connection();
        // The path is unregistered first because QDBusConnection refuses to register a path that
        // is already registered.
        connection.unregisterObject(QString::fromLatin1(EventsPath));
        connection.registerObject(QString::fromLatin1(EventsPath), m_events,
                                  QDBusConnection::ExportAdaptors);
        m_proxy = std::make_unique<ClsDictionaryProxy>(QString(), m_object.path(), connection);
        m_object.process().prepare(*m_proxy);
        // Waiting here means events are connected before any call that could raise them.
        m_proxy->ConnectEvents(QString::fromLatin1(EventsPath)).waitForFinished();
        // A restarted server starts from nothing: the same settings and table again.
        if (state == ipc::ServerObject::State::Restarted && !applySettings())
            return nullptr;
    }
    return m_proxy.get();
}

// A null caption and an empty list note are not sent, so the server keeps its own values. The
// table is reloaded only after InitLoadPhrases has been called. Returns false when the call fails
// or the load reports a non-zero number.
bool DictionaryClient::applySettings() {
    m_proxy->setAllowAdd(m_allowAdd);
    m_proxy->setAllowEdit(m_allowEdit);
    m_proxy->setSingleKeyword(m_single);
    m_proxy->setReadOnly(m_readOnly);
    if (!m_caption.isNull())
        m_proxy->setCaption(m_caption);
    if (!m_listNote.isEmpty())
        m_proxy->setListNote(m_listNote);
    if (!m_initialised)
        return true;
    QString errorText;
    QDBusError callError;
    const int number = initLoad(&errorText, &callError);
    if (callError.isValid())
        m_error = m_object.process().describe(callError);
    else if (number != 0)
        m_error = errorText;
    return !callError.isValid() && number == 0;
}

// The own table is opened first. A non-zero number from it stops before the main table is opened.
// A call error returns 0 with callError set, so callers must check callError before the number.
int DictionaryClient::initLoad(QString* errorText, QDBusError* callError) {
    if (!m_ownTable.dbPath.isEmpty()) {
        const QDBusReply<int> own = m_proxy->InitOwnPhrases(
            m_ownTable.dbPath, m_ownTable.table, m_ownTable.index, m_ownTable.idField,
            m_ownTable.keywordsField, m_ownTable.textField, *errorText);
        if (!own.isValid()) {
            *callError = own.error();
            return 0;
        }
        if (own.value() != 0)
            return own.value();
    }
    const QDBusReply<int> reply =
        m_proxy->InitLoadPhrases(m_table.dbPath, m_table.table, m_table.index, m_table.idField,
                                 m_table.keywordsField, m_table.textField, *errorText);
    if (!reply.isValid())
        *callError = reply.error();
    return reply.isValid() ? reply.value() : 0;
}

void DictionaryClient::setListNote(const QString& note) {
    m_listNote = note;
    if (auto* p = proxy())
        p->setListNote(note);
}

// True only for a server that was created and is no longer alive.
bool DictionaryClient::serverEnded() const {
    return m_object.isCreated() && !m_object.isAlive();
}

bool DictionaryClient::startAgain() {
    return proxy() != nullptr;
}

void DictionaryClient::callFailed(const QString& error) {
    m_error = error;
    m_proxy.reset();
    // Not waited for again: the next use starts a fresh server.
    m_object.abandon();
}

void DictionaryClient::setAllowAdd(bool v) {
    m_allowAdd = v;
    if (auto* p = proxy())
        p->setAllowAdd(v);
}

void DictionaryClient::setAllowEdit(bool v) {
    m_allowEdit = v;
    if (auto* p = proxy())
        p->setAllowEdit(v);
}

void DictionaryClient::setSingleKeyword(bool v) {
    m_single = v;
    if (auto* p = proxy())
        p->setSingleKeyword(v);
}

void DictionaryClient::setReadOnly(bool v) {
    m_readOnly = v;
    if (auto* p = proxy())
        p->setReadOnly(v);
}

void DictionaryClient::setCaption(const QString& caption) {
    m_caption = caption;
    if (auto* p = proxy())
        p->setCaption(caption);
}

QString DictionaryClient::ListNote() {
    auto* p = proxy();
    return p ? p->listNote() : m_listNote;
}

QString DictionaryClient::Caption() {
    auto* p = proxy();
    return p ? p->caption() : m_caption;
}

// The table is stored and m_initialised is set before the proxy is reached, so even when the
// server is unreachable now, a later restart loads it. Error number 429 marks both an unreachable
// server and a failed call. If proxy() restarts the server here, applySettings has already loaded
// the table, and initLoad then runs once more.
bool DictionaryClient::InitLoadPhrases(const Table& table) {
    m_table = table;
    m_initialised = true;
    m_errorNumber = 0;
    m_error.clear();
    auto* p = proxy();
    if (!p) {
        m_errorNumber = 429;
        return false;
    }
    QString errorText;
    QDBusError callError;
    const int number = initLoad(&errorText, &callError);
    if (callError.isValid()) {
        m_errorNumber = 429;
        callFailed(m_object.process().describe(callError));
        return false;
    }
    m_errorNumber = number;
    m_error = errorText;
    return m_errorNumber == 0;
}

// A failed property read shows in the proxy's lastError. The server is then given up and Loading
// (3) is reported, as it is for a server that cannot be reached.
int DictionaryClient::Status() {
    auto* p = proxy();
    if (!p)
        return Loading;
    const int status = p->status();
    if (p->lastError().isValid()) {
        callFailed(p->lastError().message());
        return Loading;
    }
    return status;
}

// 0.0 when the server cannot be reached.
double DictionaryClient::FractionLoaded() {
    auto* p = proxy();
    return p ? p->fractionLoaded() : 0.0;
}

double DictionaryClient::LoadTime() {
    auto* p = proxy();
    return p ? p->loadTime() : 0.0;
}

bool DictionaryClient::ModalClientLookup(const QString& startingText, int selStart, int selLength,
                                         bool returnIfUnique) {
    auto* p = proxy();
    if (!p)
        return false;
    // The server may answer with LookupResult before this call returns: keep our event loop
    // running (without user input) so that call is served.
    const QDBusMessage reply = p->call(QDBus::BlockWithGui, QStringLiteral("ModalClientLookup"),
                                       startingText, selStart, selLength, returnIfUnique);
    // Any reply other than a normal one counts as a failed call. True only means the lookup
    // started; its outcome arrives later through lookupResult.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        callFailed(reply.errorMessage());
        return false;
    }
    return true;
}

void DictionaryClient::ModalClientSetFocus() {
    // A fresh server has no window open: starting one here would leave the waiting window
    // waiting for an answer that never comes.
    if (m_proxy && m_object.isAlive())
        m_proxy->ModalClientSetFocus().waitForFinished();
}

QString DictionaryClient::SelectedPhraseText() {
    auto* p = proxy();
    return p ? p->selectedPhraseText() : QString();
}

QVariant DictionaryClient::SelectedPhraseUID() {
    auto* p = proxy();
    return p ? p->selectedPhraseUID().variant() : QVariant();
}

QString DictionaryClient::SelectedPhraseKeywords() {
    auto* p = proxy();
    return p ? p->selectedPhraseKeywords() : QString();
}

// selOut starts at selPos, so the caret is kept when the server leaves it unchanged. After a
// failed call, selPos is untouched and an empty string is returned.
QString DictionaryClient::CurrentKeyword(const QString& text, int& selPos) {
    auto* p = proxy();
    if (!p)
        return QString();
    QString textOut;
    int selOut = selPos;
    const QDBusReply<QString> reply = p->CurrentKeyword(text, selPos, textOut, selOut);
    if (!reply.isValid()) {
        callFailed(reply.error().message());
        return QString();
    }
    selPos = selOut;
    return reply.value();
}

} // namespace lumira
