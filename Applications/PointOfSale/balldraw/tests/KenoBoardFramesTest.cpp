/*
 * Checks the frames that tell a keno board which game and balls to show. A test puts games into
 * the database and calls a builder of KenoBoardFrames. The builder writes a 19-byte frame four
 * times to a serial port, whose other end is a pseudo-terminal the test reads, and passes the same
 * values as a KB text to a callback that collects them. The last test lets one builder run inside
 * another's send to fix the order in which both arrive.
 */
#include <balldraw/KenoBoardFrames.h>

#include "BlowerTestSupport.h"

#include <balldraw/ConsoleState.h>

#include <serial/SerialPort.h>
#include <testsupport/PseudoTerminal.h>
#include <testsupport/TestDatabase.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using balldraw::KenoBoardFrames;
using testsupport::PseudoTerminal;

// Indexed by digit: entry 4 is 102, which is how a 4 appears in the expected frames.
constexpr std::array<std::int16_t, 11> kSegments{63, 6, 91, 79, 102, 109, 124, 7, 127, 103, 0};

// Lets a table row name the method to call; run() makes the call and name() labels the failure.
enum class Builder { Closed, Next, Open, Last, Resend };

const char *name(Builder b)
{
    switch (b) {
    case Builder::Closed: return "closed";
    case Builder::Next: return "next";
    case Builder::Open: return "open";
    case Builder::Last: return "last";
    case Builder::Resend: return "resend";
    }
    return "";
}

void run(KenoBoardFrames &frames, Builder b)
{
    switch (b) {
    case Builder::Closed: frames.SendClosedGameNumberToBoard(); break;
    case Builder::Next: frames.SendNextGameNumberToBoard(); break;
    case Builder::Open: frames.SendOpenGameNumberToBoard(); break;
    case Builder::Last: frames.SendLastGameToBoard(); break;
    case Builder::Resend: frames.ResendLastGameToBoard(); break;
    }
}

// The frame as raw bytes, repeated as the port gets it; the cast keeps values above 127, such as
// 255, as single bytes.
std::string bytesOf(const std::vector<int> &values, int runs = 4)
{
    std::string out;
    for (int r = 0; r < runs; ++r)
        for (int v : values)
            out += static_cast<char>(v);
    return out;
}

// The KB text carries the values once, in decimal, however often the port gets the frame.
std::string kb(const std::vector<int> &values)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i)
        joined += (i ? "," : "") + std::to_string(values[i]);
    return "KB;" + joined + ";~;~!";
}

class KenoBoardFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.m_intSegmentCode = kSegments;
        state.m_intBallsDrawnPerGame = 20;
        state.m_intGameRange = 999;
        board.setCommPort(device.device());
        board.setPortOpen(true);
    }

    // The stored GameNumber is the absolute number modulo 1000, so 1234 is stored as 234. The
    // default location is the one the fixture's frames ask for.
    void game(long absGame, const char *status, const char *draw, const char *location = "A1")
    {
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "VALUES (?, ?, ?, ?, ?)",
                {absGame % 1000, absGame, std::string(location), std::string(draw), std::string(status)});
    }

    testsupport::TestDatabase db;
    PseudoTerminal device;
    platform::SerialPort board;
    balldraw::ConsoleState state;
    std::vector<std::string> messages;
    // Declared last because it is built on the state, the port and the message list above: it is
    // made after them and goes before them.
    KenoBoardFrames frames{state, board, [] { return std::string("A1"); }, [this](const std::string &m) { messages.push_back(m); }};
};

