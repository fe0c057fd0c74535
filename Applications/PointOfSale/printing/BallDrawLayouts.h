#pragma once

#include "LabelJob.h"
#include "PrintArrays.h"
#include "TicketLayouts.h"

#include <functional>
#include <string>

// The ball-draw ticket: the board with every drawn number reversed and its place in the draw beside
// it, the game number, the date and time of printing and "Ball Draw". A fetch reads the draw into a
// print array of the ball draw's own; a layout prints that array.
namespace printing {

// Fetch results besides 0 (fetched) and the game status that refused (-3, -2, -1, 1); -1 is also
// "no draw stored for that game".
inline constexpr int kBallDrawNoDraw = -1;
inline constexpr int kBallDrawClockRefused = -4;
inline constexpr int kBallDrawFailed = -5;

struct BallDrawContext {
    std::string clockText;    // the writer's game clock ("04:59"); empty until the first clock message
    std::string gameLocation;
    int numberOfBalls = 80;
    int ballsDrawnPerGame = 20;
    std::function<int()> gameStatus; // the ticket server's GetGameStatus for the location
};

// The draw of a displayed game number as marks: the most recently closed game of that number, its
// balls' places in the draw (a ball met twice keeps the later place). `forcePrint` "Y" (the
// verification of a game) skips the clock and game-status refusals. Refusals and failures add the
// writer's message; the result is 0 only when the marks were written. The DataMax fetch first puts
// the receipt grid into its array.
int PopulateEltronArrayBallDraw(EltronArray &array, const std::string &gameNumber, const std::string &forcePrint,
                                const BallDrawContext &context, Messages &messages);
int PopulateDataMaxArrayBallDraw(DataMaxArray &array, const std::string &gameNumber,
                                 const std::string &forcePrint, const BallDrawContext &context, Messages &messages);

// The layouts refuse again in the last ten seconds of the clock (and DataMax while a game is being
// drawn) unless forced: then printed is false and messages holds the refusal. A job that cannot be
// built or submitted raises its ComError to the caller. DataMax pauses printerPaidDelayMs after it.
PrintOutcome EltronPrintBallDraw(const StationSetup &station, const EltronArray &board, long gameNumber,
                                 const std::string &forcePrint, const BallDrawContext &context);
PrintOutcome DataMaxPrintBallDraw(const StationSetup &station, const DataMaxArray &board, long gameNumber,
                                  const std::string &forcePrint, const BallDrawContext &context,
                                  int printerPaidDelayMs);

// Fetch and layout of the station's language on an array of the ball draw's own.
PrintOutcome printBallDraw(Language language, const StationSetup &station, const BallDrawContext &context,
                           const std::string &gameNumber, const std::string &forcePrint, int printerPaidDelayMs);

} // namespace printing
