#pragma once

#include <QDateTime>
#include <functional>

// "Now" and "today" for every rule that depends on the date; tests set a fixed clock.
namespace sys {

QDateTime Now();
QDate Today();
// An empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace sys
