#pragma once

#include <functional>

namespace core {

// What the station does once its location's day has ended (the day-end server said so): the players'
// boards are told, so that none stays on the last clock it was sent. The ball-draw console's
// subsystem sets it when the program starts; nothing happens while none is set (tests, programs
// without boards).
void setDayEndedNotice(std::function<void()> notice);
void tellDayEnded();

} // namespace core
