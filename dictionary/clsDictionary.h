#pragma once

#include "CheckedPhrases.h"
#include "KeywordIndex.h"
#include "PhraseIds.h"
#include "PhraseTable.h"

#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <functional>

class frmDictionary;
class QElapsedTimer;

// One phrase dictionary: a table of phrases read once into a keyword index, looked up through
// the object's own window. Status: 3 loading, 19 table open and loading due, 0 idle,
// 2 refresh running, 18 refresh wanted.
class clsDictionary : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool SingleKeyword READ SingleKeyword WRITE setSingleKeyword)
    Q_PROPERTY(bool AllowAdd READ AllowAdd WRITE setAllowAdd)
    Q_PROPERTY(bool AllowEdit READ AllowEdit WRITE setAllowEdit)
    Q_PROPERTY(double LoadTime READ LoadTime)
    Q_PROPERTY(double FractionLoaded READ FractionLoaded)
    Q_PROPERTY(QString SelectedPhraseText READ SelectedPhraseText)
    Q_PROPERTY(QDBusVariant SelectedPhraseUID READ selectedPhraseUIDForBus)
    Q_PROPERTY(QString SelectedPhraseKeywords READ SelectedPhraseKeywords)
    Q_PROPERTY(int Status READ Status)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString ListNote READ ListNote WRITE setListNote)
public:
    enum : int { Idle = 0, Refreshing = 2, Loading = 3, RefreshWanted = 18, LoadDue = 19 };

    explicit clsDictionary(QObject* parent = nullptr);
    ~clsDictionary() override;

    bool SingleKeyword() const { return m_single; }
    void setSingleKeyword(bool v) { m_single = v; }
    bool AllowAdd() const { return m_allowAdd; }
    void setAllowAdd(bool v) { m_allowAdd = v; }
    bool AllowEdit() const { return m_allowEdit; }
    void setAllowEdit(bool v) { m_allowEdit = v; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }

    void ModalClientSetFocus();
    // Returns the starting text (by reference in the interface).
    QString ModalClientLookup(const QString& sStartingText, int iSelectStart, int nSelectLength,
                              bool bReturnIfUnique);
    double LoadTime() const;
    double FractionLoaded() const { return m_fraction; }
    QString SelectedPhraseText() const { return m_selectedText; }
    QVariant SelectedPhraseUID() const { return m_selectedUid; }
    QString SelectedPhraseKeywords() const { return m_selectedKeywords; }
    int Status() const { return m_status; }
    QString Caption() const;
    void setCaption(const QString& caption);
    // 0 and an empty text when the table is open and loading is scheduled.
    int InitLoadPhrases(const QString& sPhrasesDBPath, const QString& sPhrasesTable,
                        const QString& sIndexName, const QString& sPhraseIDField,
                        const QString& sKeywordsField, const QString& sPhraseTextField,
                        QString& errorText);
    // The user's own phrases, kept in a writable table of their own beside a read-only one: offered
    // with the others and marked, and the only ones added, edited or deleted. Called before
    // InitLoadPhrases; 0 and an empty text when the table is open.
    int InitOwnPhrases(const QString& sPhrasesDBPath, const QString& sPhrasesTable,
                       const QString& sIndexName, const QString& sPhraseIDField,
                       const QString& sKeywordsField, const QString& sPhraseTextField,
                       QString& errorText);
    // A line under the window's title saying where the phrases come from; empty: none.
    QString ListNote() const;
    void setListNote(const QString& note);
    bool isOwnPhrase(qint32 n) const { return m_ownNumbers.contains(n); }
    QString CurrentKeyword(const QString& sKeywords, int iSelPos, QString& sKeywordsOut,
                           int& iSelPosOut);
    // Where the client listens for the events, on the connection this object was created over.
    void ConnectEvents(const QString& path);

    // The events. Without a listener LookupResult goes nowhere and the proposed ID is kept.
    std::function<void(bool)> onLookupResult;
    std::function<QVariant(const QVariant&)> onRequestNewPhraseUID;

    frmDictionary* form() const { return m_form; }
    dict::KeywordIndex& index() { return m_index; }
    QVariant PhraseUIDAt(qint32 n) const;
    qint32 phraseCount() const { return qint32(m_ids.size()); }

    QDBusVariant selectedPhraseUIDForBus() const;

    // One refresh pass: the word list for the keyword at the caret, then the phrases.
    void RefreshLookup();

private:
    void RequestRefresh();
    void backgroundTick();
    void LoadAllPhrases();
    void loadSlice();
    void FinishLoading();
    void ShowKeywordWords();
    void SaveWordSelection();
    void showPhrases();
    void selectKeywordChange(int iKeyword, bool bSelected);
    void lookupComplete();
    void newPhraseSaved(const QString& keywords, const QString& text);
    void editedPhraseSaved(qint32 n, const QString& keywords, const QString& text);
    void deletePhrase(qint32 n);
    qint32 AddPhraseUID(const QVariant& id);
    qint32 addOwnPhraseUID(const QVariant& id);
    bool readOwnPhrases();
    // The table phrase number n lives in.
    dict::PhraseTable& tableOf(qint32 n);
    void raiseLookupResult(bool matched);
    QVariant raiseRequestNewPhraseUID(const QVariant& proposed);
    void reportFailure(const QString& what, const QString& titleSuffix);

    frmDictionary* m_form; // owned
    dict::PhraseTable m_table;
    dict::CheckedPhrases m_checked; // rows the last lookups read, while the file is unchanged
    dict::PhraseTable m_own;        // the user's own phrases, when open
    QSet<qint32> m_ownNumbers;
    qint32 m_highestOwnId = std::numeric_limits<qint32>::min();
    dict::KeywordIndex m_index;
    dict::PhraseIds m_ids;
    qint32 m_highestId = std::numeric_limits<qint32>::min();
    QString m_currentKeyword;
    int m_status = Loading;
    bool m_single = false;
    bool m_allowAdd = false;
    bool m_allowEdit = false;
    bool m_readOnly = false;
    double m_fraction = 0;
    double m_loadTime = 0;
    qint64 m_loadStartMs = 0;
    int m_total = 0;
    int m_done = 0;
    QString m_selectedText;
    QString m_selectedKeywords;
    QVariant m_selectedUid = 0;
    QString m_eventsPath;
    QString m_connectionName;
};
