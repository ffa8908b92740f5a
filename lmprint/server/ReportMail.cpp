/*
 * Mails a report by starting xdg-email with the subject, the attachment and the recipients as
 * separate arguments. Every address is checked first, and the first bad one stops the send before
 * anything starts. The call then blocks for up to the hand-over time: a run that ends in time
 * reports its exit code as a MailError, while one still running is left attached to the
 * application and frees itself when it ends.
 */
#include "ReportMail.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace lmprint {

namespace {

// xdg-email's exit codes.
QString exitText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("The mail program did not accept its arguments.");
    case 2:
        return QStringLiteral("The report file to attach does not exist.");
    case 3:
        return QStringLiteral("No mail program is set up on this computer.");
    case 4:
        return QStringLiteral("The mail program could not open a new message.");
    case 5:
        return QStringLiteral("The report file to attach cannot be read.");
    default:
        return QStringLiteral("The mail program failed.");
    }
}

// A mail client started by xdg-email may hold it for as long as the client runs: after this the
// message is taken as handed over and xdg-email is left to finish on its own.
constexpr int kHandOverMs = 20000;

} // namespace

bool IsPlainAddress(const QString& address) {
    // Exactly one "@" with at least one character on each side; neither part may hold whitespace,
    // quotes, angle or square brackets, parentheses, a comma, semicolon, colon, backslash, "?",
    // "&" or "%". A leading "-" is refused separately.
    static const QRegularExpression shape(
        QStringLiteral("^[^\\s\"'<>(),;:\\\\\\[\\]@?&%]+@[^\\s\"'<>(),;:\\\\\\[\\]@?&%]+$"));
    return !address.startsWith(QLatin1Char('-')) && shape.match(address).hasMatch();
}

QStringList XdgEmailArguments(const QStringList& recipients, const QString& attachment) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                     QString::fromLatin1(ReportMailSubject), QStringLiteral("--attach"),
                     attachment};
    // Recipients come after all the options and the attachment path, each as its own argument.
    args += recipients;
    return args;
}

MailError SendReportMail(const QStringList& recipients, const QString& attachment) {
    for (const QString& a : recipients)
        if (!IsPlainAddress(a))
            return {1, QStringLiteral("The e-mail address \"%1\" cannot be used.").arg(a)};
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-email"));
    process->setArguments(XdgEmailArguments(recipients, attachment));
    // xdg-email's output goes straight to this program's own, so no pipe is left to fill while
    // waiting.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return {127, QStringLiteral("The mail program xdg-email could not be started.")};
    }
    if (!process->waitForFinished(kHandOverMs)) {
        // Still running after the hand-over time counts as success: the process is parented to the
        // application so it outlives this call, and deleteLater frees it once it finishes.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->setParent(QCoreApplication::instance());
        return {};
    }
    MailError e;
    // A crash is reported as code 4, with the same text as a message that could not be opened.
    if (process->exitStatus() != QProcess::NormalExit)
        e = {4, exitText(4)};
    else if (process->exitCode() != 0)
        e = {process->exitCode(), exitText(process->exitCode())};
    delete process;
    return e;
}

} // namespace lmprint
