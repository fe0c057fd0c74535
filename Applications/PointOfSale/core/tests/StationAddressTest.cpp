/*
 * Checks the address a station reports, first with one set in BallBoard.ini and then with no such
 * file. Each test gets its own empty KENO_HOME folder, removed afterwards.
 */
#include <core/StationAddress.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class StationAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/keno-address.XXXXXX";
        m_home = mkdtemp(pattern);
        setenv("KENO_HOME", m_home.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KENO_HOME");
        std::filesystem::remove_all(m_home);
    }

    std::filesystem::path m_home;
};

TEST_F(StationAddressTest, SettingOverridesTheInterfaces)
{
    // The temporary stream closes at the end of this statement, so the setting is on disk before
    // it is read.
    std::ofstream(m_home / "BallBoard.ini") << "[General]\r\nStationAddress=10.20.30.40\r\n";
    EXPECT_EQ(core::stationAddress(), "10.20.30.40");
}

TEST_F(StationAddressTest, WithoutSettingGivesAnIpv4AddressOfThisMachine)
{
    const std::string address = core::stationAddress();
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    // Loopback only when the machine has nothing else.
    if (address.rfind("127.", 0) == 0) {
        EXPECT_EQ(address, "127.0.0.1");
    }
}

} // namespace
