/*
 * Checks the wording the console shows for the result codes of a game close and of a verification,
 * and for big wins. The functions take plain values and return text, so no console or database is
 * set up. Each test walks a table and compares the whole text, so doubled spaces and spelling
 * count, and a mismatch prints the code or amount that caused it.
 */
#include <balldraw/ConsoleTexts.h>

#include <gtest/gtest.h>

namespace {

TEST(ConsoleTexts, CloseGameResults)
{
    // The time handed in turns up in the -4 text alone. A code with no wording of its own, here -1
    // and the empty string, gives the general message instead of an empty one.
    const struct {
        const char *code;
        std::string message;
    } cases[] = {
        {"-2", "System clock shutdown.  Game cannot be run."},
        {"-3", "Update to keno parent failed.  Game cannot be run."},
        {"-4", "Game cannot be played because state law dictates the keno game is shutdown at a specific time.  "
               "Next Game cannot be played, until the system clock is running.  The time is 03/05/2026 11:58:00 PM"},
        {"-5", "Update to game status in Keno_ball_draw table failed.  There is probably either no record in the "
               "table for this game or two records in the table for this game."},
        {"-6", "Update to t_stamp_finish in keno_ball_draw table failed."},
        {"-7", "Insert of Close Game transaction failed."},
        {"-8", "Insert of Open Game transaction failed."},
        {"-9", "There is already a game open for the next game number."},
        {"-1", "unknown error. Call system admin."},
        {"", "unknown error. Call system admin."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(balldraw::closeGameMessage(c.code, "03/05/2026 11:58:00 PM"), c.message) << c.code;
}

TEST(ConsoleTexts, VerificationFailures)
{
    // Each failure text follows this same opening. The codes are not those of the close: -1 has a
    // wording here and none there. A positive 1 is as unknown as -23.
    const std::string start = "GAME VERIFICATION FAILED.  PLEASE WRITE THIS MESSAGE DOWN AND GIVE TO ADMININISTRATOR:  ";
    const struct {
        const char *code;
        const char *text;
    } cases[] = {
        {"-1", "There are two games open.  Calculate tickets failed."},
        {"-11", "Selection of Progressive Amount from keno_wager_type returned more than one row. Calculate tickets failed."},
        {"-22", "First update to keno_parent failed."},
        {"-999", "prior to calculation of tickets."},
        {"-23", "Unknown error occurred."},
        {"1", "Unknown error occurred."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(balldraw::verificationFailureMessage(c.code), start + c.text) << c.code;
}

TEST(ConsoleTexts, BigWinNoticesByThreshold)
{
    // A threshold is reached by an equal amount, and the highest one reached is named: 1199.99
    // gives nothing, 4999 still names 1200, 5000 names 5000. The half in 25000.5 shows that a
    // fraction is printed, while whole thresholds carry no decimals.
    const balldraw::BigWinThresholds thresholds{1200, 5000, 25000.5};
    const struct {
        double amount;
        const char *notice; // null: none
    } cases[] = {
        {1199.99, nullptr},
        {1200, "Winner greater than 1200 .  Paperwork must be completed."},
        {4999, "Winner greater than 1200 .  Paperwork must be completed."},
        {5000, "Winner greater than 5000 .  Video must be observed and paperwork completed."},
        {25000.5, "Winner greater than 25000.5 .  Video must be observed and paperwork completed."},
        {100000, "Winner greater than 25000.5 .  Video must be observed and paperwork completed."},
    };
    for (const auto &c : cases) {
        const auto notice = balldraw::bigWinNotice(c.amount, thresholds);
        // An absent notice has to be really absent, not an empty text. In the other branch
        // value_or turns a missing notice into a mismatch rather than an exception.
        if (!c.notice)
            EXPECT_FALSE(notice.has_value()) << c.amount;
        else
            EXPECT_EQ(notice.value_or(""), c.notice) << c.amount;
    }
}

} // namespace
