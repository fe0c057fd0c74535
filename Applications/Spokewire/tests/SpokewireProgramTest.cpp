#include <Spokewire/Spokewire.h>

#include <Spokewire/tests/TestReceiver.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/LocalServer.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fstream>

namespace {

// The relay program is started by the first CreateObject of the machine, keeps its objects across
// calls, serves a second caller from the same process, and releases an object its caller lets go.
TEST(SpokewireProgram, IsStartedOnDemandAndRelaysForEveryCallerOfTheMachine)
{
    testsupport::TestDatabase db;
    testsupport::TestReceiver board("127.0.0.2", 0);
    const int port = board.port();
    std::ofstream(db.homeFolder() / "BallBoard.ini")
        << "[General]\r\nLinkCipherKey=47\r\nBoardMessagePort=" << port << "\r\n";
    const std::filesystem::path runtime = db.homeFolder() / "run";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::setLocalServerDirectory("");
    spokewire::useSpokewireProgram(SPOKEWIRE_PROGRAM);

    {
        auto relay = platform::CreateObject("SpokewireHost.Spokewire");
        relay->call("ConnectAll", {platform::Recordset({"IPADDRESS"}, {{platform::Variant("127.0.0.2")}})});
        relay->call("SendData", {"GS;1;~;~!"});
        auto second = platform::CreateObject("spokewirehost.spokewire");
        second->call("SendData", {"GS;9;~;~!"}); // never connected: reaches nobody
        relay->call("SendData", {"CL;~;~;~!"});
        EXPECT_EQ(board.texts(2), (std::vector<std::string>{"GS;1;~;~!", "CL;~;~;~!"}));
        EXPECT_THROW(relay->call("NoSuchMember"), platform::ComError);
    }
    std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    platform::unregisterLocalServer("SpokewireHost.Spokewire");
    unsetenv("XDG_RUNTIME_DIR");
}

// A released object's DisconnectAll runs on the sockets every object shares: it must be over
// before its caller goes on, or it closes the connection the next object has just made.
TEST(SpokewireProgram, ReleasesAnObjectBeforeItsCallerGoesOn)
{
    testsupport::TestDatabase db;
    testsupport::TestReceiver board("127.0.0.2", 0);
    const int port = board.port();
    std::ofstream(db.homeFolder() / "BallBoard.ini")
        << "[General]\r\nLinkCipherKey=47\r\nBoardMessagePort=" << port << "\r\n";
    const std::filesystem::path runtime = db.homeFolder() / "run";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::setLocalServerDirectory("");
    spokewire::useSpokewireProgram(SPOKEWIRE_PROGRAM);

    const platform::Recordset receivers({"IPADDRESS"}, {{platform::Variant("127.0.0.2")}});
    constexpr int kRounds = 1000;
    std::vector<std::string> sent;
    for (int round = 0; round < kRounds; ++round) {
        platform::CreateObject("SpokewireHost.Spokewire")->call("ConnectAll", {receivers}); // released at once
        auto next = platform::CreateObject("SpokewireHost.Spokewire");
        next->call("ConnectAll", {receivers});
        sent.push_back("GS;" + std::to_string(round) + ";~;~!");
        next->call("SendData", {sent.back()});
    }
    EXPECT_EQ(board.texts(kRounds, std::chrono::seconds(30)), sent);

    std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    platform::unregisterLocalServer("SpokewireHost.Spokewire");
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
