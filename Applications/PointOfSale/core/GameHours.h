#pragma once

namespace core {

// Whether a location's daily hours of play hold a time of day (all in seconds since midnight).
// Hours whose start comes before their finish are open from the start to the finish; hours whose
// finish comes before their start run past midnight (open from the start to midnight and from
// midnight to the finish). Equal hours are open all day. The ticket server and the game engine ask
// this one rule, so a station can never sell into a game the engine would not open.
bool withinGameHours(int startSecond, int finishSecond, int nowSecond);

} // namespace core
