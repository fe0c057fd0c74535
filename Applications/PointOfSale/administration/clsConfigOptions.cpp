#include "clsConfigOptions.h"

#include "StoreSupport_p.h"

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <core/ADOUtility.h>
#include <core/AuditRow.h>
#include <vb/Conversions.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace administration {

namespace {

constexpr const char *kNoBlowerChange = "Auto Blower did not Change.";

// The audit row after a change that succeeded, then its printed line (the notes as the twelfth
// argument). False when the row was refused: nothing is printed then.
bool auditAndPrint(core::ADOUtility &ado, platform::ComObject &printer, const std::string &code,
                   const std::string &notes, const std::string &location, const std::string &terminal,
                   const std::string &logId, const std::string &inkrolling)
{
    core::AuditRow row{code, terminal, logId, location, notes, "", ""};
    if (!core::writeAuditRow(ado, row))
        return false;
    detail::printWithNotes(printer, row, inkrolling, notes);
    return true;
}

} // namespace

template <typename Work> auto clsConfigOptions::trapped(const char *member, Work &&work)
{
    return detail::trapped("clsConfigOptions", member, m_lngErrNumber, m_strErrDescription,
                           std::forward<Work>(work));
}

std::int16_t clsConfigOptions::Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                                           const std::string &pstrTerminalNumber, const std::string &pstrLogID,
                                           const std::string &pstrMTSServer, const std::string &pstrInkrolling)
{
    return trapped("Game_On_Off", [&]() -> std::int16_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        // Readers treat anything but "Y" as wagering on; only the two switch values are stored.
        if (pstrValue != "Y" && pstrValue != "N")
            return -1;
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        if (ado.ExecuteSQL("UPDATE keno_game_config SET ShutdownGame = ? WHERE GameLocation = ?",
                           {pstrValue, pstrGameLocation}, nullptr, changed) ||
            changed == 0)
            return -1;
        const bool enabled = pstrValue == "N";
        if (!auditAndPrint(ado, *printer, enabled ? "EW" : "WD", enabled ? "Wagering Enabled" : "Wagering Disabled",
                           pstrGameLocation, pstrTerminalNumber, pstrLogID,
                           pstrInkrolling))
            return -2;
        return 0;
    });
}

