/*
 * Loads one phrase dictionary into a keyword index and answers lookups in its window. The Init
 * calls open the tables; the form's timer then drives backgroundTick, which reads rows in short
 * slices, numbering each through m_ids and marking own-table numbers in m_ownNumbers. The status
 * field orders everything: loading, idle, and a refresh loop that rebuilds the word and phrase
 * lists and repeats when asked again meanwhile. Form signals write adds, edits and deletes to the
 * table that owns the phrase; lookup results and new-ID requests reach the client over D-Bus.
 */
#include "clsDictionary.h"

#include "Words.h"
#include "frmDictionary.h"
#include "frmDictionaryEdit.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr char EventsInterface[] = "Dictionary.clsDictionaryEvents";
// Calls into the client: long enough for a busy client, short enough not to hang this one.
constexpr int EventTimeoutMs = 10000;
// The loading pass gives the event loop a turn this often, so the object answers its client.
constexpr qint64 LoadSliceMs = 15;

// One timer started on first use, so load start, slice deadlines and the final load time are
// milliseconds on the same clock.
QElapsedTimer& monotonic() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

// A value as it crosses the bus: D-Bus has no empty variant, so an empty ID travels as "".
QVariant forBus(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    // A 64-bit integer that fits in 32 bits crosses as a 32-bit one: 42 held as qlonglong goes out
    // as int 42, while 5000000000 stays 64-bit.
    if (v.typeId() == QMetaType::LongLong && v.toLongLong() >= std::numeric_limits<qint32>::min() &&
        v.toLongLong() <= std::numeric_limits<qint32>::max())
        return qint32(v.toLongLong());
    return v;
}
} // namespace

// The form is created and owned here; each of its signals goes to a handler below.
clsDictionary::clsDictionary(QObject* parent) : QObject(parent), m_form(new frmDictionary) {
    connect(m_form, &frmDictionary::RefreshBehindScenes, this, &clsDictionary::RequestRefresh);
    connect(m_form, &frmDictionary::SelectKeywordChange, this, &clsDictionary::selectKeywordChange);
    connect(m_form, &frmDictionary::NewPhraseSaved, this, &clsDictionary::newPhraseSaved);
    connect(m_form, &frmDictionary::EditedPhraseSaved, this, &clsDictionary::editedPhraseSaved);
    connect(m_form, &frmDictionary::LookupComplete, this, &clsDictionary::lookupComplete);
    connect(m_form, &frmDictionary::DeletePhrase, this, &clsDictionary::deletePhrase);
    connect(m_form, &frmDictionary::Timer, this, &clsDictionary::backgroundTick);
}

clsDictionary::~clsDictionary() {
    m_form->unload();
    delete m_form;
    m_table.close();
    m_own.close();
}

QString clsDictionary::Caption() const {
    return m_form->windowTitle();
}

void clsDictionary::setCaption(const QString& caption) {
    m_form->setWindowTitle(caption);
}

double clsDictionary::LoadTime() const {
    return m_loadTime;
}

QDBusVariant clsDictionary::selectedPhraseUIDForBus() const {
    return QDBusVariant(forBus(m_selectedUid));
}

// Opens the main table and only schedules the load: rows are read later, from backgroundTick. A
// failure returns the table's error number and text.
int clsDictionary::InitLoadPhrases(const QString& sPhrasesDBPath, const QString& sPhrasesTable,
                                   const QString& sIndexName, const QString& sPhraseIDField,
                                   const QString& sKeywordsField, const QString& sPhraseTextField,
                                   QString& errorText) {
    m_fraction = 0;
    const QTime now = sys::Now().time();
    // Until loading ends this is the time of day the load began, in seconds (10:30:00 gives
    // 37800.0); FinishLoading replaces it with the load's duration.
    m_loadTime = now.msecsSinceStartOfDay() / 1000.0;
    m_loadStartMs = monotonic().elapsed();
    // Left as Loading when the open fails, so no tick starts a load and ModalClientLookup answers
    // no match at once.
    m_status = Loading;
    m_checked.clear();
    if (!m_table.open(sPhrasesDBPath, sPhrasesTable, sIndexName, sPhraseIDField, sKeywordsField,
                      sPhraseTextField, m_readOnly)) {
        errorText = m_table.error().text;
        return m_table.error().number;
    }
    m_form->SeparateKeywords = m_table.separateKeywords();
    m_form->Editable = !m_readOnly;
    m_form->OwnEntries = m_own.isOpen();
    // LoadDue plus the timer means the first tick starts LoadAllPhrases, after this call has
    // returned.
    m_status = LoadDue;
    m_form->startBackgroundTimer();
    errorText.clear();
    return 0;
}

