/*
 * Routes every date reading through one replaceable function, and falls back to the system clock
 * while that function is empty.
 */
#include "Clock.h"

namespace sys {

namespace {
std::function<QDateTime()>& slot() {
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime Now() {
    return slot() ? slot()() : QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

void setClock(std::function<QDateTime()> clock) {
    slot() = std::move(clock);
}

} // namespace sys
