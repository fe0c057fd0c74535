/*
 * Runs BlowerDraw against a fake console whose serial port sits on a pseudo-terminal, and checks
 * the bytes written back, the balls recorded and the keypad prompts. A test's send() puts bytes on
 * the device side; the port's received signal passes them to draw->receive, which answers through
 * the FakeConsole overrides. Those either write to the port or leave a trace in public fields. The
 * keypad is a queue of typed balls, to be filled before the draw starts asking. Tests of silence
 * call start() again with a 300 ms timeout and wait for the finished count.
 */
#include <balldraw/BlowerDraw.h>

#include "BlowerTestSupport.h"

#include <core/screens/KeypadGlobals.h>

#include <component/ComError.h>
#include <serial/SerialPort.h>
#include <testsupport/PseudoTerminal.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace blowertest;
using balldraw::BlowerDraw;
using testsupport::PseudoTerminal;

// The console as a blower draw sees it: the port on a pseudo-terminal, the balls it records, the
// keypad answered from a script.
class FakeConsole : public balldraw::BlowerDrawHost {
public:
    // The port is open before a BlowerDraw exists, because InitializeBallBlower writes its opening
    // command straight away.
    explicit FakeConsole(const std::string &device)
    {
        port.setCommPort(device);
        port.setPortOpen(true);
    }
    void writeToBlower(const std::string &bytes) override { port.write(QByteArray::fromStdString(bytes)); }
    void closeBlowerPort() override { port.setPortOpen(false); }
    void recordBall(int ball) override { recorded.push_back(ball); }
    // Answers from the front of typed. The ball goes to the draw first and is then recorded here,
    // not through recordBall, so recorded holds blower and keypad balls in one sequence. With no
    // answer left it returns true without giving a ball; the fourth such call makes ending() true.
    bool askForBall(int position, const std::string &prompt) override
    {
        prompts.push_back(prompt);
        EXPECT_EQ(core::g_dblCalcMode, 38);
        EXPECT_EQ(core::g_intNoReadPosition, position);
        if (typed.empty()) {
            ++unanswered;
            if (unanswered > 3)
                programEnded = true; // a test that forgot an answer must not hang
            return true;
        }
        const int ball = typed.front();
        typed.pop_front();
        draw->ballTyped(position, ball);
        recorded.push_back(ball);
        return true;
    }
    void noteUnreadable() override { verifyLogon = true; }
    bool ending() const override { return programEnded; }
    void verifyRecordedDraw() override { ++verified; }
    void drawFinished() override { ++finished; }
    // Counts up for busy and down for not busy, so a depth of 0 after a draw means the calls were
    // balanced.
    void setBusyPointer(bool busy) override { busyDepth += busy ? 1 : -1; }
    void showMessage(const std::string &text) override { messages.push_back(text); }
    long nextDrawNumber() override { return ++drawNumber; }

    platform::SerialPort port;
    // Not owned. It stays null until start() has built the draw, which itself needs the console
    // first.
    BlowerDraw *draw = nullptr;
    std::vector<int> recorded;
    std::deque<int> typed;
    std::vector<std::string> prompts;
    std::vector<std::string> messages;
    bool verifyLogon = false;
    bool programEnded = false;
    int finished = 0;
    int verified = 0;
    int busyDepth = 0;
    int unanswered = 0;
    // Incremented before it is returned, so a new console hands out 1 first.
    long drawNumber = 0;
};

class BlowerDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keypad globals outlive a test in the same process, so they are reset before the draw
        // starts and again after it is gone.
        core::resetKeypadGlobals();
        start(std::chrono::milliseconds(3000), false);
    }
    void TearDown() override
    {
        draw.reset();
        core::resetKeypadGlobals();
    }

    // Replaces console and draw, so a test can call it again for another timeout or for debug
    // logs. The old draw goes before the console it was given. The signal is connected before
    // InitializeBallBlower, so an answer to the opening command has a receiver.
    void start(std::chrono::milliseconds timeout, bool debug)
    {
        draw.reset();
        console.reset();
        console = std::make_unique<FakeConsole>(blower.device());
        draw = std::make_unique<BlowerDraw>(*console, balldraw::BlowerLogs(logFolder(), debug), timeout);
        console->draw = draw.get();
        QObject::connect(&console->port, &platform::SerialPort::received, [this] {
            // The draw closes the port when it ends; a signal arriving after that is dropped and
            // its bytes are not counted.
            if (!console->port.portOpen())
                return;
            const std::string bytes = console->port.readAll().toStdString();
            received += bytes.size();
            draw->receive(bytes);
        });
        received = 0;
        draw->InitializeBallBlower();
    }

    std::string logFolder() const { return folder.path().toStdString() + "/"; }

    // The device sends, then the console takes it all and handles it.
    void send(const std::string &bytes)
    {
        // The target is a running total because the port may deliver one send in several pieces.
        // waitFor tests it only between event rounds, so once the count is reached draw->receive
        // has returned too.
        const std::size_t expected = received + bytes.size();
        blower.send(bytes);
        waitFor([&] { return received >= expected; }, 2000);
    }

    // Stopping at upTo leaves the draw unfinished. Index 0 of balls is unused, and a reply repeats
    // the balls of the earlier positions, so a changed entry shows up in the later replies as
    // well.
    void playClean(const std::array<int, 21> &balls, int upTo = 20)
    {
        for (int k = 1; k <= upTo; ++k)
            send(reply(k, balls));
    }

    // Takes the bytes away as it returns them, so a call whose result is ignored clears the
    // opening command or earlier acknowledgements before a check.
    std::string written() { return blower.take(0, std::chrono::milliseconds(50)); }

    PseudoTerminal blower;
    QTemporaryDir folder;
    std::unique_ptr<FakeConsole> console;
    std::unique_ptr<BlowerDraw> draw;
    std::size_t received = 0;
};

TEST_F(BlowerDrawTest, CleanDrawAcknowledgesEachReplyAndRecordsEachBallOneReplyLater)
{
    const auto balls = plainDraw();
    EXPECT_EQ(written(), command('b'));

    send(reply(1, balls));
    EXPECT_TRUE(console->recorded.empty()) << "position 1 waits for reply 2";
    send(reply(2, balls));
    // Reply 2 releases the ball of position 1, which is 3; the 6 of position 2 is still held back.
    // The ball of position 20 has no later reply and is recorded as the draw ends.
    EXPECT_EQ(console->recorded, std::vector<int>{3});
    for (int k = 3; k <= 20; ++k)
        send(reply(k, balls));

    std::string expected;
    for (int k = 1; k <= 20; ++k)
        expected += ack(k);
    expected += command('R');
    EXPECT_EQ(written(), expected);
    std::vector<int> inOrder;
    for (int k = 1; k <= 20; ++k)
        inOrder.push_back(3 * k);
    EXPECT_EQ(console->recorded, inOrder);
    EXPECT_FALSE(console->port.portOpen());
    EXPECT_TRUE(console->prompts.empty());
    EXPECT_FALSE(console->verifyLogon);
    EXPECT_EQ(console->finished, 1);
    EXPECT_EQ(console->busyDepth, 0);
    EXPECT_FALSE(draw->drawing());
    // This global array counts from 0, so position 20 is at index 19 and holds 3 * 20 = 60. The
    // draw's own m_intBlowerBall is indexed by the position itself.
    EXPECT_EQ(core::g_intBlowerBalls[19], 60);
}

TEST_F(BlowerDrawTest, UnreadablePositionIsTypedOnTheKeypadAndAsksForTheLogOn)
{
    auto balls = plainDraw();
    // 99 is outside the balls 1 to 80. The reply is still acknowledged, so the blower goes on, and
    // the position is left for the keypad at the end. The typed 21 is what plainDraw had there, so
    // it clashes with no other position.
    balls[7] = 99;
    console->typed = {21};
    playClean(balls);

    std::string expected;
    for (int k = 1; k <= 20; ++k)
        expected += ack(k);
    EXPECT_EQ(written(), command('b') + expected + command('R'));
    ASSERT_EQ(console->prompts, std::vector<std::string>{"Please enter the ball number for position  7."});
    EXPECT_TRUE(console->verifyLogon);
    EXPECT_EQ(core::g_intBlowerBalls[6], 21) << "the typed ball is refused for a later position";
    EXPECT_EQ(console->recorded.size(), 20u);
    EXPECT_EQ(console->recorded.back(), 21) << "typed after the blower's 19 readable balls";
    EXPECT_EQ(console->finished, 1);
}

TEST_F(BlowerDrawTest, TwoUnreadablePositionsWithTheSameValueAreBothAcknowledgedAndAsked)
{
    auto balls = plainDraw();
    balls[3] = 99;
    // The second 99 equals the value seen at position 3, yet it must not be treated as a repeated
    // ball, which would get no acknowledgement. The typed 1 and 2 are not multiples of 3, so they
    // are free.
    balls[9] = 99;
    console->typed = {1, 2};
    playClean(balls);
    EXPECT_EQ(console->prompts, (std::vector<std::string>{"Please enter the ball number for position  3.",
                                                          "Please enter the ball number for position  9."}));
    EXPECT_NE(written().find(ack(9)), std::string::npos);
}