int clsDictionary::InitOwnPhrases(const QString& sPhrasesDBPath, const QString& sPhrasesTable,
                                  const QString& sIndexName, const QString& sPhraseIDField,
                                  const QString& sKeywordsField, const QString& sPhraseTextField,
                                  QString& errorText) {
    // Opened writable whatever ReadOnly says: the own phrases are the ones that can change.
    if (!m_own.open(sPhrasesDBPath, sPhrasesTable, sIndexName, sPhraseIDField, sKeywordsField,
                    sPhraseTextField, false)) {
        errorText = m_own.error().text;
        return m_own.error().number;
    }
    errorText.clear();
    return 0;
}

QString clsDictionary::ListNote() const {
    return m_form->listNote();
}

void clsDictionary::setListNote(const QString& note) {
    m_form->setListNote(note);
}

dict::PhraseTable& clsDictionary::tableOf(qint32 n) {
    return m_ownNumbers.contains(n) ? m_own : m_table;
}

// Reads every own row in one go, before the main table starts. False, from a failed start or an
// unreadable row, leaves the status at Loading.
bool clsDictionary::readOwnPhrases() {
    // A few rows the user typed: read at once, before the list.
    if (!m_own.isOpen())
        return true;
    if (!m_own.startReading())
        return false;
    QVariant id;
    QString keywords;
    while (!m_own.atEnd()) {
        const bool ok = m_own.readRow(&id, &keywords);
        m_index.IndexPhraseKeywords(addOwnPhraseUID(id), keywords);
        if (!ok)
            return false;
    }
    return true;
}

// Run by the form's timer; only RefreshWanted and LoadDue lead to work, other statuses do nothing.
void clsDictionary::backgroundTick() {
    if (m_status == RefreshWanted)
        RefreshLookup();
    else if (m_status == LoadDue)
        LoadAllPhrases();
}

void clsDictionary::LoadAllPhrases() {
    m_status = Loading;
    if (!readOwnPhrases() || !m_table.startReading())
        return; // stays loading for good, as a failed open does
    m_total = m_table.rowCount();
    m_done = 0;
    loadSlice();
}

void clsDictionary::loadSlice() {
    // The clock is read every few rows: a row takes microseconds, a slice 15 ms.
    constexpr int kRowsPerClockRead = 32;
    // The deadline is 15 ms on: at 1000 ms the slice stops at the first clock read at or past
    // 1015, so up to 31 rows may overrun it.
    const qint64 until = monotonic().elapsed() + LoadSliceMs;
    QVariant id;
    QString keywords;
    int sinceClock = 0;
    while (!m_table.atEnd()) {
        const bool ok = m_table.readRow(&id, &keywords);
        m_index.IndexPhraseKeywords(AddPhraseUID(id), keywords);
        ++m_done;
        if (!ok)
            return; // a damaged table: stays loading for good, as a failed open does
        if (++sinceClock < kRowsPerClockRead)
            continue;
        sinceClock = 0;
        // The count was taken on the state the rows are read from, so this stays within 1.
        m_fraction = double(m_done) / m_total;
        // With the last row just read, loading finishes in this call rather than scheduling an
        // empty slice.
        if (monotonic().elapsed() >= until && !m_table.atEnd()) {
            // Clients' calls and the window run between slices.
            QTimer::singleShot(0, this, &clsDictionary::loadSlice);
            return;
        }
    }
    // Covers rows read after the last clock read; an empty table skips the division and its
    // fraction stays at 0.
    if (m_total > 0)
        m_fraction = double(m_done) / m_total;
    FinishLoading();
}

