/*
 * Each case writes its own BallBoard.ini and expects the blower's reply timeout and port text from
 * it, or 60 and " 3" where a value is absent or refused.
 */
#include <balldraw/StationDevices.h>

#include <gtest/gtest.h>

#include <testsupport/TestDatabase.h>

#include <fstream>

namespace {

TEST(StationDevicesSettings, ReplyTimeoutAndPortComeFromBallBoardIni)
{
    testsupport::TestDatabase db;
    const struct { const char *ini; int seconds; const char *portText; } cases[] = {
        {"", 60, " 3"},
        {"BallBlowerReplyTimeoutSecs=15\r\nBallBlowerPort=4\r\n", 15, " 4"},
        {"BallBlowerReplyTimeoutSecs=x\r\nBallBlowerPort=/dev/ttyUSB0\r\n", 60, " /dev/ttyUSB0"},
        {"BallBlowerReplyTimeoutSecs=0\r\n", 60, " 3"},
        {"BallBlowerReplyTimeoutSecs=2.5\r\n", 60, " 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        // Opening the stream empties the file, so no key of the previous case is left.
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\r\n" << c.ini;
        EXPECT_EQ(balldraw::blowerReplyTimeoutSecs(), c.seconds);
        EXPECT_EQ(balldraw::blowerPortText(), c.portText);
    }
}

} // namespace
