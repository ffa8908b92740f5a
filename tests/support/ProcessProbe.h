/*
 * Reports whether a process id names a live process, using a signal-0 probe and then the state
 * letter in /proc.
 */
#pragma once

#include <QFile>

#include <csignal>
#include <sys/types.h>

// A reaped or zombie process counts as gone.
inline bool processAlive(qint64 pid) {
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // Searching from the last ')' steps past any parentheses inside the command name.
    const int close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
    return state != 'Z' && state != 'X';
}
