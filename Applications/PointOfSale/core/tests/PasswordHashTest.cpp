/*
 * Exercises password hashing, verification and the choice of hashing cost. The fixture points
 * KENO_HOME at a fresh folder and overrides the cost with the minimum, which keeps hashing quick.
 * Tests of the configured cost must first clear that override, then write BallBoard.ini and ask
 * for the cost. The override and the environment variable belong to the whole process, so TearDown
 * clears both.
 */
#include <core/security/PasswordHash.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Each test gets its own KENO_HOME, so the cost setting is read from a file the test wrote.
class PasswordHashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/keno-pwhash.XXXXXX";
        m_home = mkdtemp(pattern);
        setenv("KENO_HOME", m_home.c_str(), 1);
        core::setPasswordCostForTests(core::minimumPasswordCost());
    }
    void TearDown() override
    {
        core::setPasswordCostForTests(std::nullopt);
        unsetenv("KENO_HOME");
        std::filesystem::remove_all(m_home);
    }
    // Each call replaces the whole file, and the temporary stream is closed before the call
    // returns, so the next read sees the full text.
    void writeIni(const std::string &text) { std::ofstream(m_home / "BallBoard.ini") << text; }

    std::filesystem::path m_home;
};

TEST_F(PasswordHashTest, HashVerifiesOnlyItsOwnPassword)
{
    const std::string hash = core::hashPassword("40711234");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("40711234"), std::string::npos);
    EXPECT_TRUE(core::verifyPassword(hash, "40711234"));
    for (const char *other : {"40711235", "4071123", "407112340", "", "40711234 "})
        EXPECT_FALSE(core::verifyPassword(hash, other)) << other;
    // A fresh salt every time: two accounts with one code do not share a stored value.
    EXPECT_NE(core::hashPassword("40711234"), hash);
}

TEST_F(PasswordHashTest, StoredValuesThatAreNoHashNeverMatch)
{
    const std::string hash = core::hashPassword("1234");
    // Besides an empty value and the bare password, these are damaged forms of a real hash: cut
    // short, overlong, relabelled as argon2i after dropping the ten-character prefix, and with a
    // NUL in place of one character.
    const std::string cases[] = {"", "1234", hash.substr(0, hash.size() - 4),
                                 hash + std::string(200, 'A'), "$argon2i$" + hash.substr(10),
                                 hash.substr(0, 20) + std::string(1, '\0') + hash.substr(21)};
    for (const auto &stored : cases) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(core::verifyPassword(stored, "1234"));
    }
}

TEST_F(PasswordHashTest, CostComesFromTheSecuritySection)
{
    core::setPasswordCostForTests(std::nullopt);
    writeIni("[Security]\r\nPasswordOpsLimit=2\r\nPasswordMemLimit=16384\r\n");
    const core::PasswordCost cost = core::passwordCost();
    EXPECT_EQ(cost.opsLimit, 2u);
    // The setting is in bytes: 16384 / 1024 gives the m=16 expected in the hash below.
    EXPECT_EQ(cost.memLimit, 16384u);
    // The stored hash records the work it was made with (memory in KiB).
    EXPECT_NE(core::hashPassword("99").find("$m=16,t=2,p=1$"), std::string::npos);
}

TEST_F(PasswordHashTest, UnusableCostSettingsGiveTheInteractiveCost)
{
    core::setPasswordCostForTests(std::nullopt);
    // Taken before the loop writes any file, as the reference for every case.
    const core::PasswordCost interactive = core::passwordCost();   // no file at all
    const struct { const char *ops; const char *mem; } cases[] = {
        {"", ""}, {"abc", "1x"}, {"3 4", "-8192"}, {"0", "1024"}, {"99999999999999999999", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ops) + " / " + c.mem);
        writeIni(std::string("[Security]\nPasswordOpsLimit=") + c.ops + "\nPasswordMemLimit=" + c.mem + "\n");
        const core::PasswordCost cost = core::passwordCost();
        EXPECT_EQ(cost.opsLimit, interactive.opsLimit);
        EXPECT_EQ(cost.memLimit, interactive.memLimit);
    }
    // Without this, a fallback to the bare minimum would pass the loop unnoticed.
    EXPECT_GT(interactive.opsLimit, core::minimumPasswordCost().opsLimit);
}

} // namespace
