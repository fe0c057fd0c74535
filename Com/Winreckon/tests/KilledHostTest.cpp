// The component host killed while it calculates a game: after a restart nothing of the calculation
// is stored, and the calculation can be repeated.
#include "BigGame.h"
#include "TableSnapshot.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <testsupport/Kenohost.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr const char *kSiteKey = "killed-host-key";

// Whether a thread of the host waits to open a pipe that nobody reads.
bool waitsOnAPipe(const testsupport::Kenohost &host)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(host.pid()) + "/task";
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "wchan");
        std::string wchan;
        in >> wchan;
        if (wchan.find("wait_for_partner") != std::string::npos || wchan.find("fifo_open") != std::string::npos)
            return true;
    }
    return false;
}

void writeIni(const std::filesystem::path &home, const std::string &general)
{
    std::ofstream(home / "BallBoard.ini", std::ios::trunc)
        << "[General]\n" << general << "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" << kSiteKey << "\n";
}

TEST(KilledHost, ACalculationCutShortLeavesNothingAndCanBeRepeated)
{
    namespace fs = std::filesystem;
    testsupport::TestDatabase db;
    const fs::path home = db.homeFolder();
    fs::create_directories(home / "translog");
    fs::create_directories(home / "debug");
    winreckontest::seedBigGame(db, 2000);
    // The last ticket of the loop names its bad wager type in the debug folder's badtickets.txt,
    // here a pipe nobody reads: the calculation stops there, every other ticket written.
    db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, specialtype) values (5, 999999, 'A1', 10, 10, 1, 'S', '')");
    db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
            "values (5, 999999, '3|1|2|3|', 3, 1, 'RT', 'A1')");
    fs::create_directories(home / "stuck");
    ASSERT_EQ(::mkfifo((home / "stuck" / "badtickets.txt").c_str(), 0600), 0);
    writeIni(home, "DebugPath=" + (home / "stuck").string() + "/\n");
    const std::string before = winreckontest::tableSnapshot(db);

    // Asked by station 5 with its own certificate, as the calculation named for that station is.
    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey;
    testsupport::useStationTls(settings, 5);
    testsupport::placeStationTls(home, home, 5);
    platform::setComponentSettings(settings);
    {
        testsupport::Kenohost host;
        ASSERT_FALSE(host.server().empty()) << host.output();
        auto call = std::async(std::launch::async, [&] {
            try {
                platform::CreateObject("Winreckon.clsWinreckon", host.server())
                    ->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"});
                return 0L;
            } catch (const platform::ComError &error) {
                return error.number();
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!waitsOnAPipe(host) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(waitsOnAPipe(host)) << "the calculation never reached its last ticket";
        host.kill();
        EXPECT_NE(call.get(), 0L); // the caller learns that the call did not complete
    }
    EXPECT_EQ(winreckontest::tableSnapshot(db), before);

    // Restarted without the bad ticket: the same game is calculated in full.
    db.exec("delete from keno_child where SeqNumber = 999999");
    db.exec("delete from keno_parent where SeqNumber = 999999");
    writeIni(home, "");
    testsupport::Kenohost restarted;
    ASSERT_FALSE(restarted.server().empty()) << restarted.output();
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon", restarted.server())
                  ->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"}),
              platform::Variant("0"));
    EXPECT_EQ(vb::CLng(db.scalar("select count(*) from keno_trans_log where trans_type = 'VG'")), 1);
    EXPECT_EQ(vb::CLng(db.scalar("select count(*) from keno_parent where status is null")), 400); // games to come
    platform::setComponentSettings({});
}

} // namespace
