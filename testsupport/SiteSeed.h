#pragma once

// What the server fixtures set up alike: the site folders and print environment of the log printing
// server, a fixed clock, and the ball-draw rows of a location. A fixture adds the rows that make it
// its own (game configuration, stations, accounts) beside these.

#include <filesystem>
#include <initializer_list>
#include <string>

namespace testsupport {

class TestDatabase;

// translog/, debug/ and spool/ with the queues' folders (the log printer's, Inkroller, unless named)
// under the site's home, print jobs spooled to spool/ (KENO_SPOOL_DIR) and no CUPS server reached
// (CUPS_SERVER), so the log printing server writes the day's transaction file and prints nothing.
// endSitePrinting unsets both variables again.
void beginSitePrinting(const std::filesystem::path &home, std::initializer_list<const char *> queues = {"Inkroller"});
void endSitePrinting();

// The clock stands at this local time until the test sets another source.
void setLocalClock(int year, int month, int day, int hour, int minute, int second);

// The location's ball-draw state (KENO_BDRAWPARAM2) at rest: game 1 of range 999 at master station
// 5 under log id 7, 20 balls a game, nothing drawn.
void addDrawState(TestDatabase &db, const std::string &location);

// Game absGame (shown as absGame modulo 1000) of master station 5 at the location, started
// 2026-01-01 10:00:00: open, the draw state naming it; or closed with draw, the draw state drawing
// it with count balls.
void addOpenGame(TestDatabase &db, const std::string &location, long absGame);
void addClosedGame(TestDatabase &db, const std::string &location, long absGame, const std::string &draw, int count);

} // namespace testsupport
