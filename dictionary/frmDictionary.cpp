/*
 * Builds the lookup window and relays what the user does to its owner, which does the searching.
 * The owner fills the window in a fixed order: BeginPhrases, then one AddPhrase per phrase, then
 * EndPhrases. AddPhrase stacks the phrase labels from the top of the frame and shortens long text
 * with a binary search. It keeps each fitted result in m_fits, and changeEvent empties that cache
 * when the font or style changes. Key presses reach handleKey both from keyPressEvent and from the
 * event filter on the child controls, so Enter, the Alt digits, the F keys and the scroll keys
 * work wherever the focus is. Choosing a phrase fills the Selected members and emits
 * LookupComplete. A right-click opens frmDictionaryEdit modally, and its saves and deletes come
 * back out of this window as signals.
 */
#include "frmDictionary.h"

#include "WordListModel.h"

#include "Words.h"
#include "frmDictionaryEdit.h"
#include "ui/BoldLabel.h"
#include "ui/MsgBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {
// The list note sits below the window's own controls, which then grows to hold it.
constexpr int kHeight = 6885;
// With a note, setListNote sets the window height to kNoteTop + kNoteHeight + 60 = 7530 in the
// same units as kHeight, instead of kHeight.
constexpr int kNoteTop = 6870;
constexpr int kNoteHeight = 600;
// Marks a phrase of the user's own among the others.
const QString kOwnMark = QStringLiteral("(own) ");
} // namespace

