#pragma once

#include <array>
#include <string>

namespace core {

// The program-wide values the keypad reads and writes besides those of Globals.h. A caller sets
// g_dblCalcMode before it shows the keypad; the others belong to the writer station, its groups
// control and the ball-draw console, which keep them current for the keypad and read back what
// Enter wrote.

inline double g_dblCalcMode = 0;            // the keypad's mode, a whole number 0 to 39

// --- the writer station
inline int g_fWriterBusy = 0;               // 1 while a ticket is replayed, voided or paid
inline std::string g_strLastReplayedTicket; // the serial replayed last, so a second scan is refused
inline std::string g_strWinnerFlag;         // "N": the last recall or replay found a live ticket
inline std::string g_strCustomerID;
inline std::string g_strLastTicketNumber;   // the last ticket written or replayed
inline int g_intNumOfGames = 1;
inline int g_intMaxGamesOnTicket = 0;
inline std::string g_strSpecialType;        // "", "P", "N" price by ways; the others keep it in row 0
inline int g_intQuickPickGroups = 1;
inline int g_intGroupState = 0;             // 0: the writer has an open group
inline int g_intMaxNumsInGroup = 0;
inline int g_intNumberOfBalls = 80;

// --- the ball-draw console
inline int g_intAutoDrawGamesLeft = 0;
inline int g_intNoReadPosition = 0;         // blower position 1 to 20 asked for on the keypad
inline std::array<int, 21> g_intBlowerBalls{}; // ball of blower position p at entry p - 1

// Every value above back to its value at program start (tests start each case from there).
inline void resetKeypadGlobals()
{
    g_dblCalcMode = 0;
    g_fWriterBusy = 0;
    g_strLastReplayedTicket.clear();
    g_strWinnerFlag.clear();
    g_strCustomerID.clear();
    g_strLastTicketNumber.clear();
    g_intNumOfGames = 1;
    g_intMaxGamesOnTicket = 0;
    g_strSpecialType.clear();
    g_intQuickPickGroups = 1;
    g_intGroupState = 0;
    g_intMaxNumsInGroup = 0;
    g_intNumberOfBalls = 80;
    g_intAutoDrawGamesLeft = 0;
    g_intNoReadPosition = 0;
    g_intBlowerBalls.fill(0);
}

} // namespace core
