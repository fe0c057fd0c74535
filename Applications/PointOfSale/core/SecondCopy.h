#pragma once

#include <string>

namespace core {

// A second copy of a station program refused at its start (the first runs on this machine) tells
// so in a box that closes by itself: a station may have nobody at it (a players' screen), and a
// box nobody answers would keep the refused copy, and its window over the station's, for ever.
inline constexpr const char *kSecondCopyRefusal = "The program is already running on this machine.";

// How long that box stays up when nobody answers it: [General] SecondCopySeconds, 10 when unset or
// not a whole number of seconds from 1 to 3600.
int secondCopySeconds();

// The box's text for that many seconds: the refusal, and when the copy ends.
std::string secondCopyNotice(int seconds);

} // namespace core
