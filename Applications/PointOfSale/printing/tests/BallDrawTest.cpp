/*
 * Checks the ball draw print from the stored draw to the submitted job, in both languages. The
 * fixture fills a test database with a few finished games, and context() supplies the clock text
 * and engine status that decide whether a draw may be printed. The tests call either the Populate
 * functions, which fetch a draw into a board, or a layout directly, or printBallDraw, which covers
 * both. Submitted jobs collect in jobs(), so tests look at its growth or at fixed indexes.
 */
#include "PrintingFixture.h"

#include <printing/BallDrawLayouts.h>

#include <testsupport/TestDatabase.h>

#include <component/ComError.h>

namespace printing::test {
namespace {

// Twenty balls in the order drawn, deliberately not sorted: 7 came first, 3 second and 80 third.
// The marks test relies on these positions.
const std::string kDraw = "7,3,80,12,45,66,1,19,23,34,41,50,55,61,62,70,71,77,78,79";

// Each test gets its own database with games 123 to 125 already stored.
class BallDraw : public PrintingTest {
protected:
    // The base fixture is set up first and torn down last, so the database lives entirely within
    // it.
    void SetUp() override
    {
        PrintingTest::SetUp();
        m_db = std::make_unique<testsupport::TestDatabase>();
        // Game 123 was played twice (the numbering wrapped): the later one is printed.
        addDraw(123, 1123, "2026-03-14 08:00:00", kDraw);
        // Stored after the other game 123 but finished a day earlier, so a lookup that took the
        // latest inserted row would pick the wrong draw.
        addDraw(123, 123, "2026-03-13 08:00:00", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
        // The empty part between the commas makes the fetch fail, while the wholly empty draw of
        // game 125 counts as a game not drawn yet and prints a plain board.
        addDraw(124, 1124, "2026-03-14 08:05:00", "7,,3");
        addDraw(125, 1125, "2026-03-14 08:10:00", "");
    }
    void TearDown() override
    {
        m_db.reset();
        PrintingTest::TearDown();
    }
    // `offset`: of the finish from UTC in minutes; none, a game of an older release.
    void addDraw(int game, int absGame, const std::string &finished, const std::string &draw,
                 const platform::Variant &offset = platform::Variant())
    {
        // The location and the status 'C' are fixed. The location must equal the one context()
        // sets, or the fetch would not find these games.
        m_db->exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, t_stamp_finish, "
                   "BallDrawString, GameStatus, t_stamp_finish_offset) VALUES (?, ?, 'TEST', ?, ?, 'C', ?)",
                   {game, absGame, finished, draw, offset});
    }
    // Status 0 lets a draw print; other values stand for a busy engine or a failed status read.
    // The lambda copies the status, so it stays valid after this function has returned.
    static BallDrawContext context(const std::string &clock, int status = 0)
    {
        BallDrawContext ctx;
        ctx.clockText = clock;
        ctx.gameLocation = "TEST";
        ctx.gameStatus = [status] { return status; };
        return ctx;
    }

private:
    std::unique_ptr<testsupport::TestDatabase> m_db;
};

TEST_F(BallDraw, JobsMatchTheirGoldenFiles)
{
    // An ordinary request: enough time on the clock, engine idle and nothing forced.
    const auto eltron = printBallDraw(Language::EPL2, station(), context("01:30"), "123", "", 0);
    EXPECT_TRUE(eltron.printed);
    EXPECT_TRUE(eltron.messages.empty());
    // An ASSERT, because the next line indexes jobs()[0] and must not run on an empty list.
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0] == golden("balldraw.epl2")) << firstDifference(jobs()[0], golden("balldraw.epl2"));

