// The component host killed while it calculates a game: after a restart nothing of the calculation
// is stored, and the calculation can be repeated.
#include "BigGame.h"
#include "TableSnapshot.h"

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kSiteKey = "killed-host-key";

// The kenohost program serving this test's site, its stderr on a pipe.
class Host {
public:
    Host()
    {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::execl(KENOHOST_PATH, "kenohost", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
        std::string output;
        const std::regex serving("serving components on 127\\.0\\.0\\.1 port ([0-9]+)");
        std::smatch match;
        while (!std::regex_search(output, match, serving)) {
            pollfd readable{m_stderr, POLLIN, 0};
            char buffer[512];
            if (::poll(&readable, 1, 10000) <= 0)
                break;
            const ssize_t n = ::read(m_stderr, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        if (match.size() > 1)
            m_server = "127.0.0.1:" + match[1].str();
        m_output = output;
    }
    ~Host() { kill(); }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    const std::string &server() const { return m_server; }
    const std::string &output() const { return m_output; } // what it said while starting
    pid_t pid() const { return m_pid; }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_stderr >= 0)
            ::close(m_stderr);
        m_stderr = -1;
    }

    // Whether a thread of the host waits to open a pipe that nobody reads.
    bool waitsOnAPipe() const
    {
        const std::filesystem::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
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

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
    std::string m_server;
    std::string m_output;
};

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

    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey;
    platform::setComponentSettings(settings);
    {
        Host host;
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
        while (!host.waitsOnAPipe() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(host.waitsOnAPipe()) << "the calculation never reached its last ticket";
        host.kill();
        EXPECT_NE(call.get(), 0L); // the caller learns that the call did not complete
    }
    EXPECT_EQ(winreckontest::tableSnapshot(db), before);

    // Restarted without the bad ticket: the same game is calculated in full.
    db.exec("delete from keno_child where SeqNumber = 999999");
    db.exec("delete from keno_parent where SeqNumber = 999999");
    writeIni(home, "");
    Host restarted;
    ASSERT_FALSE(restarted.server().empty()) << restarted.output();
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon", restarted.server())
                  ->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"}),
              platform::Variant("0"));
    EXPECT_EQ(vb::CLng(db.scalar("select count(*) from keno_trans_log where trans_type = 'VG'")), 1);
    EXPECT_EQ(vb::CLng(db.scalar("select count(*) from keno_parent where status is null")), 400); // games to come
    platform::setComponentSettings({});
}

} // namespace