// Creates every control at a fixed place given to ui::Twips::place, then connects signals and
// installs filters. The phrase labels, the word lists and several hints start hidden; later calls
// from the owner show them.
frmDictionary::frmDictionary(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDictionary"));
    // A tool window stays out of the taskbar; no maximise or minimise box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Dictionary"));
    // The layout is measured for a small sans-serif face of 8.25 points.
    QFont small = font();
    small.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
                       QStringLiteral("DejaVu Sans")});
    small.setPointSizeF(8.25);
    setFont(small);
    // The width stays fixed. Only setListNote changes the height afterwards.
    setFixedSize(ui::Twips::toPixels(QSize(5775, kHeight)));

    auto* heading = ui::BoldLabel(this, "lblHeading", QStringLiteral("1 ... 2 ... 3 !"));
    ui::Twips::place(heading, 300, 0, 5040, 255);
    m_lblStep1 =
        ui::BoldLabel(this, "lblStep1",
                      QStringLiteral("1. Enter the first few letters of one or more key words"));
    ui::Twips::place(m_lblStep1, 60, 240, 5280, 255);
    m_lblStep1Single = ui::BoldLabel(
        this, "lblStep1Single", QStringLiteral("1. Enter the first few letters of a key word"));
    ui::Twips::place(m_lblStep1Single, 60, 240, 5100, 255);
    m_txtKeywords = new QLineEdit(this);
    m_txtKeywords->setObjectName(QStringLiteral("txtKeywords"));
    ui::Twips::place(m_txtKeywords, 60, 540, 5655, 285);
    m_lblStep2 = ui::BoldLabel(
        this, "lblStep2",
        QStringLiteral("2. Optionally refine each key word as you type by selecting words"));
    ui::Twips::place(m_lblStep2, 60, 960, 5700, 255);
    m_lblStep2Single = ui::BoldLabel(this, "lblStep2Single",
                                     QStringLiteral("2. Fast-select a key word as you type"));
    ui::Twips::place(m_lblStep2Single, 60, 960, 5100, 255);
    m_lblLoadingWords = new QLabel(QStringLiteral("(Loading Dictionary Words...)"), this);
    m_lblLoadingWords->setObjectName(QStringLiteral("lblLoadingWords"));
    ui::Twips::place(m_lblLoadingWords, 240, 1260, 4155, 315);

    m_lstWordKeys = new QListWidget(this);
    m_lstWordKeys->setObjectName(QStringLiteral("lstWordKeys"));
    // Rows 0 to 11 stand for F1 to F12. The item click and handleKey both turn a row into an
    // offset from the top visible word.
    for (int k = 1; k <= 12; ++k)
        m_lstWordKeys->addItem(k < 10 ? QStringLiteral("  F%1").arg(k)
                                      : QStringLiteral("F%1").arg(k));
    m_lstWordKeys->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstWordKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette keysPalette = m_lstWordKeys->palette();
    keysPalette.setColor(QPalette::Base, keysPalette.color(QPalette::Button));
    m_lstWordKeys->setPalette(keysPalette);
    // With NoFocus, clicking the key list never takes the focus away from the keyword box.
    m_lstWordKeys->setFocusPolicy(Qt::NoFocus);
    ui::Twips::place(m_lstWordKeys, 60, 1260, 495, 2400);
    m_lstWords = new QListView(this);
    m_lstWords->setObjectName(QStringLiteral("lstWords"));
    // The model is a child of the list view, so it is deleted along with the view.
    m_words = new WordListModel(m_lstWords);
    m_lstWords->setModel(m_words);
    // MultiSelection toggles a clicked row and leaves the other rows alone. wordClicked then reads
    // the row's new state.
    m_lstWords->setSelectionMode(QAbstractItemView::MultiSelection);
    ui::Twips::place(m_lstWords, 420, 1260, 5295, 2400);
    // One row per F key: both lists show twelve rows of the same height. Uniform sizes let a
    // list of thousands of words fill without measuring each row.
    m_rowHeight = std::max(1, (m_lstWords->height() - 2 * m_lstWords->frameWidth()) / 12);
    m_words->setRowHeight(m_rowHeight);
    m_lstWords->setUniformItemSizes(true);
    m_lstWordKeys->setUniformItemSizes(true);
    for (int k = 0; k < m_lstWordKeys->count(); ++k)
        m_lstWordKeys->item(k)->setSizeHint(QSize(0, m_rowHeight));
    // The lists stay hidden until setLoaded(true), so the loading label placed under them shows in
    // the meantime.
    m_lstWords->hide();
    m_lstWordKeys->hide();
    m_lblWordCount = new QLabel(this);
    m_lblWordCount->setObjectName(QStringLiteral("lblWordCount"));
    ui::Twips::place(m_lblWordCount, 480, 3660, 3495, 195);

    auto* step3 = ui::BoldLabel(this, "lblStep3", QStringLiteral("3. Choose an entry"));
    ui::Twips::place(step3, 60, 3960, 1860, 255);
    m_lblEdit = new QLabel(QStringLiteral("( right-click an entry to edit or delete )"), this);
    m_lblEdit->setObjectName(QStringLiteral("lblEdit"));
    ui::Twips::place(m_lblEdit, 2880, 4020, 2775, 255);
    m_lblEdit->hide();

    m_picPhrasesKeys = new QFrame(this);
    m_picPhrasesKeys->setObjectName(QStringLiteral("picPhrasesKeys"));
    ui::Twips::place(m_picPhrasesKeys, 60, 4260, 495, 2280);
    m_picPhrases = new QFrame(this);
    m_picPhrases->setObjectName(QStringLiteral("picPhrases"));
    m_picPhrases->setAutoFillBackground(true);
    QPalette workspace = m_picPhrases->palette();
    workspace.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
    m_picPhrases->setPalette(workspace);
    ui::Twips::place(m_picPhrases, 540, 4260, 5175, 2280);
    const QStringList keyNames = {
        QStringLiteral("Enter"), QStringLiteral("Alt-1"), QStringLiteral("Alt-2"),
        QStringLiteral("Alt-3"), QStringLiteral("Alt-4"), QStringLiteral("Alt-5"),
        QStringLiteral("Alt-6"), QStringLiteral("Alt-7"), QStringLiteral("Alt-8"),
        QStringLiteral("Alt-9"), QStringLiteral("Alt-0")};
    QPalette window = palette();
    window.setColor(QPalette::Window, window.color(QPalette::Base));
    // Key label i and phrase label i belong together. Index 0 is Enter, indices 1 to 9 are Alt-1
    // to Alt-9, and index 10 is Alt-0, which matches handleKey. The filters let eventFilter turn
    // clicks into choices or edits.
    for (int i = 0; i < MaxMatches; ++i) {
        auto* key = new QLabel(keyNames[i], m_picPhrasesKeys);
        key->setObjectName(QStringLiteral("lblPhrasesKeys(%1)").arg(i));
        key->setGeometry(0, 0, ui::Twips::toPixelsX(420), ui::Twips::toPixelsY(195));
        key->hide();
        key->installEventFilter(this);
        m_lblPhrasesKeys[i] = key;
        auto* label = new QLabel(m_picPhrases);
        label->setObjectName(QStringLiteral("lblPhrase(%1)").arg(i));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAutoFillBackground(true);
        label->setPalette(window);
        label->hide();
        label->installEventFilter(this);
        m_lblPhrase[i] = label;
    }
    // The fill covers the frame from just below the last shown phrase downwards. AddPhrase moves
    // it under each label it places; the 1-pixel gaps between labels let the grey frame show
    // through as separators.
    m_lblPhraseFill = new QLabel(m_picPhrases);
    m_lblPhraseFill->setObjectName(QStringLiteral("lblPhraseFill"));
    m_lblPhraseFill->setAutoFillBackground(true);
    m_lblPhraseFill->setPalette(window);
    m_lblPhraseFill->setGeometry(m_picPhrases->contentsRect());

    m_lblMore = new QLabel(QStringLiteral("(Refine your key words to see further choices.)"), this);
    m_lblMore->setObjectName(QStringLiteral("lblMore"));
    ui::Twips::place(m_lblMore, 120, 6540, 3495, 195);
    m_lblMore->hide();
    m_cmdAddPhrase = new QPushButton(QStringLiteral("( &Add new entry...)"), this);
    m_cmdAddPhrase->setObjectName(QStringLiteral("cmdAddPhrase"));
    ui::Twips::place(m_cmdAddPhrase, 4140, 6540, 1575, 315);
    m_cmdAddPhrase->hide();
    m_lblListNote = new QLabel(this);
    m_lblListNote->setObjectName(QStringLiteral("lblListNote"));
    m_lblListNote->setWordWrap(true);
    m_lblListNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblListNote->setForegroundRole(QPalette::PlaceholderText);
    ui::Twips::place(m_lblListNote, 60, kNoteTop, 5655, kNoteHeight);
    m_lblListNote->hide();

    m_tmrBackground = new QTimer(this);
    m_tmrBackground->setObjectName(QStringLiteral("tmrBackground"));
    // Single-shot, so each startBackgroundTimer call gives one Timer signal once the event loop
    // runs again.
    m_tmrBackground->setSingleShot(true);
    m_tmrBackground->setInterval(1);
    connect(m_tmrBackground, &QTimer::timeout, this, &frmDictionary::Timer);

    setSingleKeyword(false);
    connect(m_txtKeywords, &QLineEdit::textChanged, this, &frmDictionary::keywordsChanged);
    connect(m_lstWords, &QListView::clicked, this, &frmDictionary::wordClicked);
    // The key list's own selection is cleared each time, so it never stays highlighted. The click
    // acts only through ToggleWordAtRow.
    connect(m_lstWordKeys, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_lstWordKeys->row(item);
        m_lstWordKeys->clearSelection();
        ToggleWordAtRow(row);
    });
    connect(m_cmdAddPhrase, &QPushButton::clicked, this, [this] { openEdit(-1); });
    // Refocusing is deferred through a zero timer, so the focus change in progress finishes before
    // the focus is taken back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The keyword box keeps the focus; only the add button may take it.
        if (old == m_txtKeywords && now && now != m_cmdAddPhrase && now->window() == this)
            QTimer::singleShot(0, this, &frmDictionary::FocusKeywordBox);
    });
    // These filters let handleKey see keys before the controls do. The viewport filter catches
    // mouse presses on the word list, so Shift is recorded for wordClicked's range ticking.
    for (QWidget* w : {static_cast<QWidget*>(m_txtKeywords), static_cast<QWidget*>(m_lstWords),
                       static_cast<QWidget*>(m_cmdAddPhrase)})
        w->installEventFilter(this);
    m_lstWords->viewport()->installEventFilter(this);
    m_txtKeywords->setFocus();

    // Centres the window in the free area of the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmDictionary::~frmDictionary() = default;

