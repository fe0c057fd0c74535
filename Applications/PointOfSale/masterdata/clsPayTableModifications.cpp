/*
 * Keeps the pay table rows of a wager type and their audit trail. Creation and change pack their
 * arguments into one Row and share save, which reaches the printer, checks the input against the
 * wager type, works out the expected return, writes the row, then the audit row, and prints last.
 * Deletion removes a whole spot table at once and writes its own audit row. Callers get a code for
 * the outcomes tested here, while a ComError goes through the error member and is raised again.
 * The steps are separate statements, so an earlier write stands when a later step fails.
 */
#include "clsPayTableModifications.h"

#include "ExpectedReturn.h"

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <core/data/ADOUtility.h>
#include <core/rules/AuditRow.h>
#include <core/data/StrictNumber.h>
#include <vb/Conversions.h>

#include <optional>

namespace masterdata {

namespace {

constexpr const char *kProgressiveShare = "0"; // any other text asks for the jackpot share

// Empty when the text is not a number, so callers can tell bad input from a real zero.
std::optional<platform::Variant> number(const std::string &text)
{
    return core::strictNumber(text);
}

// Whole numbers as the row keys need them: the nearest, a half to the even neighbour.
std::optional<std::int16_t> wholeNumber(const std::string &text)
{
    // Rounding happens after the strict check: "2.5" becomes 2, "3.5" becomes 4, and text that is
    // no number stays empty instead of turning into a key.
    const auto value = number(text);
    if (!value)
        return std::nullopt;
    return vb::CInt(*value);
}

} // namespace

bool isInOrderCatchWithoutPayout(const platform::Variant &specialType, std::int16_t spotsPlayed,
                                 std::int16_t spotsCaught, double secondaryPayout)
{
    // Null is ruled out before the conversion and counts as a type whose order does not matter.
    // Trimming lets a padded "P" count as well.
    const bool orderMatters = !specialType.isNull() && vb::Trim(vb::CStr(specialType)) == "P";
    // Only the top row of the table is concerned. With 5 spots played, 5 caught and a secondary
    // payout of 0 the answer is true; with 4 caught, or a secondary payout of 1, it is false. A
    // negative payout counts as missing too.
    return orderMatters && spotsCaught == spotsPlayed && !(secondaryPayout > 0);
}

// Everything one save needs, still as the caller's text except for the ball counts. Both callers
// fill it by position from a braced list, so the member order is a contract: swapping two of the
// twelve strings here would still compile and would store values in the wrong columns.
struct clsPayTableModifications::Row {
    std::string wagerType, numOfSpots, spotsSelected, payout, secondaryPayout, rolloverValue, lastBallBonus,
        progressive, inkrolling, gameLocation, terminalNum, logId;
    std::int16_t ballsDrawn = 0, totalBalls = 0;
    std::string mtsServer;
};

// The order of the tests decides which code the caller sees when several things are wrong. For a
// change, an unreadable spot count and unsettled tickets come before the wager type; the
// progressive test comes before the remaining numbers. No pay table row is written until every
// test has passed.
std::int16_t clsPayTableModifications::save(const Row &row, bool update)
{
    // Reached first: a station that cannot print its log changes nothing.
    const auto printer = platform::CreateObjectChecked("Inkroll.clsPrint", row.mtsServer);
    core::ADOUtility ado(core::Deliverable::drawhall);

    // All conversions are made here but mostly judged further down, so an empty result must not be
    // dereferenced before its test. A request with both a bad payout and a forbidden progressive
    // share therefore returns -2, not -1.
    const auto spotsPlayed = wholeNumber(row.numOfSpots);
    const auto spotsCaught = wholeNumber(row.spotsSelected);
    const auto caughtValue = number(row.spotsSelected);
    const auto payout = number(row.payout);
    const auto secondary = number(row.secondaryPayout);
    const auto rollover = number(row.rolloverValue);
    const auto bonus = number(row.lastBallBonus);

    if (update) {
        // A ticket not yet settled is paid from this table: its rows must not move under it.
        if (!spotsPlayed)
            return -1;
        // From the unsettled tickets to their ways: a day's settled ways, which this test runs past
        // for every row, are never read. (CROSS JOIN keeps that order on SQLite.)
        const platform::Recordset unsettled = ado.OpenClientRecordSet(
            "SELECT 1 FROM keno_parent p CROSS JOIN keno_child c WHERE p.GameLocation = ? AND p.status IS NULL "
            "AND c.GameLocation = p.GameLocation AND c.TerminalNum = p.TerminalNum AND c.SeqNumber = p.SeqNumber "
            "AND c.NumOfNums = ? AND c.WagerType = ? LIMIT 1",
            {row.gameLocation, int(*spotsPlayed), row.wagerType});
        // The query stops at its first match, so the count is 0 or 1 and one open ticket is enough
        // to block the change.
        if (unsettled.RecordCount() > 0)
            return -4;
    }

    platform::Recordset wager = ado.OpenClientRecordSet(
        "SELECT BaseUOM, ProgressiveFlag, SpecialType FROM keno_wager_type WHERE WagerType = ? AND GameLocation = ?",
        {row.wagerType, row.gameLocation});
    // Base unit, progressive flag and special type are all read from this one row. With no row
    // there is nothing to read, and with several it would be unclear which one applies.
    if (wager.RecordCount() != 1)
        return -1;
    const platform::Variant baseUOM = wager.field("BaseUOM");
    const std::string progressiveFlag = vb::Trim(vb::CStr(wager.field("ProgressiveFlag")));
    // The comparison is with the exact text: "0" passes whatever the flag says, while "1" passes
    // with the flag "Y" and returns -2 with "N".
    if (row.progressive != kProgressiveShare && progressiveFlag != "Y")
        return -2;
    // From here on the optionals may be dereferenced. The unrounded caught value needs no test of
    // its own, because it comes from the same text and the same check as spotsCaught.
    if (!spotsPlayed || !spotsCaught || !payout || !secondary || !rollover || !bonus)
        return -1;
    // An order-matters wager type pays the catch of every spot in the order drawn from the
    // secondary payout of its top row: without one, the game's calculation cannot settle it.
    if (isInOrderCatchWithoutPayout(wager.field("SpecialType"), *spotsPlayed, *spotsCaught, vb::CDbl(*secondary)))
        return -1;

    // The limit is tested on the number before rounding: 20.4 gives a return of 0.0, although its
    // row key is 20. Up to 20, the calculation takes the rounded counts, the payout, the wager
    // type's base unit and the two ball counts.
    const double expectedReturn =
        vb::CDbl(*caughtValue) > 20
            ? 0.0
            : CalcExpectedReturn(vb::CDbl(*payout), vb::CDbl(baseUOM), *spotsCaught, *spotsPlayed, row.ballsDrawn,
                                 row.totalBalls);

    long changed = 0;
    bool refused = false;
    if (update) {
        // The spot counts in SET and WHERE are the same values, so a change cannot move a row to
        // another catch; a different count looks for a different row. The base unit is copied
        // afresh from the wager type, which brings the row into line with it.
        refused = ado.ExecuteSQL(
            "UPDATE keno_pay_table SET WagerType = ?, NumofSpotsPlayed = ?, NumOfSpotsPosted = ?, BaseUOM = ?, "
            "PayoutPerUOM = ?, PayoutPerUOMSecondary = ?, RolloverValue = ?, LastBallBonus = ?, Progressive = ?, "
            "ExpectedReturn = ? WHERE WagerType = ? AND NumofSpotsPlayed = ? AND NumOfSpotsPosted = ? "
            "AND GameLocation = ?",
            {row.wagerType, int(*spotsPlayed), int(*spotsCaught), baseUOM, *payout, *secondary, *rollover, *bonus,
             row.progressive, expectedReturn, vb::Trim(row.wagerType), int(*spotsPlayed), int(*spotsCaught),
             vb::Trim(row.gameLocation)},
            nullptr, changed);
        // A row that is not there was not changed: no audit row may say it was.
        refused = refused || changed == 0;
    } else {
        // No look-up for an existing row comes first. A second row for the same catch reaches this
        // statement and comes back as a refusal.
        refused = ado.ExecuteSQL(
            "INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
            "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, Progressive, ExpectedReturn, GameLocation) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {row.wagerType, int(*spotsPlayed), int(*spotsCaught), baseUOM, *payout, *secondary, *rollover, *bonus,
             row.progressive, expectedReturn, row.gameLocation});
    }
    if (refused)
        return -1;

