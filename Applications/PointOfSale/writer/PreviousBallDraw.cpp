/*
 * Answers each check with a refusal text, or with nothing when the draw may go on, and works out
 * the game number to offer. The functions share no state; openGameRefusal has to come before
 * previousGamePrefill, whose argument must be a real game number and not a code such as -1.
 */
#include "PreviousBallDraw.h"

#include <engine/GameRules.h>
#include <vb/Conversions.h>

namespace writer {

std::optional<std::string> ballDrawClockRefusal(const std::string &clockText)
{
    if (vb::Trim(clockText).empty())
        return std::nullopt;
    // Two characters from a position, read as a number; a text too short for it gives 0.
    const auto part = [&clockText](std::size_t from) {
        return from < clockText.size() ? vb::Val(clockText.substr(from, 2)) : 0.0;
    };
    // "00:09" refuses, while "00:10" and "01:05" pass.
    if (vb::CInt(part(0)) == 0 && vb::CInt(part(3)) < 10)
        return std::string("Cannot generate a ball draw under a minute to game time.");
    return std::nullopt;
}

std::optional<std::string> gameStatusRefusal(int status, const std::string &gameLocation)
{
    switch (status) {
    case -1: return "There is more than one record in the KENO_BDRAWPARAM2 table for location " + gameLocation + ".";
    case -2: return "There is no record in the KENO_BDRAWPARAM2 table for location " + gameLocation + ".";
    case -3: return std::string("Unknown error - call system administrator");
    case 1: return std::string("There is a game in progress.  Cannot generate a ball draw, while a game is in progress.");
    default: return std::nullopt;
    }
}

std::optional<std::string> openGameRefusal(long openGame, const std::string &gameLocation)
{
    if (openGame == -2)
        return "There is no game open for location " + gameLocation + ".";
    if (openGame == -1)
        return "There is more than one game open for location " + gameLocation + ".";
    return std::nullopt;
}

std::string previousGamePrefill(long openGame, int gameRange)
{
    const long previous = openGame == 1 ? 999 : engine::previousGameNumber(openGame, gameRange);
    // The remainder turns an absolute number into the displayed one: with a range of 999, game
    // 2344 shows as 344. Str puts a blank before a positive number, hence the Trim.
    return vb::Trim(vb::Str(previous % (static_cast<long>(gameRange) + 1)));
}

} // namespace writer
