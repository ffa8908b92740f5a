/*
 * Holds one stored function. Setting it again replaces the previous handler, and an empty one
 * turns requests off.
 */
#include "ShutDownRequest.h"

namespace lumira {

namespace {
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
} // namespace

void RequestShutDown() {
    if (handler())
        handler()();
}

void setShutDownHandler(std::function<void()> h) {
    handler() = std::move(h);
}

} // namespace lumira