// Single mode shows the one-keyword captions and makes keywordsChanged strip characters that are
// not allowed.
void frmDictionary::setSingleKeyword(bool single) {
    m_single = single;
    m_lblStep1->setVisible(!single);
    m_lblStep2->setVisible(!single);
    m_lblStep1Single->setVisible(single);
    m_lblStep2Single->setVisible(single);
}

// An empty fill: with m_shown at 0, EndPhrases hides all MaxMatches labels and the refine notice.
void frmDictionary::ClearPhrases() {
    BeginPhrases();
    EndPhrases();
}

// Only the counters are reset. The labels keep their text and place, so AddPhrase can recognise a
// phrase that is still where it was.
void frmDictionary::BeginPhrases() {
    m_shown = 0;
    m_more = false;
}

void frmDictionary::EndPhrases() {
    // Only the labels from m_shown onwards are hidden. The ones AddPhrase filled in this pass stay
    // as they are.
    for (int i = m_shown; i < MaxMatches; ++i) {
        m_lblPhrase[i]->clear();
        m_lblPhrase[i]->hide();
        m_lblPhrasesKeys[i]->hide();
    }
    // The notice shows only if some AddPhrase in this pass had no room.
    m_lblMore->setVisible(m_more);
    // Every label shown has just been fitted (or hidden) in the current face.
    m_refit = false;
    // With no phrases, the fill goes back to the top of the frame. Otherwise AddPhrase has already
    // left it under the last label.
    if (m_shown == 0)
        m_lblPhraseFill->move(m_picPhrases->contentsRect().topLeft());
}