    // The detail joins the spot count and the wager type as the caller typed them, not as rounded
    // or trimmed: "5" and "A" give "5A".
    core::AuditRow audit{update ? "UP" : "NP", row.terminalNum, row.logId, row.gameLocation,
                         row.numOfSpots + row.wagerType, {}, {}};
    // The pay table row is already stored at this point and is not taken back, so -3 must not be
    // treated as "nothing happened" and simply sent again.
    if (!core::writeAuditRow(ado, audit))
        return -3;
    // Printing comes last so that paper never shows an entry the audit table lacks.
    core::printAuditRow(*printer, audit, row.inkrolling);
    return 0;
}

std::int16_t clsPayTableModifications::create_PayTable(
    const std::string &pstrWagerType, const std::string &pstrNumOfSpots, const std::string &pstrSpotsSelected,
    const std::string &pstrPayout, const std::string &pstrSecondaryPayout, const std::string &pstrRolloverValue,
    const std::string &pstrLastBallBonus, const std::string &pstrProgressive, const std::string &pstrInkrolling,
    const std::string &pstrGameLocation, const std::string &pstrTerminalNum, const std::string &pstrLogID,
    std::int16_t pintBallsDrawn, std::int16_t pintTotalBalls, const std::string &pstrMTSServer)
{
    try {
        return save({pstrWagerType, pstrNumOfSpots, pstrSpotsSelected, pstrPayout, pstrSecondaryPayout,
                     pstrRolloverValue, pstrLastBallBonus, pstrProgressive, pstrInkrolling, pstrGameLocation,
                     pstrTerminalNum, pstrLogID, pintBallsDrawn, pintTotalBalls, pstrMTSServer},
                    false);
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsPayTableModifications.create_PayTable");
    }
}

