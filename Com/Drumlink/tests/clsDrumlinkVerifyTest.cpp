/*
 * Verifies closed games and enters or removes single balls, with a fake pay calculation standing
 * behind the server. A verification hands the tickets to the calculation and moves the state to
 * the next game only if the answer is "0"; any other answer or an error leaves the game where it
 * was. Ball entry works on the stored draw, which must agree with the state, the log and the board
 * messages after each call. The helpers fill in writer 7 at master station 5, so a test names only
 * what it varies.
 */
#include "DrumlinkFixture.h"

#include <Inkroll/LogOutput.h>

#include <Drumlink/DrumlinkCodes.h>

namespace drumlinktest {
namespace {

namespace codes = drumlink::codes;

// Writes twenty numbers in a row starting at first, without a comma at the end, as a full draw is
// stored.
std::string twentyBalls(int first)
{
    std::string text;
    for (int ball = first; ball < first + 20; ++ball)
        text += std::to_string(ball) + (ball < first + 19 ? "," : "");
    return text;
}

// The edit flag chooses between a first calculation and a recalculation. An edit is verified with
// writer 9 here, an ordinary game with writer 7.
std::string verify(bool edit = false, const std::string &logId = "7")
{
    return platform::CreateObject("prjDrumlink.clsDrumlink")
        ->call("VerifyGame", {"A1", "5", logId, "", 999, edit, "N"})
        .text();
}

TEST_F(DrumlinkTest, VerifyingMovesTheStateToTheGameTheCloseOpenedPastTheWrap)
{
    closedGame(999, twentyBalls(1), 20);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', 'G')");
    EXPECT_EQ(verify(), "0");
    // Exactly one call is expected: a game outside an edit is calculated once and nothing is
    // undone first.
    EXPECT_EQ(FakeCalculation::calls(), (std::vector<std::string>{"CalculateTickets"}));
    // Game 1000 would be shown as 0 and is passed over, just as the close passes over it. The two
    // must agree, or the state would point at a game that has no row.
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_EQ(stateText("strBallDrawString"), "");
    // The draw text is emptied but the ball count keeps the 20 of the verified game.
    EXPECT_EQ(stateNumber("intBallCount"), 20);
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1); // the calculation's work stands
}

TEST_F(DrumlinkTest, AnEditedDrawIsCalculatedAgainForTheStoredGame)
{
    closedGame(999, twentyBalls(1), 20);
    // Both flags are set beforehand, so that finding them at 0 afterwards shows that the
    // verification cleared them.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1, fReset = -1");
    EXPECT_EQ(verify(true, "9"), "0");
    // The recalculation is given the game's number from the stored state, 999; the call itself
    // passes only the range, which happens to be the same figure.
    EXPECT_EQ(FakeCalculation::calls(), (std::vector<std::string>{"ReCalculateTickets 999"}));
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("fReset"), 0);
}

TEST_F(DrumlinkTest, ARaisedCalculationFailureArrivesWithItsNumberAndTextAndUndoesTheCall)
{
    closedGame(40, twentyBalls(1), 20);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', 'G')");
    // failure() returns a reference, and setting it makes the fake raise an error with this
    // number.
    FakeCalculation::failure() = -1;
    const Raised raised = raisedBy([] { verify(); });
    EXPECT_EQ(raised.number, -1);
    EXPECT_EQ(raised.source, "clsMain.VerifyGame");
    EXPECT_EQ(raised.description, "GAME VERIFICATION FAILED.  There are two games open.  Calculate tickets failed.");
    // With the log empty, the ticket still held and the state on game 40, nothing of the call was
    // kept, and the console can verify again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 1);
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
    EXPECT_EQ(stateText("strBallDrawString"), twentyBalls(1));
}

TEST_F(DrumlinkTest, AnAnswerOtherThanZeroLeavesTheGameUnverified)
{
    closedGame(40, twentyBalls(1), 20);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', 'G')");
    // Here the calculation answers a code instead of raising an error. The code comes back
    // unchanged, and the state and the ticket must stay just as they do after an error.
    FakeCalculation::answer() = "-3";
    EXPECT_EQ(verify(), "-3");
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 1);
}

