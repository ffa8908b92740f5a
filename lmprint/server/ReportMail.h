#pragma once

#include <QString>
#include <QStringList>

// A report sent as an e-mail attachment through the desktop's mail client: xdg-email opens the
// client's compose window with the subject, the recipients and the file.
namespace lmprint {

inline constexpr char ReportMailSubject[] = "Medication Review Report";

// What went wrong: xdg-email's exit code (or 127 when it could not be started) and a text.
struct MailError {
    int number = 0;
    QString description;
    bool isSet() const { return number != 0; }
};

// True for an address that stays one argument of one recipient: something@host, without
// spaces, quotes, brackets or separators, and not taken for an option.
bool IsPlainAddress(const QString& address);

// xdg-email's arguments, one list item each (no shell sees them).
QStringList XdgEmailArguments(const QStringList& recipients, const QString& attachment);

// Opens the compose window; waits for xdg-email to hand the message over.
MailError SendReportMail(const QStringList& recipients, const QString& attachment);

} // namespace lmprint
