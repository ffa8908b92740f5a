#pragma once

#include <QString>

namespace lumira {

// "Lumira Vers 1.0.0": the loading window, AppTitle and several message titles use it.
inline QString VersionTitle() {
    return QStringLiteral("Lumira Vers %1.%2.%3")
        .arg(LUMIRA_VERSION_MAJOR)
        .arg(LUMIRA_VERSION_MINOR)
        .arg(LUMIRA_VERSION_PATCH);
}

// "1.0.0"
inline QString VersionNumber() {
    return QStringLiteral("%1.%2.%3")
        .arg(LUMIRA_VERSION_MAJOR)
        .arg(LUMIRA_VERSION_MINOR)
        .arg(LUMIRA_VERSION_PATCH);
}

} // namespace lumira