void frmDictionary::setListNote(const QString& note) {
    m_lblListNote->setText(note);
    m_lblListNote->setToolTip(note);
    m_lblListNote->setVisible(!note.isEmpty());
    setFixedSize(
        ui::Twips::toPixels(QSize(5775, note.isEmpty() ? kHeight : kNoteTop + kNoteHeight + 60)));
}

// Returns the note text last set; it is empty while the note is hidden.
QString frmDictionary::listNote() const {
    return m_lblListNote->text();
}

bool frmDictionary::AddPhrase(qint32 phraseNumber, const QString& keywords, const QString& text,
                              bool own) {
    const auto refuse = [this] {
        showMoreNotice();
        return false;
    };
    // All labels are in use.
    if (m_shown >= MaxMatches)
        return refuse();
    const int n = m_shown;
    const QRect inner = m_picPhrases->contentsRect();
    QLabel* label = m_lblPhrase[n];
    // Each label starts one pixel below the previous one, which leaves a grey separator line.
    const int top =
        n > 0 ? m_lblPhrase[n - 1]->y() + m_lblPhrase[n - 1]->height() + 1 : inner.top();
    // Refused once the frame is nearly full. For example, with an inner height of 154, 154 * 10 /
    // 11 = 140, so a label that would start 141 pixels down is not placed.
    if (top - inner.top() > inner.height() * 10 / 11)
        return refuse();
    // Fast path: the label already shows this same phrase in this same place and no refit is
    // pending. The phrase is only counted and the fill moved; its text and geometry are left
    // untouched.
    if (!m_refit && !label->isHidden() && label->y() == top && label->x() == inner.left() &&
        label->width() == inner.width() && m_ids[n] == phraseNumber && m_own[n] == own &&
        m_keywords[n] == keywords && m_texts[n] == text) {
        // Typing on mostly keeps the first phrases where they were.
        m_lblPhraseFill->move(inner.left(), top + label->height() + 1);
        ++m_shown;
        return true;
    }
    // Without SeparateKeywords the keywords string itself is what is shown; text is only stored.
    const QString full =
        (own ? kOwnMark : QString()) +
        (SeparateKeywords ? QLatin1Char('[') + keywords + QStringLiteral("]\n") + text : keywords);
    // A phrase may take a third of the frame height, rounded, or less if less room is left. For
    // example, an inner height of 154 gives 51; if top is 130 and the bottom edge is at 154, only
    // 24 is left, so 24 becomes the limit.
    int limit = int(std::lround(inner.height() / 3.0));
    if (inner.bottom() + 1 - top < limit)
        limit = inner.bottom() + 1 - top;
    // Enough for the phrases of many keystrokes; past it they are fitted afresh.
    constexpr int kMostFits = 2048;
    // A cached fit counts only if it was made for the same width and limit; otherwise it is
    // measured again and replaced.
    auto found = m_fits.find(full);
    if (found == m_fits.end() || found->width != inner.width() || found->limit != limit) {
        const auto fits = [&](const QString& t) {
            label->setText(t);
            return label->heightForWidth(inner.width()) <= limit;
        };
        // fits leaves the tried text in the label, so the label always ends up showing the last
        // attempt.
        if (!fits(full)) {
            // The longest beginning that fits, followed by " ...".
            int low = 1;
            int high = int(full.size());
            bool lastFit = false;
            // Binary search: prefix low with " ..." is taken to fit and prefix high not to. For
            // example, with a length of 10: 5 fits (low becomes 5), 7 does not (high becomes 7), 6
            // fits (low becomes 6), then the loop stops at a prefix of 6.
            while (high - low >= 2) {
                const int middle = (low + high) / 2;
                lastFit = fits(full.left(middle) + QStringLiteral(" ..."));
                if (lastFit)
                    low = middle;
                else
                    high = middle;
            }
            // If the last attempt failed, the label is set back to the longest prefix known to
            // fit.
            if (!lastFit)
                label->setText(full.left(low) + QStringLiteral(" ..."));
        }
        // Only a new key can overflow the cache, and then the whole cache is dropped rather than
        // single entries.
        if (found == m_fits.end() && m_fits.size() >= kMostFits)
            m_fits.clear();
        found = m_fits.insert(
            full, {inner.width(), limit, label->text(), label->heightForWidth(inner.width())});
    } else {
        label->setText(found->shown);
    }
    const Fit& fit = *found;
    // The height comes from the measurement, so a shortened phrase takes no more than limit.
    label->setGeometry(inner.left(), top, inner.width(), fit.height);
    m_lblPhrasesKeys[n]->move(0, top);
    m_lblPhrasesKeys[n]->show();
    m_lblPhraseFill->move(inner.left(), top + label->height() + 1);
    label->show();
    // Stored so that ChoosePhrase and openEdit can hand out the phrase, and so the fast path can
    // compare against it next time.
    m_ids[n] = phraseNumber;
    m_keywords[n] = keywords;
    m_texts[n] = text;
    m_own[n] = own;
    ++m_shown;
    return true;
}

