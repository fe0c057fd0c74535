#pragma once

#include <component/ComError.h>

// The numbers of the errors the day-end server raises of its own; callers show their texts.
namespace purgewell::codes {

// A location with no configuration row, or one that may not name a file (the same refusal).
inline constexpr long kNoCurrentRecord = 3021;
inline constexpr const char *kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
    "current record.";

// A delete took other rows than its copy put in the archive: nothing is kept.
inline constexpr long kCountsDiffer = platform::vbObjectError + 513;

// The day is ended and stays so, but the PDF of its transaction log was not made (a full disk):
// raised after the commit. The text names the file and the command that makes it once there is room.
inline constexpr long kReportNotMade = platform::vbObjectError + 514;

// The day end does not trust the clock it runs under (set back behind the day's log, or far past the
// day's first game): nothing is written. The text says why; a manager who has checked the clock
// confirms it by calling again with pstrClockConfirmed "Y".
inline constexpr long kClockInDoubt = platform::vbObjectError + 515;

// What each argument the game manager console hands the day-end server may hold. A value outside
// its rule is answered with the member's own code, or refused with the error given, before anything
// is written; either way the call leaves the database as it was.
//
// | argument            | members                          | may hold                                  | otherwise        |
// |---------------------|----------------------------------|-------------------------------------------|------------------|
// | pstrGameLocation    | every member                     | 1 to 20 characters, none a control        | kNoCurrentRecord |
// |                     |                                  | character, naming its keno_game_config    | (Game_On_Off: -1)|
// |                     |                                  | row; letters, digits, '-', '_' where it   |                  |
// |                     |                                  | names a file (EndOfDay, off-site archive) |                  |
// | pstrTerminalNumber  | CleanTrans, StartDay, EndOfShift,| digits within a Long, a keno_terminal_    | "-1"; Game_On_Off|
// |                     | Game_On_Off, EndOfDay            | config row of the location                | -2; EndOfDay "-3"|
// | pstrLogId           | the same                         | digits within a Long, an active keno_     | the same         |
// |                     |                                  | writer of the location                    |                  |
// | pstrValue           | Game_On_Off                      | "Y" or "N"                                | -1               |
// | pstrInkrolling      | Game_On_Off, EndOfDay            | as the log printer takes it (no control   | the printer's    |
// |                     |                                  | character, at most 255 characters)        | error, raised    |
// | pstrReportsServer,  | CleanTrans, StartDay, EndOfDay,  | anything: takes no part                   |                  |
// | the unused others   | EndOfShift, MonthlySummary       |                                           |                  |

} // namespace purgewell::codes
