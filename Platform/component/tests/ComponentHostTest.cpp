#include <component/ComponentHost.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/Recordset.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::ComError;
using platform::ComponentHost;
using platform::CreateObject;
using platform::ObjectContext;
using platform::Recordset;
using platform::TransactionAttribute;
using platform::Variant;
using platform::VariantList;

namespace {

const std::string kSiteKey = "site-key-4f1c9a";
std::atomic<int> g_calls{0};
std::mutex g_journalMutex;
std::vector<std::string> g_journal;

class Resource : public platform::TransactionResource {
public:
    void commit() override { record("commit"); }
    void rollback() noexcept override { record("rollback"); }
    static void record(const std::string &line)
    {
        std::lock_guard lock(g_journalMutex);
        g_journal.push_back(line);
    }
};

class Hosted {
public:
    Variant Echo(const Variant &value) { return ++g_calls, value; }
    Recordset Rows(long count)
    {
        ++g_calls;
        std::vector<std::vector<Variant>> rows;
        for (long i = 0; i < count; ++i)
            rows.push_back({Variant(i), Variant("row " + std::to_string(i)), Variant(i / 2.0)});
        return Recordset({"Id", "Name", "Half"}, std::move(rows));
    }
    std::string Titled(const std::string &name, const std::string &title) { return ++g_calls, name + "|" + title; }
    std::string Fail()
    {
        ++g_calls;
        throw ComError(platform::vbObjectError + 7, "clsTerminalConfig.Fail", "Network is down");
    }
    std::string Write(bool abort)
    {
        ++g_calls;
        ObjectContext::current()->addResource("db", std::make_unique<Resource>());
        if (abort)
            ObjectContext::current()->SetAbort();
        return abort ? "-1" : "0";
    }
};

// A free port on 127.0.0.1 with nothing listening on it.
int closedPort()
{
    const int socketId = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socketId, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socketId, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(socketId);
    return ntohs(address.sin_port);
}

class ComponentHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::registerClass<Hosted>("Test.Hosted", TransactionAttribute::Required)
            .member("Echo", &Hosted::Echo)
            .member("Rows", &Hosted::Rows)
            .member("Titled", &Hosted::Titled, platform::optionalArguments(1))
            .member("Fail", &Hosted::Fail)
            .member("Write", &Hosted::Write);
        platform::ComponentHostOptions options;
        options.siteKey = kSiteKey;
        options.maxRequestBytes = 64 * 1024;
        options.logRefusal = [this](const std::string &line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
        m_host = std::make_unique<ComponentHost>(options);
        m_port = m_host->start();
        setKey(kSiteKey);
        g_journal.clear();
    }

    void TearDown() override
    {
        platform::setComponentSettings({}); // closes the idle connections the host would wait out
        m_host.reset();                      // before the log its threads write to
    }

    void setKey(const std::string &key)
    {
        platform::ComponentSettings settings;
        settings.siteKey = key;
        settings.connectTimeout = std::chrono::milliseconds(500);
        platform::setComponentSettings(settings);
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The host logs a refusal once its answer is out, so the lines may trail the answers a little.
    std::vector<std::string> logOf(std::size_t lines)
    {
        for (int waited = 0; waited < 2000; ++waited) {
            {
                std::lock_guard lock(m_logMutex);
                if (m_log.size() >= lines)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // and no line more
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    // Sends bytes as they are (framings the library client would not produce) and gives back the
    // status of the first answer, 0 when none came.
    int rawExchange(const std::string &request)
    {
        const int socketId = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        if (::connect(socketId, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(socketId);
            return 0;
        }
        timeval timeout{5, 0};
        ::setsockopt(socketId, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t n = ::send(socketId, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break; // the host may close before taking it all
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(socketId, SHUT_WR);
        std::string answer;
        char chunk[4096];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t n = ::recv(socketId, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            answer.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(socketId);
        const auto space = answer.find(' ');
        return answer.rfind("HTTP/1.1 ", 0) == 0 && space != std::string::npos ? std::stoi(answer.substr(space + 1))
                                                                                : 0;
    }
    httplib::Result post(const std::string &body, const std::string &key)
    {
        httplib::Client client("127.0.0.1", m_port);
        httplib::Headers headers;
        if (!key.empty())
            headers.emplace("X-Keno-Key", key);
        return client.Post("/invoke", headers, body, "application/json");
    }

    std::unique_ptr<ComponentHost> m_host;
    int m_port = 0;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(ComponentHostTest, AnswersARemoteCallAsTheInProcessCallWould)
{
    const Recordset table({"A", "b"}, {{Variant(1), Variant(2.5)}, {Variant("x"), Variant()}});
    const struct {
        const char *member;
        VariantList args;
    } cases[] = {
        {"Echo", {Variant()}},
        {"echo", {Variant(true)}},
        {"ECHO", {Variant(-42)}},
        {"Echo", {Variant(3.0)}},
        {"Echo", {Variant("Café")}},
        {"Echo", {Variant(table)}},
        {"Rows", {"3"}},
        {"Titled", {"Ann"}},
        {"Titled", {"Ann", Variant()}},
    };
    auto remote = CreateObject("test.hosted", server());
    auto local = CreateObject("Test.Hosted");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(remote->call(c.member, c.args), local->call(c.member, c.args));
    }
}

TEST_F(ComponentHostTest, RaisesTheRemoteErrorAgainUnchanged)
{
    const struct {
        const char *progId;
        const char *member;
        long number;
        const char *source;
        const char *description;
    } cases[] = {
        {"Test.Hosted", "Fail", platform::vbObjectError + 7, "clsTerminalConfig.Fail", "Network is down"},
        {"Test.Hosted", "Nothing", 438, "Test.Hosted", "Object doesn't support this property or method"},
        {"Test.Absent", "Fail", 429, "Test.Absent", "ActiveX component can't create object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        try {
            CreateObject(c.progId, server())->call(c.member);
            ADD_FAILURE() << "the call must raise";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.source(), c.source);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST_F(ComponentHostTest, RunsEachCallInATransactionOfItsOwn)
{
    auto remote = CreateObject("Test.Hosted", server());
    EXPECT_EQ(remote->call("Write", {false}), Variant("0"));
    EXPECT_EQ(remote->call("Write", {true}), Variant("-1"));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"commit", "rollback"}));
}

TEST_F(ComponentHostTest, ServesConcurrentCallersEachInItsOwnTransaction)
{
    // Stations call at once; each call's outcome must be its own, whatever thread of the host runs it.
    constexpr int kCallers = 12;
    constexpr int kCallsEach = 20;
    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey; // and the usual connect timeout: the callers all connect at once
    platform::setComponentSettings(settings);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            auto remote = CreateObject("Test.Hosted", server());
            for (int i = 0; i < kCallsEach; ++i) {
                const bool abort = (caller + i) % 2 == 1;
                const std::string text = "caller " + std::to_string(caller) + " call " + std::to_string(i);
                try {
                    if (remote->call("Write", {abort}) != Variant(abort ? "-1" : "0") ||
                        remote->call("Echo", {text}) != Variant(text))
                        ++wrong;
                } catch (const ComError &) {
                    ++wrong;
                }
            }
        });
    }
    for (auto &thread : callers)
        thread.join();
    EXPECT_EQ(wrong, 0);
    std::lock_guard lock(g_journalMutex);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "commit"), kCallers * kCallsEach / 2);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "rollback"), kCallers * kCallsEach / 2);
}

