#include "PeopleSessions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
        host.writerLoggedOn(12, "5", 100);
        host.writerLoggedOn(13, "6", 100);
        host.managerLoggedOn(12, "30", 300, true);
        host.managerLoggedOn(12, "31", 300, false);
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

} // namespace
