/*
 * Runs an external cabinet program as a child process and waits for it while keeping the window
 * alive: about every 500 ms it advances the spinner, lets window events run, and checks for a
 * closing window and the time limit. pack and unpack build the argument lists, and run reports
 * each failure as a Failure with a number and text.
 */
#include "Utility.h"

#include "Feedback.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace dbwarden {

Utility::Utility(QString program, Feedback* feedback, int limitMs)
    : m_program(std::move(program)), m_feedback(feedback), m_limitMs(limitMs) {}

// A program beside the application wins over one found on the search path; if neither exists, the
// path beside the application is returned, so the start failure names it.
QString Utility::find(const QString& programFolder) {
    const QString beside = programFolder + QStringLiteral("/gcab");
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString system = QStandardPaths::findExecutable(QStringLiteral("gcab"));
    return system.isEmpty() ? beside : system;
}

bool Utility::pack(const QString& cabinet, const QString& file, Failure* failure) {
    return run({QStringLiteral("-c"), QStringLiteral("-z"), QStringLiteral("-n"), cabinet, file},
               QFileInfo(file).absolutePath(), failure);
}

bool Utility::unpack(const QString& cabinet, const QString& folder, Failure* failure) {
    return run({QStringLiteral("-x"), QStringLiteral("-C"), folder, cabinet}, folder, failure);
}

bool Utility::run(const QStringList& arguments, const QString& workingFolder, Failure* failure) {
    m_stopped = false;
    QProcess p;
    p.setProgram(m_program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workingFolder);
    // No input is given and output is discarded, but standard error is kept for the failure text.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    // Cabinets and unpacked databases hold patients' data: private from the first byte.
    p.setChildProcessModifier([] { ::umask(077); });
    p.start();
    if (!p.waitForStarted(-1)) {
        *failure = Failure{53, p.errorString()};
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        m_feedback->advanceSpinner();
        // waitForFinished returns after 500 ms even while the process still runs; the Timedout
        // error then only means that this wait expired.
        const bool finished = p.waitForFinished(500);
        m_feedback->hideSpinner();
        if (finished || p.state() == QProcess::NotRunning)
            break;
        if (p.error() != QProcess::Timedout && p.error() != QProcess::UnknownError) {
            *failure = Failure{5, p.errorString()};
            p.kill();
            p.waitForFinished(-1);
            return false;
        }
        // The limit is checked once per poll, so a run can go past it by up to about 500 ms.
        if (clock.elapsed() >= m_limitMs) {
            p.kill();
            p.waitForFinished(-1);
            *failure = Failure{1, QStringLiteral("Timeout")};
            return false;
        }
        m_feedback->letEventsRun();
        if (m_feedback->closing()) {
            m_stopped = true;
            p.kill();
            p.waitForFinished(-1);
            return false;
        }
    }
    // A utility that fails leaves a cabinet or a database that cannot be trusted.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only the first line of the program's error output is shown. Without one, the exit code
        // or the crash is described, and a crash gets number 5.
        QString why = QString::fromLocal8Bit(p.readAllStandardError())
                          .trimmed()
                          .section(QLatin1Char('\n'), 0, 0);
        if (why.isEmpty())
            why = p.exitStatus() == QProcess::NormalExit
                      ? QStringLiteral("%1 ended with exit code %2.")
                            .arg(QFileInfo(m_program).fileName())
                            .arg(p.exitCode())
                      : QStringLiteral("%1 crashed.").arg(QFileInfo(m_program).fileName());
        *failure = Failure{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 5, why, true};
        return false;
    }
    return true;
}

} // namespace dbwarden