TEST_F(BlowerDrawTest, PositionNeverReportedIsAskedForAtTheEnd)
{
    const auto balls = plainDraw();
    console->typed = {15};
    for (int k = 1; k <= 20; ++k)
        if (k != 5)
            send(reply(k, balls));
    EXPECT_EQ(console->prompts, std::vector<std::string>{"Please enter the ball number for position  5."});
    EXPECT_EQ(console->recorded.size(), 20u);
}

TEST_F(BlowerDrawTest, RepliesThatAreNotWholeOrNameNoPositionAreIgnored)
{
    const auto balls = plainDraw();
    std::string shortReply = reply(1, balls);
    // Removing a byte from the middle keeps both markers at the ends, so only the length of 23
    // tells this reply from a good one.
    shortReply.erase(10, 1);
    const struct { const char *name; std::string reply; } cases[] = {
        {"23 bytes", shortReply},
        {"25 bytes", reply(1, balls) + "x"},
        {"position 0", reply(0, balls)},
        {"position 21", reply(21, balls)},
        {"position 255", reply(255, balls)},
    };
    written();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the handler directly, past the reassembly in receive(), so the exact string of the
        // case reaches it.
        draw->HandleBallBlowerInput(c.reply);
        EXPECT_EQ(written(), "");
        EXPECT_EQ(draw->m_intBlowerBall()[1], 0);
    }
    // The good reply is still taken after the bad ones, which shows that they left position 1
    // open.
    draw->HandleBallBlowerInput(reply(1, balls));
    EXPECT_EQ(written(), ack(1));
}

TEST_F(BlowerDrawTest, SecondReplyForAHandledPositionGetsNoSecondAcknowledgement)
{
    auto balls = plainDraw();
    send(reply(1, balls));
    send(reply(2, balls));
    written();
    balls[2] = 77;
    send(reply(2, balls));
    EXPECT_EQ(written(), "");
    EXPECT_EQ(draw->m_intBlowerBall()[2], 6) << "the acknowledged ball stays";
}

TEST_F(BlowerDrawTest, RepeatedBallIsClearedUnacknowledgedAndTheNextReplyForItIsHandled)
{
    auto balls = plainDraw();
    send(reply(1, balls));
    send(reply(2, balls));
    written();
    // Position 3 now repeats ball 3 of position 1. The slot goes back to 0, which keeps it open
    // for the corrected reply with 9; that 9 is then held until a reply for position 4.
    balls[3] = balls[1];
    send(reply(3, balls));
    EXPECT_EQ(written(), "");
    EXPECT_EQ(draw->m_intBlowerBall()[3], 0);
    balls[3] = 9;
    send(reply(3, balls));
    EXPECT_EQ(written(), ack(3));
    EXPECT_EQ(console->recorded, (std::vector<int>{3, 6}));
}

TEST_F(BlowerDrawTest, SplitMergedAndNoisyRepliesAreHandledWhole)
{
    const auto balls = plainDraw();
    written();
    const std::string first = reply(1, balls);
    // The pieces are 5, 12 and 7 bytes, together the 24 of one reply.
    send(first.substr(0, 5));
    send(first.substr(5, 12));
    EXPECT_EQ(written(), "") << "nothing before the reply is whole";
    send(first.substr(17));
    EXPECT_EQ(written(), ack(1));

    send(reply(2, balls) + reply(3, balls));
    EXPECT_EQ(written(), ack(2) + ack(3));

    // Noise, then a start marker without its end, then a good reply.
    std::string broken = reply(4, balls);
    broken[23] = 'x';
    // The false start is 10 bytes long, so 24 bytes counted from it end 14 bytes into the good
    // reply, on a zero instead of the end marker. The search has to resume inside those bytes;
    // dropping the whole block would lose reply 4.
    send("\x01\x02noise" + broken.substr(0, 10) + reply(4, balls));
    EXPECT_EQ(written(), ack(4));
    EXPECT_EQ(console->recorded, (std::vector<int>{3, 6, 9}));
}