// Indices past the shown phrases do nothing; for example, Alt-5 with three phrases shown. Clearing
// a non-empty keyword box emits textChanged, so RefreshBehindScenes comes before LookupComplete.
void frmDictionary::ChoosePhrase(int i) {
    if (i < 0 || i >= m_shown)
        return;
    SelectedPhraseID = m_ids[i];
    SelectedPhraseKeywords = m_keywords[i];
    SelectedPhraseText = m_texts[i];
    m_txtKeywords->clear();
    ClearPhrases();
    emit LookupComplete();
}

QString frmDictionary::keywordText() const {
    return m_txtKeywords->text();
}

int frmDictionary::caretPosition() const {
    return m_txtKeywords->cursorPosition();
}

// A start and length of 0 and 0 put the caret at the end. Otherwise the start is clamped to the
// text length and the length is passed on as given.
void frmDictionary::setKeywordText(const QString& text, int selStart, int selLength) {
    m_txtKeywords->setText(text);
    if (selStart != 0 || selLength != 0)
        m_txtKeywords->setSelection(qBound(0, selStart, int(text.size())), selLength);
    else
        m_txtKeywords->setCursorPosition(int(m_txtKeywords->text().size()));
}

void frmDictionary::showAddButton(bool show) {
    m_cmdAddPhrase->setVisible(show);
}

