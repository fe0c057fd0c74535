#pragma once

#include <component/Recordset.h>

#include <cstdint>
#include <string>

namespace administration {

// The location's row of keno_game_config, the system options: wagering on and off, the options of
// the configuration screen, the ball-draw automation settings. An object lives for one handler of
// its caller and keeps nothing but the last error it trapped.
//
// The writing members (wagering availability aside) take the date and time first, create the log
// printing server Inkroll.clsPrint on pstrMTSServer (a host that cannot serve it stops the member
// before anything is written), run the change as one statement, then write its audit row to
// keno_trans_log as a separate statement and print it with the pstrInkrolling flag. Results:
// 0 done and printed; -1 the change was refused and nothing was written; -2 the change stays but
// its audit row failed and nothing was printed. Every other failure raises ComError with the
// number and description kept and the source "clsConfigOptions.<member>".
//
// Numbers arrive as text and are bound as numbers when they read as one (core::strictNumber);
// one that does not is refused with -1, as the database would refuse it in the statement.
class clsConfigOptions {
public:
    // Sets ShutdownGame to pstrValue: "Y" wagering off (audit "WD" "Wagering Disabled"), "N" on
    // ("EW" "Wagering Enabled"). Any other value, or a location without its row, gives -1.
    std::int16_t Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                             const std::string &pstrTerminalNumber, const std::string &pstrLogID,
                             const std::string &pstrMTSServer, const std::string &pstrInkrolling);

    // Saves the options of the configuration screen in one statement. Each option whose value it
    // changes gets an audit row "UC" of its own, printed with the new Inkrolling, that names the
    // option as the screen labels it with its value before and after ("Max Wager changed from 100
    // to 50.", a text in double quotes, an empty number "nothing"); a save that changes nothing
    // gets one, "Configuration Options saved without a change."; a game hour is compared as the sale
    // reads it (8:00 over 08:00 is no change). -1 also for a game start or finish
    // time that the sale and the close could not read (core::gameHourMinute), for a location without its row and
    // for an empty approval limit, satellite limit, late-pay days or late-pay rule, which the
    // ticket server needs for every payment. Other empty numbers are stored as no value.
    std::int16_t Update_ConfigOptions(
        const std::string &pstrMinWinGameManagerApproval, const std::string &pstrMinWinGameManagerVideo,
        const std::string &pstrMinWinNotifyOfficial, const std::string &pstrMinGameTimeOpen,
        const std::string &pstrMinAmountInAggregateCalculation, const std::string &pstrMinWaysFifty,
        const std::string &pstrMinWaysQuarter, const std::string &pstrMinWaysDime,
        const std::string &pstrMinDaysUnpaidOnTransLog, const std::string &pstrMinDaysUnpaidMultiOnTransLog,
        const std::string &pstrMinGamesOnMulti, const std::string &pstrMinDaysTransArchived,
        const std::string &pstrMaxGamesOnTicket, const std::string &pstrMaxWinSatellite,
        const std::string &pstrMaxWager, const std::string &pstrMaxAggregateWinAmount,
        const std::string &pstrFinishRange, const std::string &pstrShiftsPerDay,
        const std::string &pstrPaidsGenerated, const std::string &pstrVoidsGenerated,
        const std::string &pstrFirstFiscalMonth, const std::string &pstrCasinoName,
        const std::string &pstrWhereDrawPrinted, const std::string &pstrBallsDrawnPerGame,
        const std::string &pstrGameStartTime, const std::string &pstrGameFinishTime,
        const std::string &pstrNumberOfBalls, const std::string &pstrMaxNumsInGroup,
        const std::string &pstrParlayActive, const std::string &pstrPermutationActive,
        const std::string &pstrLatePayAuthRequired, const std::string &pstrGamesNotArchived,
        const std::string &pstrInkrolling, const std::string &pstrGameLocation,
        const std::string &pstrTerminalNumber, const std::string &pstrLogID, const std::string &pstrMTSServer,
        const std::string &pstrSecondsBallDrawDelayed, const std::string &pstrOffSiteArchive);

    // Saves the automation settings (seconds, "0" for a step switched off; pstrAutoBlower "1" the
    // ball blower, "2" the master station's rng decides). A save that keeps the blower or its absence
    // (core::blowerDraws) keeps the stored AutoGame as it is. The audit note says which ball-draw
    // source results and which it replaced: "Auto Blower did not Change.", "Ball Draw Source = RNG
    // (was Auto Blower)", "Ball Draw Source = Manual (was Auto Blower)" or "Ball Draw Source = Auto
    // Blower (was RNG)" / "(was Manual)". -3 the location has no row, -4 more than one; nothing is
    // written with either. Switching to "2" where the location has no master station raises an
    // error naming it, before anything is written.
    std::int16_t update_ConfigOptions_Game_Manager(const std::string &pstrAutoBoardClear,
                                                   const std::string &pstrAutoCloseBoard,
                                                   const std::string &pstrAutoStartGame,
                                                   const std::string &pstrAutoBlower,
                                                   const std::string &pstrGameLocation,
                                                   const std::string &pstrTerminalNumber,
                                                   const std::string &pstrLogID, const std::string &pstrInkrolling,
                                                   const std::string &pstrMTSServer);

    // Sets WageringAvailability: 0 done (also where the location has no row), -1 refused. No audit
    // row, no printer.
    std::int16_t update_ConfigOptions_Wagering_Availability(const std::string &pstrWageringAvailability,
                                                            const std::string &pstrGameLocation);

    // Every column of the rows of the location (trimmed); empty when it has none.
    platform::Recordset find_ConfigOptions(const std::string &pstrGameLocation);

private:
    template <typename Work> auto trapped(const char *member, Work &&work);

    long m_lngErrNumber = 0;
    std::string m_strErrDescription;
};

} // namespace administration