void clsDictionary::FinishLoading() {
    m_index.FinishLoading();
    // The loading pass's pages and rows are not read again: what they took goes back to the
    // system instead of staying with a process that holds the list all day.
    m_table.releaseReadMemory();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    m_form->setLoaded(true);
    // Idle must be set before RefreshLookup, which does nothing from any status but Idle or
    // RefreshWanted.
    m_status = Idle;
    RefreshLookup();
    // From here LoadTime is the load's duration, first refresh included: 2350 ms since
    // InitLoadPhrases gives 2.35.
    m_loadTime = (monotonic().elapsed() - m_loadStartMs) / 1000.0;
}

// m_ids gives the next phrase number for the ID. For object-kind IDs the highest numeric one
// within qint32 is kept for addPhrase: 7, 12, 9 leave 12; text or values above 2147483647 are
// ignored.
qint32 clsDictionary::AddPhraseUID(const QVariant& id) {
    const qint32 n = m_ids.append(id);
    if (m_table.idKind() == dict::IdKind::Object) {
        bool ok = false;
        const qint64 v = id.toLongLong(&ok);
        if (ok && v > m_highestId && v <= std::numeric_limits<qint32>::max())
            m_highestId = qint32(v);
    }
    return n;
}

// As AddPhraseUID, but the number is marked own, so tableOf routes it to the own table, and the
// highest ID is kept whatever the ID kind.
qint32 clsDictionary::addOwnPhraseUID(const QVariant& id) {
    const qint32 n = m_ids.append(id);
    m_ownNumbers.insert(n);
    bool ok = false;
    const qint64 v = id.toLongLong(&ok);
    if (ok && v > m_highestOwnId && v <= std::numeric_limits<qint32>::max())
        m_highestOwnId = qint32(v);
    return n;
}

QVariant clsDictionary::PhraseUIDAt(qint32 n) const {
    return m_ids.at(n);
}

// From Idle the timer starts and the next tick refreshes; during a refresh the running loop is
// told to repeat. While loading, or with a refresh already wanted, nothing changes.
void clsDictionary::RequestRefresh() {
    if (m_status == Idle) {
        m_status = RefreshWanted;
        m_form->startBackgroundTimer();
    } else if (m_status == Refreshing) {
        m_status = RefreshWanted;
    }
}

// Called while a pass runs, it only asks that pass to repeat, so passes never nest.
void clsDictionary::RefreshLookup() {
    if (m_status == Refreshing) {
        m_status = RefreshWanted;
        return;
    }
    if (m_status != Idle && m_status != RefreshWanted)
        return;
    // Each round sets Refreshing, and both steps stop early when the status changes under them.
    // Still Refreshing afterwards means the pass finished, so Idle; RefreshWanted means a new
    // request came, so another round; anything else ends the loop.
    while (true) {
        m_status = Refreshing;
        ShowKeywordWords();
        if (m_status == Refreshing)
            showPhrases();
        if (m_status == Refreshing) {
            m_status = Idle;
            return;
        }
        if (m_status != RefreshWanted)
            return;
    }
}