void frmDictionary::showEditHint(bool show) {
    m_lblEdit->setVisible(show);
}

void frmDictionary::setLoaded(bool loaded) {
    m_loaded = loaded;
    setWordListsVisible(loaded);
}

// The lists show only when both this call and setLoaded allow it. Showing them also turns back on
// the updates that clearWords turned off.
void frmDictionary::setWordListsVisible(bool visible) {
    if (visible)
        m_lstWords->setUpdatesEnabled(true);
    m_lstWords->setVisible(visible && m_loaded);
    m_lstWordKeys->setVisible(visible && m_loaded);
}

// Updates stay off while the owner refills the list. m_lastClicked is reset so a Shift-click
// cannot start a range from a row of the old list.
void frmDictionary::clearWords() {
    m_lstWords->setUpdatesEnabled(false);
    m_words->clear();
    m_lastClicked = -1;
}

void frmDictionary::setWords(int count, std::function<QString(int)> textAt,
                             const QVector<int>& ticked) {
    // A row's item data is its position in the keyword's word list, which is its row.
    m_words->setWords(count, std::move(textAt));
    // All ticks go into one selection and are applied with a single select call. Rows outside 0 to
    // count-1 are skipped.
    QItemSelection selection;
    for (int row : ticked)
        if (row >= 0 && row < count)
            selection.select(m_words->index(row), m_words->index(row));
    if (!selection.isEmpty())
        m_lstWords->selectionModel()->select(selection, QItemSelectionModel::Select);
}

int frmDictionary::wordRows() const {
    return m_words->rowCount();
}

bool frmDictionary::rowSelected(int row) const {
    return m_lstWords->selectionModel()->isRowSelected(row, QModelIndex());
}

// Returns one pair per row, in row order, each with a ticked flag. For example, 3 rows with row 1
// ticked gives (0,false), (1,true), (2,false).
QVector<QPair<int, bool>> frmDictionary::wordSelection() const {
    QVector<QPair<int, bool>> rows(wordRows());
    for (int r = 0; r < rows.size(); ++r)
        rows[r].first = r;
    for (const QModelIndex& i : m_lstWords->selectionModel()->selectedIndexes())
        if (i.row() < rows.size())
            rows[i.row()].second = true;
    return rows;
}

void frmDictionary::setWordCountCaption(const QString& caption) {
    m_lblWordCount->setText(caption);
}

void frmDictionary::showMoreNotice() {
    m_more = true;
    m_lblMore->show();
}

void frmDictionary::startBackgroundTimer() {
    m_tmrBackground->start();
}

void frmDictionary::BringToFront() {
    // Raised without moving, resizing or staying on top.
    raise();
    activateWindow();
}

// Checks first, so the focus is not set again while the box already has it.
void frmDictionary::FocusKeywordBox() {
    if (QApplication::focusWidget() != m_txtKeywords)
        m_txtKeywords->setFocus();
}

// m_unloading makes closeEvent accept the close. An open edit dialog is closed first.
void frmDictionary::unload() {
    m_unloading = true;
    if (mfrmEdit)
        mfrmEdit->close();
    close();
}

QString frmDictionary::phraseLabelText(int i) const {
    return m_lblPhrase.at(i)->text();
}

QWidget* frmDictionary::phraseLabel(int i) const {
    return m_lblPhrase.at(i);
}

// m_inChange stops the nested call that setText makes through textChanged. As a result,
// RefreshBehindScenes is emitted once per change by the user.
void frmDictionary::keywordsChanged() {
    if (m_inChange)
        return;
    m_inChange = true;
    if (m_single) {
        QString text = m_txtKeywords->text();
        int caret = m_txtKeywords->cursorPosition();
        // StripNonWordChars edits the text and the caret in place and returns true when it removed
        // something. The box is then rewritten, the caret restored and a beep sounded.
        if (dict::StripNonWordChars(text, caret)) {
            m_txtKeywords->setText(text);
            m_txtKeywords->setCursorPosition(caret);
            QApplication::beep();
        }
    }
    m_inChange = false;
    emit RefreshBehindScenes();
}