TEST_F(DrumlinkTest, VerifyingNeedsThePayCalculationAndAnActiveWriterAtTheMasterStation)
{
    closedGame(40, twentyBalls(1), 20);
    // Writer 12 belongs to another location. The empty list of calls shows that the writer is
    // checked before the calculation is asked for anything.
    const Raised stranger = raisedBy([] { verify(false, "12"); });
    EXPECT_EQ(stranger.number, drumlink::codes::NotActiveWriter.number);
    EXPECT_EQ(stranger.source, "clsMain.VerifyGame");
    EXPECT_TRUE(FakeCalculation::calls().empty());

    // The calculation is created by its class name at the time of the call, so taking the
    // registration away makes the creation fail. This comes last, as nothing after it could verify
    // a game.
    platform::unregisterClass("Winreckon.clsWinreckon");
    const Raised missing = raisedBy([] { verify(); });
    // 429 is Visual Basic's error for an object that cannot be created.
    EXPECT_EQ(missing.number, 429);
    EXPECT_EQ(missing.source, "clsMain.VerifyGame");
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
}

// The engine's members the server offers as they are.
TEST_F(DrumlinkTest, OffersTheEnginesConfigurationDrawAndUndoMembers)
{
    closedGame(40, twentyBalls(1), 20);
    auto server = drumlink();
    const platform::Recordset config = server->call("PopulateGameConfig", {"A1"}).recordset();
    EXPECT_EQ(config.RecordCount(), 1);
    EXPECT_EQ(vb::CLng(config.field("GameRange")), 999);
    EXPECT_EQ(server->call("getBallDrawString", {40, "A1"}).text(), twentyBalls(1));
    // Game 41 has no row, which is raised as an error and not answered as an empty draw.
    EXPECT_EQ(raisedBy([&] { server->call("getBallDrawString", {41, "A1"}); }).source, "clsMain.getBallDrawString");

    // The undo answers its code and keeps nothing of its steps; with the game's payout it undoes it.
    EXPECT_EQ(server->call("ReCalculateTickets", {"A1", "5", "9", 40, "", 999, "N"}).text(), "-32");
    // Without a GP row there is no payout to take back. The undo answers -32, the number an edit
    // raises in the same case, and its earlier steps must not remain in the log.
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log"), 0);
    // With a payout of 12.5 logged, the undo adds an RP row of -12.5, so that the two cancel out
    // to 0.
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'GP', 40, 12.5)");
    EXPECT_EQ(server->call("ReCalculateTickets", {"A1", "5", "9", 40, "", 999, "N"}).text(), "0");
    EXPECT_EQ(text("SELECT amount FROM keno_trans_log WHERE trans_type = 'RP'"), "-12.5");
}

// ---- Ball entry and removal -----------------------------------------------------------------------

// A ball drawn by writer 7 at the master station 5 unless more says otherwise.
bool drawBall(platform::ComObject &server, int index, const platform::VariantList &more = {"7", "5"})
{
    // The index counts from 0, so index 8 means ball 9. The further values follow in the order log
    // id, terminal, position, print flag, server and the ball removed. The answer is True only
    // when the ball was already in the draw and was taken out.
    platform::VariantList args{index, "A1"};
    args.insert(args.end(), more.begin(), more.end());
    return server.call("DrawBall", args).boolean();
}