TEST_F(ComponentHostTest, RefusesCallsWithoutTheSiteKey)
{
    const int callsBefore = g_calls;
    setKey("guessed-key");
    try {
        CreateObject("Test.Hosted", server())->call("Echo", {1});
        FAIL() << "a wrong key must be refused";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 70);
        EXPECT_EQ(e.description(), "Permission denied");
    }
    const auto answer = post(R"({"progid": "Test.Hosted", "method": "Echo", "args": [1]})", "");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
    EXPECT_EQ(g_calls, callsBefore);

    // Two refusals, one line each: the connection of a refused call is closed with its body
    // unread, so nothing of that body is ever taken for a further request.
    const auto lines = logOf(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(g_calls, callsBefore);
    for (const auto &line : lines) {
        EXPECT_NE(line.find("401"), std::string::npos) << line;
        EXPECT_EQ(line.find("guessed-key"), std::string::npos) << line;
        EXPECT_EQ(line.find(kSiteKey), std::string::npos) << line;
    }
}

TEST_F(ComponentHostTest, RefusesMalformedAndOversizedCallsWithoutRunningThem)
{
    const std::string oversized =
        R"({"progid": "Test.Hosted", "method": "Echo", "args": [")" + std::string(100 * 1024, 'x') + R"("]})";
    const struct {
        std::string body;
        int status;
    } cases[] = {
        {"{\"progid\": \"Test.Hosted\", ", 400},
        {R"({"progid": "Test.Hosted", "method": "Echo", "args": {"a": 1}})", 400},
        {R"({"progid": "Test.Hosted", "method": ["Echo"], "args": []})", 400},
        {R"({"progid": "Test.Hosted", "method": "Echo", "args": [{"rows": []}]})", 400},
        {oversized, 413},
    };
    const int callsBefore = g_calls;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        const auto answer = post(c.body, kSiteKey);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
    }
    EXPECT_EQ(g_calls, callsBefore);
    EXPECT_EQ(logOf(std::size(cases)).size(), std::size(cases));
}

TEST_F(ComponentHostTest, CapsTheRequestWhateverItsFraming)
{
    // A body sent in chunks or read to the end of the connection has no length to check up front;
    // the cap must hold for it all the same, and none of it may run.
    const std::string call = R"({"progid": "Test.Hosted", "method": "Echo", "args": [")" +
                             std::string(100 * 1024, 'x') + R"("]})";
    std::string chunked;
    for (std::size_t at = 0; at < call.size(); at += 4096) {
        const std::string piece = call.substr(at, 4096);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const std::string head = "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Keno-Key: " + kSiteKey +
                             "\r\nContent-Type: application/json\r\n";
    const struct {
        const char *framing;
        std::string request;
    } cases[] = {
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked},
        {"to the end of the connection", head + "\r\n" + call},
    };
    const int callsBefore = g_calls;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.framing);
        const int status = rawExchange(c.request);
        EXPECT_GE(status, 400);
        EXPECT_LT(status, 500);
    }
    EXPECT_EQ(g_calls, callsBefore);
}

TEST_F(ComponentHostTest, AnUnreachableHostGives462)
{
    try {
        CreateObject("Test.Hosted", "127.0.0.1:" + std::to_string(closedPort()))->call("Echo", {1});
        FAIL() << "the call must fail";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 462);
        EXPECT_EQ(e.description(), "The remote server machine does not exist or is unavailable");
    }
}

TEST_F(ComponentHostTest, AHostWithoutASiteKeyDoesNotStart)
{
    EXPECT_THROW(ComponentHost(platform::ComponentHostOptions{}), std::invalid_argument);
}
