/*
 * Reads and changes a location's row of keno_game_config and records the changes that need an
 * audit trail. Each public member hands its work as a lambda to trapped, which keeps the last
 * error on the object and raises it again under the member's name. The audited members obtain the
 * printer first, check their input, run the update and then pass their notes to auditAndPrint. In
 * the configuration save one list of options drives the SELECT, the UPDATE, the bound values and
 * the change notes, so its order ties them together.
 */
#include "clsConfigOptions.h"

#include "StoreSupport_p.h"

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <core/data/ADOUtility.h>
#include <core/rules/AuditRow.h>
#include <core/rules/GameHours.h>
#include <core/rules/UnfinishedDayEnd.h>
#include <core/KenoCodes.h>
#include <vb/Conversions.h>

#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace administration {

namespace {

// The game manager save starts from this note and replaces it only when the ball-draw source
// changes.
constexpr const char *kNoBlowerChange = "Auto Blower did not Change.";
// Stands in for an empty list of change notes, so that a configuration save leaves an audit row in
// either case.
constexpr const char *kNothingChanged = "Configuration Options saved without a change.";

// The audit row after a change that succeeded, then its printed line (the notes as the twelfth
// argument). False when the row was refused: nothing is printed then.
bool auditAndPrint(core::ADOUtility &ado, platform::ComObject &printer, const std::string &code,
                   const std::string &notes, const std::string &location, const std::string &terminal,
                   const std::string &logId, const std::string &inkrolling)
{
    // AuditRow takes terminal, log id and location in that order, while this function receives
    // location, terminal and log id. All are strings, so a mix-up would compile and file the row
    // under the wrong place.
    core::AuditRow row{code, terminal, logId, location, notes, "", ""};
    if (!core::writeAuditRow(ado, row))
        return false;
    // Printing comes last because the paper line must not show a change that has no row in the
    // table.
    detail::printWithNotes(printer, row, inkrolling, notes);
    return true;
}

// How the audit rows of a saved configuration name each option: as the screen labels it.
struct OptionName {
    // Must be spelled exactly as in the option list of Update_ConfigOptions, since the label is
    // found by this text.
    const char *column;
    const char *label;
};
// Searched by column name, so the order here is free and need not follow the option list.
constexpr OptionName kOptionNames[] = {
    {"MinWinGMApproval", "Min Win Game Manager Approval"},
    {"MinWinGMVideo", "Min Win Game Manager Video"},
    {"MinWinOfficialNotify", "Min Win Notify Official"},
    {"MinGameTimeOpen", "Min Game Time Open"},
    {"MinAmountInAggregateCalc", "Min Amount In Aggregate Calculation"},
    {"MinWaysFifty", "Min Ways Fifty"},
    {"MinWaysQuarter", "Min Ways Quarter"},
    {"MinWaysDime", "Min Ways Dime"},
    {"LatePayLimit", "Min Days Unpaid on Trans Log"},
    {"LatePayLimitMulti", "Min Days Unpaid Multi On Trans Log"},
    {"MinGamesOnMulti", "Min Games On Multi"},
    {"DaysTransArchived", "Min Days Trans Archived"},
    {"MaxGamesOnTicket", "Max Games On Ticket"},
    {"MaxWinSatelite", "Max Win Satellite"},
    {"MaxWager", "Max Wager"},
    {"MaxAggregateWinAmount", "Max Aggregate Win Amount"},
    {"GameRange", "Game Range Finish"},
    {"Shift", "Shifts Per Day"},
    {"NumOfPaidsGenerated", "Number of Paids Generated"},
    {"NumOfVoidsGenerated", "Number of Voids Generated"},
    {"FiscalYearStartMonth", "First Fiscal Month of Year"},
    {"CasinoName", "Casino Name"},
    {"WhereDrawTicketPrinted", "Number of Draws Printed"},
    {"BallsDrawnPerGame", "Balls Drawn Per Game"},
    {"GameStartTime", "Game Start Time"},
    {"GameFinishTime", "Game Finish Time"},
    {"NumberOfBalls", "Number Of Balls"},
    {"MaxNumsInGroup", "Max Numbers in a Group"},
    {"Parlay_Active", "Parlay Active"},
    {"Permutation_Active", "Permutation Active"},
    {"LatePayAuthRequired", "Late Pay Authorization Required"},
    {"GamesNotArchived", "Games Not Archived"},
    {"Inkrolling", "Log Priniting"}, // the screen's labels, spelling included
    {"BallDrawDelaySecs", "Seconds Ball Draw Delayed"},
    {"OffSiteArchive", "Off Site Archving"},
};

const char *optionLabel(const char *column)
{
    // The string_view makes this a comparison of characters; comparing the two const char pointers
    // would compare addresses.
    for (const OptionName &name : kOptionNames)
        if (std::string_view(name.column) == column)
            return name.label;
    // An option without an entry in the table is still named in its note, by its column.
    return column;
}

// Decides both how changeNotes compares a column and which texts Update_ConfigOptions refuses as
// unreadable, so a further game hour column has to be added here to get either treatment.
bool isTimeOfDay(const char *column)
{
    return std::string_view(column) == "GameStartTime" || std::string_view(column) == "GameFinishTime";
}

// The audit notes of a save: one per option whose stored value it changes, naming the option with
// its value before and after, so that the Exceptions report shows what a manager changed (a limit
// lowered from 1500 to 10 reads "Min Win Game Manager Approval changed from 1500 to 10."). A
// number is compared as a number, so 1500 saved over 1500.00 is no change, and a game hour as the
// sale reads it, so 8:00 saved over 08:00:00 is none either.
std::vector<std::string> changeNotes(const std::vector<detail::Value> &options, const platform::VariantList &bound,
                                     const platform::Recordset &before)
{
    // Expects bound to hold the values of options in the same order, and before to stand on the
    // location's row with each of those columns selected. The caller meets this by building all
    // three from one list.
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const platform::Variant &old = before.field(options[i].column);
        const platform::Variant &now = bound[i];
        const bool number =
            options[i].kind == detail::Value::Kind::Number || options[i].kind == detail::Value::Kind::RequiredNumber;
        // Nulls are settled first, so the conversions below see two real values: null over null is
        // no change, null against a value is one. A stored hour that cannot be read falls through
        // to the plain text comparison, so replacing it with a readable one is noted as a change.
        bool same;
        if (old.isNull() || now.isNull())
            same = old.isNull() && now.isNull();
        else if (number)
            same = vb::CDbl(old) == vb::CDbl(now);
        else if (isTimeOfDay(options[i].column) && core::gameHourMinute(vb::CStr(old)))
            same = core::gameHourMinute(vb::CStr(old)) == core::gameHourMinute(vb::CStr(now));
        else
            same = vb::CStr(old) == vb::CStr(now);
        if (same)
            continue;
        // Quotes keep an empty or blank text visible in the note, while numbers stand bare.
        // Clearing a wager limit of 100 therefore reads "Max Wager changed from 100 to nothing."
        const auto shown = [number](const platform::Variant &value) {
            if (value.isNull())
                return std::string("nothing");
            return number ? vb::CStr(value) : "\"" + vb::CStr(value) + "\"";
        };
        // An hour is shown as its full text, although it was compared by hour and minute only.
        notes.push_back(std::string(optionLabel(options[i].column)) + " changed from " + shown(old) + " to " +
                        shown(now) + ".");
    }
    return notes;
}

} // namespace

