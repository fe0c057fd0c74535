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

// Whether the location has a row for the game (closed or open); true when it cannot be read, so a
// failing database takes the start-up's usual road.
bool gameExists(std::int64_t absGameNumber, const std::string &location);

// The stored draw of a game.
DrawAnswer GetGameBallDrawString(std::int64_t absGameNumber, const std::string &location);

// The big wins of a game, in the order stored.
platform::Recordset bigWins(const std::string &location, std::int64_t absGameNumber);

// The open game's selling time is over: its finish is stamped with the time given, so that the
// ticket server sells nothing more into it (the sale and the replay answer their closed-game codes)
// from before the players are told that the game is closed until its close opens the next game. On
// PostgreSQL it first takes the location's game lock exclusive, as the close does: the sales under
// way commit before it, the later ones read the stamp, and it waits for the lock within the site's
// bound as every boundary does. False (and the failure in failure, naming who holds the location
// where that was the cause) when the stamp could not be written: the players are then not told yet.
bool stopSellingOpenGame(const std::string &location, const std::string &stamp, std::string &failure);

// The open game sells again: its clock starts afresh (the console's start-up) and the boards show
// it open. False when the stamp could not be taken away.
bool sellOpenGameAgain(const std::string &location, std::string &failure);
// The open game's clock started for `seconds`: it sells again, until its end the server keeps.
bool startGameClock(const std::string &location, int seconds, std::string &failure);

// The displayed number of an absolute game number.
inline std::int64_t displayedGame(std::int64_t absGameNumber, int gameRange)
{
    return absGameNumber % (gameRange + 1);
}

} // namespace balldraw