// Does nothing for rows out of range or already in the wanted state, so SelectKeywordChange
// reports only real changes.
void frmDictionary::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= wordRows() || rowSelected(row) == selected)
        return;
    m_lstWords->selectionModel()->select(m_words->index(row), selected
                                                                  ? QItemSelectionModel::Select
                                                                  : QItemSelectionModel::Deselect);
    emit SelectKeywordChange(row, selected);
}

// The view has already toggled the clicked row. With Shift held, the rows from the last click up
// to the clicked one, not counting it, take its state. For example, last 2 then Shift-click 5 sets
// rows 2, 3 and 4.
void frmDictionary::wordClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const int row = index.row();
    const bool selected = rowSelected(row);
    emit SelectKeywordChange(row, selected);
    if (m_shift && m_lastClicked >= 0 && m_lastClicked != row && m_lastClicked < wordRows()) {
        const int step = m_lastClicked < row ? 1 : -1;
        for (int r = m_lastClicked; r != row; r += step)
            setRowSelected(r, selected);
    }
    m_lastClicked = row;
}

// The scroll bar value is used as the top row. It is clamped so the last page stays full; for
// example, 30 rows at value 15 plus a PageDown of 12 gives 27, clamped to 18.
void frmDictionary::ScrollWordList(int rows) {
    QScrollBar* bar = m_lstWords->verticalScrollBar();
    const int top = qBound(0, bar->value() + rows, std::max(0, wordRows() - 12));
    bar->setValue(top);
}

// The item at point (2,2) is the top visible row. For example, F3 (offset 2) with row 20 at the
// top toggles row 22. An empty list gives row 0 plus offset, which the range check then rejects.
void frmDictionary::ToggleWordAtRow(int offset) {
    const QModelIndex topIndex = m_lstWords->indexAt(QPoint(2, 2));
    const int row = (topIndex.isValid() ? topIndex.row() : 0) + offset;
    if (row < 0 || row >= wordRows())
        return;
    setRowSelected(row, !rowSelected(row));
}

// shownIndex -1 means a new entry. When the dictionary cannot be written, a new entry needs
// OwnEntries and a shown one needs its own flag; only a refused existing entry gets an
// explanation. exec blocks until the dialog ends, and mfrmEdit lets unload close the dialog
// meanwhile.
void frmDictionary::openEdit(int shownIndex) {
    if (shownIndex >= m_shown)
        return;
    if (!Editable && (shownIndex < 0 ? !OwnEntries : !m_own[shownIndex])) {
        // Say why nothing opens, and what can be done instead.
        if (shownIndex >= 0)
            ui::MsgBox(OwnEntries ? QStringLiteral("This entry is part of the list and cannot be "
                                                   "changed here.\n\nUse \"( Add new "
                                                   "entry...)\" to add your own.")
                                  : QStringLiteral("This list cannot be changed."),
                       ui::Icon::Information, ui::Buttons::Ok,
                       windowTitle() + QStringLiteral(" - Edit Entry"), this);
        return;
    }
    auto* edit = new frmDictionaryEdit(this);
    mfrmEdit = edit;
    edit->setSeparateKeywords(SeparateKeywords);
    edit->setSingleKeyword(m_single);
    if (shownIndex < 0) {
        edit->setWindowTitle(windowTitle() + QStringLiteral(" - Add New Entry"));
        if (SeparateKeywords)
            edit->setKeywords(m_txtKeywords->text());
        else
            edit->setPhraseText(m_txtKeywords->text());
    } else {
        edit->setWindowTitle(windowTitle() + QStringLiteral(" - Edit Entry"));
        edit->setPhraseID(m_ids[shownIndex]);
        edit->setKeywords(m_keywords[shownIndex]);
        edit->setPhraseText(m_texts[shownIndex]);
        edit->AllowDelete();
    }
    // Both handlers capture edit, which stays alive until exec returns. Putting the saved keywords
    // in the box starts a new lookup with them.
    connect(edit, &frmDictionaryEdit::SavePhrase, this,
            [this, edit](const QString& keywords, const QString& text) {
                if (edit->AddNew())
                    emit NewPhraseSaved(keywords, text);
                else
                    emit EditedPhraseSaved(edit->PhraseID(), keywords, text);
                m_txtKeywords->setText(keywords);
            });
    connect(edit, &frmDictionaryEdit::DeletePhrase, this,
            [this, edit] { emit DeletePhrase(edit->PhraseID()); });
    edit->exec();
    mfrmEdit = nullptr;
    // Deleted later rather than at once, because the dialog may still have events queued.
    edit->deleteLater();
    BringToFront();
    if (shownIndex < 0)
        FocusKeywordBox();
}

