/*
 * Turns result codes, win amounts and numbers into the wording operators read. The two code tables
 * are separate: "-2" is a clock shutdown when closing a game but a missing open game when
 * verifying one. Codes are matched as exact text, and an unlisted one gets a general message
 * instead of failing. The number helpers at the end are shared, and bigWinNotice uses amountText
 * to quote its thresholds.
 */
#include "ConsoleTexts.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace balldraw {

std::string closeGameMessage(const std::string &result, const std::string &now)
{
    // Built once, on the first call. The "-4" text ends in "The time is " because the time is
    // appended below.
    static const std::map<std::string, std::string> texts{
        {"-2", "System clock shutdown.  Game cannot be run."},
        {"-3", "Update to keno parent failed.  Game cannot be run."},
        {"-4", "Game cannot be played because state law dictates the keno game is shutdown at a specific time.  "
               "Next Game cannot be played, until the system clock is running.  The time is "},
        {"-5", "Update to game status in Keno_ball_draw table failed.  There is probably either no record in "
               "the table for this game or two records in the table for this game."},
        {"-6", "Update to t_stamp_finish in keno_ball_draw table failed."},
        {"-7", "Insert of Close Game transaction failed."},
        {"-8", "Insert of Open Game transaction failed."},
        {"-9", "There is already a game open for the next game number."},
    };
    const auto found = texts.find(result);
    if (found == texts.end())
        return "unknown error. Call system admin.";
    // Only "-4" takes the time; for the other codes now is ignored.
    return result == "-4" ? found->second + now : found->second;
}

std::string verificationFailureMessage(const std::string &code)
{
    static const std::map<std::string, std::string> texts{
        {"-1", "There are two games open.  Calculate tickets failed."},
        {"-2", "There are no games open.  Calculate tickets failed."},
        {"-3", "No pay table data returned.  Calculate tickets failed."},
        {"-4", "No ticket data returned.  Calculate tickets failed."},
        {"-5", "Update to keno child failed.  Calculate tickets failed."},
        {"-6", "Update to keno parent failed.  Calculate tickets failed."},
        {"-7", "Update to keno child failed after while loop.  Calculate tickets failed."},
        {"-8", "Special Type was written but not accounted for in the case statement.  Calculate tickets failed."},
        {"-9", "Parent had bad ticket type.  Calculate tickets failed."},
        {"-10", "Could not find the wager type in the pay table.  Calculate tickets failed."},
        {"-11", "Selection of Progressive Amount from keno_wager_type returned more than one row. Calculate "
                "tickets failed."},
        {"-12", "Update to keno_child failed.  Calculate tickets failed."},
        {"-13", "Update to keno_wager_type failed.  Calculate tickets failed."},
        {"-14", "Insert into keno_big_wins failed.  Calculate tickets failed."},
        {"-15", "Select statement in AggregateWinCheck calculation failed.  Calculate tickets failed."},
        {"-16", "Update to keno child in AggregateWinCheck failed.  Calculate tickets failed."},
        {"-17", "Update to keno_big_wins in AggregateWinCheck failed.  Calculate tickets failed."},
        {"-18", "Delete from keno_big_wins failed.  Calculate tickets failed."},
        {"-19", "Insert into keno_trans_log failed.  Calculate tickets failed."},
        {"-20", "There are multiple shift records in the keno_shift table.  Calculate tickets failed."},
        {"-21", "There is no record in the keno_shift table for this location.  Calculate tickets failed."},
        {"-22", "First update to keno_parent failed."},
        {"-999", "prior to calculation of tickets."},
    };
    // The key must match character for character: "-01" or " -1" is not "-1" and falls to the
    // unknown-error text.
    const auto found = texts.find(code);
    return "GAME VERIFICATION FAILED.  PLEASE WRITE THIS MESSAGE DOWN AND GIVE TO ADMININISTRATOR:  "
           + (found == texts.end() ? std::string("Unknown error occurred.") : found->second);
}

std::optional<std::string> bigWinNotice(double amount, const BigWinThresholds &t)
{
    // The tests climb from the lowest threshold, so they rely on approval <= video <=
    // officialNotify. With 1000, 5000 and 10000, a win of 999.99 gives no notice, 1000 the first,
    // 5000 the second and 10000 the last.
    if (amount < t.approval)
        return std::nullopt;
    // The notice quotes the threshold reached, not the amount won.
    if (amount < t.video)
        return "Winner greater than " + amountText(t.approval) + " ." + "  Paperwork must be completed.";
    if (amount < t.officialNotify)
        return "Winner greater than " + amountText(t.video) + " ." + "  Video must be observed and paperwork completed.";
    // The instruction is the same as one step lower; only the amount quoted differs.
    return "Winner greater than " + amountText(t.officialNotify) + " ."
           + "  Video must be observed and paperwork completed.";
}

std::string signedText(long long number)
{
    // to_string already writes the minus sign, so the blank takes its place for zero and above: 94
    // gives " 94", -5 gives "-5".
    return (number < 0 ? "" : " ") + std::to_string(number);
}

std::string amountText(double amount)
{
    // Whole amounts go through an integer so that no decimals or exponent appear. The 1e15 bound
    // keeps the cast within the range of long long.
    if (amount == std::floor(amount) && std::fabs(amount) < 1e15)
        return std::to_string(static_cast<long long>(amount));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written "0.3". From 1e15
    // up the text takes exponent form, as in "1e+15".
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", amount);
    return text;
}

} // namespace balldraw
