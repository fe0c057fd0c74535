/*
 * Verifies a drawn game through the calculation and checks what is left in the tables, the day's
 * file and the debug files. A typical test adds tickets to the fixture's database, calls
 * calculate() and reads back the ways, the ticket status and the GP and VG rows of keno_trans_log.
 * The failure tests take a snapshot once everything is arranged and compare it after the error, so
 * a partial write shows up. The last tests cover printing, which follows the commit and can fail
 * on its own. A VG row blocks another calculation of its game, so a test that runs one twice must
 * remove or rename that row, or expect the refusal.
 */
#include "WinreckonFixture.h"

#include <Inkroll/LogOutput.h>
#include <Winreckon/WinreckonCodes.h>
#include <Winreckon/winreckon_p.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

namespace {

using platform::ComError;

// Gives the description a negative code is raised with: the common prefix, two blanks, then the
// text.
std::string failureDescription(const std::string &text)
{
    return std::string(winreckon::codes::kFailurePrefix) + "  " + text;
}

// Four tickets cover the outcomes of one run: a partial catch, a full catch with the last ball, a
// ticket with a game still to come and one that hasn't started. Game 10 is the one verified.
TEST_F(WinreckonTest, StraightWaysArePaidAndFinishedTicketsSettled)
{
    ticket({.sequence = 1, .ways = {{"3|1|2|21|", "W3", 2}}});         // catches 2: 1 a unit, 2.00
    ticket({.sequence = 2, .ways = {{"3|18|19|20|"}}});                 // all 3 with the last ball: 10 + 2
    ticket({.sequence = 3, .games = 2, .ways = {{"3|30|31|32|"}}});     // nothing yet, one game to go
    ticket({.sequence = 4, .firstGame = 11, .ways = {{"3|1|2|3|"}}});   // not played before game 11
    m_db.exec("update keno_parent set status = 'G' where SeqNumber = 3"); // held by the close

    EXPECT_EQ(calculate(), platform::Variant("0"));

    EXPECT_EQ(way(1, "ValueOfTicket"), 2);
    EXPECT_EQ(way(1, "ValueThisGame"), 2);
    EXPECT_EQ(way(1, "NumbersPosted"), 2);
    EXPECT_EQ(way(1, "LastBallBonus"), 0);
    EXPECT_EQ(way(2, "ValueOfTicket"), 12);
    EXPECT_EQ(way(2, "LastBallBonus"), 2);
    EXPECT_EQ(way(2, "LastGameCalculated"), 10);
    EXPECT_EQ(status(1), "F");
    EXPECT_EQ(status(2), "F");
    // Two games from 10 on end with game 11, so the ticket must not be finished yet, but the 'G'
    // has to be cleared or it would stay held.
    EXPECT_EQ(status(3), ""); // back from 'G', evaluated, its last game still to come
    EXPECT_EQ(way(3, "ValueOfTicket"), 0);
    // Still zero, because a ticket starting with game 11 is left alone by game 10's run.
    EXPECT_EQ(way(4, "LastGameCalculated"), 0);
    // One GP row carries the whole payout of the game: 2 from ticket 1 and 12 from ticket 2, with
    // nothing from the other two.
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP' and absGameNumber = 10"), 14);
    EXPECT_EQ(vb::CStr(m_db.scalar("select notes from keno_trans_log where trans_type = 'VG' and absGameNumber = 10")),
              "Ball Draw Manual.");
    EXPECT_EQ(number("select count(*) from keno_trans_log where trans_type = 'VG'"), 1);
    EXPECT_EQ(number("select GameNumber from keno_trans_log where trans_type = 'GP'"), 10);
    // The calculation also resets this flag; a test that runs it again on the same tables sets it
    // back to 1 first.
    EXPECT_EQ(number("select gamestatus from KENO_BDRAWPARAM2"), 0);
    // Printed after the commit: winners, totals, the draw and the VG line.
    const std::string printed = dayFile();
    EXPECT_NE(printed.find("VG"), std::string::npos);
    // A notice is expected only for a ticket found past its last game, and there is none here.
    EXPECT_TRUE(m_notices.empty());
}

// The GP and VG rows are written even with nothing to settle, so the game still counts as
// verified. With the terminal's rng at '1' the note names the generator instead of the manual
// draw.
TEST_F(WinreckonTest, AGameWithoutTicketsIsVerifiedWithAZeroPayout)
{
    m_db.exec("update keno_terminal_config set rng = '1'");
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 0);
    EXPECT_EQ(vb::CStr(m_db.scalar("select notes from keno_trans_log where trans_type = 'VG'")), "Ball Draw RNG.");
    EXPECT_EQ(number("select gamestatus from KENO_BDRAWPARAM2"), 0);
}