TEST_F(DrumlinkTest, EntersABallAtAPositionAndTakesOutOneTheDrawHolds)
{
    closedGame(12, "", 0);
    auto server = drumlink();
    for (int ball : {5, 9, 40})
        EXPECT_FALSE(drawBall(*server, ball - 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log"), 0); // appended balls are not logged

    // Naming a position is what makes the entry a logged one. Three balls are in the draw, so
    // position 4 is the next free place and nothing has to move.
    EXPECT_FALSE(drawBall(*server, 11, {"7", "5", 4, "N"}));
    EXPECT_EQ(gameDraw(12), "5,9,40,12,");
    EXPECT_EQ(text("SELECT notes FROM keno_trans_log WHERE trans_type = 'NR'"), "Ball Position = 4 Ball Number = 12");
    EXPECT_EQ(count("SELECT GameNumber FROM keno_trans_log WHERE trans_type = 'NR' AND absGameNumber = 12"), 12);
    EXPECT_NE(dayFile().find("   5  NR "), std::string::npos);

    // Ball 9 stands second in "5,9,40,12,". The balls after it move up and a 0 fills the freed
    // last place, which gives "5,40,12,0," with a count of 3.
    EXPECT_TRUE(drawBall(*server, 8));
    EXPECT_EQ(gameDraw(12), "5,40,12,0,");
    EXPECT_EQ(stateText("strBallDrawString"), "5,40,12,0,");
    EXPECT_EQ(stateNumber("intBallCount"), 3);
    EXPECT_EQ(stateNumber("intBallFound"), 1);
    // UD and XX carry the ball taken out, the number of balls left and the whole draw after the
    // removal.
    EXPECT_EQ(sentData(), (std::vector<std::string>{"BD;5;1!", "BD;9;2!", "BD;40;3!", "BD;12;4!",
                                                    "UD;9;3;5,40,12,0,!", "XX;9;3;5,40,12,0,!"}));
}

// A ball entered at a position is logged and printed (NR) before it commits: a log printer that
// cannot take the line fails the ball, and the draw, the log and the boards stay as they were.
TEST_F(DrumlinkTest, ABallWhoseLineCannotBePrintedIsNotDrawn)
{
    closedGame(12, "5,9,40,", 3);
    inkroll::setFreeSpaceForTests(0);
    // The position makes this an entry that has to be printed; without one the ball would only be
    // appended and the printer not needed.
    const Raised raised = raisedBy([&] { drawBall(*drumlink(), 11, {"7", "5", 4, "N"}); });
    inkroll::setFreeSpaceForTests(std::nullopt);
    EXPECT_EQ(raised.number, 61) << raised.description;
    EXPECT_EQ(raised.source, "clsMain.DrawBall");
    EXPECT_EQ(gameDraw(12), "5,9,40,");
    EXPECT_EQ(stateNumber("intBallCount"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log"), 0);
    EXPECT_TRUE(sentData().empty());
    EXPECT_EQ(dayFile(), "");
}

// A caller over the wire has a new object for every call: each ball goes on from the stored draw
// and never writes the object's empty ball array over it.
TEST_F(DrumlinkTest, ABallOnANewObjectGoesOnFromTheStoredDraw)
{
    closedGame(12, "5,9,40,", 3);
    EXPECT_FALSE(drawBall(*drumlink(), 20));
    EXPECT_EQ(gameDraw(12), "5,9,40,21,");
    EXPECT_EQ(stateNumber("intBallCount"), 4);

    EXPECT_TRUE(drawBall(*drumlink(), 8)); // ball 9 is in the draw: taken out
    EXPECT_EQ(gameDraw(12), "5,40,21,0,");
    EXPECT_EQ(stateNumber("intBallCount"), 3);

    // Position 2 pushes 40 and 21 one place on, and 21 takes the place the 0 held: "5,40,21,0,"
    // becomes "5,12,40,21,".
    EXPECT_FALSE(drawBall(*drumlink(), 11, {"7", "5", 2, "N"}));
    EXPECT_EQ(gameDraw(12), "5,12,40,21,");
    EXPECT_EQ(stateText("strBallDrawString"), "5,12,40,21,");
    // The last number of BD is the count of balls now in the draw and not the position: ball 12
    // went in second and is announced with 4.
    EXPECT_EQ(sentData(), (std::vector<std::string>{"BD;21;4!", "UD;9;3;5,40,21,0,!", "XX;9;3;5,40,21,0,!",
                                                    "BD;12;4!"}));
}

TEST_F(DrumlinkTest, TheTwentiethBallIsFollowedByEgAndAFullDrawTakesNoMore)
{
    closedGame(12, "", 0);
    auto server = drumlink();
    for (int ball = 1; ball <= 20; ++ball)
        drawBall(*server, ball - 1);
    EXPECT_EQ(gameDraw(12), twentyBalls(1));
    // Twenty balls cause a single pause, the one before the EG that follows the last of them.
    EXPECT_EQ(waits(), (std::vector<std::int64_t>{1000}));
    EXPECT_EQ(sentData().back(), "EG;~;~;~!");

    // Outside an edit a full draw neither takes a ball in nor out; the boards hear EG again.
    EXPECT_FALSE(drawBall(*server, 4));
    // Index 4 above is a ball the draw holds, index 60 one it does not, so both directions are
    // tried on a full draw.
    EXPECT_FALSE(drawBall(*server, 60));
    EXPECT_EQ(gameDraw(12), twentyBalls(1));
    const auto sent = sentData();
    // The last four messages are the twentieth ball, its EG, and one more EG for each of the two
    // refused calls.
    EXPECT_EQ(std::vector<std::string>(sent.end() - 4, sent.end()),
              (std::vector<std::string>{"BD;20;20!", "EG;~;~;~!", "EG;~;~;~!", "EG;~;~;~!"}));
}

TEST_F(DrumlinkTest, DuringAnEditARemovedBallLeavesAHoleThatTheReplacementFills)
{
    closedGame(12, "", 0);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1");
    auto server = drumlink();
    for (int ball = 1; ball <= 20; ++ball)
        drawBall(*server, ball - 1);
    // During an edit the place of the removed ball keeps a 0 where it stood and the other balls do
    // not move, unlike a removal outside an edit. A replacement can so take the exact place.
    EXPECT_TRUE(drawBall(*server, 3));
    const std::string hole = "1,2,3,0,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    EXPECT_EQ(gameDraw(12), hole);
    EXPECT_EQ(stateNumber("fEdit"), -1);
    // Ball 52 goes to position 4, and the last argument names ball 4 as the one it replaces. In an
    // edit the entry is logged as EB with both balls in its notes, where an ordinary one is logged
    // as NR.
    EXPECT_FALSE(drawBall(*server, 51, {"9", "5", 4, "N", "", 4}));
    EXPECT_EQ(gameDraw(12), "1,2,3,52,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(text("SELECT notes FROM keno_trans_log WHERE trans_type = 'EB'"),
              "Ball Position = 4 Ball Number = 52 Ball Removed = 4");
    const auto sent = sentData();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 4, sent.end()),
              (std::vector<std::string>{"UD;4;19;" + hole + "!", "XX;4;19;" + hole + "!", "BD;52;20!", "EG;~;~;~!"}));
}

TEST_F(DrumlinkTest, ARefusedBallChangesNothing)
{
    closedGame(12, "", 0);
    auto server = drumlink();
    // Ball 5 is drawn first, so that every refusal is measured against a draw that is not empty
    // and one message already sent.
    drawBall(*server, 4);
    // The index cases pass no station or writer and still get False instead of the
    // NotMasterStation error, so the index is checked first. A ball's valid indexes run from 0 to
    // 79.
    const struct {
        const char *name;
        int index;
        platform::VariantList more;
    } cases[] = {
        {"index below the board", -1, {}},
        {"index 80", 80, {}},
        {"index 200", 200, {}},
        {"position past the draw's balls", 6, {"7", "5", 21}},
        {"logged position without a terminal", 6, {"7", "", 1}},
        {"logged position with a terminal that is no number", 6, {"7", "5,1", 1}},
        {"logged position with a log id that is no number", 6, {"7 or 1", "5", 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(drawBall(*server, c.index, c.more));
        EXPECT_EQ(gameDraw(12), "5,");
        EXPECT_EQ(stateNumber("intBallCount"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log"), 0);
        EXPECT_EQ(sentData().size(), 1u);
    }
    // The ball array was not touched: ball 7 goes in next, after ball 5.
    EXPECT_FALSE(drawBall(*server, 6));
    EXPECT_EQ(gameDraw(12), "5,7,");
}

TEST_F(DrumlinkTest, OnlyTheMasterStationAndAnActiveWriterDrawABall)
{
    closedGame(12, "", 0);
    auto server = drumlink();
    // The stored form of an empty draw is read once and compared with later, so that the test does
    // not depend on how it is written.
    const std::string emptyDraw = gameDraw(12);
    const struct {
        const char *name;
        platform::VariantList more;
        codes::Refusal refusal;
    } cases[] = {
        {"no station or writer", {}, codes::NotMasterStation},
        {"a writer station", {"7", "8"}, codes::NotMasterStation},
        {"a station that does not exist", {"7", "99"}, codes::NotMasterStation},
        {"an inactive writer", {"11", "5"}, codes::NotActiveWriter},
        {"another location's writer", {"12", "5"}, codes::NotActiveWriter},
        {"no writer", {"", "5"}, codes::NotActiveWriter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike a bad index or position, a wrong station or writer is raised as an error, which a
        // console cannot mistake for an answer of False.
        const Raised raised = raisedBy([&] { drawBall(*server, 41, c.more); });
        EXPECT_EQ(raised.number, c.refusal.number) << raised.description;
        EXPECT_EQ(raised.source, "clsMain.DrawBall");
        EXPECT_EQ(gameDraw(12), emptyDraw);
        EXPECT_EQ(stateNumber("intBallCount"), 0);
        EXPECT_TRUE(sentData().empty());
    }
    // The same object draws ball 42 as its first, so the refused calls left nothing behind in it
    // either.
    EXPECT_FALSE(drawBall(*server, 41));
    EXPECT_EQ(gameDraw(12), "42,");
}

TEST_F(DrumlinkTest, TheFirstBallOfGameZeroOpensItsRowUnlessItExists)
{
    // No row exists for game 0 yet, so the first ball has to create one, open, before it can store
    // the draw.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 0");
    auto server = drumlink();
    EXPECT_FALSE(drawBall(*server, 4));
    EXPECT_EQ(gameDraw(0), "5,");
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 0"), "O");

    // A count of 0 makes the next ball a first ball once more, this time with the row already
    // there. The row is neither added again nor written over, so its draw stays "5,".
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intBallCount = 0");
    EXPECT_FALSE(drawBall(*server, 9));
    EXPECT_EQ(gameDraw(0), "5,");
    EXPECT_EQ(stateNumber("intSelected"), 10); // the state is stored all the same
}

} // namespace
} // namespace drumlinktest