// Rebuilds the word list for the keyword at the caret; the same keyword as last time leaves the
// list and its ticks as they are.
void clsDictionary::ShowKeywordWords() {
    int pos = m_form->caretPosition();
    const QString word = dict::CurrentKeyword(m_form->keywordText(), pos);
    if (!word.isEmpty()) {
        if (word == m_currentKeyword)
            return;
        const auto keyword = m_index.MatchKeyword(word);
        // A newer request during the match changed the status; the pass is dropped before the
        // lists change.
        if (m_status != Refreshing)
            return;
        // The lists are refilled with their drawing held (clearWords) rather than hidden: the
        // refill ends before anything is drawn, and hiding and showing them costs more than it.
        SaveWordSelection();
        m_currentKeyword.clear();
        m_form->clearWords();
        if (keyword) {
            // Only the rows drawn are made into text; the keyword keeps its word numbers alive.
            QVector<int> ticked;
            if (keyword->SelectCount() > 0)
                for (int i = 0; i < keyword->WordCount(); ++i)
                    if (keyword->Selected(i))
                        ticked << i;
            m_form->setWords(
                keyword->WordCount(),
                [index = &m_index, keyword](int row) {
                    const int n = keyword->eWord(row);
                    return dict::DisplayWord(index->wordText(n), index->caseFlags(n));
                },
                ticked);
        }
        m_form->setWordCountCaption(
            dict::wordCountCaption(keyword ? keyword->WordCount() : 0, word));
    } else {
        SaveWordSelection();
        m_form->clearWords();
        m_form->setWordCountCaption(QString());
    }
    // Recorded only after the refill, which is what lets the early return above skip a rebuild.
    m_currentKeyword = word;
    m_form->setWordListsVisible(true);
    m_form->SynchroniseKeywordLists();
}

// Stores the shown ticks back on the cached keyword, found by its folded form, so returning to
// that keyword restores them.
void clsDictionary::SaveWordSelection() {
    if (m_currentKeyword.isEmpty())
        return;
    if (const auto keyword = m_index.cached(dict::foldKeyword(m_currentKeyword)))
        keyword->SetSelection(m_form->wordSelection());
}

// A tick matching what the keyword already holds changes nothing and starts no refresh.
void clsDictionary::selectKeywordChange(int iKeyword, bool bSelected) {
    if (m_currentKeyword.isEmpty())
        return;
    const auto keyword = m_index.cached(dict::foldKeyword(m_currentKeyword));
    if (keyword && keyword->Selected(iKeyword) != bSelected) {
        keyword->setSelected(iKeyword, bSelected);
        RequestRefresh();
    }
}

// Searches the keyword text for candidates, keeps those whose rows still exist, up to the window's
// maximum, and fills the phrase list; both steps give up when a newer request changes the status.
void clsDictionary::showPhrases() {
    const auto stillWanted = [this] { return m_status == Refreshing; };
    // Only the first few phrases are shown: the search finds them in order and stops there.
    dict::PhraseMatchesResult found =
        dict::FindPhraseMatches(m_index, m_form->keywordText(), stillWanted);
    if (found.kind == dict::SearchResult::Abandoned)
        return;
    if (found.kind == dict::SearchResult::Cleared) {
        m_form->ClearPhrases();
        return;
    }
    struct Kept {
        qint32 n;
        QString keywords;
        QString text;
        bool own;
    };
    QVector<Kept> kept;
    bool more = false;
    {
        // The checks read one state of the file, locked once rather than once per statement.
        const db::ReadSnapshot snapshot(m_table.database());
        m_checked.begin(m_table.database());
        dict::ChooseShown(
            found.phrases, m_form->MaxMatchesDisplayed(),
            [&](qint32 n) {
                // Own phrases live in another file, so only the list's rows are kept.
                const bool own = isOwnPhrase(n);
                const dict::CheckedPhrases::Row* row = own ? nullptr : m_checked.find(n);
                dict::CheckedPhrases::Row read;
                if (!row) {
                    read.exists = tableOf(n).readPhrase(PhraseUIDAt(n), &read.keywords, &read.text);
                    if (!own)
                        m_checked.store(n, read);
                    row = &read;
                }
                // A row gone from its table is rejected, so a deleted phrase no longer shows
                // though the index still lists its number.
                if (!row->exists)
                    return false;
                if (kept.size() < m_form->MaxMatchesDisplayed())
                    kept.append({n, row->keywords, row->text, own});
                return true;
            },
            stillWanted, &more);
    }
    m_form->BeginPhrases();
    if (more)
        m_form->showMoreNotice();
    for (const Kept& k : std::as_const(kept))
        if (!m_form->AddPhrase(k.n, k.keywords, k.text, k.own))
            break;
    m_form->EndPhrases();
}

