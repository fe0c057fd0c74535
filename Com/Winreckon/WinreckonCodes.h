#pragma once

#include <string>

// The failures of a pay calculation. The ball-draw console and the writer's evaluation show the
// number and text to the operator, who writes them down for the administrator: numbers and texts
// never change. -4 and -18 stay unused (the game engine's own table gives them other texts).
namespace winreckon::codes {

inline constexpr long TwoGamesOpen = -1;
inline constexpr long NoGameOpen = -2;
inline constexpr long NoPayTable = -3;
inline constexpr long ChildUpdateFailed = -5;
inline constexpr long ParentUpdateFailed = -6;
inline constexpr long ChildUpdateAfterLoopFailed = -7;
inline constexpr long UnknownSpecialType = -8;
inline constexpr long BadTicketType = -9;
inline constexpr long NoPayTableRow = -10;
inline constexpr long PayTableRowTwice = -11;
inline constexpr long SharingChildUpdateFailed = -12;
inline constexpr long SharingWagerTypeUpdateFailed = -13;
inline constexpr long BigWinInsertFailed = -14;
inline constexpr long AggregateSumFailed = -15;
inline constexpr long AggregateChildUpdateFailed = -16;
inline constexpr long AggregateBigWinUpdateFailed = -17;
inline constexpr long GamePayoutInsertFailed = -19;
inline constexpr long ShiftRowTwice = -20;
inline constexpr long NoShiftRow = -21;
inline constexpr long LockResetFailed = -22;
inline constexpr long SpecialTypeDisagrees = -23;
inline constexpr long AlreadyVerified = -24;         // a second verification of one game
inline constexpr long NoGameConfiguration = -25;     // zero limits would cap every win to nothing
inline constexpr long NotAStationOrWriter = -26;     // the caller's terminal or log id
inline constexpr long BadArgument = -27;             // an argument no station sends (see below)
// The game is verified and stays so, but its results did not all reach the day's transaction file:
// raised after the commit, with the log printer's own error after the text. The next calculation
// or the end of day prints them again. Its description has no prefix: the verification did not fail.
inline constexpr long ResultsNotPrinted = -28;

// Every failure's description begins with this, then two blanks and the code's text.
inline constexpr const char *kFailurePrefix =
    "GAME VERIFICATION FAILED.  PLEASE WRITE THIS MESSAGE DOWN AND GIVE TO ADMININISTRATOR:";

// The text after the prefix; "" for a number that is not a code of the calculation.
std::string failureText(long code);

inline constexpr const char *kNotAStationText =
    "The terminal is not a station of this location.  Calculate tickets failed.";
inline constexpr const char *kNotAWriterText =
    "The log id is not an active writer of this location.  Calculate tickets failed.";

inline constexpr const char *kBadArgumentText = "An argument is not one a station sends.  Calculate tickets failed.";
inline constexpr const char *kGameRangeText =
    "The game range is not the location's own.  Calculate tickets failed.";

// What each argument of the members callers reach may hold. Every rule is checked before the member
// reads or writes anything; a refusal is raised with the number and text given, and nothing is written.
//
// | argument                         | members                   | may hold                                      | refused with |
// |----------------------------------|---------------------------|-----------------------------------------------|--------------|
// | pstrGameLocation                 | all                       | 1 to 20 characters, none a control character  | -27          |
// |                                  | all                       | names the location's keno_game_config row     | -25 (-26 when|
// |                                  |                           |                                               | the caller is|
// |                                  |                           |                                               | checked first)|
// | pstrTerminalNumber               | (Re)CalculateTickets      | digits (blanks around), within a Long; a      | -26          |
// |                                  |                           | keno_terminal_config row of the location      |              |
// | pstrLogId                        | (Re)CalculateTickets      | digits within a Long; an active keno_writer   | -26          |
// |                                  |                           | of the location                               |              |
// | pstrMTSServer                    | all that take it          | 0 to 255 characters: letters, digits, '.',    | -27          |
// |                                  |                           | '-', '_', ':', '[', ']' (a host, or host:port)|              |
// | pintGameRange                    | (Re)CalculateTickets      | the location's own GameRange                  | -27 (kGameRangeText) |
// | pstrInkrolling                   | all that take it          | "Y", "N" or ""                                | -27          |
// | pintGameNumber                   | ReCalculateTickets        | any: takes no part                            |              |
// | pstrGameNumber                   | PrintGameResults,         | 1 to 10 digits, within a Long                 | -27          |
// |                                  | InsertKenoBigWins         |                                               |              |
// | pstrBallsDrawnUnsorted           | PrintGameResults          | 1 to 80 numbers of 1 to 80, joined by ","     | -27          |
// | pintBallsDrawnPerGame            | PrintGameResults          | 1 to 80                                       | -27          |
// | pstrReEvalFlag                   | PrintGameResults          | "" or "RE"                                    | -27          |

} // namespace winreckon::codes