// The two error fields go along by reference, so they stay filled on the object after the
// exception has left. The auto return type is deduced from the body, so this definition has to
// stand before the members that call it. The work's own return type becomes the member's, which is
// why lambdas with several returns state std::int16_t.
template <typename Work> auto clsConfigOptions::trapped(const char *member, Work &&work)
{
    return detail::trapped("clsConfigOptions", member, m_lngErrNumber, m_strErrDescription,
                           std::forward<Work>(work));
}

// The column says whether the game is shut down, so the switch reads the other way round from
// wagering: "N" enables it and "Y" disables it.
std::int16_t clsConfigOptions::Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                                           const std::string &pstrTerminalNumber, const std::string &pstrLogID,
                                           const std::string &pstrMTSServer, const std::string &pstrInkrolling)
{
    return trapped("Game_On_Off", [&]() -> std::int16_t {
        // Comes before the check of the value, so an unreachable printing host raises an error
        // even for a value that would give -1.
        const auto printer = detail::logPrinter(pstrMTSServer);
        // Readers treat anything but "Y" as wagering on; only the two switch values are stored.
        if (pstrValue != "Y" && pstrValue != "N")
            return -1;
        core::ADOUtility ado(core::Deliverable::drawhall);
        const bool enabled = pstrValue == "N";
        // A day end cut short between its steps is still the location's business day: its run
        // again finishes it, rather than ending a second day, only while wagering stays off.
        long changed = 0;
        // When wagering is switched on, the day-end condition joins the WHERE of the update
        // itself, so that the check and the write are one statement. Switching it off carries no
        // such condition. A true result from ExecuteSQL means the statement failed; changed tells
        // how many rows it reached.
        if (ado.ExecuteSQL("UPDATE keno_game_config SET ShutdownGame = ? WHERE GameLocation = ?" +
                               (enabled ? core::notInUnfinishedDayEnd(ado) : std::string()),
                           {pstrValue, pstrGameLocation}, nullptr, changed))
            return -1;
        // No row reached has two possible causes when enabling: the location has no row, or its
        // day end is unfinished. The second question tells them apart, so the caller can be given
        // kWageringHeldForDayEnd instead of a plain -1. When disabling, only the missing row
        // remains.
        if (changed == 0)
            return enabled && core::inUnfinishedDayEnd(ado, pstrGameLocation) ? core::kWageringHeldForDayEnd : -1;
        if (!auditAndPrint(ado, *printer, enabled ? "EW" : "WD", enabled ? "Wagering Enabled" : "Wagering Disabled",
                           pstrGameLocation, pstrTerminalNumber, pstrLogID,
                           pstrInkrolling))
            return -2;
        return 0;
    });
}

