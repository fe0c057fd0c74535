/*
 * Drives ticket payments, manager approvals, voids and cash records through the component's
 * members, then checks both the answer and the rows left in the database. A typical test sells a
 * ticket in one game, writes its winnings straight into the ticket tables instead of drawing
 * balls, opens a later game and then presents the ticket. The sale fixes the ticket's first game
 * and the game open at presentation decides how many games are over, so the order of these steps
 * matters. Answers are texts of fields joined by '+', or a bare negative code. Refused calls are
 * also checked for what they must leave untouched.
 */
#include "QuillmarkFixture.h"

#include <Purgewell/clsPurgewell.h>

#include <fstream>
#include <functional>

namespace {

// The helpers carry a ticket from sale to settlement. soldTicket leaves the sale's own game open,
// so a test must open a later one itself before a payment can find the ticket's games over.
class SettlementTest : public QuillmarkTest {
protected:
    // Sells the 4.00-a-game way ticket at station 12 while absGame is open; answers its number.
    std::string soldTicket(int games, long long absGame = 10, const char *ticketType = "S")
    {
        // The game must be opened before the sale, because the ticket's first game is the one open
        // when it is sold.
        openGame(absGame);
        const std::string sale = sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, games, {ticketType});
        // The number is the four-digit station, a space and the sequence. Later calls present the
        // ticket in this form, and the station part stays 12 wherever the ticket is paid.
        return "0012 " + sequenceOf(sale);
    }
    // Skips the five characters "0012 ", so it works only for numbers with a four-digit station
    // part.
    long long seqOf(const std::string &number) { return std::stoll(number.substr(5)); }
    // What the ticket has won so far, on its 3-spot way, and its status.
    void settleGames(const std::string &number, double won, const char *status = "F", double bonus = 0)
    {
        // Only the child row with three numbers gets the winnings, so the ticket's total is
        // exactly the amount given here.
        m_db.exec("update keno_child set ValueOfTicket = ?, LastBallBonus = ? where SeqNumber = ? and NumOfNums = 3",
                  {won, bonus, seqOf(number)});
        // A null status leaves the header as the sale stored it, with no status, which is how the
        // void tests present a ticket still in play.
        if (status)
            m_db.exec("update keno_parent set status = ? where SeqNumber = ?", {status, seqOf(number)});
    }
    // The station's own limits are passed wide open: only the location's configuration counts.
    // Writer 5 pays and voids at the station it has logged on at.
    std::string pay(const std::string &number, const char *terminal = "12")
    {
        // The member checks that the writer is logged on at the station named in the call, so the
        // log-on has to follow the terminal from case to case.
        logOn(5, std::stoll(terminal));
        // The ticket number goes in enciphered and the answer comes back enciphered, hence enc on
        // the argument and dec on the result.
        return dec(call("paid_ticket", {enc(number), "5", 999, terminal, "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    }
    std::string voidTicket(const std::string &number, const char *terminal = "12")
    {
        logOn(5, std::stoll(terminal));
        return dec(call("void_ticket", {enc(number), "5", 999, terminal, "N", 1e9, 1e9, 1e9, "M", kLocation}));
    }
    std::string approve(const std::string &number, const char *approver, int level = 999)
    {
        // Unlike a payment or a void, an approval answers in plain text, so nothing is deciphered
        // here. The level is only what the caller claims; the approval test shows that it is not
        // what gets stored.
        return call("gmauthorize_ticket", {enc(number), approver, "2", level, kLocation}).text();
    }
    long long authorized(const std::string &number)
    {
        // 0 means no approval was asked for, -1 that a refused payment is waiting for one, and any
        // other value is the level of the approver, such as 300.
        return count("select authorized from keno_parent where SeqNumber = ?", {seqOf(number)});
    }
    // Without a '+' rfind gives npos, and npos + 1 wraps to 0, so a bare code comes back whole.
    std::string lastField(const std::string &text) { return text.substr(text.rfind('+') + 1); }
};

} // namespace

TEST_F(SettlementTest, PaysFinishedWinnersByTheirLatenessAndTheLocationsLimits)
{
    const struct {
        const char *name;
        int games;
        long long soldAt;
        // A ticket is on time while the game right after its last one is open. Sold at 10, 21
        // games end with game 30, so presenting at 32 is late; 22 games end with 31, so 32 is on
        // time.
        long long presentedAt;
        // The limits are inclusive: 1000 is paid and 1000.01 needs approval, 5000 still answers
        // -18 and 5000.01 answers -19, and a satellite pays 500 but not 500.01.
        double won;
        const char *terminal;
        const char *latePayAuth;
        const char *expected; // the amount field of a payment, or the code
        // Null marks a case that must be refused. The flag does not depend on lateness alone: the
        // 22-game ticket is on time and still gets 'T'.
        const char *excise;
        // 'Y' is expected for the late one-game ticket but 'N' for the late 21-game one, so this
        // flag and the excise flag have to be checked separately.
        const char *latePay;
    } cases[] = {
        {"last game just closed", 1, 10, 11, 50, "12", "N", "-50", "N", "N"},
        {"one game later", 1, 10, 12, 50, "12", "N", "-50", "T", "Y"},
        {"21 games late", 21, 10, 32, 50, "12", "N", "-50", "T", "N"},
        {"22 games on time", 22, 10, 32, 50, "12", "N", "-50", "T", "N"},
        // 998, 999 and 1001 (1000 is no game): presented while 1002 is open, it is on time.
        {"games across the wrap", 3, 998, 1002, 50, "12", "N", "-50", "N", "N"},
        {"late pay needing approval", 1, 10, 12, 50, "12", "Y", "-20", nullptr, nullptr},
        {"at the manager threshold", 1, 10, 11, 1000, "12", "N", "-1000", "N", "N"},
        {"above the manager threshold", 1, 10, 11, 1000.01, "12", "N", "-18+1000.01", nullptr, nullptr},
        {"at the notify threshold", 1, 10, 11, 5000, "12", "N", "-18+5000", nullptr, nullptr},
        {"above the notify threshold", 1, 10, 11, 5000.01, "12", "N", "-19+5000.01", nullptr, nullptr},
        {"satellite at its limit", 1, 10, 11, 500, "7", "N", "-500", "N", "N"},
        {"satellite above its limit", 1, 10, 11, 500.01, "7", "N", "-23", nullptr, nullptr},
        {"games still to draw", 3, 10, 11, 50, "12", "N", "-6+50", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the setting is written for each of them, or one case's
        // 'Y' would carry over into the next.
        m_db.exec("update keno_game_config set LatePayAuthRequired = ?", {c.latePayAuth});
        const std::string number = soldTicket(c.games, c.soldAt);
        settleGames(number, c.won);
        openGame(c.presentedAt);
        const std::string result = pay(number, c.terminal);
        const auto seq = seqOf(number);
        if (!c.excise) {
            EXPECT_EQ(result, c.expected);
            // A refusal must leave the ticket finished but unpaid, so that it can be presented
            // again.
            EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'F'", {seq}), 1);
            EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT' and SeqNumber = ?", {seq}), 0);
            // Only the answers that a manager can resolve flag the ticket for approval. A
            // satellite over its limit (-23) and a ticket with games to come (-6) leave the field
            // at 0. The codes -18 and -19 carry an amount, so they are matched by their beginning.
            const bool flags = result.rfind("-18", 0) == 0 || result.rfind("-19", 0) == 0 || result == "-20";
            EXPECT_EQ(authorized(number), flags ? -1 : 0);
            continue;
        }
        EXPECT_EQ(result.substr(0, result.find('+')), c.expected);
        EXPECT_EQ(lastField(result), c.latePay);
        EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'P' and excisetax = ?",
                        {seq, c.excise}),
                  1);
        // The log carries the payment as a negative amount under the open game. TerminalNum is 12
        // even when the satellite at station 7 pays: the row belongs to the ticket's station.
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT' and SeqNumber = ? and latepay = ? "
                        "and amount = ? and absGameNumber = ? and TerminalNum = 12",
                        {seq, c.latePay, -c.won, c.presentedAt}),
                  1);
    }
}

