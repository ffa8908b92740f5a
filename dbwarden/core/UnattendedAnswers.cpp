/*
 * Installs a message-box handler that writes each box to standard error and answers it from a
 * queue parsed once from the list.
 */
#include "UnattendedAnswers.h"

#include "ui/MsgBox.h"

#include <QStringList>

#include <cstdio>
#include <memory>

namespace dbwarden {

namespace {

ui::Answer parseAnswer(const QString& word, bool* ok) {
    static const struct {
        const char* word;
        ui::Answer answer;
    } table[] = {{"ok", ui::Answer::Ok},       {"cancel", ui::Answer::Cancel}, {"yes", ui::Answer::Yes},
                 {"no", ui::Answer::No},       {"retry", ui::Answer::Retry},   {"abort", ui::Answer::Abort},
                 {"ignore", ui::Answer::Ignore}};
    for (const auto& t : table) {
        if (word == QLatin1String(t.word)) {
            *ok = true;
            return t.answer;
        }
    }
    *ok = false;
    return ui::Answer::Cancel;
}

// The fallback for each button set: Ok alone gives Ok, Yes/No gives No, Abort/Retry/Ignore gives
// Abort, and any other set gives Cancel.
ui::Answer whenExhausted(ui::Buttons b) {
    switch (b) {
    case ui::Buttons::Ok:
        return ui::Answer::Ok;
    case ui::Buttons::YesNo:
        return ui::Answer::No;
    case ui::Buttons::AbortRetryIgnore:
        return ui::Answer::Abort;
    default:
        return ui::Answer::Cancel;
    }
}

} // namespace

void answerMessagesFrom(const QString& answers) {
    auto queue = std::make_shared<QList<ui::Answer>>();
    // Words are trimmed and lowercased, and unknown ones are dropped: " Yes, ok,,maybe" queues
    // Yes, then Ok.
    for (const QString& w : answers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const ui::Answer a = parseAnswer(w.trimmed().toLower(), &ok);
        if (ok)
            queue->append(a);
    }
    // The handler shares the queue, so it outlives this call and each box takes the next answer in
    // order.
    ui::setMessageBoxHandler([queue](const ui::MessageRecord& m) {
        QString text = m.text;
        text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::fprintf(stderr, "msgbox: %s: %s\n", qPrintable(m.title), qPrintable(text));
        std::fflush(stderr);
        return queue->isEmpty() ? whenExhausted(m.buttons) : queue->takeFirst();
    });
}

} // namespace dbwarden
