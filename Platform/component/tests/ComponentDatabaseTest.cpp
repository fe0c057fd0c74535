// The component layer with a real database: a call's rows are kept or dropped whole, in this
// process and in a component host killed in the middle of a burst of calls.
#include "RowWriter.h"

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ComError;
using platform::Variant;

namespace {

long rowsOf(testsupport::TestDatabase &database, const std::string &tag)
{
    return static_cast<long>(
        database.scalar("select count(*) from KENO_SENT_DATA where TerminalLocation = ?", {tag}).integer());
}

// The test host program, with its stdout on a pipe for the port it prints.
class TestHostProcess {
public:
    explicit TestHostProcess(const std::string &key)
    {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl(COMPONENT_TEST_HOST, "component_test_host", key.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        pollfd readable{out[0], POLLIN, 0};
        while (::poll(&readable, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        if (line.rfind("port ", 0) == 0)
            m_port = std::stoi(line.substr(5));
    }
    ~TestHostProcess() { kill(); }

    int port() const { return m_port; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace

TEST(ComponentDatabase, ACallsRowsAreKeptOrDroppedWhole)
{
    testsupport::TestDatabase database;
    RowWriter::registerClass();
    const struct {
        const char *ending;
        long rows;
        long errorNumber; // 0: the call answers 3
    } cases[] = {
        {"complete", 3, 0},
        {"abort", 0, 0},
        {"raise", 0, platform::vbObjectError + 1},
        {"inner abort", 0, platform::kContextAborted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ending);
        long errorNumber = 0;
        try {
            EXPECT_EQ(platform::CreateObject("Test.RowWriter")->call("WriteThree", {c.ending, c.ending, 0}),
                      Variant(3));
        } catch (const ComError &e) {
            errorNumber = e.number();
        }
        EXPECT_EQ(errorNumber, c.errorNumber);
        EXPECT_EQ(rowsOf(database, c.ending), c.rows);
        EXPECT_EQ(rowsOf(database, std::string(c.ending) + "/inner"), 0);
    }
}

TEST(ComponentDatabase, AHostKilledDuringABurstLeavesNoCallHalfWritten)
{
    testsupport::TestDatabase database; // the host inherits its KENO_HOME and data-source folder
    const std::string key = "crash-test-key";
    TestHostProcess host(key);
    ASSERT_NE(host.port(), 0);
    platform::ComponentSettings settings;
    settings.siteKey = key;
    platform::setComponentSettings(settings);
    const std::string server = "127.0.0.1:" + std::to_string(host.port());

    std::atomic<int> answered{0};
    std::atomic<bool> hostGone{false};
    std::mutex mutex;
    std::set<std::string> confirmed;
    std::vector<std::string> sent;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; !hostGone; ++i) {
                const std::string tag = "c" + std::to_string(t) + "-" + std::to_string(i);
                {
                    std::lock_guard lock(mutex);
                    sent.push_back(tag);
                }
                try {
                    platform::CreateObject("Test.RowWriter", server)->call("WriteThree", {tag, "complete", 2});
                    std::lock_guard lock(mutex);
                    confirmed.insert(tag);
                    ++answered;
                } catch (const ComError &e) {
                    EXPECT_EQ(e.number(), 462);
                    hostGone = true;
                }
            }
        });
    }
    while (answered < 12)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.kill();
    for (auto &caller : callers)
        caller.join();
    platform::setComponentSettings({});

    std::map<std::string, long> rows;
    auto counts = database.query("select TerminalLocation, count(*) from KENO_SENT_DATA group by TerminalLocation");
    for (; !counts.eof(); counts.MoveNext())
        rows[counts.field(std::size_t{0}).text()] = static_cast<long>(counts.field(std::size_t{1}).integer());
    for (const auto &tag : sent) {
        SCOPED_TRACE(tag);
        const long found = rows.count(tag) ? rows[tag] : 0;
        EXPECT_TRUE(found == 0 || found == 3) << found << " rows";
        if (confirmed.count(tag)) {
            EXPECT_EQ(found, 3);
        }
    }
    EXPECT_GE(confirmed.size(), 12u);
    EXPECT_GT(sent.size(), confirmed.size()); // some calls were cut off by the kill
}