// While loading, answers no match at once. Otherwise clears the last selection, sets up the window
// and requests a refresh; with bReturnIfUnique a row whose keywords equal the text, from the main
// table and then the own one, becomes the selection without the window showing. Every path returns
// the starting text.
QString clsDictionary::ModalClientLookup(const QString& sStartingText, int iSelectStart,
                                         int nSelectLength, bool bReturnIfUnique) {
    if (m_status == Loading) {
        raiseLookupResult(false);
        return sStartingText;
    }
    m_selectedText.clear();
    m_selectedKeywords.clear();
    m_selectedUid = qint32(0);
    m_form->SelectedPhraseText.clear();
    m_form->SelectedPhraseID = 0;
    m_form->setSingleKeyword(m_single);
    m_form->setKeywordText(sStartingText, iSelectStart, nSelectLength);
    RequestRefresh();
    m_form->showEditHint(m_allowEdit);
    // Adding needs a writable table: the main one when not read-only, or the own one.
    m_form->showAddButton(m_allowAdd && (!m_readOnly || m_own.isOpen()));
    if (bReturnIfUnique) {
        QVariant id;
        QString text;
        if (m_table.uniqueMatch(sStartingText, &id, &text) ||
            (m_own.isOpen() && m_own.uniqueMatch(sStartingText, &id, &text))) {
            m_selectedUid = id;
            m_selectedKeywords = sStartingText;
            m_selectedText = text;
            raiseLookupResult(true);
            return sStartingText;
        }
    }
    m_form->show();
    ModalClientSetFocus();
    return sStartingText;
}

void clsDictionary::ModalClientSetFocus() {
    if (m_form->mfrmEdit && m_form->mfrmEdit->isVisible()) {
        m_form->mfrmEdit->raise();
        m_form->mfrmEdit->activateWindow();
    } else if (m_form->isVisible()) {
        m_form->BringToFront();
        m_form->FocusKeywordBox();
    }
}

QString clsDictionary::CurrentKeyword(const QString& sKeywords, int iSelPos, QString& sKeywordsOut,
                                      int& iSelPosOut) {
    sKeywordsOut = sKeywords;
    iSelPosOut = iSelPos;
    return dict::CurrentKeyword(sKeywords, iSelPosOut);
}

// The connection name comes from a dynamic property; when it is empty no handler is installed and
// both events keep their defaults.
void clsDictionary::ConnectEvents(const QString& path) {
    m_eventsPath = path;
    m_connectionName = property("lumiraPeerConnection").toString();
    if (m_connectionName.isEmpty())
        return;
    onLookupResult = [this](bool matched) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), m_eventsPath,
                                                           QString::fromLatin1(EventsInterface),
                                                           QStringLiteral("LookupResult"));
        call << matched;
        // Not waited for: the client reads the result when the call arrives, and nothing it
        // sends back changes what this object does next.
        QDBusConnection(m_connectionName).send(call);
    };
    // Waits up to 10 s. No reply, an error or no arguments keep the proposed ID; a variant reply
    // is unwrapped, and an empty string answering an empty proposal becomes an empty QVariant
    // again.
    onRequestNewPhraseUID = [this](const QVariant& proposed) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), m_eventsPath,
                                                           QString::fromLatin1(EventsInterface),
                                                           QStringLiteral("RequestNewPhraseUID"));
        call << QVariant::fromValue(QDBusVariant(forBus(proposed)));
        const QDBusMessage reply =
            QDBusConnection(m_connectionName).call(call, QDBus::Block, EventTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return proposed;
        QVariant v = reply.arguments().constFirst();
        if (v.canConvert<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        if (!proposed.isValid() && v.typeId() == QMetaType::QString && v.toString().isEmpty())
            return QVariant();
        return v;
    };
}