std::int16_t clsPayTableModifications::Update_PayTable(
    const std::string &pstrWagerType, const std::string &pstrNumOfSpots, const std::string &pstrSpotsSelected,
    const std::string &pstrPayout, const std::string &pstrSecondaryPayout, const std::string &pstrRolloverValue,
    const std::string &pstrLastBallBonus, const std::string &pstrProgressive, const std::string &pstrInkrolling,
    const std::string &pstrGameLocation, const std::string &pstrTerminalNum, const std::string &pstrLogID,
    std::int16_t pintBallsDrawn, std::int16_t pintTotalBalls, const std::string &pstrMTSServer)
{
    try {
        // The same fields in the same order as for a creation; the flag alone selects the UPDATE
        // and the test for unsettled tickets.
        return save({pstrWagerType, pstrNumOfSpots, pstrSpotsSelected, pstrPayout, pstrSecondaryPayout,
                     pstrRolloverValue, pstrLastBallBonus, pstrProgressive, pstrInkrolling, pstrGameLocation,
                     pstrTerminalNum, pstrLogID, pintBallsDrawn, pintTotalBalls, pstrMTSServer},
                    true);
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsPayTableModifications.Update_PayTable");
    }
}

std::int16_t clsPayTableModifications::delete_PayTable(const std::string &pstrWagerType,
                                                       const std::string &pstrNumOfSpots,
                                                       const std::string &pstrGameLocation,
                                                       const std::string &pstrTerminalNum,
                                                       const std::string &pstrLogID)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        platform::Recordset wager = ado.OpenClientRecordSet(
            "SELECT ProgressiveAmount FROM keno_wager_type WHERE WagerType = ? AND GameLocation = ?",
            {vb::Trim(pstrWagerType), vb::Trim(pstrGameLocation)});
        // No row or no amount raises here: a table is never deleted on an amount nobody read.
        const double amount = vb::CDbl(wager.field("ProgressiveAmount"));
        const auto spotsPlayed = wholeNumber(pstrNumOfSpots);
        // An amount of 250 stops the deletion, and so does a spot count such as "abc"; an amount
        // of 0 with "5" goes on.
        if (amount != 0 || !spotsPlayed)
            return -1;
        // The number of spots caught is left out of the condition on purpose: one call removes the
        // rows of every catch for this spot count.
        if (ado.ExecuteSQL("DELETE FROM keno_pay_table WHERE WagerType = ? AND NumofSpotsPlayed = ? "
                           "AND GameLocation = ?",
                           {vb::Trim(pstrWagerType), int(*spotsPlayed), vb::Trim(pstrGameLocation)}))
            return -1;
        core::AuditRow audit{"DP", pstrTerminalNum, pstrLogID, pstrGameLocation, pstrNumOfSpots + pstrWagerType,
                             {}, {}};
        // The rows are already gone when this is written, so -3 reports a missing audit entry and
        // not a deletion that failed.
        return core::writeAuditRow(ado, audit) ? 0 : -3;
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsPayTableModifications.delete_PayTable");
    }
}

platform::Recordset clsPayTableModifications::find_PayTable(const std::string &pstrWagerType,
                                                            const std::string &pstrNumOfSpots,
                                                            const std::string &pstrGameLocation)
{
    try {
        // Rounded the same way as in save, so "4.5" finds the rows that were stored under 4.
        const auto spotsPlayed = wholeNumber(pstrNumOfSpots);
        core::ADOUtility ado(core::Deliverable::drawhall);
        // A spot count that is not a number matches no table (-1 is no spot count).
        return ado.OpenClientRecordSet("SELECT * FROM keno_pay_table WHERE WagerType = ? AND NumofSpotsPlayed = ? "
                                       "AND GameLocation = ? ORDER BY NumOfSpotsPosted",
                                       {vb::Trim(pstrWagerType), spotsPlayed ? int(*spotsPlayed) : -1,
                                        vb::Trim(pstrGameLocation)});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsPayTableModifications.find_PayTable");
    }
}

} // namespace masterdata
