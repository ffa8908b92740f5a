#pragma once

#include "ipc/ServerObject.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class ClsDictionaryProxy;
class QDBusError;
class DictionaryEvents;

namespace lumira {

// The main program's handle on one phrase dictionary: one clsDictionary object in a dictionary
// process of its own. The settings and the table given to InitLoadPhrases are kept, so a server
// that died is started again and loads the same table.
class DictionaryClient : public QObject {
    Q_OBJECT
public:
    static constexpr char Executable[] = "dictionary";
    static constexpr char ClassName[] = "clsDictionary";
    static constexpr char EventsPath[] = "/DictionaryEvents";
    static constexpr int Loading = 3;

    struct Table {
        QString dbPath, table, index, idField, keywordsField, textField;
    };

    explicit DictionaryClient(QObject* parent = nullptr);
    ~DictionaryClient() override;

    // Starts the server and creates the object. False, with errorText(), when it cannot.
    bool create(const QString& programDir);
    void release();
    bool isCreated() const;
    qint64 processId() const;

    void setAllowAdd(bool v);
    void setAllowEdit(bool v);
    void setSingleKeyword(bool v);
    void setCaption(const QString& caption);
    // The caption as set here, without asking the server (which may be gone).
    QString localCaption() const { return m_caption; }
    // Opens the table without ever writing it (the shipped drug list).
    void setReadOnly(bool v);
    QString Caption();

    // A writable table of the user's own phrases beside a read-only one, opened by the next
    // InitLoadPhrases: offered with the others, and the one new phrases go into.
    void setOwnTable(const Table& table) { m_ownTable = table; }
    // The line the lookup window shows at its foot (where the phrases come from).
    void setListNote(const QString& note);
    QString ListNote();

    // Opens the table and schedules loading. False with errorNumber()/errorText() when the
    // table cannot be opened (the dictionary then stays at status 3).
    bool InitLoadPhrases(const Table& table);

    // 3 while loading or when the server cannot be reached.
    int Status();
    double FractionLoaded();
    double LoadTime();
    // Starts a lookup; its end comes as lookupResult(). False when the server cannot be reached.
    bool ModalClientLookup(const QString& startingText, int selStart, int selLength,
                           bool returnIfUnique);
    // Only the server whose lookup window is open is asked: one that ended is not started again.
    void ModalClientSetFocus();
    QString SelectedPhraseText();
    QVariant SelectedPhraseUID();
    QString SelectedPhraseKeywords();
    // The word at caret selPos; selPos becomes the number of characters before it.
    QString CurrentKeyword(const QString& text, int& selPos);

    // Answers RequestNewPhraseUID; without it the proposed ID is kept.
    std::function<QVariant(const QVariant&)> onRequestNewPhraseUID;

    // The server ended (killed, crashed) or was given up since it was last reached, and has not
    // been started again yet.
    bool serverEnded() const;
    // Starts an ended server again now, the way any use would: same settings, same table. False
    // with errorText() when it cannot be started.
    bool startAgain();

    int errorNumber() const { return m_errorNumber; }
    QString errorText() const { return m_error; }

signals:
    void lookupResult(bool matched);

private:
    // The proxy, after restarting a server that ended (and loading its table again).
    ClsDictionaryProxy* proxy();
    bool applySettings();
    // Opens the own table, when there is one, then the table; the reply's error number.
    int initLoad(QString* errorText, QDBusError* callError);
    void callFailed(const QString& error);

    ipc::ServerObject m_object;
    std::unique_ptr<ClsDictionaryProxy> m_proxy;
    DictionaryEvents* m_events;
    bool m_allowAdd = false, m_allowEdit = false, m_single = false, m_readOnly = false;
    QString m_caption;
    QString m_listNote;
    Table m_table;
    Table m_ownTable;
    bool m_initialised = false;
    int m_errorNumber = 0;
    QString m_error;
};

} // namespace lumira