// Works in a fixed order: bind and check the texts, read the stored row, work out the notes,
// update, then audit. Every refusal with -1 comes before the first audit row. All parameters are
// strings matched by position, so swapped arguments compile unnoticed; the last two options stand
// behind the server name, apart from the rest.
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
        // Left non-const because the location is appended later. Hours are bound here as plain
        // text without a look at their form, which is why a separate check follows.
        auto values = detail::boundValues(options);
        if (!values)
            return -1;
        // The sale and the close read the game hours at every call: a time they cannot read would
        // refuse every sale, so it is never stored.
        for (const detail::Value &option : options)
            if (isTimeOfDay(option.column) && !core::gameHourMinute(option.text))
                return -1;
        // Column names come from the fixed list above and the typed values travel only through the
        // question marks, with one more marker at the end for the location.
        const std::string statement =
            "UPDATE keno_game_config SET " + detail::assignments(options) + " WHERE GameLocation = ?";
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The old values have to be fetched before the update overwrites them, and with the same
        // column list, because changeNotes looks up each option's column in this row.
        const platform::Recordset before = ado.OpenClientRecordSet(
            "SELECT " + detail::columnList(options) + " FROM keno_game_config WHERE GameLocation = ?",
            {pstrGameLocation});
        if (before.RecordCount() == 0)
            return -1;
        // Compares the bound values instead of the typed texts, so the notes describe what the
        // update is about to store.
        const std::vector<std::string> notes = changeNotes(options, *values, before);
        // Fills the marker of the WHERE clause and so has to come after all option values.
        values->emplace_back(pstrGameLocation);
        long changed = 0;
        // A row that was there for the read can be gone by now; an update that reaches none is
        // then refused instead of being audited as a save.
        if (ado.ExecuteSQL(statement, *values, nullptr, changed) || changed == 0)
            return -1;
        // One audit row per option changed, each a line of its own on the report and the log
        // printer; a save that changed nothing is recorded as such.
        for (const std::string &note : notes.empty() ? std::vector<std::string>{kNothingChanged} : notes)
            if (!auditAndPrint(ado, *printer, "UC", note, pstrGameLocation, pstrTerminalNumber, pstrLogID,
                               pstrInkrolling))
                return -2;
        // Reached only when every note has its audit row. With three notes and the second refused,
        // the first is already written and printed, the third is not tried, and the result is -2
        // with the new options in place.
        return 0;
    });
}