TEST_F(SettlementTest, APaymentReturnsTheTicketAndLogsTheBonusApart)
{
    const std::string number = soldTicket(1);
    settleGames(number, 100, "F", 10);
    openGame(11);
    // The date and time are literals, so this holds only while the call sees the fixture's fixed
    // clock.
    EXPECT_EQ(pay(number, "2"), std::string("-100+2026-12-12+12:00:00+1+10+") + kWaysOG + "+" + kWaysGCA + "++N");
    const auto seq = seqOf(number);
    // The bonus of 10 is not part of the -100; it is only mentioned in the note. The station that
    // paid, 2, also appears only there.
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT' and amount = -100 and notes = ?",
                    {"TermPaidAt = 2 Last Ball Bonus = 10"}),
              1);
    // The bonus row is positive and its note ends with the ticket's number, which ties it to the
    // payment.
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'BL' and amount = 10 and notes = ?",
                    {"TermPaidAt = 2 Last Ball Bonus = 10 0012 " + std::to_string(seq)}),
              1);
    EXPECT_NE(dayFile().find("($100.00)"), std::string::npos);
}

TEST_F(SettlementTest, ExplainsWhyATicketCannotBePaid)
{
    const std::string paid = soldTicket(1);
    settleGames(paid, 50);
    openGame(11);
    ASSERT_EQ(pay(paid).substr(0, 3), "-50");
    // Sold while game 11 is open, so it can be settled once game 12 opens.
    const std::string losing = soldTicket(1, 11);
    settleGames(losing, 0);
    openGame(12);
    // A ticket that won nothing answers 0 and still counts as settled: presented again below, it
    // gets -25+0 like a paid one.
    EXPECT_EQ(pay(losing), "0");
    // The tickets sold inside this table go into game 12, which is still open while the table is
    // built. A well-formed number that is not on file answers -1, while text that is not a ticket
    // number answers -24.
    const struct {
        std::string number;
        const char *status;
        const char *expected;
    } cases[] = {
        {paid, nullptr, "-25+50"},         {losing, nullptr, "-25+0"},  {soldTicket(1, 12), "V", "-26"},
        {soldTicket(1, 12), "U", "-28"},   {soldTicket(1, 12), nullptr, "-27+0"},
        {"0012 999999", nullptr, "-1"},   {"12-34", nullptr, "-24"},   {"0012 1 or 1=1", nullptr, "-24"},
    };
    // Puts the games of the tickets just sold well in the past, so each refusal comes from the
    // ticket's status or number and not from games still to draw.
    openGame(20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        if (c.status)
            settleGames(c.number, 0, c.status);
        EXPECT_EQ(pay(c.number), c.expected);
    }
    // Only the first payment of 50 logged a row. Neither the losing ticket nor the refusals may
    // add one.
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT'"), 1);

    // Its header archived while its groups are still live.
    m_db.exec("insert into keno_parent_archive (TerminalNum, SeqNumber, GameLocation, status) values (12, 777, 'A1', 'P')");
    m_db.exec("insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation) values (12, 777, 'x', 'A1')");
    m_db.exec("insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) "
              "values (12, 777, 'x', 'A1')");
    EXPECT_EQ(pay("0012 777"), "-30");
    // With the archived header gone, the remaining groups alone no longer identify a ticket, and
    // the answer changes from -30 to -24.
    m_db.exec("delete from keno_parent_archive");
    EXPECT_EQ(pay("0012 777"), "-24");
}

