#pragma once

#include <component/ComError.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 0x80044E21: a member that needs the component services' context ran outside them.
inline constexpr long kContextNotSet = platform::vbObjectError + 20001;
// An edit of a draw that does not hold a full set of balls.
inline constexpr long kDrawTooShort = 101010;
// Failures of our own that the old engine let pass silently.
inline constexpr long kBallNotRecorded = platform::vbObjectError + 20101;
inline constexpr long kArchiveMismatch = platform::vbObjectError + 20102;
// recordDrawnBall's answer when the game it would open is open already.
inline constexpr std::int32_t kGameOpenAlready = -1;

namespace detail {
// A number written bare into a statement, from its text: "" is 0, anything else must be numeric
// (ComError 13 otherwise), so a text can never change what the statement does.
platform::Variant numberParam(const std::string &text);
platform::Variant numberParam(const platform::Variant &value);
std::int16_t fieldInteger(const platform::Recordset &rs, const std::string &name);
std::string fieldText(const platform::Recordset &rs, const std::string &name); // NULL raises 94
void abortTransaction(); // SetAbort on the running call's context, when there is one
// What a step run on the station's server leaves for the station: one entry a line, each a kind
// (M a board message, W a second's wait, E a wait and the screen's events, D a debug line, R a
// result) and its text. Board messages and debug lines hold no line break.
std::string joinScript(const std::vector<std::string> &script);
std::vector<std::string> splitScript(const std::string &text);
} // namespace detail

} // namespace engine