// Compares who draws the balls before and after the save, and from that derives both the AutoGame
// value to store and the audit note. The three timing settings are simply replaced.
std::int16_t clsConfigOptions::update_ConfigOptions_Game_Manager(
    const std::string &pstrAutoBoardClear, const std::string &pstrAutoCloseBoard, const std::string &pstrAutoStartGame,
    const std::string &pstrAutoBlower, const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
    const std::string &pstrLogID, const std::string &pstrInkrolling, const std::string &pstrMTSServer)
{
    return trapped("update_ConfigOptions_Game_Manager", [&]() -> std::int16_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        core::ADOUtility ado(core::Deliverable::drawhall);
        // Read before the update because the note and the value to keep both depend on the stored
        // setting.
        platform::Recordset stored =
            ado.OpenClientRecordSet("SELECT AutoGame FROM keno_game_config WHERE GameLocation = ?", {pstrGameLocation});
        if (stored.RecordCount() == 0)
            return -3;
        if (stored.RecordCount() > 1)
            return -4;
        // Trimmed so that a padded column compares and is stored again without its blanks.
        const std::string storedAutoGame = vb::Trim(vb::CStr(stored.field("AutoGame")));
        // Reducing both codes to yes or no lets different codes with the same meaning count as no
        // change.
        const bool blowerBefore = core::blowerDraws(storedAutoGame);
        const bool blowerAfter = core::blowerDraws(pstrAutoBlower);
        // Without a blower the master station decides how balls are drawn.
        const auto masterSource = [&]() -> std::optional<std::string> {
            // Runs only when the source changes, since the lambda is called in those two branches
            // alone. No result means there is no master station; the branches treat that
            // differently.
            platform::Recordset master = ado.OpenClientRecordSet(
                "SELECT rng FROM keno_terminal_config WHERE TerminalType = 'M' AND GameLocation = ?", {pstrGameLocation});
            if (master.RecordCount() == 0)
                return std::nullopt;
            // Only "1" counts as the random number generator; another value is recorded as Manual.
            return vb::Trim(vb::CStr(master.field("rng"))) == "1" ? "RNG" : "Manual";
        };
        std::string note = kNoBlowerChange;
        // A save that keeps the source keeps the stored value too: a new site's 0 means no blower
        // as 2 does, and a screen saved without an edit changes nothing.
        std::string autoGame = pstrAutoBlower;
        // With 0 stored and "2" sent, both sides are without a blower, so 0 is written back and
        // the note stays kNoBlowerChange. An empty stored value has nothing worth keeping, so the
        // screen's value is taken.
        if (blowerBefore == blowerAfter) {
            if (!storedAutoGame.empty())
                autoGame = storedAutoGame;
        } else if (!blowerAfter) {
            // Switching the blower off makes the master station's setting the new source, so it
            // must be known before anything is stored.
            const auto source = masterSource();
            if (!source)
                // With no master station there is no source to record, so nothing is saved.
                throw platform::ComError(3021, "clsConfigOptions.update_ConfigOptions_Game_Manager",
                                         "The location " + pstrGameLocation +
                                             " has no master station, so the ball-draw source cannot be set.");
            note = "Ball Draw Source = " + *source + " (was Auto Blower)";
        } else {
            // Here the master station supplies only the "was" part of the note, so a location
            // without one is recorded as Manual and the save goes on.
            note = "Ball Draw Source = Auto Blower (was " + masterSource().value_or("Manual") + ")";
        }
        // All four are required, so a blank setting refuses the save while "0" passes as a number.
        // The check covers a kept AutoGame too: a stored value that does not read as a number
        // gives -1. The order must match the markers of the handwritten UPDATE below.
        const auto values = detail::boundValues({{"AutoBoardClear", pstrAutoBoardClear, detail::Value::Kind::RequiredNumber},
                                          {"AutoClose", pstrAutoCloseBoard, detail::Value::Kind::RequiredNumber},
                                          {"AutoStart", pstrAutoStartGame, detail::Value::Kind::RequiredNumber},
                                          {"AutoGame", autoGame, detail::Value::Kind::RequiredNumber}});
        if (!values)
            return -1;
        // A copy, because the checked values are const and the location still has to be added for
        // the WHERE clause.
        platform::VariantList bound = *values;
        bound.emplace_back(pstrGameLocation);
        // The rows reached are not counted here; the read above has already established that the
        // location has exactly one.
        if (ado.ExecuteSQL("UPDATE keno_game_config SET AutoBoardClear = ?, AutoClose = ?, AutoStart = ?, "
                           "AutoGame = ? WHERE GameLocation = ?",
                           bound))
            return -1;
        // Each stored save gets its audit row, also one that leaves the source alone, and the note
        // speaks of the ball-draw source only.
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
        // The value is bound as given, without a check against a list of permitted ones. A true
        // result means that the statement failed, hence -1 on that side.
        return ado.ExecuteSQL("UPDATE keno_game_config SET WageringAvailability = ? WHERE GameLocation = ?",
                              {pstrWageringAvailability, pstrGameLocation})
                   ? -1
                   : 0;
    });
}

// The location is trimmed in this member only; the writing members bind it as passed.
platform::Recordset clsConfigOptions::find_ConfigOptions(const std::string &pstrGameLocation)
{
    return trapped("find_ConfigOptions", [&] {
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The recordset goes on to the caller while ado ends with this lambda, so it has to be one
        // that holds its rows without the connection object.
        return ado.OpenClientRecordSet("SELECT * FROM keno_game_config WHERE GameLocation = ?",
                                       {vb::Trim(pstrGameLocation)});
    });
}

} // namespace administration