// 6000 lies above the notify threshold of 5000, so a manager's level of 300 falls short and 400 is
// needed.
TEST_F(SettlementTest, ApprovalStoresTheApproversOwnLevelUntilItSuffices)
{
    const std::string number = soldTicket(1);
    settleGames(number, 6000);
    openGame(11);
    // An approval is taken only after a payment attempt has flagged the ticket, so this one
    // changes nothing.
    EXPECT_EQ(approve(number, "30"), "-18"); // not flagged yet
    EXPECT_EQ(pay(number), "-19+6000");
    EXPECT_EQ(approve(number, "5"), "-4");   // a writer cannot approve
    EXPECT_EQ(authorized(number), -1);
    EXPECT_EQ(approve(number, "30", 999), "0"); // the level claimed is not the level stored
    EXPECT_EQ(authorized(number), 300);
    EXPECT_EQ(pay(number), "-19+6000");       // a manager's approval is not enough for this much
    // The payment that found 300 too low set the flag back to -1, which is what lets a higher
    // approver answer it next.
    EXPECT_EQ(authorized(number), -1);
    // The claim is lower than the approver's own level this time, and 400 is stored all the same.
    EXPECT_EQ(approve(number, "40", 300), "0");
    EXPECT_EQ(authorized(number), 400);
    EXPECT_EQ(pay(number).substr(0, 6), "-6000+");
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'GA' and logid in (30, 40)"), 2);
    EXPECT_EQ(approve("0012 999999", "30"), "-3");
}

