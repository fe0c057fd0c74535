/*
 * Sets up the folders, spooled printing, standing clock and database rows that server tests start
 * from. The row functions meet in KENO_BDRAWPARAM2: addDrawState inserts the location's row, while
 * addOpenGame and addClosedGame insert a game and then update that row. An UPDATE that finds no
 * row is no error, so addDrawState has to be called first.
 */
#include "SiteSeed.h"

#include "PrintSpool.h"
#include "TestDatabase.h"

#include <clock/Clock.h>

#include <cstdlib>
#include <ctime>

namespace testsupport {

void beginSitePrinting(const std::filesystem::path &home, std::initializer_list<const char *> queues)
{
    for (const char *folder : {"translog", "debug"})
        std::filesystem::create_directories(home / folder);
    beginSpooledPrinting(home / "spool", queues);
}

void endSitePrinting()
{
    endSpooledPrinting();
}

void setLocalClock(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: 2026-01-01 becomes 126, 0, 1.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether daylight saving time holds on that date; a fixed 0 or 1 could
    // be an hour out.
    local.tm_isdst = -1;
    const platform::TimePoint at = platform::Clock::from_time_t(std::mktime(&local));
    platform::setNowSourceForTests([at] { return at; });
}

void addDrawState(TestDatabase &db, const std::string &location)
{
    db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, "
            "fOpenGame, intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, "
            "intTerminalNum, strLogId, intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, "
            "intGameRange, intNumGames, MaxBallsDrawn, StartTime, gamestatus) "
            "VALUES (?, ?, 0, 0, 0, 0, 0, '', 0, 0, 1, 5, '7', 0, 0, 0, 0, 999, 0, 20, NULL, 0)",
            {location, location});
}

void addOpenGame(TestDatabase &db, const std::string &location, long absGame)
{
    // Game 12345 is stored as GameNumber 345 beside its full number.
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
            "t_stamp_finish, BallDrawString, GameStatus) VALUES (?, ?, 5, ?, '2026-01-01 10:00:00', '', '', 'O')",
            {absGame % 1000, absGame, location});
    db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = ? WHERE gamelocation = ?", {absGame, location});
}

void addClosedGame(TestDatabase &db, const std::string &location, long absGame, const std::string &draw, int count)
{
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
            "t_stamp_finish, BallDrawString, GameStatus) VALUES (?, ?, 5, ?, '2026-01-01 10:00:00', '', ?, 'C')",
            {absGame % 1000, absGame, location, draw});
    // count is stored as given, not taken from draw, so the caller keeps the two in step.
    db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = ?, strBallDrawString = ?, intBallCount = ? "
            "WHERE gamelocation = ?",
            {absGame, draw, count, location});
}

} // namespace testsupport