    // The verification of a game prints while the engine is still busy with it, in either language.
    const auto dataMax = printBallDraw(Language::DPL, station(), context("00:03", 1), " 123 ", "Y", 0);
    EXPECT_TRUE(dataMax.printed);
    EXPECT_TRUE(dataMax.messages.empty());
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_TRUE(jobs()[1] == golden("balldraw.dpl")) << firstDifference(jobs()[1], golden("balldraw.dpl"));
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice. Of a game number the range gave
// twice in that night, the game finished last is printed: the one of 01:10 of standard time, not
// the one of 01:50 of daylight time before it.
TEST_F(BallDraw, AGameNumberGivenTwiceInTheFallBackNightPrintsTheGameFinishedLast)
{
    addDraw(7, 1007, "2026-11-01 01:50:00", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", -240);
    // The offsets settle the order: 01:50 at -240 minutes is 05:50 UTC, and 01:10 at -300 is 06:10
    // UTC. By local text alone the first game would look later.
    addDraw(7, 2007, "2026-11-01 01:10:00", "21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40", -300);
    Messages messages;
    EltronArray array = refresh_EltronArray(80);
    ASSERT_EQ(PopulateEltronArrayBallDraw(array, "7", "", context("01:00"), messages), 0);
    // Entries count from 0, so index 20 is ball 21. The empty mark of ball 1 shows that the other
    // game's draw was not used.
    EXPECT_EQ(array[20].Mark, "1"); // ball 21 drawn first
    EXPECT_EQ(array[0].Mark, "");
}

TEST_F(BallDraw, RefusalsAndFailuresPrintNothing)
{
    // The table below keeps pointers into this string, so it must outlive the table.
    const std::string underAMinute = "Cannot generate a ball draw under a minute to game time.";
    // Each row gives the fetch result and its single message, or nullptr for none. The clock rows
    // pin the boundary: 00:10 passes and 00:09 is refused. "122.6" would round to the stored game
    // 123, so finding no draw proves it is not rounded.
    const struct {
        const char *what;
        std::string clock;
        int status;
        std::string game;
        int result; // of the fetch
        const char *message;
    } cases[] = {
        {"ten seconds left", "00:10", 0, "123", 0, nullptr},
        {"a minute left", "00:59", 0, "123", 0, nullptr},
        {"nine seconds left", "00:09", 0, "123", kBallDrawClockRefused, underAMinute.c_str()},
        {"game closing", "00:00", 0, "123", kBallDrawClockRefused, underAMinute.c_str()},
        {"no clock message yet", "", 0, "123", 0, nullptr},
        {"status read failed", "01:00", -3, "123", -3, "Unknown error - call system administrator"},
        {"no engine row", "01:00", -2, "123", -2,
         "There is no record in the KENO_BDRAWPARAM2 table for location TEST."},
        {"two engine rows", "01:00", -1, "123", -1,
         "There is more than one record in the KENO_BDRAWPARAM2 table for location TEST."},
        {"game in progress", "01:00", 1, "123", 1,
         "There is a game in progress.  Cannot generate a ball draw, while a game is in progress."},
        {"no draw stored", "01:00", 0, "999", kBallDrawNoDraw, nullptr},
        {"an empty part in the draw", "01:00", 0, "124", kBallDrawFailed, " 9 Subscript out of range"},
        {"typed text that is no game number", "01:00", 0, "123 or 1=1", kBallDrawFailed, " 13 Type mismatch"},
        {"a typed number with a fraction names no game", "01:00", 0, "122.6", kBallDrawNoDraw, nullptr},
        {"a game not drawn yet prints a plain board", "01:00", 0, "125", 0, nullptr},
    };
    for (const Language language : {Language::EPL2, Language::DPL}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (language == Language::EPL2 ? " (EPL2)" : " (DPL)"));
            Messages messages;
            int result = 0;
            if (language == Language::EPL2) {
                // The EPL2 board is passed in already laid out, while the DPL board below starts
                // empty and gets its layout from the Populate function.
                EltronArray array = refresh_EltronArray(80);
                result = PopulateEltronArrayBallDraw(array, c.game, "", context(c.clock, c.status), messages);
            } else {
                DataMaxArray array;
                result = PopulateDataMaxArrayBallDraw(array, c.game, "", context(c.clock, c.status), messages);
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(messages, c.message ? Messages{c.message} : Messages{});
            // Jobs pile up over all rows and both languages, so the count is compared with the one
            // taken just before the print.
            const std::size_t before = jobs().size();
            const auto outcome = printBallDraw(language, station(), context(c.clock, c.status), c.game, "", 0);
            EXPECT_EQ(outcome.printed, c.result == 0);
            EXPECT_EQ(jobs().size(), before + (c.result == 0 ? 1 : 0));
        }
    }
}

// The layouts refuse again by themselves: both on the clock, DataMax also on the game status, and a
// forced print (the verification of a game) skips both in either language.
TEST_F(BallDraw, LayoutsApplyTheirOwnRefusals)
{
    const std::string underAMinute = "Cannot generate a ball draw under a minute to game time.";
    const std::string inProgress =
        "There is a game in progress.  Cannot generate a ball draw, while a game is in progress.";
    // These rows call the layouts with a ready board and a game number, so no fetch can refuse
    // first. An EPL2 request with status 1 prints here, although the fetch refuses the same status
    // in the test above.
    const struct {
        const char *what;
        Language language;
        std::string clock;
        int status;
        std::string force;
        std::string message; // empty: printed
    } cases[] = {
        {"EPL2 clock", Language::EPL2, "00:05", 0, "", underAMinute},
        {"EPL2 asks no game status", Language::EPL2, "01:00", 1, "", ""},
        {"EPL2 forced", Language::EPL2, "00:05", 1, "Y", ""},
        {"DPL clock", Language::DPL, "00:05", 0, "", underAMinute},
        {"DPL game in progress", Language::DPL, "01:00", 1, "", inProgress},
        {"DPL no engine row", Language::DPL, "01:00", -2,
         "", "There is no record in the KENO_BDRAWPARAM2 table for location TEST."},
        {"DPL forced", Language::DPL, "00:05", 1, "Y", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = jobs().size();
        const auto outcome = c.language == Language::EPL2
                                 ? EltronPrintBallDraw(station(), refresh_EltronArray(80), 123, c.force,
                                                       context(c.clock, c.status))
                                 : DataMaxPrintBallDraw(station(), refresh_DataMaxArraySpecial(80), 123, c.force,
                                                        context(c.clock, c.status), 0);
        // An empty expected message means the job was printed, so one column drives all three
        // checks.
        EXPECT_EQ(outcome.printed, c.message.empty());
        EXPECT_EQ(outcome.messages, c.message.empty() ? Messages{} : Messages{c.message});
        EXPECT_EQ(jobs().size(), before + (c.message.empty() ? 1 : 0));
    }
}

// A draw that cannot be submitted is the caller's failure to report, never a printed ticket; the
// DataMax printer's pause does not follow it.
TEST_F(BallDraw, JobThatCannotBeSubmittedReachesTheCaller)
{
    removeTicketPrinter();
    // The clock and status allow the draw, so the missing printer is what makes the call throw.
    // The pause of 500 is not zero, so the check on sleeps below would notice one.
    EXPECT_THROW(printBallDraw(Language::EPL2, station(), context("01:00"), "123", "", 500), platform::ComError);
    EXPECT_THROW(printBallDraw(Language::DPL, station(), context("01:00"), "123", "", 500), platform::ComError);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(BallDraw, MarksAreTheDrawPositions)
{
    DataMaxArray array;
    Messages messages;
    // The array goes in empty, so the grid position checked at the end must come from this call.
    ASSERT_EQ(PopulateDataMaxArrayBallDraw(array, "123", "", context("02:00"), messages), 0);
    // Index 6 is ball 7, the first in kDraw; ball 3 was second and ball 80 third.
    EXPECT_EQ(array[6].Mark, "1");
    EXPECT_EQ(array[2].Mark, "2");
    EXPECT_EQ(array[79].Mark, "3");
    // Ball 2 is missing from kDraw but present in the older game 123, so an empty mark also shows
    // that the later game was read.
    EXPECT_EQ(array[1].Mark, "");
    EXPECT_EQ(array[0].BoxRow, 618); // the receipt grid
}

} // namespace
} // namespace printing::test
