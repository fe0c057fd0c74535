#pragma once

#include <component/ComError.h>

// The coded results and refusals of clsDrumlink. The ball-draw console turns each close result into
// its own message, so a number never changes.
namespace drumlink::codes {

namespace close { // CloseGame
inline constexpr const char *Closed = "0";          // closed, and the next game open for sale
inline constexpr const char *ClosedAlready = "-2";  // the game was closed already: a second close of it
inline constexpr const char *LockFailed = "-3";     // the tickets could not be held
inline constexpr const char *OutsideHours = "-4";   // the location is outside its game hours
inline constexpr const char *GameRowNotOne = "-5";  // the game has no single keno_ball_draw row, or its status would not stay
inline constexpr const char *NextGameExists = "-9"; // the next game's row exists already
} // namespace close

// An edit of a draw that holds fewer pieces than the balls of a game.
inline constexpr long kDrawTooShort = 101010;
inline constexpr const char *kDrawTooShortText = "Houston we have a problem... we have less than 20 balls in the draw.";

// How many times the close reads the game's status back before it gives up with GameRowNotOne.
inline constexpr int kStatusRetries = 5;

// Refusals raised before anything changes, with the member's source: the caller is not entitled to
// what it asks.
struct Refusal {
    long number;
    const char *text;
};
inline constexpr Refusal NotMasterStation{platform::vbObjectError + 20201,
                                          "The station is not a master station of this location."};
inline constexpr Refusal NotActiveWriter{platform::vbObjectError + 20202,
                                         "The log id is not an active writer of this location."};
inline constexpr Refusal LevelTooLow{platform::vbObjectError + 20203,
                                     "Editing a draw needs a writer of security level 400 or more."};
inline constexpr Refusal BadArgument{platform::vbObjectError + 20204,
                                     "An argument is not one the ball-draw console sends."};

// What each argument of the members callers reach may hold, checked before anything is read, sent
// or written. A value outside its rule is refused with the refusal given (DrawBall, which answers
// no errors of its own, answers False with nothing changed).
//
// | argument                    | members                           | may hold                              | refused with      |
// |-----------------------------|-----------------------------------|---------------------------------------|-------------------|
// | pstrGameLocation            | every member                      | 1 to 20 characters, none a control    | BadArgument       |
// |                             |                                   | character nor '~' (the board's field  |                   |
// |                             |                                   | mark)                                 |                   |
// | pstrTerminalNum             | CloseGame, VerifyGame, Edit,      | a master station of the location      | NotMasterStation  |
// |                             | DrawBall                          |                                       |                   |
// | pstrLogId, pstrTempLogId    | CloseGame, VerifyGame, Edit,      | an active writer of the location (Edit| NotActiveWriter,  |
// |                             | DrawBall                          |                                       |                   |
// |                             |                                   | of level 400 or more)                 | LevelTooLow       |
// | pstrTerminalNum, pstrLogId  | DrawBall, when the ball is logged | digits within a Long                  | False             |
// | pstrMTSServer               | every member that takes it        | 0 to 255 characters: letters, digits, | BadArgument       |
// |                             |                                   | '.', '-', '_', ':', '[', ']'          |                   |
// | pstrInkrolling              | every member that takes it        | "Y", "N" or ""                        | BadArgument       |
// | pintGameRange               | VerifyGame, ReCalculateTickets    | the location's own (the pay           | the calculation's |
// |                             |                                   | calculation refuses another)          | -27               |
// | pintGameRange (text)        | Edit                              | a number                              | 13 Type mismatch  |
// | pintIndex                   | DrawBall                          | 0 to 79                               | False             |

} // namespace drumlink::codes
