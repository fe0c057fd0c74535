// A verification through the engine with the real pay calculation and log printing server behind it,
// as the ball-draw server runs it on the server host.

#include "EngineFixture.h"

#include <Inkroll/clsPrint.h>
#include <Winreckon/clsWinreckon.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace enginetest {
namespace {

// One ticket is followed from sale to payout: its rows are seeded first, then a single VerifyGame
// call must price it, finish it, log the payout and move the state to the next open game.
TEST_F(EngineTest, AVerificationSettlesTheTicketsAndWritesOneVGRow)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_db.homeFolder() / "translog");
    fs::create_directories(m_db.homeFolder() / "debug");
    inkroll::registerInkroll();
    winreckon::registerWinreckon();
    m_db.exec("UPDATE keno_game_config SET MinWinGMApproval = 1000, MinWinGMVideo = 2000, MinWinOfficialNotify = 5000, "
              "MaxAggregateWinAmount = 100000, MinAmountInAggregateCalc = 0, TransLogNum = 1, Inkrolling = 'N'");
    m_db.exec("INSERT INTO keno_writer (LogId, SecurityLevel, Active, GameLocation) VALUES (7, 300, 'A', 'A1')");
    m_db.exec("INSERT INTO keno_wager_type (WagerType, GameLocation, Active, ProgressiveFlag) VALUES ('W3', 'A1', 'A', 'N')");
    // Each possible catch of a three-spot ticket gets a pay row, and only catching all three pays,
    // at 10 per unit.
    for (int caught = 0; caught <= 3; ++caught)
        m_db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                  "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) VALUES ('W3', 3, ?, 1, ?, 0, 0, 0, 'A1')",
                  {caught, caught == 3 ? 10 : 0});
    m_db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
              "TicketType, progressive) VALUES (5, 1, 'A1', 999, 999, 1, 'S', 'N')");
    // Numbers 1, 2 and 3 are all among the drawn balls 1 to 20, so the price of 2 wins 2 * 10 =
    // 20.
    m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
              "VALUES (5, 1, '3|1|2|3|', 3, 2, 'W3', 'A1')");
    closedGame(999, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", 20);
    // The next game is 1001, since 1000 would show as 0; the state must name it after the
    // verification.
    m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) VALUES (1, 1001, 'A1', 'O')");

    engine::clsMain engine;
    EXPECT_TRUE(engine.VerifyGame("A1", "5", "7", "", 999, false, "N"));

    // A count of 2 would mean that the engine had added a row to the one the calculation writes.
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type = 'VG' AND absGameNumber = 999")), 1);
    EXPECT_EQ(vb::CDbl(m_db.scalar("SELECT ValueOfTicket FROM keno_child")), 20);
    // The ticket was bought for one game, so this verification finishes it.
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT status FROM keno_parent")), "F");
    EXPECT_EQ(vb::CDbl(m_db.scalar("SELECT amount FROM keno_trans_log WHERE trans_type = 'GP'")), 20);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_TRUE(engine.LastClosedGameVerified("A1"));
    EXPECT_TRUE(engine.CheckGameVerification("A1", 999));
    std::ifstream in(m_db.homeFolder() / "translog" / "A1~1.txt", std::ios::binary);
    // A log file that was not written reads as an empty string, so the searches below would fail.
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("Winners for Game Number  999"), std::string::npos);
    EXPECT_NE(printed.find("VG"), std::string::npos);
}

} // namespace
} // namespace enginetest
