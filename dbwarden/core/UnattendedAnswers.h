#pragma once

#include <QString>

namespace dbwarden {

// Runs without a person at the screen (a scheduled backup, the suite's process tests): each
// message box is answered from a comma-separated list ("yes,ok,retry") and written to standard
// error as one line, "msgbox: TITLE: TEXT" with line ends as "\n". When the list runs out,
// Cancel (or No, or the only button) is the answer, so nothing is overwritten unasked.
void answerMessagesFrom(const QString& answers);

} // namespace dbwarden
