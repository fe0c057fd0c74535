/*
 * Checks the rights of users by security level, logging on, the tokens that logging on hands out,
 * and the growing delay after wrong passwords. The fixture stores five active users who share one
 * password and differ in level. A token is the level enciphered under the user's upper-case name,
 * so tests can make their own and compare them with the stored level. The delay test needs no
 * database and replaces the sleeper with a recorder.
 */
#include <core/security/Security.h>

#include "SiteRows.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/security/CryptAll.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class UserRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the loop, which hashes the password once per user; TearDown puts the
        // normal cost back for later tests.
        core::setPasswordCostForTests(core::minimumPasswordCost());
        for (const auto &[name, level] : {std::pair{"CLERK", 100}, {"WRITER", 200}, {"BOSS", 400}, {"ADMIN", 500},
                                           {"ODD", 600}})
            db.exec("INSERT INTO keno_writer (password, UserName, SecurityLevel, Active, GameLocation) "
                    "VALUES (?, ?, ?, 'A', 'MAIN')",
                    {core::hashPassword("4321"), name, level});
    }
    void TearDown() override { core::setPasswordCostForTests(std::nullopt); }

    // Returns 0 when nothing is raised, and then leaves source untouched. Exceptions of other
    // types pass through and fail the test.
    static long errorOf(const std::function<void()> &call, std::string *source = nullptr)
    {
        try {
            call();
        } catch (const platform::ComError &error) {
            if (source)
                *source = error.source();
            return error.number();
        }
        return 0;
    }

    testsupport::TestDatabase db;
    core::Security security;
};

TEST_F(UserRights, LevelsOfUsers)
{
    EXPECT_TRUE(security.IsAdminUser("admin"));
    EXPECT_FALSE(security.IsAdminUser("boss"));
    EXPECT_TRUE(security.IsOfficeUser("clerk"));
    EXPECT_TRUE(security.IsOfficeUser("writer"));
    EXPECT_FALSE(security.IsOfficeUser("boss"));
    EXPECT_FALSE(security.IsOfficeUser("admin"));
    std::string source;
    EXPECT_EQ(errorOf([&] { security.IsAdminUser("nobody"); }, &source), core::Security::kUnknownUser);
    EXPECT_EQ(source, "Security.IsAdminUser");
    EXPECT_EQ(errorOf([&] { security.IsOfficeUser(""); }, &source), core::Security::kNoUserId);
    EXPECT_EQ(source, "Security.IsOfficeUser");
}

TEST_F(UserRights, LogOnChecksThePasswordHashAndAnswersTheEnciphered_Level)
{
    // Users are stored in upper case and found by lower-case ids, but the token deciphers under
    // the upper-case name.
    EXPECT_EQ(core::CryptAll().Decrypt(security.SysLogOn("writer", "4321"), "WRITER"), "200");
    // A wrong password gives the same error number as an unknown user.
    EXPECT_EQ(errorOf([&] { security.SysLogOn("writer", "1234"); }), core::Security::kUnknownUser);
    // The password is right here; level 600 is what gets refused.
    EXPECT_EQ(errorOf([&] { security.SysLogOn("odd", "4321"); }), core::Security::kInsufficientRights);
    EXPECT_EQ(errorOf([&] { security.SysLogOn("", "4321"); }), core::Security::kNoUserId);
}

TEST_F(UserRights, TokensPassOnlyForAWholeListedLevelOrTheAllowedMasterToken)
{
    core::CryptAll crypt;
    const std::string master = core::Security::masterToken();
    EXPECT_EQ(master, core::Security::kDefaultMasterToken);
    // CLERK has level 100, so only that whole number passes: 10 and 1 are merely its beginnings,
    // and 200 is another user's level. The master token passes only when the caller allows it.
    const struct {
        std::string token;
        std::int16_t allowMaster;
        bool passes;
    } cases[] = {
        {crypt.Encrypt("100", "CLERK"), 0, true},
        {crypt.Encrypt("10", "CLERK"), 0, false},     // part of a level is no level
        {crypt.Encrypt("1", "CLERK"), 1, false},
        {crypt.Encrypt("200", "CLERK"), 0, false},
        {master, 0, false},
        {master, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        std::string source;
        const long error = errorOf([&] { security.VerifyWriterAccess("clerk", c.token, c.allowMaster); }, &source);
        EXPECT_EQ(error, c.passes ? 0 : core::Security::kInsufficientRights);
        if (!c.passes) {
            EXPECT_EQ(source, "Security.VerifyWriterAccess");
        }
    }
    std::string source;
    EXPECT_EQ(errorOf([&] { security.SysLogOff("writer", crypt.Encrypt("200", "WRITER")); }, &source),
              core::Security::kInsufficientRights);
    EXPECT_EQ(source, "Security.SysLogOff");
}

TEST(PasswordAttempts, WrongPasswordsOfAnIdSlowItsNextChecksUntilARightOne)
{
    std::vector<std::int64_t> waits;
    // Recording the pauses keeps the test from really waiting 91 seconds.
    platform::setSleeperForTests([&](std::int64_t ms) { waits.push_back(ms); });
    core::PasswordAttempts attempts;
    for (int i = 0; i < 8; ++i) {
        attempts.beforeCheck("7");
        attempts.failed("7");
    }
    attempts.beforeCheck("8");   // another id is not slowed
    // Blanks around the id are ignored, so this clears the failures counted for 7 and the next
    // check adds no wait.
    attempts.succeeded(" 7 ");
    attempts.beforeCheck("7");
    // The recorder refers to the local vector, so it must be removed before the test ends.
    platform::setSleeperForTests({});
    // Eight checks give seven waits, as the first follows no failure. The wait doubles from one
    // second, and the sixth would be 32000 but is held at 30000.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

} // namespace