std::int16_t clsConfigOptions::Update_ConfigOptions(
    const std::string &pstrMinWinGameManagerApproval, const std::string &pstrMinWinGameManagerVideo,
    const std::string &pstrMinWinNotifyOfficial, const std::string &pstrMinGameTimeOpen,
    const std::string &pstrMinAmountInAggregateCalculation, const std::string &pstrMinWaysFifty,
    const std::string &pstrMinWaysQuarter, const std::string &pstrMinWaysDime,
    const std::string &pstrMinDaysUnpaidOnTransLog, const std::string &pstrMinDaysUnpaidMultiOnTransLog,
    const std::string &pstrMinGamesOnMulti, const std::string &pstrMinDaysTransArchived,
    const std::string &pstrMaxGamesOnTicket, const std::string &pstrMaxWinSatellite, const std::string &pstrMaxWager,
    const std::string &pstrMaxAggregateWinAmount, const std::string &pstrFinishRange,
    const std::string &pstrShiftsPerDay, const std::string &pstrPaidsGenerated,
    const std::string &pstrVoidsGenerated, const std::string &pstrFirstFiscalMonth,
    const std::string &pstrCasinoName, const std::string &pstrWhereDrawPrinted,
    const std::string &pstrBallsDrawnPerGame, const std::string &pstrGameStartTime,
    const std::string &pstrGameFinishTime, const std::string &pstrNumberOfBalls,
    const std::string &pstrMaxNumsInGroup, const std::string &pstrParlayActive,
    const std::string &pstrPermutationActive, const std::string &pstrLatePayAuthRequired,
    const std::string &pstrGamesNotArchived, const std::string &pstrInkrolling,
    const std::string &pstrGameLocation, const std::string &pstrTerminalNumber, const std::string &pstrLogID,
    const std::string &pstrMTSServer, const std::string &pstrSecondsBallDrawDelayed,
    const std::string &pstrOffSiteArchive)
{
    return trapped("Update_ConfigOptions", [&]() -> std::int16_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        using Kind = detail::Value::Kind;
        // The ticket server reads the approval and satellite limits and the late-pay rule at every
        // payment; an empty one would fail them all, so those are required here.
        const std::vector<detail::Value> options{
            {"MinWinGMApproval", pstrMinWinGameManagerApproval, Kind::RequiredNumber},
            {"MinWinGMVideo", pstrMinWinGameManagerVideo, Kind::Number},
            {"MinWinOfficialNotify", pstrMinWinNotifyOfficial, Kind::Number},
            {"MinGameTimeOpen", pstrMinGameTimeOpen, Kind::Number},
            {"MinAmountInAggregateCalc", pstrMinAmountInAggregateCalculation, Kind::Number},
            {"MinWaysFifty", pstrMinWaysFifty, Kind::Number},
            {"MinWaysQuarter", pstrMinWaysQuarter, Kind::Number},
            {"MinWaysDime", pstrMinWaysDime, Kind::Number},
            {"LatePayLimit", pstrMinDaysUnpaidOnTransLog, Kind::RequiredNumber},
            {"LatePayLimitMulti", pstrMinDaysUnpaidMultiOnTransLog, Kind::Number},
            {"MinGamesOnMulti", pstrMinGamesOnMulti, Kind::Number},
            {"DaysTransArchived", pstrMinDaysTransArchived, Kind::Number},
            {"MaxGamesOnTicket", pstrMaxGamesOnTicket, Kind::Number},
            {"MaxWinSatelite", pstrMaxWinSatellite, Kind::RequiredNumber},
            {"MaxWager", pstrMaxWager, Kind::Number},
            {"MaxAggregateWinAmount", pstrMaxAggregateWinAmount, Kind::Number},
            {"GameRange", pstrFinishRange, Kind::Number},
            {"Shift", pstrShiftsPerDay, Kind::Number},
            {"NumOfPaidsGenerated", pstrPaidsGenerated, Kind::Number},
            {"NumOfVoidsGenerated", pstrVoidsGenerated, Kind::Number},
            {"FiscalYearStartMonth", pstrFirstFiscalMonth, Kind::Number},
            {"CasinoName", pstrCasinoName, Kind::Text},
            {"WhereDrawTicketPrinted", pstrWhereDrawPrinted, Kind::Number},
            {"BallsDrawnPerGame", pstrBallsDrawnPerGame, Kind::Number},
            {"GameStartTime", pstrGameStartTime, Kind::Text},
            {"GameFinishTime", pstrGameFinishTime, Kind::Text},
            {"NumberOfBalls", pstrNumberOfBalls, Kind::Number},
            {"MaxNumsInGroup", pstrMaxNumsInGroup, Kind::Number},
            {"Parlay_Active", pstrParlayActive, Kind::Text},
            {"Permutation_Active", pstrPermutationActive, Kind::Text},
            {"LatePayAuthRequired", pstrLatePayAuthRequired, Kind::RequiredText},
            {"GamesNotArchived", pstrGamesNotArchived, Kind::Number},
            {"Inkrolling", pstrInkrolling, Kind::Text},
            {"BallDrawDelaySecs", pstrSecondsBallDrawDelayed, Kind::Number},
            {"OffSiteArchive", pstrOffSiteArchive, Kind::Text},
        };
        auto values = detail::boundValues(options);
        if (!values)
            return -1;
        const std::string statement =
            "UPDATE keno_game_config SET " + detail::assignments(options) + " WHERE GameLocation = ?";
        values->emplace_back(pstrGameLocation);
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        if (ado.ExecuteSQL(statement, *values, nullptr, changed) || changed == 0)
            return -1;
        if (!auditAndPrint(ado, *printer, "UC", kNoBlowerChange, pstrGameLocation, pstrTerminalNumber,
                           pstrLogID, pstrInkrolling))
            return -2;
        return 0;
    });
}