// The VG notes name the source that drew the game; balls typed on the keypad into a blower's or a
// generator's draw (after a restart or an unplugged blower) are counted apart. A ball typed and
// taken out again, and the typed balls of another game, count for nothing.
TEST_F(WinreckonTest, TheVerificationNotesCountTheBallsOfEachSource)
{
    // One draw source with the balls typed for it: autoGame and rng are written to the
    // configuration, typed becomes the NR rows, and notes is the exact text the VG row must hold.
    struct Case {
        const char *what;
        int autoGame;
        const char *rng;
        std::vector<int> typed; // game 10's NR rows, by ball number
        const char *notes;
    };
    // The draw is balls 1 to 20 in order, so these seventeen stand for typing that began at the
    // fourth ball and leave three to the machine.
    const std::vector<int> last17{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::vector<int> all20 = last17;
    all20.insert(all20.begin(), {1, 2, 3});
    // Ball 77 is not in the draw, so it stands for one typed and taken out again. The expected
    // count stays at 17; counting NR rows alone would give 18.
    std::vector<int> retyped = last17;
    retyped.push_back(77);
    // The two counts add up to the 20 balls drawn, as in 3 + 17 and 19 + 1. When all 20 are typed
    // the blower is no longer named, and with neither source set the note says manual however many
    // NR rows there are.
    const Case cases[] = {
        {"a blower's draw", 1, "1", {}, "Ball Draw Automated Ball Blower."},
        {"a blower's draw typed on from ball 4", 1, "0", retyped, "Ball Draw Automated Ball Blower: 3 balls, keypad: 17 balls."},
        {"a blower's draw typed whole", 1, "0", all20, "Ball Draw Manual."},
        {"a generator's draw with its last ball typed", 0, "1", {20}, "Ball Draw RNG: 19 balls, keypad: 1 ball."},
        {"a manual draw partly typed", 0, "0", last17, "Ball Draw Manual."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the log removes the last pass's VG row, which would make this pass fail as
        // already verified, along with its NR rows, which would be counted again.
        m_db.exec("delete from keno_trans_log");
        m_db.exec("update keno_game_config set AutoGame = ?", {c.autoGame});
        m_db.exec("update keno_terminal_config set rng = ?", {std::string(c.rng)});
        m_db.exec("update KENO_BDRAWPARAM2 set gamestatus = 1");
        // vb::Str puts a blank before a positive number, so the first note of the second case
        // reads "Ball Position =  1 Ball Number =  4", with two blanks, the same form as game 9's
        // row below.
        int position = 0;
        for (int ball : c.typed)
            m_db.exec("insert into keno_trans_log (TerminalNum, GameNumber, absGameNumber, Trans_Type, GameLocation, notes) "
                      "values (5, 10, 10, 'NR', 'A1', ?)",
                      {"Ball Position = " + vb::Str(++position) + " Ball Number = " + vb::Str(ball)});
        // Ball 1 is in game 10's draw too, so only the game number keeps this row out of the
        // count. In the first case, which types nothing, counting it would turn the plain blower
        // note into one with a keypad ball.
        m_db.exec("insert into keno_trans_log (TerminalNum, GameNumber, absGameNumber, Trans_Type, GameLocation, notes) "
                  "values (5, 9, 9, 'NR', 'A1', 'Ball Position =  1 Ball Number =  1')");
        EXPECT_EQ(calculate(), platform::Variant("0"));
        EXPECT_EQ(vb::CStr(m_db.scalar("select notes from keno_trans_log where trans_type = 'VG'")), c.notes);
    }
}

TEST_F(WinreckonTest, ATicketLeftUnsettledAfterItsLastGameIsEvaluatedFinishedAndNamed)
{
    // Games 5 and 6 are long past, yet the ticket has no final status. It is caught up with game
    // 10's draw, where 1, 2 and 3 all hit and pay 10, and the notice names it by terminal 5 and
    // sequence 6.
    ticket({.sequence = 6, .firstGame = 5, .games = 2, .ways = {{"3|1|2|3|"}}}); // its last game was 6
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(6, "ValueOfTicket"), 10);
    EXPECT_EQ(status(6), "F");
    EXPECT_EQ(m_notices, (std::vector<std::string>{"Ticket 5 6 of location A1 was still unsettled after its last game 6; "
                                                   "it is evaluated with game 10 and finished."}));
}

TEST_F(WinreckonTest, TheGameBeforeDisplayedGameOneLiesTwoNumbersBack)
{
    // With a range of 999 the displayed number goes from 999 at 1999 to 1 at 2001, and no game has
    // the number 2000. Taking one from the open game's 2001 would find no draw, so the game before
    // must be found as 1999.
    m_db.exec("delete from keno_ball_draw");
    m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
              "values (999, 1999, 'A1', ?, 'C'), (1, 2001, 'A1', NULL, 'O')",
              {kDraw});
    ticket({.sequence = 1, .firstGame = 1999, .ways = {{"3|1|2|3|"}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "LastGameCalculated"), 1999);
    // The log row carries the displayed number, while LastGameCalculated above holds the absolute
    // one.
    EXPECT_EQ(number("select GameNumber from keno_trans_log where trans_type = 'VG'"), 999);
}

TEST_F(WinreckonTest, SpecialTypesChooseTheCatch)
{
    // A region way counts drawn balls in its half of the board, not its own numbers, so its catch
    // can reach 20 although it has three spots. That is why the table needs rows 4 to 20 as well,
    // with 7 paid only at 20.
    payTable("A1", "ST", 3, {0, 0, 0, 0}, {0, 0, 0, 0}); // rows 0..3 only: see the region case below
    for (int caught = 4; caught <= 20; ++caught)
        m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                  "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) values ('ST', 3, ?, 1, ?, 0, 0, 0, 'A1')",
                  {caught, caught == 20 ? 7.0 : 0.0});
    wagerType("A1", "ST");
    // The last list is the secondary payout: three caught pay 40 in order and 4 in any other
    // order.
    payTable("A1", "OM", 3, {0, 0, 1, 4}, {0, 0, 0, 40});
    wagerType("A1", "OM");
    ticket({.sequence = 1, .special = "T", .ways = {{"3|70|71|72|", "ST"}}}); // a top way: all 20 balls are 1..40
    ticket({.sequence = 2, .special = "P", .ways = {{"3|1|2|3|", "OM"}}});   // in order: the secondary payout
    ticket({.sequence = 3, .special = "P", .ways = {{"3|3|2|1|", "OM"}}});   // out of order: the primary
    ticket({.sequence = 4, .special = " G ", .ways = {{"3|1|2|20|"}}});      // trimmed to G: like a plain way
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 7);
    EXPECT_EQ(way(1, "NumbersPosted"), 20);
    EXPECT_EQ(way(2, "ValueOfTicket"), 40);
    EXPECT_EQ(way(3, "ValueOfTicket"), 4);
    // The payout and the recorded count part ways here: the 4 comes from the row for three caught,
    // while NumbersPosted holds the order catch. Paying by the recorded 1 would give 0.
    EXPECT_EQ(way(3, "NumbersPosted"), 1); // the order catch
    EXPECT_EQ(way(4, "ValueOfTicket"), 12);
    // The sum over the four tickets: 7 + 40 + 4 + 12.
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 63);
}

