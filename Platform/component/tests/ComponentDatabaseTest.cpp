// The component layer with a real database: a call's rows are kept or dropped whole, in this
// process and in a component host killed in the middle of a burst of calls.
#include "RowWriter.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <testsupport/Patience.h>
#include <testsupport/ServerProcess.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::ComError;
using platform::Variant;

namespace {

long rowsOf(testsupport::TestDatabase &database, const std::string &tag)
{
    return static_cast<long>(
        database.scalar("select count(*) from KENO_SENT_DATA where TerminalLocation = ?", {tag}).integer());
}

// The port the test host program says it serves on, 0 when it said none.
int portOf(testsupport::ServerProcess &host)
{
    const std::string port = host.waitForLine(std::regex("^port ([0-9]+)"));
    return port.empty() ? 0 : std::stoi(port);
}

// The test host program serves with the key it is given and says its port on stdout.
testsupport::ServerProcess::Options withKey(const std::string &key)
{
    testsupport::siteTls(); // made before the host starts, which serves with them
    testsupport::ServerProcess::Options options;
    options.arguments = {key};
    options.output = testsupport::ServerProcess::Output::Stdout;
    return options;
}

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
    testsupport::ServerProcess host(COMPONENT_TEST_HOST, withKey(key));
    const int port = portOf(host);
    ASSERT_NE(port, 0);
    platform::ComponentSettings settings;
    settings.siteKey = key;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    const std::string server = "127.0.0.1:" + std::to_string(port);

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
    // The host is killed once a dozen calls were answered. Should it end first (a fault that stops
    // it, say) the callers stop too: the wait is over then rather than at a dozen that never comes.
    testsupport::waitUntil([&] { return answered >= 12 || hostGone; }, std::chrono::seconds(30));
    const bool burstAnswered = answered >= 12;
    host.kill();
    for (auto &caller : callers)
        caller.join();
    platform::setComponentSettings({});
    ASSERT_TRUE(burstAnswered) << answered << " calls answered before the host ended or the wait ran out";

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
