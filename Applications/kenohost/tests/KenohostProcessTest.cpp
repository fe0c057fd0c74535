// Runs the kenohost program itself: it serves with the key from BallBoard.ini, logs refusals
// without the key, and ends cleanly and promptly on SIGTERM, connections open or not.
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <testsupport/Kenohost.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The program under test on a site folder of its own that holds the given BallBoard.ini; the
// folder goes with it.
class HostOnSite : public testsupport::ServerProcess {
public:
    explicit HostOnSite(const std::string &ini) : ServerProcess(testsupport::Kenohost::program(), onSite(ini)) {}
    ~HostOnSite()
    {
        kill();
        std::filesystem::remove_all(home());
    }

private:
    static std::filesystem::path home()
    {
        return std::filesystem::path(testing::TempDir()) / ("kenohost-" + std::to_string(::getpid()));
    }
    static Options onSite(const std::string &ini)
    {
        std::filesystem::create_directories(home());
        std::ofstream(home() / "BallBoard.ini", std::ios::trunc) << ini;
        Options options;
        options.environment.emplace_back("KENO_HOME", home().string());
        return options;
    }
};

int callWithKey(const std::string &server, const std::string &key)
{
    platform::ComponentSettings settings;
    settings.siteKey = key;
    platform::setComponentSettings(settings);
    try {
        platform::CreateObject("NoSuch.Component", server)->call("Anything", {"A1"});
        return 0;
    } catch (const platform::ComError &e) {
        return static_cast<int>(e.number());
    }
}

} // namespace

TEST(Kenohost, ServesWithTheSiteKeyAndEndsCleanlyOnSigterm)
{
    HostOnSite host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\n");
    const std::string port = host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    ASSERT_FALSE(port.empty()) << host.output();
    const std::string server = "127.0.0.1:" + port;

    EXPECT_EQ(callWithKey(server, "ini-key-77"), 429); // the host answered: no server of that name here
    EXPECT_EQ(callWithKey(server, "wrong-key-12"), 70);
    EXPECT_FALSE(host.waitForLine(std::regex("refused a call from 127\\.0\\.0\\.1: 401")).empty());

    // A station that keeps its connection open does not hold the host's end: it ends within two
    // seconds (and, in a sanitizer build, without a report at its exit).
    const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    ::close(idle);
    const std::string output = host.output();
    EXPECT_EQ(output.find("ini-key-77"), std::string::npos) << output;
    EXPECT_EQ(output.find("wrong-key-12"), std::string::npos) << output;
    platform::setComponentSettings({});
}

TEST(Kenohost, RefusesToStartWithoutASiteKey)
{
    HostOnSite host("[Components]\nPort=0\n");
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_NE(host.output().find("SiteKey"), std::string::npos);
}