// An order-matters table may pay a catch only in order: its top row pays 0 in any order and 50 in
// order. The way caught in order is paid the 50; caught in another order, nothing.
TEST_F(WinreckonTest, AnInOrderCatchIsPaidItsInOrderPayoutWhenTheRowPaysNothingInAnyOrder)
{
    // The primary payout is 0 in every row, so a calculation that took a zero primary to mean no
    // win would never reach the 50.
    payTable("A1", "OM", 2, {0, 0, 0}, {0, 0, 50});
    wagerType("A1", "OM");
    ticket({.sequence = 1, .special = "P", .ways = {{"2|4|9|", "OM", 1}}});  // drawn 4th and 9th: in order
    ticket({.sequence = 2, .special = "P", .ways = {{"2|9|4|", "OM", 2}}});  // both drawn, not in order
    ticket({.sequence = 3, .special = "P", .ways = {{"2|4|70|", "OM", 1}}}); // one caught
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 50);
    EXPECT_EQ(way(1, "NumbersPosted"), 2);
    EXPECT_EQ(way(2, "ValueOfTicket"), 0);
    EXPECT_EQ(way(3, "ValueOfTicket"), 0);
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 50);
}

// ---- Failures: each leaves every table as it was --------------------------------------------------

class CalculationFailureTest;