TEST_F(KenoBoardFramesTest, EachBuilderWritesItsFrameFourTimesAndSendsItAsKb)
{
    const std::string full = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,80";
    const struct {
        Builder builder;
        long closedGame;
        const char *draw;
        long openGame;
        int gameRange;
        // Ball b sets bit (b - 1) / 10 of entry 2 + (b - 1) % 10: ball 45 gives bit 4 of entry 6,
        // which is 16, and balls 10 and 80 share entry 11 as 1 + 128 = 129. Entries 12 to 14 hold
        // the game number backwards, its first digit in entry 14: 234 is 102, 79, 91, and 45 is 0,
        // 109, 102.
        std::vector<int> values;
    } cases[] = {
        // The worked example: game 1234 shows as 234, balls 1, 10, 45 and 80 drawn so far.
        {Builder::Last, 1234, "1,10,45,80,", 1235, 999, {27, 11, 1, 0, 0, 0, 16, 0, 0, 0, 0, 129, 102, 79, 91, 0, 255, 0, 31}},
        {Builder::Resend, 1234, full.c_str(), 1235, 999,
         {27, 11, 3, 3, 3, 3, 3, 3, 3, 3, 3, 129, 102, 79, 91, 255, 0, 0, 31}},
        {Builder::Last, 1234, "", 1235, 999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 102, 79, 91, 0, 255, 0, 31}},
        {Builder::Last, 45, "5,17,", 46, 999, {27, 11, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 109, 102, 0, 255, 0, 31}},
        {Builder::Closed, 7, "", 8, 999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 255, 0, 31}},
        {Builder::Closed, 1234, "", 1235, 9999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 255, 0, 31}},
        // The game after 999 of a range of 999 shows 0, which the board shows as 1.
        {Builder::Next, 999, "", 1001, 999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 255, 0, 31}},
        {Builder::Next, 44, "", 45, 999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 109, 102, 0, 255, 0, 31}},
        {Builder::Open, 44, "", 45, 999, {27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 109, 102, 0, 0, 0, 31}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(name(c.builder)) + " " + std::to_string(c.closedGame) + " \"" + c.draw + "\"");
        // Leaves each row with just its own games, so no newer game of an earlier row is picked
        // up.
        db.exec("DELETE FROM keno_ball_draw");
        game(c.closedGame, "C", c.draw);
        game(c.openGame, "O", "");
        game(c.closedGame + 5, "C", "1,2,3,", "B2"); // another location's newer game is not ours
        state.m_intGameRange = static_cast<std::int16_t>(c.gameRange);
        messages.clear();
        run(frames, c.builder);
        // 76 bytes are four frames of 19.
        EXPECT_EQ(device.take(76), bytesOf(c.values));
        EXPECT_EQ(messages, std::vector<std::string>{kb(c.values)});
    }
}

TEST_F(KenoBoardFramesTest, NoGameOfTheKindSendsNothing)
{
    for (Builder b : {Builder::Closed, Builder::Next, Builder::Last, Builder::Resend}) {
        SCOPED_TRACE(name(b));
        run(frames, b);
    }
    // With a closed game alone, the builder for the open game has nothing to show either.
    game(5, "C", "1,2,");
    run(frames, Builder::Open);
    EXPECT_EQ(device.take(0, std::chrono::milliseconds(50)), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(KenoBoardFramesTest, ClosedPortStillSendsTheKbMessage)
{
    game(7, "C", "");
    // The port's state decides about the board's bytes, not about the message.
    board.setPortOpen(false);
    frames.SendClosedGameNumberToBoard();
    EXPECT_EQ(messages, std::vector<std::string>{kb({27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 255, 0, 31})});
}

TEST_F(KenoBoardFramesTest, FrameBuiltDuringASendEndsOnTheBoardLast)
{
    game(7, "C", "1,");
    game(8, "O", "");
    // The timer can fire only if the send processes events while it runs. The assertion on this
    // flag keeps the test from passing without any nesting.
    bool nested = false;
    // The clock's builder runs in the events the first send lets through.
    QTimer::singleShot(0, [&] {
        nested = true;
        frames.SendOpenGameNumberToBoard();
    });
    frames.SendLastGameToBoard();
    ASSERT_TRUE(nested);
    const std::vector<int> last{27, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 255, 0, 31};
    const std::vector<int> open{27, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 31};
    const std::string sent = device.take(152);
    ASSERT_EQ(sent.size(), 152u);
    // The board shows what it got last, so the four copies of the newer frame must close the
    // stream. Of the older frame, the first copy is checked to be whole.
    EXPECT_EQ(sent.substr(sent.size() - 76), bytesOf(open));
    EXPECT_EQ(sent.substr(0, 19), bytesOf(last, 1)) << "the frame under way is not cut short";
    // The outer builder passes on its KB after its writing to the port, so the nested one comes
    // first in the list.
    EXPECT_EQ(messages, (std::vector<std::string>{kb(open), kb(last)})) << "the nested KB leaves at once";
}

} // namespace
