#pragma once

#include <functional>

namespace lumira {

// How windows and modules below the start-up end the program: the start-up sequence, which
// owns ShutDown, answers the request. Without an answer nothing happens.
void RequestShutDown();
void setShutDownHandler(std::function<void()> handler);

} // namespace lumira