// One way to make the calculation fail. arrange runs on the fixture after the common tickets are
// in, and the defaults are the terminal and writer of a good call, so a case names them only to
// spoil them. For a negative code the text gets the common prefix; for a positive one it is
// compared as it stands.
struct FailureCase {
    const char *name;
    std::function<void(CalculationFailureTest &)> arrange;
    long code;
    std::string text{}; // "" for the code's own text
    std::string terminal = "5";
    std::string logId = "7";
};

// The arrange functions are lambdas outside the class, so the fixture's helpers and database are
// handed to them through these public methods.
class CalculationFailureTest : public WinreckonTest, public testing::WithParamInterface<FailureCase> {
public:
    void addTicket(const Ticket &t) { ticket(t); }
    // The condition is an SQL expression over the row, with new. and old. for its values, such as
    // new.status = 'F'. A narrow condition lets earlier statements on the same table pass, so the
    // failure comes at the intended step.
    void refuseRows(const std::string &table, const std::string &event, const std::string &condition)
    {
        refuse(table, event, condition);
    }
    void sql(const std::string &statement) { m_db.exec(statement); }
};

TEST_P(CalculationFailureTest, RaisesItsCodeAndChangesNothing)
{
    const FailureCase &c = GetParam();
    // The two tickets need different pay rows: the first catches three and finishes with game 10,
    // the second catches two and has games to come. Deleting the row for two hits the second
    // ticket, and doubling the row for three hits the first. The 'G' on the second also gives the
    // lock reset something to undo.
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    ticket({.sequence = 2, .games = 3, .ways = {{"3|1|2|30|"}}});
    m_db.exec("update keno_parent set status = 'G' where SeqNumber = 2");
    c.arrange(*this);
    // Must follow arrange, whose own changes would otherwise look like the calculation's.
    const std::string before = snapshot();
    try {
        calculate(c.terminal, c.logId);
        FAIL() << "the calculation must fail";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), c.code);
        EXPECT_EQ(error.source(), "clsWinreckon.CalculateTickets");
        // Negative codes are the calculation's own and carry the prefix. Positive ones are
        // run-time errors such as 94 and 9, whose text comes through bare.
        EXPECT_EQ(error.description(), c.code < 0 ? failureDescription(c.text.empty() ? winreckon::codes::failureText(c.code) : c.text)
                                                  : c.text);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dayFile(), ""); // nothing printed
}