TEST_F(SettlementTest, VoidsRefundTheGamesToComeAndPayWhatWasWon)
{
    const struct {
        const char *name;
        int games;
        long long soldAt;
        long long voidedAt;
        const char *ticketType;
        double won;
        // Each game left refunds 4.00. Five games sold at 10 and voided while 12 is open have 10
        // and 11 behind them, so three are left: -12. Sold at 999, the games run 999, 1001, 1002
        // and on, since 1000 is skipped, which again leaves three at 1002. The parlay refunds -4
        // for its three games together, and nothing once its first game is drawn.
        const char *expected; // refund+winnings, or the code
        // Null marks a void that must be refused.
        const char *left;
        const char *played;
        // VT is a ticket voided before any game was drawn, QR one quit partway.
        const char *refundCode;
    } cases[] = {
        {"before its only game", 1, 10, 10, "S", 0, "-4+0", "1", "0", "VT"},
        {"after two of five games", 5, 10, 12, "S", 7.5, "-12+-7.5", "3", "2", "QR"},
        {"across the wrap", 5, 999, 1002, "S", 0, "-12+0", "3", "2", "QR"},
        {"parlay before its first game", 3, 10, 10, "P", 0, "-4+0", "3", "0", "VT"},
        {"parlay after its first game", 3, 10, 11, "P", 0, "-23", nullptr, nullptr, nullptr},
        {"last game drawn", 1, 10, 11, "S", 0, "-6", nullptr, nullptr, nullptr},
        {"winnings needing approval", 5, 10, 12, "S", 1000.01, "-20", nullptr, nullptr, nullptr},
        {"satellite above its limit", 5, 10, 12, "S", 500.01, "-22", nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = soldTicket(c.games, c.soldAt, c.ticketType);
        // The status stays null because the ticket is still in play; a finished one could not be
        // voided.
        settleGames(number, c.won, nullptr);
        openGame(c.voidedAt);
        // The case's name picks the station: names beginning with "satellite" are voided at 7.
        // Renaming such a case changes what it tests.
        const std::string result = voidTicket(number, std::string(c.name).rfind("satellite", 0) == 0 ? "7" : "12");
        const auto seq = seqOf(number);
        if (!c.left) {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status is null", {seq}), 1);
            continue;
        }
        // Cuts before the second '+', so -12+-7.5+3+... gives -12+-7.5.
        const std::string head = result.substr(0, result.find('+', result.find('+') + 1));
        EXPECT_EQ(head, c.expected);
        // The answer ends with the displayed number of the game the ticket was sold in, its
        // absolute number modulo 1000.
        EXPECT_EQ(lastField(result), std::to_string(c.soldAt % 1000));
        EXPECT_NE(result.find(std::string("+") + c.left + "+" + std::to_string(c.voidedAt) + "+"), std::string::npos);
        EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'V'", {seq}), 1);
        EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ? and Trans_Type = ?",
                        {seq, c.refundCode}),
                  1);
        // Winnings get a payment row of their own beside the refund, and a ticket that won nothing
        // gets none.
        EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ? and Trans_Type = 'PT'", {seq}),
                  c.won > 0 ? 1 : 0);
        // A voided ticket can be neither voided again nor paid.
        EXPECT_EQ(voidTicket(number), "-3");
        EXPECT_EQ(pay(number), "-26");
    }
}

