#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The arithmetic and texts of a game that the engine, the ball-draw server and their tests share:
// game numbers, draw strings, game hours and the keno-board frame. Nothing here touches the
// database or a socket.
namespace engine {

// The number players and boards see: the absolute number modulo (GameRange + 1), truncated toward
// zero as the stations have always computed it. A GameRange of -1 raises ComError 11.
long displayedNumber(long absGameNumber, long gameRange);

// The game after absGameNumber, jumping over the one that would show as 0.
long nextGameNumber(long absGameNumber, long gameRange);
// The game before it, jumping back over the one that would show as 0.
long previousGameNumber(long absGameNumber, long gameRange);

// The draw string of balls[0..lastSlot]: every slot before maxBallsDrawn - 1 is written followed by
// "," (a hole as "0,"); the last slot of a complete draw is written without "," and only when it
// holds a ball. So a partial draw ends with "," and a complete one does not.
std::string drawString(const std::vector<int> &balls, int lastSlot, int maxBallsDrawn);

// The pieces of text split at "," into at most limit pieces, the last keeping the rest of the text
// (limit below 1: no limit). An empty text gives no piece.
std::vector<std::string> splitLimited(const std::string &text, char separator, int limit);

// Minutes since midnight of an "HH:MM" or "HH:MM:SS" text, or of the time part of a
// "YYYY-MM-DD HH:MM[:SS]" text; -1 when it holds no time of day.
int minuteOfDay(const std::string &timeText);


// The 19 values of the engine's keno-board frame for a draw string and the displayed game number.
std::array<int, 19> kenoBoardFrame(const std::string &drawString, int ballsPerGame, long displayedGame);

// Board messages: the code and three fields, "~" standing for a field that carries nothing.
std::string boardMessage(const std::string &code, const std::string &f1 = "~", const std::string &f2 = "~",
                         const std::string &f3 = "~");

} // namespace engine