// The codes tell which step gave up, so each case must leave the steps before it able to succeed.
// Several spoil one table in different ways: no shift row gives -21 and two give -20, a missing
// pay row gives -10 and a doubled one -11.
const FailureCase kFailures[] = {
    {"TwoOpenGames",
     [](CalculationFailureTest &t) { t.sql(
             "insert into keno_ball_draw (absGameNumber, GameLocation, GameStatus) values (12, 'A1', 'O')");
     },
     -1},
    {"NoOpenGame", [](CalculationFailureTest &t) { t.sql("update keno_ball_draw set GameStatus = 'C'"); }, -2},
    {"NoPayTable", [](CalculationFailureTest &t) { t.sql("delete from keno_pay_table"); }, -3},
    {"ParentUpdateRefused",
     [](CalculationFailureTest &t) { t.refuseRows("keno_parent", "update", "new.status = 'F'"); },
     -6},
    {"ChildUpdateRefused",
     [](CalculationFailureTest &t) { t.refuseRows("keno_child", "update", "new.ValueThisGame > 0");
     },
     -5},
    {"UnknownSpecialType",
     [](CalculationFailureTest &t) { t.addTicket({.sequence = 3, .special = "b", .ways = {{"3|1|2|3|"}}});
     },
     -8},
    {"BadTicketType",
     [](CalculationFailureTest &t) { t.addTicket({.sequence = 3, .type = "X", .ways = {{"3|1|2|3|"}}});
     },
     -9},
    {"NoPayTableRow",
     [](CalculationFailureTest &t) { t.sql("delete from keno_pay_table where NumOfSpotsPosted = 2");
     },
     -10},
    {"TwoPayTableRows",
     // A site's table refuses a doubled row now; one from before its unique key may still hold one.
     [](CalculationFailureTest &t) { t.sql("drop index keno_pay_table_key"); t.sql(
             "insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
             "GameLocation) values ('W3', 3, 3, 1, 5, 'A1')");
     },
     -11},
    {"BigWinRefused",
     [](CalculationFailureTest &f) {
         // Ticket 1 wins 10, above this limit of 5, so the calculation has a big win to insert for
         // the rule below to refuse.
         f.sql("update keno_game_config set MinWinGMApproval = 5");
         f.refuseRows("keno_big_wins", "insert", "new.WinAmount > 0");
     },
     -14},
    {"CapUpdateRefused",
     [](CalculationFailureTest &f) {
         // The win of 10 is over this cap of 5, which makes the calculation cut the payout with a
         // second update of the ways.
         f.sql("update keno_game_config set MaxAggregateWinAmount = 5");
         // Refuses only the cap's update. The earlier one that stores the win must pass, or the
         // code would be -5 as in ChildUpdateRefused.
         f.refuseRows("keno_child", "update", "new.AggregateImpact > 0");
     },
     -16},
    {"PayoutRowRefused",
     [](CalculationFailureTest &t) { t.refuseRows("keno_trans_log", "insert", "new.Trans_Type = 'GP'"); },
     -19},
    {"TwoShiftRows",
     [](CalculationFailureTest &t) { t.sql("insert into keno_shift (GameLocation, Shift) values ('A1', 2)");
     },
     -20},
    {"NoShiftRow", [](CalculationFailureTest &t) { t.sql("delete from keno_shift"); }, -21},
    {"RegionWagerOnAPlainTicket",
     [](CalculationFailureTest &t) { t.addTicket({.sequence = 3, .ways = {{"3|1|2|3|", "RT"}}});
     },
     -23},
    {"GameAlreadyVerified",
     [](CalculationFailureTest &t) { t.sql(
             "insert into keno_trans_log (TerminalNum, absGameNumber, Trans_Type, GameLocation) values (5, 10, 'VG', 'A1')");
     },
     -24},
    {"NoGameConfiguration", [](CalculationFailureTest &t) { t.sql("delete from keno_game_config"); },
     -25, "PopulateGameConfiguration: Could not find the Game Configuration  for location A1."},
    {"TerminalNotNumeric", [](CalculationFailureTest &) {}, -26, winreckon::codes::kNotAStationText, "5 or 1=1"},
    {"TerminalOfAnotherLocation",
     [](CalculationFailureTest &t) { t.sql("update keno_terminal_config set GameLocation = 'B1'"); },
     -26, winreckon::codes::kNotAStationText},
    {"InactiveWriter",
     [](CalculationFailureTest &t) { t.sql("update keno_writer set Active = 'I'"); }, -26,
     winreckon::codes::kNotAWriterText},
    {"DrawMissing", [](CalculationFailureTest &t) { t.sql("update keno_ball_draw set BallDrawString = NULL"); },
     94, "Invalid use of Null"},
    {"DrawTooShort",
     [](CalculationFailureTest &t) { t.sql("update keno_ball_draw set BallDrawString = '1,2,3' where absGameNumber = 10"); },
     9, "Subscript out of range"},
};

