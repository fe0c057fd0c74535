#pragma once

#include <component/Recordset.h>

#include <cstdint>
#include <optional>
#include <vector>
#include <string>

namespace administration {

// The station rows of keno_terminal_config as the terminal screen keeps them: find, add, change and
// retire. Every station finds its settings in its row at start-up. An object lives for one button
// press and keeps nothing between calls.
//
// Terminal numbers are whole numbers: a writing member refuses any other text with -1 before it
// writes anything, find_terminal raises. Values are bound, numbers as numbers (core::strictNumber);
// an empty number is stored as no value, one that does not read as a number gives -1. Results
// widen to 32 bits so that terminal numbers past 32767 come back whole.
//
// create_terminal and Update_terminal create the log printing server on pstrMTSServer first (a
// host that cannot serve it stops them before anything is written), then write their audit row
// (NT, UT) to keno_trans_log as a separate statement and print it. Failures other than the coded
// results raise ComError with the source "clsTerminalConfig.<member>".
class clsTerminalConfig {
public:
    // Retires the terminal (Active "N"); the row stays, and a UT row "Retired Terminal = 13" names
    // the administrator who approved it and the station it was done at. 0 done (or no such row), -1
    // refused, -2 retired but the audit row failed.
    std::int32_t delete_terminal(const std::string &pstrTerminalNum, const std::string &pstrGameLocation,
                                 const std::string &pstrLogID = "", const std::string &pstrTerminalNumUser = "");

    // Rewrites every settings column of the row. The terminal number after success; -1 refused;
    // -2 changed but the audit row failed (nothing printed); -3 another master exists at the
    // location; -4 no such terminal at the location; -5 two or more. The audit notes say whether
    // the ball-draw source changed with the rng flag, and each field changed from what to what
    // ("TerminalType from W to S"; "nothing changed").
    std::int32_t Update_terminal(
        const std::string &pstrIPAddress, const std::string &pstrGateway, const std::string &pstrSubNetMask,
        const std::string &pstrKenoType, const std::string &pstrTerminalType, const std::string &pstrParentIPAddress,
        const std::string &pstrSecondsBetweenBallDraw, const std::string &pstrDefaultKenoType,
        const std::string &pstrTerminalLocation, const std::string &pstrActive,
        const std::string &pstrAllowWriterDrawerReports, const std::string &pstrRNG, const std::string &pstrRNGWhere,
        const std::string &pstrTerminalNum, const std::string &pstrInkrolling, const std::string &pstrGameLocation,
        const std::string &pstrProdMTSServer, const std::string &pstrDevMTSServer,
        const std::string &pstrProdReportServer, const std::string &pstrDevReportServer,
        const std::string &pstrPostGameScreenFlag, const std::string &pstrPostGameScreenStart,
        const std::string &pstrPostGameScreenShowTime, const std::string &pstrNumOfAnimations,
        const std::string &pstrHostName, const std::string &pstrNumOfMonitors, const std::string &pstrEnableScreen,
        const std::string &pstrPrinterSpeed, const std::string &pstrPrinterHeat, const std::string &pstrSideBarCode,
        const std::string &pstrStandAlone, const std::string &pstrPrinterParameter, const std::string &pstrKenoBoard,
        const std::string &pstrLogID, const std::string &pstrTerminalNumUser, const std::string &pstrMTSServer,
        const std::string &pstrVCR, const std::string &pstrTopTenWinners);

    // Adds a station; pstrTerminalNum is the administrator's own station. The new terminal number;
    // -1 refused; -2 added but the audit row failed; -3 the location already has a master (retired
    // ones count). The statement, with its values written in, is left in <debug folder>insert.txt.
    std::int32_t create_terminal(
        const std::string &pstrIPAddress, const std::string &pstrGateway, const std::string &pstrSubNetMask,
        const std::string &pstrKenoType, const std::string &pstrTerminalType, const std::string &pstrParentIPAddress,
        const std::string &pstrSecondsBetweenBallDraw, const std::string &pstrDefaultKenoType,
        const std::string &pstrTerminalLocation, const std::string &pstrActive,
        const std::string &pstrAllowWriterDrawerReports, const std::string &pstrRNG, const std::string &pstrRNGWhere,
        const std::string &pstrInkrolling, const std::string &pstrGameLocation, const std::string &pstrProdMTSServer,
        const std::string &pstrDevMTSServer, const std::string &pstrProdReportServer,
        const std::string &pstrDevReportServer, const std::string &pstrPostGameScreenFlag,
        const std::string &pstrPostGameScreenStart, const std::string &pstrPostGameScreenShowTime,
        const std::string &pstrNumOfAnimations, const std::string &pstrHostName, const std::string &pstrNumOfMonitors,
        const std::string &pstrEnableScreen, const std::string &pstrPrinterSpeed, const std::string &pstrPrinterHeat,
        const std::string &pstrSideBarCode, const std::string &pstrStandAlone, const std::string &pstrPrinterParameter,
        const std::string &pstrKenoBoard, const std::string &pstrLogID, const std::string &pstrTerminalNum,
        const std::string &pstrMTSServer, const std::string &pstrVCR, const std::string &pstrTopTenWinners);

    // Every column of the terminal's rows at the location (retired ones too); empty when none.
    platform::Recordset find_terminal(const std::string &pstrTerminalNum, const std::string &pstrGameLocation);
};

// An update of a station's row (Update_terminal's arguments, as it takes them) that only an
// administrator's approval lets through: any change of the master's row, a row made the master or
// given another type, retired, or its random-number draw switched. What the approval box shows and
// the approval binds: "station 13: TerminalType from W to S; Active from A to N". None: an update of
// none of these, one that changes nothing, or of a row not there once.
std::optional<std::string> terminalAdministratorChange(const std::vector<std::string> &args);
// A station's retirement, as its approval box shows it: "station 13: retired".
std::string terminalRetirement(long long terminal);

} // namespace administration