std::int16_t clsConfigOptions::update_ConfigOptions_Game_Manager(
    const std::string &pstrAutoBoardClear, const std::string &pstrAutoCloseBoard, const std::string &pstrAutoStartGame,
    const std::string &pstrAutoBlower, const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
    const std::string &pstrLogID, const std::string &pstrInkrolling, const std::string &pstrMTSServer)
{
    return trapped("update_ConfigOptions_Game_Manager", [&]() -> std::int16_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        core::ADOUtility ado(core::Deliverable::drawhall);
        platform::Recordset stored =
            ado.OpenClientRecordSet("SELECT AutoGame FROM keno_game_config WHERE GameLocation = ?", {pstrGameLocation});
        if (stored.RecordCount() == 0)
            return -3;
        if (stored.RecordCount() > 1)
            return -4;
        std::string note = kNoBlowerChange;
        if (pstrAutoBlower != vb::Trim(vb::CStr(stored.field("AutoGame")))) {
            if (pstrAutoBlower == "2") {
                platform::Recordset master = ado.OpenClientRecordSet(
                    "SELECT rng FROM keno_terminal_config WHERE TerminalType = 'M' AND GameLocation = ?",
                    {pstrGameLocation});
                if (master.RecordCount() == 0)
                    // Without a blower the master station decides how balls are drawn; with no master
                    // station there is no source to record, so nothing is saved.
                    throw platform::ComError(3021, "clsConfigOptions.update_ConfigOptions_Game_Manager",
                                             "The location " + pstrGameLocation +
                                                 " has no master station, so the ball-draw source cannot be set.");
                note = vb::Trim(vb::CStr(master.field("rng"))) == "1" ? "Ball Draw Source = RNG"
                                                                       : "Ball Draw Source = Manual";
            } else {
                note = "Ball Draw Source = Auto Blower";
            }
        }
        const auto values = detail::boundValues({{"AutoBoardClear", pstrAutoBoardClear, detail::Value::Kind::RequiredNumber},
                                          {"AutoClose", pstrAutoCloseBoard, detail::Value::Kind::RequiredNumber},
                                          {"AutoStart", pstrAutoStartGame, detail::Value::Kind::RequiredNumber},
                                          {"AutoGame", pstrAutoBlower, detail::Value::Kind::RequiredNumber}});
        if (!values)
            return -1;
        platform::VariantList bound = *values;
        bound.emplace_back(pstrGameLocation);
        if (ado.ExecuteSQL("UPDATE keno_game_config SET AutoBoardClear = ?, AutoClose = ?, AutoStart = ?, "
                           "AutoGame = ? WHERE GameLocation = ?",
                           bound))
            return -1;
        if (!auditAndPrint(ado, *printer, "UC", note, pstrGameLocation, pstrTerminalNumber, pstrLogID,
                           pstrInkrolling))
            return -2;
        return 0;
    });
}

std::int16_t clsConfigOptions::update_ConfigOptions_Wagering_Availability(const std::string &pstrWageringAvailability,
                                                                         const std::string &pstrGameLocation)
{
    return trapped("update_ConfigOptions_Wagering_Availability", [&]() -> std::int16_t {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.ExecuteSQL("UPDATE keno_game_config SET WageringAvailability = ? WHERE GameLocation = ?",
                              {pstrWageringAvailability, pstrGameLocation})
                   ? -1
                   : 0;
    });
}

platform::Recordset clsConfigOptions::find_ConfigOptions(const std::string &pstrGameLocation)
{
    return trapped("find_ConfigOptions", [&] {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.OpenClientRecordSet("SELECT * FROM keno_game_config WHERE GameLocation = ?",
                                       {vb::Trim(pstrGameLocation)});
    });
}

} // namespace administration