INSTANTIATE_TEST_SUITE_P(Codes, CalculationFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The calculation fails, but the line naming the ticket has to outlive the rollback of the tables,
// since it is what tells an operator which ticket to look at. Type N is treated as plain for this
// purpose.
TEST_F(WinreckonTest, ARegionWagerOnAPlainTicketIsNamedInTheBadTicketsFile)
{
    ticket({.sequence = 12, .special = "N", .ways = {{"3|1|2|3|", "RT"}}});
    EXPECT_THROW(calculate(), ComError);
    EXPECT_EQ(file("debug/badtickets.txt"), "12 Wager Type = RT Special Type = N\r\n");
}

// The rule refuses each update of a held row, so no attempt can succeed and the run ends with -22.
TEST_F(WinreckonTest, ALockResetThatKeepsFailingIsTriedTenTimes)
{
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    m_db.exec("update keno_parent set status = 'G'");
    refuse("keno_parent", "update", "old.status = 'G'");
    const std::string before = snapshot();
    try {
        calculate();
        FAIL() << "the calculation must fail";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), -22);
        EXPECT_EQ(error.description(), failureDescription("First update to keno_parent failed."));
    }
    // Ten attempts have nine pauses of 3000 ms between them; the last failure is raised at once,
    // without another wait. The waits are recorded by the fixture and compared here.
    EXPECT_EQ(m_waitsMs, std::vector<std::int64_t>(9, 3000));
    std::string lines;
    // The debug file gets a line for each of the nine failures that are tried again, while the
    // tenth reaches the caller as the error instead.
    for (int i = 0; i < 9; ++i)
        lines += "Error -22 updating keno_parent.\r\n";
    EXPECT_EQ(file("debug/winreckon.txt"), lines);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WinreckonTest, ASecondVerificationOfTheGameIsRefusedAndPaysNothingTwice)
{
    // With three games the ticket is still open after game 10, so a second run would find it again
    // and could pay it twice if the VG row didn't stop it.
    ticket({.sequence = 1, .games = 3, .ways = {{"3|1|2|3|"}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    const std::string after = snapshot();
    try {
        calculate();
        FAIL() << "a game is verified once";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), -24);
    }
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(way(1, "ValueOfTicket"), 10);
    // After an edit turned the VG row into EV, the calculation runs again.
    m_db.exec("update keno_trans_log set trans_type = 'EV' where trans_type = 'VG'");
    // The ways go back to PrevValueOfTicket before the rerun, and the value must then come out at
    // 10 again: one win, not two.
    m_db.exec("update keno_child set ValueOfTicket = PrevValueOfTicket");
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")
                  ->call("ReCalculateTickets", {"A1", "5", "7", 12345, "", 999, "N"}),
              platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 10);
    // The first row is EV by now, so this one is the rerun's own.
    EXPECT_EQ(number("select count(*) from keno_trans_log where trans_type = 'VG'"), 1);
}

