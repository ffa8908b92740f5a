/*
 * Sends every message box through MsgBox. MsgBox packs the call into a MessageRecord, then hands
 * it to the installed handler or shows a real QMessageBox. The handler lives in a single
 * function-local slot. setMessageBoxHandler swaps the handler and returns the old one, and
 * ScriptedMessageBoxes installs a recording handler for its lifetime and puts the old one back
 * when destroyed. The real dialog and the scripted handler both choose the default through
 * defaultAnswer, so an unanswered test message gets the answer Enter would give on screen.
 */
#include "MsgBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace ui {

namespace {
MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler handler;
    return handler;
}

// The buttons of each set, left to right.
QList<Answer> answersOf(Buttons b) {
    // The order matters: defaultAnswer indexes this list by DefaultButton, so First means the
    // leftmost answer here.
    switch (b) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::RetryCancel:
        return {Answer::Retry, Answer::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {Answer::Ok};
}

// A default past the last button falls back to the first, as it does in the dialog.
Answer defaultAnswer(const MessageRecord& m) {
    const QList<Answer> answers = answersOf(m.buttons);
    const int i = static_cast<int>(m.defaultButton);
    // YesNo with Second gives index 1, which is No. Ok with Third gives index 2, past the single
    // button, which falls back to Ok.
    return i < answers.size() ? answers.at(i) : answers.first();
}

// Turns an answer into the dialog's button so that the computed default can be set on the box.
QMessageBox::StandardButton standardButton(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

Answer showDialog(const MessageRecord& m, QWidget* parent) {
    QMessageBox box(parent);
    box.setText(m.text);
    box.setWindowTitle(m.title.isEmpty() ? QApplication::applicationDisplayName() : m.title);
    switch (m.icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    QMessageBox::StandardButtons buttons;
    // Escape presses Cancel where the set has one. Otherwise it presses No for YesNo, Ok for Ok
    // alone and Ignore for AbortRetryIgnore.
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (m.buttons) {
    case Buttons::Ok:
        buttons = QMessageBox::Ok;
        escape = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case Buttons::RetryCancel:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case Buttons::AbortRetryIgnore:
        buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        escape = QMessageBox::Ignore;
        break;
    }
    box.setStandardButtons(buttons);
    box.setEscapeButton(escape);
    box.setDefaultButton(standardButton(defaultAnswer(m)));
    // The window manager cuts a title wider than the box; a short message keeps it whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Cancel, and any result that is none of the listed buttons, comes back as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    default:
        return Answer::Cancel;
    }
}
} // namespace

// With a bold title 200 pixels wide and a title-bar metric of 20, the bar counts as 24, so the
// width is 200 + 4 × 24 = 296.
int TitleWidth(const QString& title) {
    // The title bar's font is the window manager's: the bold application font stands for it,
    // with room for the window's icon and its three buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * qMax(bar, 24);
}

Answer MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title,
              QWidget* parent, DefaultButton defaultButton) {
    const MessageRecord m{text, title, icon, buttons, defaultButton};
    // While a handler is installed no dialog is built, and parent goes unused.
    if (handlerSlot())
        return handlerSlot()(m);
    return showDialog(m, parent);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    // Returning the old handler lets a caller restore it later, as the destructor below does.
    MessageBoxHandler previous = handlerSlot();
    handlerSlot() = std::move(handler);
    return previous;
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    // The handler holds this object's address, which is why copying is deleted. Every message is
    // recorded before it is answered from the front of the queue.
    m_previous = setMessageBoxHandler([this](const MessageRecord& m) {
        m_shown.append(m);
        return m_answers.isEmpty() ? defaultAnswer(m) : m_answers.takeFirst();
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    // Puts back whatever was installed before, which may be the empty handler, so nested helpers
    // restore correctly when destroyed in reverse order.
    setMessageBoxHandler(m_previous);
}

} // namespace ui
