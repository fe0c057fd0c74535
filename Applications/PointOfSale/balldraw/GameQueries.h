#pragma once

#include <component/Recordset.h>

#include <cstdint>
#include <string>

namespace balldraw {

// The console's questions about the location's games. None raises: a failure answers 0 (or "") and
// carries the message the console shows for it.
struct GameAnswer {
    std::int64_t game = 0;
    std::string failure; // empty when the answer is good
    bool none = false;   // the location has no row of that kind yet (a new site): failure says so too
};
struct DrawAnswer {
    std::string draw;
    std::string failure;
};

// The highest absolute game number with a VG, OG or CG row of the location.
GameAnswer lastGameWith(const std::string &transType, const std::string &location);
inline GameAnswer GetLastVerifiedGame(const std::string &location) { return lastGameWith("VG", location); }
inline GameAnswer GetLastOpenedGame(const std::string &location) { return lastGameWith("OG", location); }
inline GameAnswer GetLastClosedGame(const std::string &location) { return lastGameWith("CG", location); }

// The stored draw of a game.
DrawAnswer GetGameBallDrawString(std::int64_t absGameNumber, const std::string &location);

// The big wins of a game, in the order stored.
platform::Recordset bigWins(const std::string &location, std::int64_t absGameNumber);

// The displayed number of an absolute game number.
inline std::int64_t displayedGame(std::int64_t absGameNumber, int gameRange)
{
    return absGameNumber % (gameRange + 1);
}

} // namespace balldraw
