/*
 * A modal dialog that waits for a dictionary and then runs its lookup. Lookup builds one on the
 * stack. It either shows the please-wait panel while the dictionary loads or starts the lookup at
 * once. A 200 ms timer then draws the loading progress, starts the lookup when loading ends, and
 * watches for the server ending. lookupResult, or a stopped server, sets m_result and m_answered
 * and closes the dialog. Once the lookup has started, each paint moves the dialog off-screen.
 */
#include "frmDictionaryClient.h"

#include "DictionaryClient.h"
#include "ui/MsgBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace lumira {

namespace {

// Starts the dictionary again at once, so the next lookup finds it loading, and says so.
void ReportStoppedDictionary(DictionaryClient& dictionary, QWidget* owner) {
    const QString caption = dictionary.localCaption();
    // An empty caption gives the generic name "The dictionary".
    const QString name = caption.isEmpty() ? QStringLiteral("The dictionary")
                                           : QStringLiteral("The %1 dictionary").arg(caption);
    QString text;
    // The message depends on whether the restart succeeded; only the failure message carries the
    // dictionary's error text.
    if (dictionary.startAgain())
        text = name + QStringLiteral(" stopped unexpectedly and is being started again.\n"
                                     "Please try again in a moment.");
    else
        text = name + QStringLiteral(" stopped unexpectedly and could not be started again.\n") +
               dictionary.errorText() +
               QStringLiteral("\nLumira will try to start it again at the next lookup.");
    ui::MsgBox(text, ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), owner);
}

} // namespace

frmDictionaryClient::frmDictionaryClient(DictionaryClient& dictionary, QWidget* owner)
    : QDialog(owner), m_dictionary(dictionary) {
    setObjectName(QStringLiteral("frmDictionaryClient"));
    // No control box, fixed border, out of the taskbar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Sizes and positions are given in twips and converted to pixels. The panel, 3000 by 1920,
    // fills almost the whole dialog.
    setFixedSize(ui::Twips::toPixels(QSize(3045, 1965)));
    setModal(true);

    m_picPleaseWait = new QWidget(this);
    m_picPleaseWait->setObjectName(QStringLiteral("picPleaseWait"));
    ui::Twips::place(m_picPleaseWait, 0, 0, 3000, 1920);
    m_picPleaseWait->setAutoFillBackground(true);
    auto* icon = new QLabel(m_picPleaseWait);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    ui::Twips::place(icon, 60, 60, 480, 480);
    auto* note = new QLabel(
        QStringLiteral("Please wait ... the requested dictionary is still loading words."),
        m_picPleaseWait);
    note->setObjectName(QStringLiteral("lblPleaseWait"));
    note->setWordWrap(true);
    ui::Twips::place(note, 600, 60, 2340, 480);
    m_picScale = new QWidget(m_picPleaseWait);
    m_picScale->setObjectName(QStringLiteral("picScale"));
    ui::Twips::place(m_picScale, 360, 600, 2235, 195);
    // The filter paints m_picScale as the progress bar.
    m_picScale->installEventFilter(this);
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel.  (Try later.)"), m_picPleaseWait);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setDefault(true);
    ui::Twips::place(m_cmdCancel, 480, 900, 2040, 375);
    auto* later = new QLabel(
        QStringLiteral("(The dictionary will continue to load words in the background.)"),
        m_picPleaseWait);
    later->setObjectName(QStringLiteral("lblBackground"));
    later->setWordWrap(true);
    ui::Twips::place(later, 60, 1350, 2880, 480);
    m_lblShowing = new QLabel(QStringLiteral("Showing dictionary..."), this);
    m_lblShowing->setObjectName(QStringLiteral("lblShowing"));
    ui::Twips::place(m_lblShowing, 60, 1500, 2880, 255);
    // Lowered below the panel, this label shows only once the panel is hidden.
    m_lblShowing->lower();

    m_tmrProgress = new QTimer(this);
    m_tmrProgress->setObjectName(QStringLiteral("tmrProgress"));
    // A 200 ms poll drives both the progress bar and the check for the server ending.
    m_tmrProgress->setInterval(200);
    connect(m_tmrProgress, &QTimer::timeout, this, &frmDictionaryClient::tick);
    // Enter and Escape both cancel.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The connection is made here, so a result that arrives during StartLookup's processEvents is
    // caught before exec.
    connect(&m_dictionary, &DictionaryClient::lookupResult, this,
            &frmDictionaryClient::onLookupResult);
    if (owner) {
        const QPoint centre = owner->window()->geometry().center();
        move(centre - rect().center());
    }
}