TEST_F(BlowerDrawTest, SilenceEndsTheDrawThroughTheKeypad)
{
    start(std::chrono::milliseconds(300), true);
    const auto balls = plainDraw();
    written();
    for (int k = 1; k <= 5; ++k)
        send(reply(k, balls));
    // Fifteen balls for positions 6 to 20, none of them among the 3 to 15 already drawn. They are
    // in place before the wait, since the prompts come from inside the event loop.
    console->typed = {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75};
    ASSERT_TRUE(waitFor([&] { return console->finished == 1; }));

    EXPECT_EQ(console->messages,
              std::vector<std::string>{"The ball blower has not answered for .3 seconds.  Enter the remaining balls on the keypad."});
    std::string expected;
    for (int k = 1; k <= 5; ++k)
        expected += ack(k);
    EXPECT_EQ(written(), expected + command('R'));
    EXPECT_FALSE(console->port.portOpen());
    ASSERT_EQ(console->prompts.size(), 15u);
    EXPECT_EQ(console->prompts.front(), "Please enter the ball number for position  6.");
    EXPECT_EQ(console->recorded.size(), 20u);
    EXPECT_EQ(console->recorded[4], 15) << "the last acknowledged ball is recorded before the keypad";
    EXPECT_TRUE(console->verifyLogon);
}

TEST_F(BlowerDrawTest, RandomBytesRecordAndAcknowledgeNothing)
{
    start(std::chrono::milliseconds(300), false);
    written();
    // The fixed seed gives the same bytes on each run, so a chance run of bytes that looks like a
    // whole reply cannot make the test fail now and then.
    std::mt19937 generator(20261212);
    std::string junk;
    for (int i = 0; i < 1000; ++i)
        junk += static_cast<char>(generator() & 0xFF);
    junk.back() = '\0';
    send(junk);
    EXPECT_EQ(written(), "");
    EXPECT_TRUE(console->recorded.empty());
    console->typed.assign(20, 0);
    // Replaces the zeros with balls 1 to 20, one for each position, as the junk filled none.
    for (int k = 0; k < 20; ++k)
        console->typed[static_cast<std::size_t>(k)] = k + 1;
    ASSERT_TRUE(waitFor([&] { return console->finished == 1; }));
    EXPECT_EQ(written(), command('R'));
    EXPECT_EQ(console->prompts.size(), 20u);
}

TEST_F(BlowerDrawTest, DeviceVanishingMidDrawEndsThroughTheKeypad)
{
    start(std::chrono::milliseconds(300), false);
    const auto balls = plainDraw();
    for (int k = 1; k <= 3; ++k)
        send(reply(k, balls));
    blower.vanish();
    // Balls 40 to 56 for positions 4 to 20. With the 3, 6 and 9 from before the loss that makes
    // the 20 recorded balls.
    for (int k = 0; k < 17; ++k)
        console->typed.push_back(40 + k);
    ASSERT_TRUE(waitFor([&] { return console->finished == 1; }));
    EXPECT_EQ(console->recorded.size(), 20u);
    EXPECT_EQ(console->prompts.size(), 17u);
}

std::string fileText(const std::filesystem::path &path)
{
    // Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened gives an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(BlowerDrawTest, DebugLogsNameTheDrawAndEndLinesWithCrLf)
{
    start(std::chrono::milliseconds(3000), true);
    auto balls = plainDraw();
    send(reply(1, balls));
    // Reply 2 repeats ball 3, which is what brings the problem file into being. Its text names
    // position 1, where ball 3 was first drawn, although the refused reply is for position 2.
    balls[2] = balls[1];
    send(reply(2, balls));
    const std::string debug = fileText(draw->logs().debugFile());
    EXPECT_EQ(draw->logs().debugFile().filename(), "balldraw1.txt");
    // The number after "Ball" is the byte's index less 2: -2 is the start marker, 234 in decimal,
    // 0 is the position and 1 is the first ball. The four lines with their CR LF are 18 + 21 + 13
    // + 11 = 63 characters.
    EXPECT_EQ(debug.substr(0, 63), "Just read string\r\nString Length =  24\r\nBall -2 234\r\nBall -1 0\r\n");
    EXPECT_NE(debug.find("Ball  0 1\r\nBall  1 3\r\n"), std::string::npos);
    EXPECT_EQ(fileText(draw->logs().problemFile()),
              "ball position =  1\r\nBall has already been called =  3\r\n");
}

TEST_F(BlowerDrawTest, NoFilesWithDebuggingOff)
{
    auto balls = plainDraw();
    // An unreadable position takes the draw through the keypad as well, so the folder must stay
    // empty on that path and through the end of the draw.
    balls[4] = 99;
    console->typed = {80};
    playClean(balls);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path().toStdString()));
}

} // namespace
