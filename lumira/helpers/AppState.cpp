/*
 * Holds the one AppState for the process, built on first call.
 */
#include "AppState.h"

namespace lumira {

AppState& state() {
    static AppState s;
    return s;
}

} // namespace lumira
