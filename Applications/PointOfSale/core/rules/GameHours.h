#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A game hour as every reader of a location's GameStartTime and GameFinishTime takes it, and the
// only form the configuration screen stores: "H:MM" or "HH:MM", seconds after it not counting, a
// date before it (and a blank) ignored. The minutes since midnight, or nothing when the text is no
// time of day.
std::optional<int> gameHourMinute(std::string_view text);

// The description of the error a sale or a close raises on a stored game hour it cannot read,
// naming the setting as the configuration screen labels it and the text it holds, so the manager
// knows what to correct: `setting` "Game Start Time" or "Game Finish Time".
std::string unreadableGameHour(const std::string &setting, const std::string &text);

// Whether a location's daily hours of play hold a time of day (all in seconds since midnight).
// Hours whose start comes before their finish are open from the start to the finish; hours whose
// finish comes before their start run past midnight (open from the start to midnight and from
// midnight to the finish). Equal hours are open all day. The ticket server and the game engine ask
// this one rule, so a station can never sell into a game the engine would not open.
bool withinGameHours(int startSecond, int finishSecond, int nowSecond);

// The same rule at a moment of the local clock, each night's hours taken as the span between two
// moments: from the first time the clock reads the start on a day to the first time it then reads
// the finish. The hour a daylight-saving change repeats therefore never opens a night again once its
// finish has passed, and a finish the change skips ends the night where the clock jumps past it.
bool withinGameHours(int startSecond, int finishSecond, std::time_t now);

} // namespace core
