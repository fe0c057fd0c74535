#include "DrumlinkFixture.h"

namespace drumlinktest {
namespace {

TEST_F(DrumlinkTest, ClosesTheGameAndOpensTheNext)
{
    openGame(999);
    auto server = drumlink();
    EXPECT_EQ(server->call("CloseGame", {"A1", "5", "7", "N"}).text(), "0");
}

} // namespace
} // namespace drumlinktest