void clsDictionary::raiseLookupResult(bool matched) {
    if (onLookupResult)
        onLookupResult(matched);
}

QVariant clsDictionary::raiseRequestNewPhraseUID(const QVariant& proposed) {
    return onRequestNewPhraseUID ? onRequestNewPhraseUID(proposed) : proposed;
}

// A non-empty selected text means a phrase was chosen: its stored ID, keywords and text become the
// selection. Otherwise the selection stays as ModalClientLookup cleared it.
void clsDictionary::lookupComplete() {
    m_form->hide();
    const bool matched = !m_form->SelectedPhraseText.isEmpty();
    if (matched) {
        m_selectedUid = PhraseUIDAt(m_form->SelectedPhraseID);
        m_selectedKeywords = m_form->SelectedPhraseKeywords;
        m_selectedText = m_form->SelectedPhraseText;
    }
    raiseLookupResult(matched);
}

void clsDictionary::reportFailure(const QString& what, const QString& titleSuffix) {
    ui::MsgBox(what, ui::Icon::Critical, ui::Buttons::Ok, Caption() + titleSuffix, m_form);
}

void clsDictionary::newPhraseSaved(const QString& keywords, const QString& text) {
    // With a table of the user's own, new phrases go there: the other is not written.
    const bool own = m_own.isOpen();
    dict::PhraseTable& table = own ? m_own : m_table;
    QVariant id;
    if (!table.addPhrase(
            keywords, text, own ? m_highestOwnId : m_highestId,
            [this](const QVariant& p) { return raiseRequestNewPhraseUID(p); }, &id)) {
        reportFailure(QStringLiteral("Could not Add due to error %1:\n%2")
                          .arg(table.error().number)
                          .arg(table.error().text),
                      QStringLiteral(" Add"));
        return;
    }
    m_index.IndexPhraseKeywords(own ? addOwnPhraseUID(id) : AddPhraseUID(id), keywords);
    // Clearing the current keyword and the cache makes the next pass rebuild the word list from
    // the changed index instead of returning early.
    m_currentKeyword.clear();
    m_index.clearCache();
    RequestRefresh();
}

// Rewrites the row behind phrase number n in its own table and reindexes its keywords under n.
void clsDictionary::editedPhraseSaved(qint32 n, const QString& keywords, const QString& text) {
    bool found = false;
    dict::PhraseTable& table = tableOf(n);
    if (!table.editPhrase(PhraseUIDAt(n), keywords, text, &found)) {
        reportFailure(QStringLiteral("Could not Save due to error %1:\n%2")
                          .arg(table.error().number)
                          .arg(table.error().text),
                      QStringLiteral(" Add"));
        return;
    }
    if (!found)
        reportFailure(QStringLiteral("Could not Save due to error: selected phrase not found."),
                      QStringLiteral(" Add"));
    m_index.IndexPhraseKeywords(n, keywords);
    m_currentKeyword.clear();
    m_index.clearCache();
    RequestRefresh();
}

// The deleted number stays in the index; RefreshLookup is called directly, running a pass now when
// idle or marking one wanted when a pass is running.
void clsDictionary::deletePhrase(qint32 n) {
    bool found = false;
    dict::PhraseTable& table = tableOf(n);
    if (!table.deletePhrase(PhraseUIDAt(n), &found)) {
        reportFailure(QStringLiteral("Could not Delete due to error %1:\n%2")
                          .arg(table.error().number)
                          .arg(table.error().text),
                      QStringLiteral(" Delete"));
        return;
    }
    if (!found)
        reportFailure(QStringLiteral("Could not Delete due to error: selected phrase not found."),
                      QStringLiteral(" Delete"));
    m_index.clearCache();
    m_currentKeyword.clear();
    RefreshLookup();
}
