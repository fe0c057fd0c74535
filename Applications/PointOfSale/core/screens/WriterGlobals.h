#pragma once

#include <cstdint>
#include <string>

namespace core {

// The program-wide values the writer station fills when it loads and the consoles, the
// administration screens and the drawer report read. The writer's ticket values that the keypad
// also writes (games, special type, customer, last ticket, busy flag) are in KeypadGlobals.h.

// --- the station's keno_terminal_config row and its default wager type
inline std::string g_strVexaBoard;            // as stored: "Y" hangs a keno board on this station
inline std::string g_strTopTenWinnersDisplay; // "Y": the top-ten window after a verification
inline std::string g_strDefaultWagerType;     // what emptied group rows get; a picker may change it...
inline double g_dblDefaultBaseUOM = 0;
inline std::string g_strDefaultWagerDesc;
inline std::string g_strStationWagerType;     // ...and clearing the screen restores it from these
inline double g_dblStationBaseUOM = 0;
inline std::string g_strStationWagerDesc;

// --- the location's keno_game_config row
inline std::string g_strOffSiteArchive;       // "Y"/"N"
inline std::int16_t g_intBallsDrawnPerGame = 0;
inline double g_dblMinWinGMApproval = 0;      // the big-win thresholds
inline double g_dblMinWinOfficialNotify = 0;
inline double g_dblMinWinGMVideo = 0;
inline std::string g_strLatePayAuthRequired;  // "Y"/"N"
inline std::int16_t g_intGameRange = 0;       // displayed game numbers run 0 to this
inline std::int16_t g_intMinGameTimeOpen = 0; // seconds
inline std::string g_strInkrolling = "N";     // "Y": transaction lines also go to the log printer
inline double g_dblMaxWinSatelite = 0;
inline std::string g_strWhereDrawTicketPrinted; // the terminal number that prints the ball-draw ticket

// The date (ISO "YYYY-MM-DD") of the location's oldest game close still in the day's log: before
// today, yesterday's end of day has not run and the writer refuses its ticket actions.
inline std::string g_dtOldestCloseDate;

// --- the ticket on the writer's screen
inline std::string g_strTicketType = "S";     // "S" straight, "P" and "D" parlays
inline std::string g_strProgressive;

// --- the consoles and the drawer report
inline bool g_fBallDrawShown = false;         // true while the ball-draw console is open
inline std::string g_strHandPayOrVoid;        // "HP" or "HV": the kind of the next hand transaction
inline std::int16_t g_fDrawerReportByWriter = 0; // 1: the last drawer report was for one writer
inline std::string g_strDrawerReportDate;     // the archived day the drawer report shows

// Every value above back to its value at program start (tests start each case from there).
inline void resetWriterGlobals()
{
    for (std::string *text :
         {&g_strVexaBoard, &g_strTopTenWinnersDisplay, &g_strDefaultWagerType, &g_strDefaultWagerDesc,
          &g_strStationWagerType, &g_strStationWagerDesc, &g_strOffSiteArchive, &g_strLatePayAuthRequired,
          &g_strWhereDrawTicketPrinted, &g_dtOldestCloseDate, &g_strProgressive, &g_strHandPayOrVoid,
          &g_strDrawerReportDate})
        text->clear();
    for (double *number : {&g_dblDefaultBaseUOM, &g_dblStationBaseUOM, &g_dblMinWinGMApproval,
                           &g_dblMinWinOfficialNotify, &g_dblMinWinGMVideo, &g_dblMaxWinSatelite})
        *number = 0;
    for (std::int16_t *number : {&g_intBallsDrawnPerGame, &g_intGameRange, &g_intMinGameTimeOpen,
                                 &g_fDrawerReportByWriter})
        *number = 0;
    g_strInkrolling = "N";
    g_strTicketType = "S";
    g_fBallDrawShown = false;
}

} // namespace core