// The keypad flag is removed first, so keypad Enter and keypad digits count as plain keys. m_shift
// is updated on every press, including the Shift key itself. Enter chooses phrase 0 and Alt-0
// chooses phrase 10. Letters, arrows and keypad minus pressed in another control move the focus to
// the keyword box and are sent on there as a copy, which avoids feeding the keyword box's own
// filter a second time.
bool frmDictionary::handleKey(QObject* target, QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    m_shift = mods.testFlag(Qt::ShiftModifier) || e->key() == Qt::Key_Shift;
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        ChoosePhrase(0);
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12 &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        ToggleWordAtRow(key - Qt::Key_F1);
        return true;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && mods == Qt::AltModifier) {
        const int digit = key - Qt::Key_0;
        ChoosePhrase(digit == 0 ? 10 : digit);
        return true;
    }
    switch (key) {
    case Qt::Key_PageUp:
        ScrollWordList(-12);
        return true;
    case Qt::Key_PageDown:
        ScrollWordList(12);
        return true;
    case Qt::Key_Up:
        ScrollWordList(-1);
        return true;
    case Qt::Key_Down:
        ScrollWordList(1);
        return true;
    case Qt::Key_Escape:
        emit LookupComplete();
        return true;
    default:
        break;
    }
    const bool typing = (key >= Qt::Key_A && key <= Qt::Key_Z) ||
                        (key == Qt::Key_Minus && e->modifiers().testFlag(Qt::KeypadModifier)) ||
                        key == Qt::Key_Left || key == Qt::Key_Right;
    if (typing && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && target != m_txtKeywords) {
        m_txtKeywords->setFocus();
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                       ushort(e->count()));
        QApplication::sendEvent(m_txtKeywords, &copy);
        return true;
    }
    return false;
}

// Keys that handleKey does not take go on to the normal QWidget handling.
void frmDictionary::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(this, event))
        QWidget::keyPressEvent(event);
}

void frmDictionary::changeEvent(QEvent* event) {
    // Another face or style measures the texts differently.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Clearing the cache and setting m_refit makes the next fill measure even the labels that
        // are still in place. EndPhrases clears m_refit again.
        m_fits.clear();
        m_refit = true;
    }
    QWidget::changeEvent(event);
}

// Key presses on the list viewport are not passed to handleKey; the list view's own filter entry
// covers them. Releases in the keyword box emit RefreshBehindScenes, so caret moves made with keys
// or the mouse are reported too.
bool frmDictionary::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched != m_lstWords->viewport())
            return handleKey(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Shift)
            m_shift = false;
        if (watched == m_txtKeywords)
            emit RefreshBehindScenes();
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        m_shift = m->modifiers().testFlag(Qt::ShiftModifier);
        for (int i = 0; i < MaxMatches; ++i) {
            if (watched == m_lblPhrase[i] || watched == m_lblPhrasesKeys[i]) {
                if (m->button() == Qt::RightButton && watched == m_lblPhrase[i])
                    QTimer::singleShot(0, this, [this, i] { openEdit(i); });
                else if (m->button() == Qt::LeftButton)
                    ChoosePhrase(i);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == m_txtKeywords)
            emit RefreshBehindScenes();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmDictionary::closeEvent(QCloseEvent* event) {
    // Closing for good, or while hidden, goes ahead as usual.
    if (m_unloading || !isVisible()) {
        event->accept();
        return;
    }
    // The close box ends the lookup; the window stays loaded for the next one.
    event->ignore();
    emit LookupComplete();
}