// Writer 5 voids a ticket writer 6 sold: the refund would come out of 5's drawer while the stake sits
// in 6's, so only an active manager of the location named with the void lets it through, and the
// refund's row (and the winnings' row of a quit ticket) says whose ticket it was and who approved.
TEST_F(SettlementTest, AnotherWritersTicketIsVoidedOnlyUnderAManagerNamedInItsRows)
{
    // Account 31 has the same level 300 as manager 30, so its inactive state is the only thing
    // that can refuse it.
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values "
              "(6, 200, 'A', 'A1'), (31, 300, 'I', 'A1')");
    // The manager is an optional last argument: an empty list leaves it out altogether, which is a
    // different case from passing an empty text.
    const auto voidAs = [&](const std::string &number, const platform::VariantList &manager) {
        logOn(5, 12);
        platform::VariantList args{enc(number), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation};
        args.insert(args.end(), manager.begin(), manager.end());
        return dec(call("void_ticket", args));
    };
    // The sale is made as usual and its header then handed to writer 6, so only the ticket's owner
    // differs from the voiding writer.
    const auto soldBySix = [&](int games) {
        const std::string number = soldTicket(games);
        m_db.exec("update keno_parent set LogId = 6 where SeqNumber = ?", {seqOf(number)});
        return number;
    };
    const std::string number = soldBySix(1);
    const struct {
        const char *name;
        platform::VariantList manager;
    } refused[] = {
        {"no manager named", {}},
        {"an empty manager", {""}},
        {"the voiding writer itself", {"5"}},
        {"the writer who sold it", {"6"}},
        {"an inactive manager", {"31"}},
        {"no account", {"77"}},
        {"not an id", {"30 or 1=1"}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(voidAs(number, c.manager), "-25");
    }
    // Seven refusals in a row must leave the single ticket in play and no log row besides its
    // sale.
    EXPECT_EQ(count("select count(*) from keno_parent where status is null"), 1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type <> 'CT'"), 0);

    EXPECT_EQ(voidAs(number, {"30"}).substr(0, 5), "-4+0+");
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'VT' and logid = 5 and amount = -4 and "
                    "notes = 'Ticket of writer 6, void approved by manager 30'"),
              1);

    // A quit ticket: the winnings paid out are the voiding writer's too, and their row says so.
    const std::string quit = soldBySix(5);
    settleGames(quit, 7.5, nullptr);
    openGame(12);
    EXPECT_EQ(voidAs(quit, {"40"}).substr(0, 9), "-12+-7.5+");
    // Expects two rows, the refund and the winnings. The leading % allows for other text before
    // the shared note.
    EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ? and logid = 5 and "
                    "notes like '%Ticket of writer 6, void approved by manager 40' and Trans_Type in ('QR', 'PT')",
                    {seqOf(quit)}),
              2);

    // The writer's own ticket needs nobody, and its row names nobody.
    const std::string own = soldTicket(1, 12);
    EXPECT_EQ(voidAs(own, {}).substr(0, 5), "-4+0+");
    EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ? and notes is null", {seqOf(own)}), 1);

    // A site that lets writers void each other's tickets says so; a setting that is neither is
    // refused with the setting named, and nothing is voided.
    const std::string other = soldBySix(1);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // void reads it.
    std::ofstream(m_home / "BallBoard.ini") << "[Components]\nVoidAnotherWritersTicketNeedsManager=perhaps\n";
    try {
        voidAs(other, {});
        // Without this the test would pass silently if no error were raised.
        ADD_FAILURE() << "a setting that is neither True nor False was taken";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 13);
        EXPECT_NE(error.description().find("VoidAnotherWritersTicketNeedsManager"), std::string::npos)
            << error.description();
    }
    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status is null", {seqOf(other)}), 1);
    // Opening the stream truncates the file, so this value replaces the bad one, and the next void
    // must pick it up.
    std::ofstream(m_home / "BallBoard.ini") << "[Components]\nVoidAnotherWritersTicketNeedsManager=False\n";
    EXPECT_EQ(voidAs(other, {}).substr(0, 5), "-4+0+");
}

// The day end's roll-up, which its Spot Action report reads, counted a ticket quit after its first
// game at all its games, above the drawer's handle by the refund.
TEST_F(SettlementTest, TheDayEndRollUpCountsWhatAQuitTicketKeptAsTheDrawerDoes)
{
    const std::string quit = soldTicket(3); // 4.00 a game
    soldTicket(1);
    openGame(11);
    ASSERT_EQ(voidTicket(quit).substr(0, 3), "-8+");
    // The class has to be registered before CreateObject can find it by name.
    purgewell::registerPurgewell();
    EXPECT_EQ(platform::CreateObject("Purgewell.clsPurgewell")->call("BuildKeno_RolledUp_DailyWagers", {kLocation}).text(),
              "0");
    // Sales of 12 and 4 less the refund of 8 leave 8. A roll-up that counted the quit ticket at
    // all three games would give 16.
    EXPECT_DOUBLE_EQ(number("select sum(amount) from keno_trans_log where Trans_Type in ('CT', 'RT', 'VT', 'QR')"), 8);
    EXPECT_DOUBLE_EQ(number("select sum(sales) from Keno_RolledUp_DailyWagers"), 8);
}

