#include "PeopleSessions.h"

#include <commandline/CommandLine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(PeopleSessions, AHostStartedAgainKnowsWhoLoggedOnWhereButNoGrantForOneCall)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN");
        host.writerLoggedOn(13, "6", 100, "MAIN");
        host.managerLoggedOn(12, "30", 300, true, "MAIN");
        host.managerLoggedOn(12, "31", 300, false, "MAIN");
        host.writerLoggedOff(13, "6");
    }
    kenohost::PeopleSessions again(120000, file);
    ASSERT_TRUE(again.writerAt(12));
    EXPECT_EQ(again.writerAt(12)->logId, "5");
    EXPECT_FALSE(again.writerAt(13)) << "logged off before the restart";
    EXPECT_TRUE(again.managerMayAct(12, "30", 300, "a call"));
    EXPECT_FALSE(again.managerMayAct(12, "31", 300, "a call")) << "a grant for one call dies with its host";
    fs::remove_all(pattern);
}

// The place of a session holds across a restart, since every call of the session must name it; a
// session kept without one (by a host of the version before) is not taken, and its writer logs on
// again.
TEST(PeopleSessions, AHostStartedAgainKeepsEachSessionsLocationAndDropsOneKeptWithout)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN FLOOR");
        host.managerLoggedOn(14, "30", 300, true, "WEST");
    }
    std::ofstream(file, std::ios::app) << "W 13 6 100\n";
    kenohost::PeopleSessions again(120000, file);
    EXPECT_EQ(again.locationAt(12), "MAIN FLOOR");
    EXPECT_EQ(again.locationAt(14), "WEST");
    EXPECT_FALSE(again.writerAt(13));
    EXPECT_FALSE(again.locationAt(13).has_value());
    // The day end at one location ends its sessions there and leaves the others.
    again.dayEnded(1, "MAIN FLOOR");
    EXPECT_FALSE(again.writerAt(12));
    EXPECT_TRUE(again.managerHolds(14, 300));
    fs::remove_all(pattern);
}

// Sessions another version kept are taken by none: a version that keeps none (an older one run in
// between, a downgrade) let people log on and off without the file hearing of it. A file of the
// version before the versions were kept names none.
TEST(PeopleSessions, AHostTakesNoSessionAnotherVersionKept)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN");
        host.managerLoggedOn(14, "30", 300, true, "MAIN");
    }
    std::ifstream kept(file);
    std::string version;
    std::getline(kept, version);
    const std::string sessions((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    ASSERT_EQ(version, "V " + platform::programVersion());
    for (const std::string &head : {std::string("V 1.0.0\n"), std::string()}) {
        SCOPED_TRACE(head);
        std::ofstream(file, std::ios::trunc) << head << sessions;
        kenohost::PeopleSessions again(120000, file);
        EXPECT_FALSE(again.writerAt(12));
        EXPECT_FALSE(again.managerHolds(14, 300));
    }
    fs::remove_all(pattern);
}

} // namespace
