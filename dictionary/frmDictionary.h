#pragma once

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class WordListModel;
class QFrame;
class QPushButton;
class QTimer;
class frmDictionaryEdit;

// The lookup window of one dictionary: the user types the first letters of keywords, may tick
// words to narrow a keyword, and chooses one of up to 11 phrases. It does no searching itself:
// its object answers its signals and fills it through the members below.
class frmDictionary : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxMatches = 11;

    explicit frmDictionary(QWidget* parent = nullptr);
    ~frmDictionary() override;

    bool SeparateKeywords = false;
    QString SelectedPhraseText;
    QString SelectedPhraseKeywords;
    qint32 SelectedPhraseID = 0;
    QPointer<frmDictionaryEdit> mfrmEdit;
    // False for a dictionary that cannot be written: no edit window opens for its phrases.
    bool Editable = true;
    // The user's own phrases are kept apart and stay editable (and new phrases go there) even
    // when the rest cannot be written.
    bool OwnEntries = false;

    void setSingleKeyword(bool single);
    bool singleKeyword() const { return m_single; }
    int MatchesDisplayed() const { return m_shown; }
    int MaxMatchesDisplayed() const { return MaxMatches; }
    void ClearPhrases();
    // Refilling the phrases: after BeginPhrases the labels keep what they show until AddPhrase
    // gives them another phrase or EndPhrases hides those left over, so a phrase that stays in
    // its place is neither hidden nor shown again.
    void BeginPhrases();
    void EndPhrases();
    // Places a phrase below the shown ones; false (and the refine notice) when there is no room.
    // own: one of the user's own phrases, marked as such.
    bool AddPhrase(qint32 phraseNumber, const QString& keywords, const QString& text,
                   bool own = false);
    void SynchroniseKeywordLists() {}
    void ChoosePhrase(int i);

    // Wiring used by the owning object.
    QString keywordText() const;
    int caretPosition() const;
    void setKeywordText(const QString& text, int selStart, int selLength);
    void showAddButton(bool show);
    void showEditHint(bool show);
    void setLoaded(bool loaded); // word lists over the loading label
    void setWordListsVisible(bool visible);
    void clearWords();
    // Fills the word list with count rows whose texts textAt gives when they are drawn; ticked
    // holds the rows to tick.
    void setWords(int count, std::function<QString(int)> textAt, const QVector<int>& ticked);
    QVector<QPair<int, bool>> wordSelection() const;
    void setWordCountCaption(const QString& caption);
    void showMoreNotice();
    // The line at the foot of the window saying where the phrases come from; empty hides it.
    void setListNote(const QString& note);
    QString listNote() const;
    void startBackgroundTimer();
    void BringToFront();
    void FocusKeywordBox();
    // Opens the edit window for a new phrase, or for shown phrase i.
    void openEdit(int shownIndex);
    // Lets the window close for good (the object ends).
    void unload();

    QString phraseLabelText(int i) const;
    QWidget* phraseLabel(int i) const;

signals:
    void RefreshBehindScenes();
    void SelectKeywordChange(int iKeyword, bool bSelected);
    void NewPhraseSaved(const QString& sKeywords, const QString& sPhraseText);
    void EditedPhraseSaved(qint32 ePhraseID, const QString& sKeywords, const QString& sPhraseText);
    void LookupComplete();
    void DeletePhrase(qint32 ePhraseID);
    void Timer();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Keys the window takes before its controls; true when consumed. target: where it went.
    bool handleKey(QObject* target, QKeyEvent* event);
    void keywordsChanged();
    void wordClicked(const QModelIndex& index);
    bool rowSelected(int row) const;
    int wordRows() const;
    void ScrollWordList(int rows);
    void ToggleWordAtRow(int offset);
    void setRowSelected(int row, bool selected);

    QLabel* m_lblStep1;
    QLabel* m_lblStep1Single;
    QLabel* m_lblStep2;
    QLabel* m_lblStep2Single;
    QLabel* m_lblLoadingWords;
    QLineEdit* m_txtKeywords;
    QListWidget* m_lstWordKeys;
    QListView* m_lstWords;
    WordListModel* m_words;
    QLabel* m_lblWordCount;
    QLabel* m_lblEdit;
    QFrame* m_picPhrasesKeys;
    QFrame* m_picPhrases;
    std::array<QLabel*, MaxMatches> m_lblPhrasesKeys{};
    std::array<QLabel*, MaxMatches> m_lblPhrase{};
    QLabel* m_lblPhraseFill;
    QLabel* m_lblMore;
    QLabel* m_lblListNote;
    QPushButton* m_cmdAddPhrase;
    QTimer* m_tmrBackground;

    int m_rowHeight = 1;
    bool m_single = false;
    bool m_shift = false;
    bool m_loaded = false;
    bool m_inChange = false;
    bool m_unloading = false;
    int m_shown = 0;
    int m_lastClicked = -1;
    bool m_more = false;  // the refine notice is wanted
    bool m_refit = false; // the face changed: the labels shown are to be fitted again
    std::array<qint32, MaxMatches> m_ids{};
    std::array<QString, MaxMatches> m_keywords;
    std::array<QString, MaxMatches> m_texts;
    std::array<bool, MaxMatches> m_own{};
    // The fittings of the phrases shown lately, by their text: the same text in the same room
    // fits the same way, and typing on shows the same phrases again in other places, so they
    // are laid out once. The labels share one font.
    struct Fit {
        int width = -1;
        int limit = -1;
        QString shown;
        int height = 0;
    };
    QHash<QString, Fit> m_fits;
};