bool frmDictionaryClient::Lookup(DictionaryClient& dictionary, const QString& sStartingText,
                                 int iSelectStart, int nSelectLength, QWidget* frmOwner,
                                 bool bReturnIfUnique) {
    frmDictionaryClient waiting(dictionary, frmOwner);
    waiting.m_text = sStartingText;
    waiting.m_selStart = iSelectStart;
    waiting.m_selLength = nSelectLength;
    waiting.m_unique = bReturnIfUnique;
    // While the dictionary loads, the lookup waits for tick. Otherwise the lookup starts now, and
    // processEvents lets an immediate answer, such as a unique match, arrive so that exec is
    // skipped.
    if (dictionary.Status() == DictionaryClient::Loading) {
        waiting.m_picPleaseWait->show();
    } else {
        waiting.StartLookup();
        QCoreApplication::processEvents();
    }
    // Before exec the dialog is not visible, so onLookupResult only records the answer; the event
    // loop runs only when none has come yet.
    if (!waiting.m_answered) {
        waiting.m_tmrProgress->start();
        waiting.exec();
    }
    // The report is shown after the dialog has closed.
    if (waiting.m_serverStopped)
        ReportStoppedDictionary(dictionary, frmOwner);
    if (frmOwner) {
        // The owner gets the focus back where it had it: the field the lookup was for.
        frmOwner->activateWindow();
        if (QWidget* w = frmOwner->window()->focusWidget())
            w->setFocus();
        else
            frmOwner->setFocus();
    }
    // Cancelling goes through reject, which leaves m_result false.
    return waiting.m_result;
}

void frmDictionaryClient::StartLookup() {
    m_picPleaseWait->hide();
    m_started = true;
    // A false result is handled as a stopped server, so m_serverStopped is set and the user is
    // told after the dialog closes.
    if (!m_dictionary.ModalClientLookup(m_text, m_selStart, m_selLength, m_unique))
        serverStopped(); // nothing was chosen
    // The update leads to paintEvent, which calls hideAway.
    update();
}

void frmDictionaryClient::tick() {
    if (m_started) {
        // Once started, each tick checks whether the server has ended.
        if (m_dictionary.serverEnded()) {
            serverStopped();
            return;
        }
        // The user clicked one of our blocked windows: the lookup window comes back on top.
        if (QApplication::activeWindow())
            m_dictionary.ModalClientSetFocus();
        return;
    }
    // While loading, the tick refreshes the fraction and repaints the bar. The first tick that
    // finds loading over starts the lookup.
    if (m_dictionary.Status() == DictionaryClient::Loading) {
        m_fraction = m_dictionary.FractionLoaded();
        m_picScale->update();
    } else {
        StartLookup();
    }
}

void frmDictionaryClient::onLookupResult(bool matched) {
    m_result = matched;
    m_answered = true;
    // Stopping the timer ends both the polling and any repeated start.
    m_tmrProgress->stop();
    // done is called only when the dialog is shown by exec; before that, Lookup reads m_answered.
    if (isVisible())
        done(matched ? QDialog::Accepted : QDialog::Rejected);
}

void frmDictionaryClient::serverStopped() {
    m_serverStopped = true;
    onLookupResult(false);
}

void frmDictionaryClient::hideAway() {
    // During a lookup only the server's window is seen while our windows stay blocked.
    if (m_started && pos() != QPoint(-width(), -height()))
        move(-width(), -height());
}

void frmDictionaryClient::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    hideAway();
}

bool frmDictionaryClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picScale && event->type() == QEvent::Paint) {
        QPainter p(m_picScale);
        p.fillRect(m_picScale->rect(), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(m_picScale->rect().adjusted(0, 0, -1, -1));
        const QRect inner = m_picScale->rect().adjusted(1, 1, -1, -1);
        // The fill width is the fraction times the inner width, truncated. For example, 0.5 of 147
        // pixels gives 73.
        p.fillRect(
            QRect(inner.left(), inner.top(), int(m_fraction * inner.width()), inner.height()),
            Qt::blue);
        // Returning true skips the widget's own painting.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumira
