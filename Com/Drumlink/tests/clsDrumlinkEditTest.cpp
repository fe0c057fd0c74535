/*
 * Puts a verified game back into edit, clears the boards and resends a draw, and checks the log
 * rows, the stored state, the messages and the pauses between them. An edit takes the state back
 * to the last game, undoes its payout in the log and replays the stored draw ball by ball. The
 * edit tests start from a fixture that holds one verified game; the clear and resend tests make
 * their own start. The message log and the boards are compared separately, because messages sent
 * before the boards reconnect are logged but do not reach them.
 */
#include "DrumlinkFixture.h"

#include <Drumlink/DrumlinkCodes.h>
#include <Inkroll/LogOutput.h>

#include <chrono>

namespace drumlinktest {
namespace {

namespace codes = drumlink::codes;

// A full draw is stored without a comma at its end, while a shorter one ends in a comma ("4,5,").
// The last ball is therefore written without one.
std::string twentyBalls()
{
    std::string text;
    for (int ball = 1; ball <= 20; ++ball)
        text += std::to_string(ball) + (ball < 20 ? "," : "");
    return text;
}

// Game 999 verified with a 20-ball draw; the state stands on game 1001, shown as 1.
class EditTest : public DrumlinkTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines after it need its database.
        DrumlinkTest::SetUp();
        closedGame(999, twentyBalls(), 20);
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001, strBallDrawString = '', intBallCount = 0");
        // These are the rows a verification leaves. The edit needs exactly one GP row, as the
        // refusals with none and with two show.
        m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) "
                  "VALUES ('A1', 'VG', 999, NULL), ('A1', 'GP', 999, 10)");
    }
    // Writer 9 may edit, which writer 7 may not. The range is passed as text, so that a case can
    // also hand over one that is no number.
    void edit(const std::string &logId = "9", const std::string &range = "999")
    {
        drumlink()->call("Edit", {"A1", logId, "5", "", range, "N"});
    }
};

TEST_F(EditTest, PutsTheLastGameBackIntoEditAndReplaysItsDrawToTheBoards)
{
    edit();
    // The VG row is gone, EG and EV have come, and RP stands beside GP to take the payout back.
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"EG 999", "EV 999", "GP 999", "RP 999"}));
    EXPECT_EQ(count("SELECT logid FROM keno_trans_log WHERE trans_type = 'EG'"), 9);
    EXPECT_EQ(stateNumber("fEdit"), -1);
    EXPECT_EQ(stateNumber("intGameNumber"), 999);
    EXPECT_EQ(stateNumber("intBallCount"), 20);
    EXPECT_EQ(stateText("strBallDrawString"), twentyBalls());
    EXPECT_EQ(gameDraw(999), twentyBalls());

    // The boards' part of the messages starts with the second GM. The four messages before it (GS,
    // EB, GM, CL) are found only in the log, so the logged list is those four followed by this
    // one.
    std::vector<std::string> shown{"GM;999;~;~!"};
    for (int ball = 1; ball <= 20; ++ball)
        shown.push_back("BD;" + std::to_string(ball) + ";" + std::to_string(ball) + "!");
    shown.push_back("EG;~;~;~!");
    EXPECT_EQ(m_board->texts(shown.size()), shown);
    EXPECT_EQ(m_display->texts(shown.size()), shown); // a retired board is told as well
    std::vector<std::string> logged{"GS;3;~;~!", "EB;999;~;~!", "GM;999;~;~!", "CL;~;~;~!"};
    logged.insert(logged.end(), shown.begin(), shown.end());
    EXPECT_EQ(sentData(), logged);

    // Seven pauses come before the first ball, then three seconds for each ball. The twentieth has
    // a further second, which belongs to the EG that follows a full draw, so 28 pauses are
    // expected in all.
    std::vector<std::int64_t> paced{1000, 1000, 3000, 1000, 1000, 1000, 1000};
    for (int ball = 1; ball <= 20; ++ball) {
        if (ball == 20)
            paced.push_back(1000);
        paced.push_back(3000);
    }
    EXPECT_EQ(waits(), paced);
    const std::string day = dayFile();
    EXPECT_NE(day.find("  EG "), std::string::npos) << day;
    EXPECT_NE(day.find("  EV "), std::string::npos) << day;
}

// The edit's EG and EV lines are printed before it commits: a log printer that cannot take them
// fails the edit, and the game stays verified, its rows as they were.
TEST_F(EditTest, AnEditWhoseLinesCannotBePrintedLeavesTheGameVerifiedAndFails)
{
    // With no space free the printer cannot take the EG and EV lines. The shortage is lifted
    // before the checks, as later prints need the room.
    inkroll::setFreeSpaceForTests(0);
    const Raised raised = raisedBy([&] { edit(); });
    inkroll::setFreeSpaceForTests(std::nullopt);
    EXPECT_EQ(raised.number, 61) << raised.description;
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"GP 999", "VG 999"}));
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_EQ(dayFile(), "");
}

TEST_F(EditTest, AReplayPassesOverAnEmptiedPlaceWithoutWaiting)
{
    // The third place holds 0, the mark of a ball taken out during an edit.
    m_db.exec("UPDATE keno_ball_draw SET BallDrawString = '1,2,0,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20'");
    edit();
    // The balls after the hole move up, which leaves 19, and as the draw is no longer full it ends
    // in a comma again.
    EXPECT_EQ(gameDraw(999), "1,2,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,");
    EXPECT_EQ(stateNumber("intBallCount"), 19);
    const auto paced = waits();
    EXPECT_EQ(std::count(paced.begin(), paced.end(), 3000), 19 + 1); // one of them is the clear's
}

// One way an edit is refused. Either the arrange step spoils the data or the writer and range
// passed are wrong in themselves.
struct EditRefusalCase {
    const char *name;
    void (*arrange)(testsupport::TestDatabase &);
    const char *logId;
    const char *range;
    long number;
    const char *description; // null: the data layer's own text
};

void PrintTo(const EditRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

// Built on EditTest, so every case starts from a game that could be edited and differs from it in
// one point.
class EditRefusal : public EditTest, public ::testing::WithParamInterface<EditRefusalCase> {};

// A refused edit keeps nothing: no EG row, the verification stays, the state stays on the open
// game, and no board hears of it.
TEST_P(EditRefusal, RaisesItsErrorAndLeavesNothing)
{
    GetParam().arrange(m_db);
    // Taken after the arranging, because some cases add or delete GP rows themselves.
    const auto before = transTypes();
    const Raised raised = raisedBy([&] { edit(GetParam().logId, GetParam().range); });
    EXPECT_EQ(raised.number, GetParam().number);
    // A null text must not reach the comparison, which would build a string from it.
    if (GetParam().description) {
        EXPECT_EQ(raised.description, GetParam().description);
    }
    EXPECT_EQ(raised.source, "clsMain.Edit");
    EXPECT_EQ(transTypes(), before);
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_TRUE(sentData().empty());
    // The refusal has to come before the first pause, so that a console is not kept waiting for a
    // replay that will not happen.
    EXPECT_TRUE(waits().empty());
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());
}

// Stands in for cases whose arguments alone cause the refusal; the arrange pointer is called
// without a check and so may not be null.
void nothingMore(testsupport::TestDatabase &) {}

const EditRefusalCase kEditRefusals[] = {
    {"TwoGpRows",
     [](testsupport::TestDatabase &db) {
         // The fixture has put one GP row there already, so this makes two.
         db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'GP', 999, 10)");
     },
     "9", "999", -31, "There are two GP transactions in the database."},
    {"NoGpRow", [](testsupport::TestDatabase &db) { db.exec("DELETE FROM keno_trans_log WHERE trans_type = 'GP'"); },
     "9", "999", -32, "There is no GP transaction in the database."},
    {"TwoShiftRows", [](testsupport::TestDatabase &db) { db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 4)"); },
     "9", "999", -34, "There are two shift records in the database."},
    {"NoShiftRow", [](testsupport::TestDatabase &db) { db.exec("DELETE FROM keno_shift"); }, "9", "999", 3021, nullptr},
    {"ShortDraw", [](testsupport::TestDatabase &db) { db.exec("UPDATE keno_ball_draw SET BallDrawString = '1,2,3,'"); },
     "9", "999", codes::kDrawTooShort, codes::kDrawTooShortText},
    {"RangeThatIsNoNumber", nothingMore, "9", "9x9", 13, "Type mismatch"},
    {"GameManager", nothingMore, "7", "999", codes::LevelTooLow.number, codes::LevelTooLow.text},
    {"RetiredAdministrator", nothingMore, "11", "999", codes::NotActiveWriter.number, codes::NotActiveWriter.text},
};
INSTANTIATE_TEST_SUITE_P(Drumlink, EditRefusal, ::testing::ValuesIn(kEditRefusals),
                         [](const ::testing::TestParamInfo<EditRefusalCase> &info) { return std::string(info.param.name); });

// ---- Board clear and resend ---------------------------------------------------------------------

TEST_F(DrumlinkTest, ClearEmptiesTheDrawAndReconnectsEveryBoardOfTheLocation)
{
    // Game 1002 is shown as 2 with the range of 999, which is the number the GM messages carry.
    closedGame(1002, "4,5,", 2);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fReset = -1");
    drumlink()->call("Clear", {"A1"});
    // Only what follows the reconnect reaches the boards, the retired one too.
    const std::vector<std::string> shown{"GM;2;~;~!", "SM;1;~;~!"};
    EXPECT_EQ(m_board->texts(2), shown);
    EXPECT_EQ(m_display->texts(2), shown);
    EXPECT_EQ(sentData(), (std::vector<std::string>{"GS;1;~;~!", "GM;2;~;~!", "CL;~;~;~!", "GM;2;~;~!", "SM;1;~;~!"}));
    EXPECT_EQ(waits(), (std::vector<std::int64_t>{1000, 3000, 1000, 1000, 1000}));
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(stateNumber("fReset"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "4,5,"); // the stored draw stays
}

TEST_F(DrumlinkTest, ClearDuringAnEditOfGameShownAsZeroSaysNeitherGsNorSm)
{
    // 1000 modulo 1000 is 0, and no game is shown under that number.
    closedGame(1000, "4,5,", 2);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1");
    drumlink()->call("Clear", {"A1"});
    EXPECT_EQ(sentData(), (std::vector<std::string>{"GM;0;~;~!", "CL;~;~;~!"}));
    // GM and CL are in the log, yet the board receives neither, since without the SM step no
    // reconnect follows.
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(200)).empty());
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(stateNumber("fEdit"), -1);
}

TEST_F(DrumlinkTest, ResendReconnectsForTheShownGameAndAsksForTheLastBalls)
{
    drumlink()->call("ResendBallDraw", {"A1", 1002, 999});
    EXPECT_EQ(m_board->texts(2), (std::vector<std::string>{"GM;2;~;~!", "LB;~;0;~!"}));
    EXPECT_EQ(waits(), (std::vector<std::int64_t>{1000, 1000, 1000}));

    // Game 1000 would be shown as 0, so no GM is sent for it and only the request for the last
    // balls goes out.
    drumlink()->call("ResendBallDraw", {"A1", 1000, 999});
    // The board's texts add up from the start of the test: the first two belong to the resend
    // before, the last one to this.
    EXPECT_EQ(m_board->texts(3), (std::vector<std::string>{"GM;2;~;~!", "LB;~;0;~!", "LB;~;0;~!"}));
    EXPECT_EQ(sentData(), (std::vector<std::string>{"GM;2;~;~!", "LB;~;0;~!", "LB;~;0;~!"}));
}

} // namespace
} // namespace drumlinktest
