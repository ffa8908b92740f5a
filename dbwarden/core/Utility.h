#pragma once

#include <QString>
#include <QStringList>

namespace dbwarden {

class Feedback;

// The cabinet utility (gcab), started as a child process with an argument list (no shell) and
// waited for with the spinner turning.
class Utility {
public:
    struct Failure {
        int number = 0;
        QString description;
        bool ranToEnd = false; // it ran and ended with an error of its own
    };

    Utility(QString program, Feedback* feedback, int limitMs = 600000);

    // gcab in the program folder when one is put there, else the system's.
    static QString find(const QString& programFolder);

    QString program() const { return m_program; }
    // Packs one file into a new cabinet; unpacks every file of a cabinet into a folder.
    bool pack(const QString& cabinet, const QString& file, Failure* failure);
    bool unpack(const QString& cabinet, const QString& folder, Failure* failure);
    // True when the last run stopped because the window was closing.
    bool stoppedByClosing() const { return m_stopped; }

private:
    bool run(const QStringList& arguments, const QString& workingFolder, Failure* failure);

    QString m_program;
    Feedback* m_feedback;
    int m_limitMs;
    bool m_stopped = false;
};

} // namespace dbwarden