// Adjustments and checks are sent from station 2 but booked to station 12, where writer 5 is
// logged on; the sending station survives only in the note. A coupon must come from the writer's
// own station.
TEST_F(SettlementTest, CashRecordsAreChargedToALoggedOnWritersStation)
{
    const struct {
        const char *member;
        platform::VariantList args;
        const char *expected;
    } cases[] = {
        {"WriteAdjustment", {"-20", "CO", "2", "5", "N", kLocation, "30"}, "0"},
        {"WriteAdjustment", {"-50", "FO", "2", "5", "N", kLocation, "30"}, "0"},
        {"WriteCheck", {"75.25", "2", "5", "N", kLocation, "30"}, "0"},
        {"WriteCheck", {"75.25", "2", "30", "N", kLocation, "30"}, "-5"}, // not logged on anywhere
        {"WriteCheck", {"75.25", "2", "5 or 1=1", "N", kLocation, "30"}, "-5"},
        {"WriteCheck", {"five", "2", "5", "N", kLocation, "30"}, "-1"},
        {"WriteCoupon", {"-3", "12", "5", "N", kLocation}, "0"},
        {"WriteCoupon", {"-3", "2", "5", "N", kLocation}, "-5"}, // logged on at another station
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.args[0].text());
        EXPECT_EQ(call(c.member, c.args).text(), c.expected);
    }
    EXPECT_EQ(count("select count(*) from keno_trans_log where TerminalNum = 12 and logid = 5 and shift = 1 and notes = "
                    "'Trans written by 30 at terminal 2' and ((Trans_Type = 'CO' and amount = -20) or "
                    "(Trans_Type = 'FO' and amount = -50) or (Trans_Type = 'CH' and amount = 75.25))"),
              3);
    EXPECT_EQ(count("select count(*) from keno_trans_log where TerminalNum = 12 and Trans_Type = 'CO' and amount = -3"), 1);
    // Four cases answered 0 and four rows exist, so the refused ones wrote nothing.
    EXPECT_EQ(count("select count(*) from keno_trans_log"), 4);

    // A second account now claims station 12, so the drawer no longer belongs to one writer and
    // the check is refused with -6.
    m_db.exec("update keno_writer set TerminalNum = 12 where LogId = 40");
    EXPECT_EQ(call("WriteCheck", {"1", "2", "5", "N", kLocation, "30"}).text(), "-6");
    EXPECT_EQ(count("select count(*) from keno_trans_log"), 4);
}

// A log row the database refuses after the call has already changed the ticket: the whole call is
// undone, and no transaction line is printed for work that did not stay.
TEST_F(SettlementTest, ALogRowTheDatabaseRefusesUndoesTheWholeCall)
{
    // Each case prepares a ticket, names the log code the database will refuse, runs the call and
    // then checks that the ticket stands as it did before.
    const struct {
        const char *name;
        std::function<std::string()> arrange; // answers the ticket's number
        const char *refused;
        std::function<std::string(const std::string &)> settle;
        const char *expected;
        std::function<void(const std::string &)> check;
    } cases[] = {
        {"the bonus row of a payment",
         [this] {
             const std::string number = soldTicket(1, 10);
             settleGames(number, 100, "F", 10);
             openGame(11);
             return number;
         },
         "BL", [this](const std::string &number) { return pay(number); }, "-29",
         [this](const std::string &number) {
             EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'F'", {seqOf(number)}),
                       1);
         }},
        {"the refund row of a void that pays what was won",
         [this] {
             const std::string number = soldTicket(5, 10);
             settleGames(number, 7.5, nullptr);
             openGame(12);
             return number;
         },
         "QR", [this](const std::string &number) { return voidTicket(number); }, "-10",
         [this](const std::string &number) {
             EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status is null",
                             {seqOf(number)}),
                       1);
         }},
        {"the approval row",
         [this] {
             const std::string number = soldTicket(1, 10);
             settleGames(number, 6000);
             openGame(11);
             // This refused payment sets the flag to -1; without it the approval would be turned
             // down before it reached its log row.
             EXPECT_EQ(pay(number), "-19+6000");
             return number;
         },
         "GA", [this](const std::string &number) { return approve(number, "40"); }, "-5",
         [this](const std::string &number) { EXPECT_EQ(authorized(number), -1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = c.arrange();
        // Starts only after the ticket is prepared, and the two snapshots follow, so rows and
        // lines from the preparation are not mistaken for the failed call's.
        refuseLogRows(c.refused);
        const long long logRows = count("select count(*) from keno_trans_log");
        const std::string printed = dayFile();
        EXPECT_EQ(c.settle(number), c.expected);
        c.check(number);
        // An unchanged count also shows that rows written before the refused one, such as the
        // payment row ahead of its bonus row, are gone.
        EXPECT_EQ(count("select count(*) from keno_trans_log"), logRows);
        // Lines are held back until the member ends without voting to abort, so a failed call adds
        // nothing to the day's file.
        EXPECT_EQ(dayFile(), printed);
        allowLogRows();
    }
}
