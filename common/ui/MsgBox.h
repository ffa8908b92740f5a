#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Every message box of the suite goes through MsgBox, so tests can answer them and read back
// exactly what the user would have seen.
namespace ui {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };
// The button Enter presses, counted from the left (Yes / No with No as default: Second).
enum class DefaultButton { First, Second, Third };

struct MessageRecord {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    DefaultButton defaultButton = DefaultButton::First;
};

// Shows a modal message box and returns the button pressed. An empty title gives the
// application's display name.
Answer MsgBox(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
              const QString& title = QString(), QWidget* parent = nullptr,
              DefaultButton defaultButton = DefaultButton::First);

// The width a box needs for its title bar to show title whole.
int TitleWidth(const QString& title);

using MessageBoxHandler = std::function<Answer(const MessageRecord&)>;
// Replaces the real dialog (tests); an empty handler restores it. Returns the previous one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Test helper: while alive, records every message and answers from a queue; when the queue is
// empty it presses the default button, as Enter would.
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void answer(Answer a) { m_answers.append(a); }
    const QList<MessageRecord>& shown() const { return m_shown; }
    MessageRecord last() const { return m_shown.isEmpty() ? MessageRecord() : m_shown.last(); }
    void clear() { m_shown.clear(); }

private:
    QList<Answer> m_answers;
    QList<MessageRecord> m_shown;
    MessageBoxHandler m_previous;
};

} // namespace ui
