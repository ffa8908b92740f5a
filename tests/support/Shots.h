#pragma once

#include <QDir>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Screenshots go to LUMIRA_SHOTS when it names a folder, for a person to look at.
inline void shoot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("LUMIRA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace testsupport
