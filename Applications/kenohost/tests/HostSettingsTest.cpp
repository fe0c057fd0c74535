#include "HostSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A settings file of the running test's own: CTest runs the tests of this file at once, each in a
// process of its own, and a file they shared was rewritten under one by another.
std::filesystem::path writeIni(const std::string &text)
{
    const auto folder = std::filesystem::path(testing::TempDir())
        / (std::string("keno-host-settings-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    const auto path = folder / "BallBoard.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

} // namespace

TEST(HostSettings, ReadsTheComponentsSectionWithDefaults)
{
    const auto all = kenohost::readHostSettings(writeIni("[General]\r\nPort=1\r\n[Components]\r\nAddress=0.0.0.0\r\n"
                                                         "Port=7600\r\nSiteKey= s3cret \r\nMaxRequestBytes=65536\r\n"));
    EXPECT_EQ(all.address, "0.0.0.0");
    EXPECT_EQ(all.port, 7600);
    EXPECT_EQ(all.siteKey, "s3cret");
    EXPECT_EQ(all.maxRequestBytes, 65536u);

    const auto defaults = kenohost::readHostSettings(writeIni("[Components]\nSiteKey=k\n"));
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.port, 7470);
    EXPECT_EQ(defaults.maxRequestBytes, 4u << 20);

    // The deadlines and caps a hostile or broken caller meets, and the wait for other servers.
    const auto limits = kenohost::readHostSettings(
        writeIni("[Components]\nSiteKey=k\nWorkers=4\nQueueLength=0\nRequestTimeoutMs=2500\nIdleTimeoutMs=800\n"
                 "MaxConnections=900\nMaxConnectionsPerPeer=12\nConnectTimeoutMs=700\nServerCallTimeoutMs=1500\n"));
    EXPECT_EQ(limits.workers, 4);
    EXPECT_EQ(limits.queueLength, 0u);
    EXPECT_EQ(limits.requestTimeoutMs, 2500);
    EXPECT_EQ(limits.idleTimeoutMs, 800);
    EXPECT_EQ(limits.maxConnections, 900u);
    EXPECT_EQ(limits.maxConnectionsPerPeer, 12u);
    EXPECT_EQ(limits.connectTimeoutMs, 700);
    EXPECT_EQ(limits.serverCallTimeoutMs, 1500);
    EXPECT_EQ(defaults.workers, 32);
    EXPECT_EQ(defaults.requestTimeoutMs, 5000);
    EXPECT_EQ(defaults.serverCallTimeoutMs, 5000);

    // What strangers without the key may hold: by default a quarter of the places, whatever their
    // number, so that the rest stays kept for the site's callers.
    const auto strangers = kenohost::readHostSettings(
        writeIni("[Components]\nSiteKey=k\nKeyTimeoutMs=400\nMaxKeylessConnections=30\nStrangerLogLinesPerMinute=0\n"));
    EXPECT_EQ(strangers.keyTimeoutMs, 400);
    EXPECT_EQ(strangers.maxKeylessConnections, 30u);
    EXPECT_EQ(strangers.strangerLogLinesPerMinute, 0u);
    EXPECT_EQ(defaults.keyTimeoutMs, 1000);
    EXPECT_EQ(defaults.maxKeylessConnections, 128u);
    EXPECT_EQ(defaults.strangerLogLinesPerMinute, 20u);
    EXPECT_EQ(limits.maxKeylessConnections, 225u);
}

// A folder no site was set up in: the missing file is named with the command that makes it.
TEST(HostSettings, AMissingSettingsFileIsNamedWithTheCommandThatMakesIt)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "keno-host-settings-never-set-up";
    std::filesystem::remove_all(folder);
    try {
        kenohost::readHostSettings(folder / "BallBoard.ini");
        ADD_FAILURE() << "a missing settings file must be refused";
    } catch (const std::runtime_error &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((folder / "BallBoard.ini").string() + " is missing"), std::string::npos) << message;
        EXPECT_NE(message.find("kenosetup --home " + folder.string()), std::string::npos) << message;
        EXPECT_EQ(message.find("SiteKey"), std::string::npos) << message;
    }
}

TEST(HostSettings, RefusesToStartWithoutAKeyOrWithABadNumber)
{
    const struct {
        const char *ini;
        const char *named;
    } cases[] = {
        {"[Components]\nPort=7470\n", "SiteKey"},
        {"[Components]\nSiteKey=   \n", "SiteKey"},
        {"[General]\nSiteKey=k\n", "SiteKey"},
        {"[Components]\nSiteKey=k-9\nPort=70000\n", "Port"},
        {"[Components]\nSiteKey=k-9\nPort=74x\n", "Port"},
        {"[Components]\nSiteKey=k-9\nMaxRequestBytes=-1\n", "MaxRequestBytes"},
        {"[Components]\nSiteKey=k-9\nWorkers=0\n", "Workers"},
        {"[Components]\nSiteKey=k-9\nRequestTimeoutMs=0\n", "RequestTimeoutMs"},
        {"[Components]\nSiteKey=k-9\nServerCallTimeoutMs=5s\n", "ServerCallTimeoutMs"},
        {"[Components]\nSiteKey=k-9\nKeyTimeoutMs=0\n", "KeyTimeoutMs"},
        // Strangers may never take every place.
        {"[Components]\nSiteKey=k-9\nMaxConnections=100\nMaxKeylessConnections=100\n", "MaxKeylessConnections"},
        {"[Components]\nSiteKey=k-9\nMaxKeylessConnections=0\n", "MaxKeylessConnections"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        try {
            kenohost::readHostSettings(writeIni(c.ini));
            ADD_FAILURE() << "the settings must be refused";
        } catch (const std::runtime_error &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_EQ(message.find("k-9"), std::string::npos) << message;
        }
    }
}
