#pragma once

// Runs a piece of a test inside the next modal window, once it is up (exec() does not return
// until the window closes).

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void onModal(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}