TEST_F(WinreckonTest, TwoVerificationsOfOneGameAtOnceSettleItOnce)
{
    ticket({.sequence = 1, .games = 3, .ways = {{"3|1|2|3|"}}});
    // Starts at 1, which is neither accepted result, so a console that returned something other
    // than "0" can't pass for a success. Each thread writes only its own element.
    std::vector<long> outcomes(2, 1);
    std::vector<std::thread> consoles;
    // The index is captured by value because it changes as the loop goes on; the rest is by
    // reference, which holds because both threads are joined before the vector is read.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        consoles.emplace_back([&, i] {
            try {
                outcomes[i] = calculate().text() == "0" ? 0 : 1;
            } catch (const ComError &error) {
                outcomes[i] = error.number();
            }
        });
    for (auto &console : consoles)
        console.join();
    // Either console may win, so the results are sorted: the refusal's -24 comes before the 0.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<long>{-24, 0}));
    EXPECT_EQ(way(1, "ValueOfTicket"), 10);
    // Two rows in all, one VG and one GP; a second settlement would add to them.
    EXPECT_EQ(number("select count(*) from keno_trans_log where trans_type in ('VG', 'GP')"), 2);
}

// ---- Printing after the commit -------------------------------------------------------------------

TEST_F(WinreckonTest, NothingIsPrintedForACalculationRolledBackByItsCaller)
{
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    const std::string before = snapshot();
    // The outer context owns the transaction and the calculation joins it, so its "0" isn't final
    // until this block ends. SetAbort then undoes a calculation that had itself succeeded.
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        EXPECT_EQ(calculate(), platform::Variant("0"));
        EXPECT_EQ(dayFile(), ""); // read, not yet printed
        platform::ObjectContext::current()->SetAbort();
        return platform::Variant();
    });
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dayFile(), "");
    // Neither output may exist for a game that, by the tables, was never verified: no line in the
    // day's file and no inkroller job.
    EXPECT_TRUE(std::filesystem::is_empty(m_home / "spool" / "Inkroller"));

    // Committed: the lines follow, the winner among them.
    m_db.exec("update keno_game_config set Inkrolling = 'Y'");
    // The same game can be calculated again without a -24, because its VG row went with the
    // rollback.
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")->call("CalculateTickets", {"A1", "5", "7", "", 999, "Y"}),
              platform::Variant("0"));
    const std::string printed = dayFile();
    EXPECT_NE(printed.find("VG"), std::string::npos);
    // Also fails when the winners heading is missing, since find then gives npos, the largest
    // value.
    EXPECT_LT(printed.find("Winners for Game Number  10"), printed.find("VG"));
    EXPECT_FALSE(std::filesystem::is_empty(m_home / "spool" / "Inkroller"));
}

// What keeps a verified game's results out of the day's file, and the call after it that puts them in.
struct LostPrint {
    const char *name;
    bool diskFull;    // else the log printer cannot be created at all
    bool nextGame;    // the next game's calculation finds the gap, else a second verification of this one
};

// Each case loses the printout of game 10 in one way and gets it back in another; the checks after
// the branches are common to them all.
class LostPrintTest : public WinreckonTest, public ::testing::WithParamInterface<LostPrint> {};

