/*
 * Checks how a comma-separated frame text becomes bytes and how those bytes reach a serial line,
 * with a pseudo terminal standing in for the board. Sending runs on the Qt event loop, so a test
 * queues its frames, lets waitFor run events until frameSent has come often enough, and then reads
 * the bytes from the other end.
 */
#include <BallBoard/VexaSender.h>

#include <testsupport/PseudoTerminal.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using ballboard::VexaSender;

const std::string kFrameText = "27,11,0,0,0,0,0,0,0,0,0,0,63,6,91,0,255,0,31";
// The length is given because the zero bytes would otherwise end the string after its second byte.
const std::string kFrameBytes("\x1b\x0b\0\0\0\0\0\0\0\0\0\0\x3f\x06\x5b\0\xff\0\x1f", 19);

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition met by the last round of events still counts after the time
    // is up.
    return done();
}

std::string times(const std::string &bytes, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += bytes;
    return out;
}

TEST(VexaSender, FrameBytesLeaveOutBadItems)
{
    const struct { const char *what; std::string text; std::string bytes; } cases[] = {
        {"a whole frame", kFrameText, kFrameBytes},
        {"18 items", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"},
        {"300 and a word", "1,300,x,4", "\x01\x04"},
        {"items after the 19th", kFrameText + ",99,98", kFrameBytes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        // An item that is no byte value, such as 300 or x, comes back empty and is skipped here.
        for (const auto &byte : VexaSender::frameBytes(c.text))
            if (byte)
                bytes += static_cast<char>(*byte);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(VexaSender, EachFrameGoesOutFourTimes)
{
    testsupport::PseudoTerminal board;
    VexaSender sender(1, 2);
    sender.open(board.device());
    ASSERT_TRUE(sender.portOpen());
    int sent = 0;
    QObject::connect(&sender, &VexaSender::frameSent, [&] { ++sent; });
    sender.SendKBToSerialBoard(kFrameText);
    ASSERT_TRUE(waitFor([&] { return sent == 1; }));
    EXPECT_EQ(board.take(76), times(kFrameBytes, 4));
}

TEST(VexaSender, TheLatestFrameWinsAndSendsNeverMix)
{
    testsupport::PseudoTerminal board;
    VexaSender sender(1, 2);
    sender.open(board.device());
    int sent = 0;
    QObject::connect(&sender, &VexaSender::frameSent, [&] { ++sent; });
    sender.SendKBToSerialBoard(kFrameText);
    sender.SendKBToSerialBoard("1,1,1");
    sender.SendKBToSerialBoard("2,2,2");
    ASSERT_TRUE(waitFor([&] { return sent == 2; }));
    // The frame under way finishes its four passes (19 x 4 = 76 bytes). "1,1,1" is replaced while
    // it waits, so only "2,2,2" follows (3 x 4 = 12).
    EXPECT_EQ(board.take(76 + 12), times(kFrameBytes, 4) + times("\x02\x02\x02", 4));
    EXPECT_FALSE(sender.sending());
}

TEST(VexaSender, WithoutAPortTheSendRunsItsCourseSilently)
{
    VexaSender sender(1, 2);
    sender.open("0");
    EXPECT_FALSE(sender.portOpen());
    int sent = 0;
    QObject::connect(&sender, &VexaSender::frameSent, [&] { ++sent; });
    sender.SendKBToSerialBoard(kFrameText);
    // The signal comes even with no port, so code waiting for it is not held up.
    ASSERT_TRUE(waitFor([&] { return sent == 1; }));
}

} // namespace