// The game stays verified and the caller is told its results were not printed; the next call prints
// them, marked as a reprint, and the day's file then holds the game's block whole.
TEST_P(LostPrintTest, TheGameStaysVerifiedTheCallerIsToldAndTheNextCallPrintsTheBlock)
{
    const LostPrint &c = GetParam();
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    // Either cause strikes after the commit, so the tickets stay settled and only the output is
    // lost.
    if (c.diskFull)
        inkroll::setFreeSpaceForTests(150); // the winners fit, the totals do not
    else
        platform::unregisterClass("Inkroll.clsPrint");
    try {
        calculate();
        ADD_FAILURE() << "results that were not printed must not read as success";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), winreckon::codes::ResultsNotPrinted);
        EXPECT_EQ(error.source(), "clsWinreckon.CalculateTickets");
        // rfind from position 0 tests that the description starts with the code's text; the cause
        // may follow it.
        EXPECT_EQ(error.description().rfind(winreckon::codes::failureText(winreckon::codes::ResultsNotPrinted), 0), 0u)
            << error.description();
    }
    // Both causes are undone whichever was used, because the limit and the class registration are
    // set outside the fixture's own members and would otherwise reach the calls that follow.
    inkroll::setFreeSpaceForTests(std::nullopt);
    inkroll::registerInkroll();
    // The block went whole or not at all: no lone heading before its reprint.
    EXPECT_EQ(dayFile().find("Winners for Game Number"), std::string::npos) << dayFile();
    EXPECT_EQ(status(1), "F");
    EXPECT_EQ(number("select count(*) from keno_trans_log where trans_type = 'VG'"), 1);
    const std::string path = (m_home / "translog" / "A1~3.txt").string();
    // wholeBlocks maps a game number to how many complete blocks the file holds for it, so an
    // absent key means the game still has to be printed.
    EXPECT_EQ(winreckon::detail::resultsInDayFile(path).wholeBlocks.count(10), 0u);

    if (c.nextGame) {
        // Closes game 11 with a draw and opens 12, which makes 11 the game to verify. Its
        // calculation succeeds, and has to print game 10's missing block as well.
        m_db.exec("update keno_ball_draw set GameStatus = 'C', BallDrawString = ? where absGameNumber = 11", {kDraw});
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) "
                  "values (12, 12, 'A1', 'O')");
        EXPECT_EQ(calculate(), platform::Variant("0"));
    } else {
        // A second verification while the disk is still full answers that the results are still not
        // printed, not only that the game is verified already.
        if (c.diskFull) {
            inkroll::setFreeSpaceForTests(150); // the reprint's first line fits, its block does not
            try {
                calculate();
                ADD_FAILURE() << "the game is verified already";
            } catch (const ComError &error) {
                EXPECT_EQ(error.number(), winreckon::codes::ResultsNotPrinted);
                EXPECT_NE(error.description().find("Disk full"), std::string::npos) << error.description();
            }
            inkroll::setFreeSpaceForTests(std::nullopt);
            EXPECT_EQ(dayFile().find("Reprint of the results"), std::string::npos) << dayFile();
            EXPECT_EQ(dayFile().find("Winners for Game Number"), std::string::npos) << dayFile();
        }
        // With printing restored, the call does the reprint and still raises AlreadyVerified: the
        // error concerns the verification, not the output.
        try {
            calculate();
            ADD_FAILURE() << "the game is verified already";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), winreckon::codes::AlreadyVerified);
        }
    }
    const std::string printed = dayFile();
    const auto mark = printed.find("Reprint of the results of game 10, verified at ");
    ASSERT_NE(mark, std::string::npos) << printed;
    // Searches from the end, so it is the last heading of game 10 that must stand after the
    // reprint mark.
    EXPECT_LT(mark, printed.rfind("Winners for Game Number  10"));
    const auto found = winreckon::detail::resultsInDayFile(path);
    // Exactly one whole block for each verified game: a count of 2 would mean the reprint doubled
    // a block, and a missing key that it was lost.
    const std::map<long, int> whole =
        c.nextGame ? std::map<long, int>{{10, 1}, {11, 1}} : std::map<long, int>{{10, 1}};
    EXPECT_EQ(found.wholeBlocks, whole);

    // Whole now: nothing more is printed.
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")->call("PrintMissingResults", {"A1", "N", ""}),
              platform::Variant("0"));
    // The file is compared whole, so asking for missing results again must not add even a mark.
    EXPECT_EQ(dayFile(), printed);
}

// The values after the name are diskFull and nextGame. Both causes are followed by a second
// verification, and the full disk also by the next game's calculation.
INSTANTIATE_TEST_SUITE_P(
    Causes, LostPrintTest,
    ::testing::Values(LostPrint{"LogPrinterGoneThenVerifiedAgain", false, false},
                      LostPrint{"DiskFullThenVerifiedAgain", true, false},
                      LostPrint{"DiskFullThenNextGame", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
