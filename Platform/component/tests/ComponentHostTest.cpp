#include <component/ComponentHost.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/Recordset.h>
#include <component/SiteCertificates.h>
#include <component/UnsettledCalls.h>
#include <testsupport/Patience.h>
#include <testsupport/SiteTls.h>
#include <testsupport/TlsBridge.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::ComError;
using platform::ComponentHost;
using platform::CreateObject;
using platform::CreateObjectChecked;
using platform::ObjectContext;
using platform::Recordset;
using platform::TransactionAttribute;
using platform::Variant;
using platform::VariantList;

namespace {

const std::string kSiteKey = "site-key-4f1c9a";
std::atomic<int> g_calls{0};
std::thread::id g_testThread;
std::mutex g_journalMutex;
std::vector<std::string> g_journal;
std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
bool g_hold = false;
int g_holding = 0;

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
    // Whether the call runs on the thread the test named, and in a transaction.
    std::string RunsOn()
    {
        ++g_calls;
        const ObjectContext *context = ObjectContext::current();
        return std::string(std::this_thread::get_id() == g_testThread ? "the caller's thread" : "another thread") +
               (context && context->IsInTransaction() ? ", in a transaction" : ", outside transactions");
    }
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
    // Refuses the call itself, after the admission let it through, as a member that checks rights does.
    std::string Refuse(const std::string &writer)
    {
        ++g_calls;
        throw ComError(70, "Keno.StationLogOn.LogOff",
                       "Permission denied: writer " + writer + " is logged on at station 13, not at station 12.");
    }
    // Holds its worker until the test lets every held call go.
    long Hold()
    {
        std::unique_lock lock(g_holdMutex);
        ++g_holding;
        g_holdChanged.notify_all();
        g_holdChanged.wait(lock, [] { return !g_hold; });
        return ++g_calls;
    }
    // Who the host takes the caller for, by the certificate of its connection's session.
    std::string Caller()
    {
        ++g_calls;
        const platform::PeerIdentity *peer = platform::currentPeer();
        if (!peer)
            return "this process";
        if (peer->station)
            return "station " + std::to_string(*peer->station);
        return peer->siteServer ? "a site server" : "no certificate";
    }
    long Sleep(long ms)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return ++g_calls;
    }
    // Work whose commit loses its link while the store's process of that link may still commit it.
    std::string WriteLost() { return writeLosingItsLink(false); }
    // Work whose commit loses its link, the store's process of that link ended without committing it.
    std::string WriteLostUndone() { return writeLosingItsLink(true); }
    std::string Write(bool abort)
    {
        ++g_calls;
        ObjectContext::current()->addResource("db", std::make_unique<Resource>());
        if (abort)
            ObjectContext::current()->SetAbort();
        return abort ? "-1" : "0";
    }

private:
    static std::string writeLosingItsLink(bool transactionEnded)
    {
        ++g_calls;
        class LostLink : public platform::TransactionResource {
        public:
            explicit LostLink(bool ended) : m_ended(ended) {}
            void commit() override
            {
                throw platform::CommitOutcomeUnknown(-2147467259L, "Link", "connection lost",
                                                     [ended = m_ended] { return ended; });
            }
            void rollback() noexcept override { Resource::record("rollback lost"); }

        private:
            bool m_ended;
        };
        ObjectContext::current()->addResource("db", std::make_unique<LostLink>(transactionEnded));
        return "0";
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

// A connection to the host's port on 127.0.0.1 made from a loopback address of the test's choice,
// so that each such address is a peer of its own; -1 when it cannot be made. The addresses are kept
// apart from those other tests listen on (127.0.0.x), whose ports these connections would take.
int connectFrom(const char *source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// All the host sends on a connection until it closes it, or nothing when it has not closed it
// within wait. A reset ends it too, with what was read before it.
std::optional<std::string> readUntilClosed(int fd, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string answer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return answer;
        if (n > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
}

// connectFrom over TLS, verified as a station verifies the host: a plain socket to speak HTTP on.
int connectTlsFrom(const char *source, int port)
{
    const int fd = connectFrom(source, port);
    return fd < 0 ? -1 : testsupport::tlsBridge(fd, testsupport::siteTls().authority);
}

// Whether the host closes the connection within wait; whatever it sends first is read and dropped.
bool closedByHost(int fd, std::chrono::milliseconds wait)
{
    return readUntilClosed(fd, wait).has_value();
}

class ComponentHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::registerClass<Hosted>("Test.Hosted", TransactionAttribute::Required)
            .member("Echo", &Hosted::Echo)
            .member("RunsOn", &Hosted::RunsOn)
            .member("Rows", &Hosted::Rows)
            .member("Titled", &Hosted::Titled, platform::optionalArguments(1))
            .member("Fail", &Hosted::Fail)
            .member("Refuse", &Hosted::Refuse)
            .member("Write", &Hosted::Write)
            .member("WriteLost", &Hosted::WriteLost)
            .member("WriteLostUndone", &Hosted::WriteLostUndone)
            .member("Hold", &Hosted::Hold)
            .member("Sleep", &Hosted::Sleep)
            .member("Caller", &Hosted::Caller);
        startHost();
        setKey(kSiteKey);
        g_journal.clear();
    }

    // (Re)starts the host with the test's options, adjusted.
    void startHost(const std::function<void(platform::ComponentHostOptions &)> &adjust = {})
    {
        m_host.reset();
        platform::ComponentHostOptions options;
        options.siteKey = kSiteKey;
        testsupport::useSiteTls(options);
        options.maxRequestBytes = 64 * 1024;
        options.logRefusal = [this](const std::string &line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
        if (adjust)
            adjust(options);
        m_host = std::make_unique<ComponentHost>(options);
        m_port = m_host->start();
        // The callers wait for a handshake as a station waits for its host's: three times as long as
        // the host gives a connection to make it (a station's default wait to the host's default key
        // time). A handshake the host is still serving on a loaded machine is waited for, and one
        // the host cuts off at its key time is sent again, never given up as a host that is away.
        m_connectWait = 3 * options.keyTimeout;
        platform::ComponentSettings settings = platform::componentSettings();
        settings.connectTimeout = m_connectWait;
        platform::setComponentSettings(settings);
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
        testsupport::useSiteTls(settings);
        settings.connectTimeout = m_connectWait;
        platform::setComponentSettings(settings);
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The host logs a refusal once its answer is out, so the lines may trail the answers a little.
    std::vector<std::string> logOf(std::size_t lines)
    {
        testsupport::waitUntil(
            [&] {
                std::lock_guard lock(m_logMutex);
                return m_log.size() >= lines;
            },
            std::chrono::seconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // and no line more
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    // How many times the host has logged the line so far.
    std::size_t timesLogged(const std::string &line)
    {
        std::lock_guard lock(m_logMutex);
        return static_cast<std::size_t>(std::count(m_log.begin(), m_log.end(), line));
    }
    // Sends bytes as they are (framings the library client would not produce) and gives back the
    // status of the first answer, 0 when none came.
    int rawExchange(const std::string &request)
    {
        const int socketId = connectTlsFrom("127.0.0.1", m_port);
        if (socketId < 0)
            return 0;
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
        httplib::SSLClient client("127.0.0.1", m_port);
        client.set_ca_cert_path(testsupport::siteTls().authority);
        client.enable_server_certificate_verification(true);
        client.set_tcp_nodelay(true);
        httplib::Headers headers;
        if (!key.empty())
            headers.emplace("X-Keno-Key", key);
        return client.Post("/invoke", headers, body, "application/json");
    }

    std::unique_ptr<ComponentHost> m_host;
    int m_port = 0;
    std::chrono::milliseconds m_connectWait{0};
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

// A call that runs longer than the program's call timeout fails with 462; an object given a longer
// timeout of its own waits for it, and the connection it leaves does not carry that to the next.
TEST_F(ComponentHostTest, AnObjectsOwnCallTimeoutOutlastsTheProgramsOne)
{
    platform::ComponentSettings settings = platform::componentSettings();
    settings.siteKey = kSiteKey;
    settings.callTimeout = std::chrono::milliseconds(300);
    platform::setComponentSettings(settings);
    auto patient = CreateObject("Test.Hosted", server());
    patient->setCallTimeout(std::chrono::seconds(5));
    EXPECT_GT(patient->call("Sleep", {600L}).integer(), 0);
    auto ordinary = CreateObject("Test.Hosted", server());
    try {
        ordinary->call("Sleep", {600L});
        ADD_FAILURE() << "the call outlasted the program's timeout";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), 462);
    }
}

// A program asked to end from outside waits for no host: a call waiting for its answer (held by the
// host) or for the host's side of the handshake (a host that took the connection and says nothing)
// is cut short from another thread and fails with 462, long before its own timeouts, and a call made
// afterwards fails at once without reaching the host. Given back their patience, calls go through.
TEST_F(ComponentHostTest, AbandonedCallsFailAtOnceInsteadOfWaitingForTheHost)
{
    platform::ComponentSettings settings = platform::componentSettings();
    settings.siteKey = kSiteKey;
    settings.connectTimeout = std::chrono::seconds(60);
    settings.callTimeout = std::chrono::seconds(60);
    platform::setComponentSettings(settings);
    // Takes connections (the kernel completes them) and never answers one.
    const int mute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(mute, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(mute, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string muteHost = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    {
        std::lock_guard lock(g_holdMutex);
        g_hold = true;
        g_holding = 0;
    }
    const struct {
        const char *name;
        std::string host;
        const char *member;
        VariantList args;
    } cases[] = {{"an answer the host holds", server(), "Hold", {}},
                 {"a host that says nothing", muteHost, "Echo", {Variant(1)}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto object = CreateObject("Test.Hosted", c.host);
        std::thread ending([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            platform::abandonRemoteCalls(true);
        });
        const auto begun = std::chrono::steady_clock::now();
        try {
            object->call(c.member, c.args);
            ADD_FAILURE() << "the call was answered";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), 462);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
        ending.join();

        const int callsBefore = g_calls;
        const auto later = std::chrono::steady_clock::now();
        EXPECT_THROW(CreateObject("Test.Hosted", server())->call("Echo", {Variant(2)}), ComError);
        EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::milliseconds(500));
        EXPECT_EQ(g_calls, callsBefore);
        platform::abandonRemoteCalls(false);
    }
    {
        std::lock_guard lock(g_holdMutex);
        g_hold = false;
    }
    g_holdChanged.notify_all();
    EXPECT_EQ(CreateObject("Test.Hosted", server())->call("Echo", {Variant(3)}), Variant(3));
    ::close(mute);
}

// A hosted member's error, a missing member and an unknown class, each raised at the caller as the
// host raised it.
void expectTheHostsErrorsUnchanged(const std::string &server)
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
            CreateObject(c.progId, server)->call(c.member);
            ADD_FAILURE() << "the call must raise";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.source(), c.source);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST_F(ComponentHostTest, RaisesTheRemoteErrorAgainUnchanged)
{
    expectTheHostsErrorsUnchanged(server());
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
    testsupport::useSiteTls(settings);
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
        {R"({"progid": "Test.Hosted", "method": "Echo", "args": [1], "args": [2]})", 400},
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

// A host that serves its own calls in its process: a call of this process that names the host's
// address and port runs on the caller's thread, never reaching the host's workers, yet as the host
// would run it: on a fresh instance, in a transaction of its own apart from the caller's, with the
// host's errors. A name of another host, or of this one once stopped, still goes over the network.
TEST_F(ComponentHostTest, AHostServesItsOwnCallsInItsProcessAsItWouldServeThemOverTheNetwork)
{
    std::atomic<int> reachedHost{0};
    startHost([&reachedHost](platform::ComponentHostOptions &options) {
        options.ownCallsInProcess = true;
        options.callReached = [&reachedHost](const std::string &, platform::CallStage) { ++reachedHost; };
    });
    g_testThread = std::this_thread::get_id();
    const std::string port = std::to_string(m_port);
    for (const std::string &name : {server(), "localhost:" + port}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateObject("Test.Hosted", name)->call("RunsOn").text(), "the caller's thread, in a transaction");
        EXPECT_EQ(CreateObjectChecked("Test.Hosted", name)->call("Echo", {Variant(7)}), Variant(7));
    }
    EXPECT_EQ(reachedHost, 0);

    // The caller's own transaction is not the call's: a call that aborts its work leaves the
    // caller's to commit.
    platform::runInContext(TransactionAttribute::Required, [&] {
        ObjectContext::current()->addResource("caller", std::make_unique<Resource>());
        EXPECT_EQ(CreateObject("Test.Hosted", server())->call("Write", {true}), Variant("-1"));
        return Variant();
    });
    EXPECT_EQ(g_journal, (std::vector<std::string>{"rollback", "commit"}));

    expectTheHostsErrorsUnchanged(server());
    EXPECT_EQ(reachedHost, 0);

    ComponentHost other([] {
        platform::ComponentHostOptions options;
        options.siteKey = kSiteKey;
        testsupport::useSiteTls(options);
        return options;
    }());
    const std::string otherServer = "127.0.0.1:" + std::to_string(other.start());
    EXPECT_EQ(CreateObject("Test.Hosted", otherServer)->call("RunsOn").text(), "another thread, in a transaction");
    other.stop();

    const std::string stopped = server();
    m_host.reset();
    try {
        CreateObject("Test.Hosted", stopped)->call("Echo", {1});
        ADD_FAILURE() << "a stopped host's name must reach nothing";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 462);
    }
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

// A money call's answer held by the host: the writer is told from the first second that the station
// waits (and how long it may), and the call ends within the order of answerWait as a lost answer,
// not after the program's call timeout.
TEST_F(ComponentHostTest, AHeldMoneyCallShowsItsWaitAndEndsWithinTheAnswerWait)
{
    platform::ComponentSettings settings = platform::componentSettings();
    settings.callTimeout = std::chrono::seconds(60);
    settings.answerWait = std::chrono::seconds(2);
    platform::setComponentSettings(settings);
    std::mutex noticesMutex;
    std::vector<std::string> notices;
    platform::setAnswerWaitNotice([&](const std::string &text) {
        std::lock_guard lock(noticesMutex);
        notices.push_back(text);
    });
    const auto begun = std::chrono::steady_clock::now();
    std::string raised;
    try {
        CreateObject("Test.Hosted", server())->callOnce("Sleep", {Variant(7000)});
    } catch (const ComError &error) {
        raised = error.description();
    }
    const auto took = std::chrono::steady_clock::now() - begun;
    platform::setAnswerWaitNotice({});
    platform::keepUnsettledCallsIn({}); // the call not known is no later test's concern
    EXPECT_EQ(raised.rfind("Not known whether the server at 127.0.0.1 kept the call", 0), 0u) << raised;
    EXPECT_LT(took, std::chrono::milliseconds(5500)); // the answer's wait and the question's, not the call timeout
    std::lock_guard lock(noticesMutex);
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ(notices.front(), "Waiting for the server: 1 s of at most 2 s");
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const std::string &text) {
        return text.rfind("Answer lost: asking the server what it kept (", 0) == 0;
    }));
    EXPECT_EQ(notices.back(), "");
}

TEST_F(ComponentHostTest, ACheckedCreationAsksTheHostOnceAndRunsNothing)
{
    const int before = g_calls.load();
    auto served = platform::CreateObjectChecked("Test.Hosted", server());
    EXPECT_EQ(g_calls.load(), before);
    EXPECT_EQ(served->call("Echo", {7}), Variant(7));

    const struct {
        std::string progId;
        std::string server;
        long number;
    } refused[] = {
        {"Test.Absent", server(), 429},
        {"Test.Hosted", "127.0.0.1:" + std::to_string(closedPort()), 462},
        {"Test.Absent", "", 429},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.progId + " on " + c.server);
        try {
            platform::CreateObjectChecked(c.progId, c.server);
            ADD_FAILURE() << "the creation must raise";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), c.number);
        }
    }
}

TEST_F(ComponentHostTest, AHostWithoutASiteKeyOrACertificateDoesNotStart)
{
    EXPECT_THROW(ComponentHost(platform::ComponentHostOptions{}), std::invalid_argument);
    platform::ComponentHostOptions keyed;
    keyed.siteKey = kSiteKey;
    EXPECT_THROW(ComponentHost{keyed}, std::invalid_argument);
    // A certificate with another's key would fail every handshake: the host does not start on it.
    platform::ComponentHostOptions mismatched = keyed;
    mismatched.certificateFile = testsupport::siteTls().authority;
    mismatched.keyFile = testsupport::siteTls().key;
    ComponentHost host(mismatched);
    EXPECT_THROW(host.start(), std::runtime_error);
}

TEST_F(ComponentHostTest, StrangersThatTrickleHoldNoWorkerAndAreCutOffByTheDeadline)
{
    // Each kind of stranger that once stopped all service: heads that never end, keyed bodies that
    // never end, and connections that say nothing. Real calls must go on at once meanwhile.
    // A real call held up by the strangers would wait for their deadline; one that is not takes
    // milliseconds. The bound is half the shorter deadline, which leaves room for a machine busy
    // with other work; a sanitizer build's calls are several times slower, so there the deadlines
    // and the bound are stretched alike by the build's factor, and a held call still overruns it.
    const auto kRequestTimeout = testsupport::scaled(std::chrono::milliseconds(2000));
    const auto kKeyTimeout = testsupport::scaled(std::chrono::milliseconds(1500));
    const long long kSlowestCallUs = std::chrono::microseconds(kKeyTimeout).count() / 2;
    startHost([&](platform::ComponentHostOptions &options) {
        options.requestTimeout = kRequestTimeout;
        options.idleTimeout = kRequestTimeout;
        options.maxConnections = 1000;
        options.maxConnectionsPerPeer = 1000;
        options.maxKeylessConnections = 1000; // each stranger meets its deadline, none gives way to another
        options.strangerLogLines = 1000;
        options.repeatedLogLines = 1000; // every cut-off is counted below
        options.keyTimeout = kKeyTimeout;
    });
    struct Stranger {
        int fd;
        std::string opening;
        std::string trickle; // sent again and again, every tick
        bool closed = false;
    };
    const std::string keyedHead = "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Keno-Key: " + kSiteKey +
                                  "\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::vector<Stranger> strangers;
    for (int i = 0; i < 300; ++i) {
        // Those that speak do so as soon as their handshakes are through; the silent ones do not
        // begin one.
        const int fd = i < 250 ? connectTlsFrom("127.0.12.2", m_port) : connectFrom("127.0.12.2", m_port);
        ASSERT_GE(fd, 0);
        if (i < 200)
            strangers.push_back({fd, "POST /invoke HTTP/1.1\r\n", "X-Slow: 1\r\n"});
        else if (i < 250)
            strangers.push_back({fd, keyedHead, "1\r\n \r\n"});
        else
            strangers.push_back({fd, "", ""}); // says nothing at all
        ::send(fd, strangers.back().opening.data(), strangers.back().opening.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        for (int tick = 1; !stop; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            for (auto &stranger : strangers) {
                if (stranger.closed || stranger.trickle.empty())
                    continue;
                // Heads a line a second, bodies a chunk every quarter second.
                if (stranger.trickle[0] == 'X' && tick % 4 != 0)
                    continue;
                if (::send(stranger.fd, stranger.trickle.data(), stranger.trickle.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN)
                    stranger.closed = true;
            }
        }
    });

    constexpr int kCallers = 8;
    constexpr int kCallsEach = 25;
    std::atomic<int> answered{0};
    std::atomic<long long> slowestUs{0};
    std::mutex raisedMutex;
    std::string firstRaised;
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            auto remote = CreateObject("Test.Hosted", server());
            for (int i = 0; i < kCallsEach; ++i) {
                const auto begun = std::chrono::steady_clock::now();
                try {
                    if (remote->call("Echo", {caller * 100 + i}) == Variant(caller * 100 + i))
                        ++answered;
                } catch (const ComError &error) {
                    std::lock_guard lock(raisedMutex);
                    if (firstRaised.empty())
                        firstRaised = std::to_string(error.number()) + " " + error.description();
                }
                const long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - begun).count();
                for (long long seen = slowestUs; us > seen && !slowestUs.compare_exchange_weak(seen, us);)
                    ;
            }
        });
    }
    for (auto &thread : callers)
        thread.join();
    EXPECT_EQ(answered, kCallers * kCallsEach) << "the first call that raised: " << firstRaised;
    EXPECT_LT(slowestUs, kSlowestCallUs) << "the slowest real call took " << slowestUs << " us";

    // Every stranger is cut off by its deadline, not later than a moment after it: the moment is the
    // host's work of closing 300 connections, most of them TLS, which a sanitizer build makes
    // several times slower and a busy machine slower again (at load 17, a third of them were closed
    // more than a second after their deadline under AddressSanitizer), so it is scaled as a wait.
    // A head whose trickled bytes the host's late event loop had not read when its key's time ran
    // out is given that time once more, so a keyless caller's deadline is at most twice the key's.
    const auto cutOff = started + std::max<std::chrono::milliseconds>(kRequestTimeout, 2 * kKeyTimeout) +
                        testsupport::scaled(std::chrono::milliseconds(1000));
    int closed = 0;
    std::string leftOpen;
    for (auto &stranger : strangers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(cutOff - std::chrono::steady_clock::now());
        if (closedByHost(stranger.fd, std::max(left, std::chrono::milliseconds(0))))
            ++closed;
        else
            leftOpen += " " + std::to_string(&stranger - strangers.data());
    }
    stop = true;
    trickler.join();
    for (auto &stranger : strangers)
        ::close(stranger.fd);
    EXPECT_EQ(closed, 300) << "left open (0-199 heads, 200-249 keyed bodies, 250-299 silent):" << leftOpen;
    // The keyed bodies ran out of the request's time; the heads and the silent ones never showed
    // the key, and were cut off by its shorter deadline.
    const auto lines = logOf(300);
    const auto saying = [&lines](const std::string &text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(saying(": 408 request not complete within " + std::to_string(kRequestTimeout.count()) + " ms"), 50);
    EXPECT_EQ(saying(": no key within " + std::to_string(kKeyTimeout.count()) + " ms"), 250);
}

TEST_F(ComponentHostTest, AKeylessCallerAnnouncingAHugeBodyIsAnsweredAndCutOffUnread)
{
    const int tcp = connectFrom("127.0.0.1", m_port);
    ASSERT_GE(tcp, 0);
    const int small = 64 * 1024; // so that what the host never read cannot hide in a large send buffer
    ::setsockopt(tcp, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const int fd = testsupport::tlsBridge(tcp, testsupport::siteTls().authority);
    ASSERT_GE(fd, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string head = "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                             "Content-Length: 10737418240\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const std::string block(64 * 1024, 'x');
    std::size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        pollfd entry{fd, POLLOUT | POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        if (entry.revents & POLLIN)
            break; // the host has answered before the body: a caller stops sending and reads
        const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN)
            break; // the host has let the connection go
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char chunk[1024];
    for (ssize_t n; answer.find("\r\n") == std::string::npos && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(n));
    EXPECT_EQ(answer.rfind("HTTP/1.1 401", 0), 0u) << answer;
    EXPECT_TRUE(closedByHost(fd, std::chrono::milliseconds(1000)));
    ::close(fd);
    EXPECT_LT(sent, 1024u * 1024u) << "bytes the host let in";
    EXPECT_EQ(logOf(1).size(), 1u);
}

// A call beyond the workers and their queue is answered 503 at once, marked as run nowhere. The
// stations' client sends such a call again until a worker is free, within its bound; past the bound
// the caller is told the refusal.
TEST_F(ComponentHostTest, CallsBeyondTheWorkersAndTheirQueueGet503AtOnce)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.threads = 1;
        options.queueLength = 1;
    });
    {
        std::lock_guard lock(g_holdMutex);
        g_hold = true;
        g_holding = 0;
    }
    const int callsBefore = g_calls;
    std::vector<Variant> held(2);
    std::thread running([&] { held[0] = CreateObject("Test.Hosted", server())->call("Hold"); });
    {
        std::unique_lock lock(g_holdMutex);
        g_holdChanged.wait(lock, [] { return g_holding == 1; });
    }
    std::thread waiting([&] { held[1] = CreateObject("Test.Hosted", server())->call("Hold"); });
    // On a slow machine the second call's handshake alone may take longer than any fixed pause.
    const auto queueing = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_host->callsWaiting() < 1 && std::chrono::steady_clock::now() < queueing)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_host->callsWaiting(), 1u) << "the second call never reached the queue";

    const auto begun = std::chrono::steady_clock::now();
    const auto refused = post(R"({"progid": "Test.Hosted", "method": "Echo", "args": [1]})", kSiteKey);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->body.find("busy"), std::string::npos) << refused->body;
    EXPECT_EQ(refused->get_header_value("X-Keno-Not-Run"), "try again");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(500));

    // Past its bound the station's call raises the host's refusal; within it, it waits its turn.
    platform::ComponentSettings settings = platform::componentSettings();
    settings.busyResendFor = std::chrono::milliseconds(300);
    platform::setComponentSettings(settings);
    const auto givenUp = std::chrono::steady_clock::now();
    EXPECT_THROW(CreateObject("Test.Hosted", server())->call("Echo", {Variant(4)}), ComError);
    EXPECT_GE(std::chrono::steady_clock::now() - givenUp, std::chrono::milliseconds(300));
    settings.busyResendFor = std::chrono::seconds(10);
    platform::setComponentSettings(settings);
    std::atomic<bool> answered{false};
    Variant resent;
    std::thread resending([&] {
        resent = CreateObject("Test.Hosted", server())->call("Echo", {Variant(5)});
        answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(answered);
    EXPECT_EQ(g_calls, callsBefore); // the held calls have not ended, and the refused ones ran nothing

    {
        std::lock_guard lock(g_holdMutex);
        g_hold = false;
    }
    g_holdChanged.notify_all();
    running.join();
    waiting.join();
    resending.join();
    EXPECT_FALSE(held[0].isNull());
    EXPECT_FALSE(held[1].isNull());
    EXPECT_EQ(resent, Variant(5));
    EXPECT_EQ(g_calls, callsBefore + 3);
}

// A caller that opens a connection for each call (a script, any HTTP tool) holds one connection at
// a time however many calls it makes: none of them may count against it once answered.
TEST_F(ComponentHostTest, ACallerWithANewConnectionForEachCallIsAnsweredEveryTime)
{
    // The caller sends each call once, as no station does: the key's deadline, which a loaded
    // machine's handshakes or its caller's own thread can meet, is set beyond what this test is about.
    startHost([](platform::ComponentHostOptions &options) { options.keyTimeout = std::chrono::seconds(10); });
    const struct {
        const char *name;
        const char *connection; // the caller's Connection header
    } cases[] = {{"the caller asks the host to close", "close"}, {"the caller closes", "keep-alive"}};
    const std::string body = R"({"progid": "Test.Hosted", "method": "Echo", "args": [1]})";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string request = "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Keno-Key: " + kSiteKey +
                                    "\r\nConnection: " + c.connection +
                                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        int answered = 0;
        for (int i = 0; i < 1000; ++i) {
            const int fd = connectTlsFrom("127.0.0.1", m_port);
            ASSERT_GE(fd, 0);
            std::string answer;
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
                // The whole answer is in once its body is: {"result": 1}.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (answer.find("\r\n\r\n{\"result\":1}") == std::string::npos &&
                       std::chrono::steady_clock::now() < deadline) {
                    pollfd entry{fd, POLLIN, 0};
                    char buffer[4096];
                    ssize_t n = 0;
                    if (::poll(&entry, 1, 100) > 0 && (n = ::recv(fd, buffer, sizeof buffer, 0)) <= 0)
                        break;
                    answer.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
                }
            }
            ::close(fd);
            if (answer.rfind("HTTP/1.1 200", 0) == 0 && answer.find("{\"result\":1}") != std::string::npos)
                ++answered;
            else
                ADD_FAILURE() << "call " << i + 1 << " answered: " << answer << "\nthe host's log:\n" << [this] {
                    std::string all;
                    for (const auto &line : logOf(0))
                        all += line + "\n";
                    return all;
                }();
            if (answered != i + 1)
                break;
        }
        EXPECT_EQ(answered, 1000);
    }
}

namespace {

const std::string kEchoBody = R"({"progid": "Test.Hosted", "method": "Echo", "args": [1]})";

std::string keyedHead(std::size_t bodyLength)
{
    return "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Keno-Key: " + kSiteKey +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
}

// Sends bytes on a connection as they are; whether all of them went.
bool sendAll(int fd, const std::string &bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// The answer to Echo(1) on a connection, read until its body is in; "" when none came within wait.
std::string echoAnswer(int fd, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
{
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (answer.find("\r\n\r\n{\"result\":1}") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        if (::poll(&entry, 1, 50) > 0 && (n = ::recv(fd, buffer, sizeof buffer, 0)) <= 0)
            return "";
        answer.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    return answer.find("\r\n\r\n{\"result\":1}") == std::string::npos ? "" : answer;
}

} // namespace

// However many connections strangers open without the key, they hold a few places only: a new
// connection takes the place of the one that has waited longest for its key, which is told that
// nothing of it was read, and the connections that showed the key keep theirs.
TEST_F(ComponentHostTest, StrangersHoldAFewPlacesAndGiveThemUpToNewerConnections)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.maxConnections = 8;
        options.maxKeylessConnections = 3;
        options.keyTimeout = std::chrono::seconds(10); // so that only newer connections end theirs
    });
    const std::string call = keyedHead(kEchoBody.size()) + kEchoBody;
    const auto givenUpLine = [](const std::string &peer) {
        return "gave up a connection from " + peer +
               " unread: a newer connection took its place (3 places for connections without the key)";
    };
    std::vector<int> stations;
    for (int i = 0; i < 3; ++i) {
        stations.push_back(connectTlsFrom("127.0.0.1", m_port));
        ASSERT_TRUE(sendAll(stations.back(), call));
        ASSERT_EQ(echoAnswer(stations.back()).rfind("HTTP/1.1 200", 0), 0u);
    }
    // Strangers that never begin a handshake; the slow station has made its own. Each is taken in,
    // and the slow station's handshake seen through, before the next comes: the host's order is the
    // order they came in however late a loaded machine lets the host take them.
    const auto opened = [this](const char *source) {
        const bool slowStation = std::string(source) == "127.0.12.3";
        const auto takenIn = m_host->connectionsTakenIn();
        const auto handshakes = m_host->handshakesThrough();
        const int fd = slowStation ? connectTlsFrom(source, m_port) : connectFrom(source, m_port);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return m_host->connectionsTakenIn() > takenIn && (!slowStation || m_host->handshakesThrough() > handshakes);
            },
            std::chrono::seconds(2)));
        return fd;
    };
    std::vector<int> strangers;
    for (int i = 0; i < 3; ++i)
        strangers.push_back(opened("127.0.12.2"));
    // A station slow to send its head comes, and strangers from everywhere after it.
    const int slow = opened("127.0.12.3");
    EXPECT_TRUE(closedByHost(strangers[0], std::chrono::milliseconds(2000)));
    for (const char *source : {"127.0.12.4", "127.0.12.5"})
        strangers.push_back(opened(source));
    EXPECT_TRUE(closedByHost(strangers[1], std::chrono::milliseconds(2000)));
    EXPECT_TRUE(closedByHost(strangers[2], std::chrono::milliseconds(2000)));
    EXPECT_FALSE(closedByHost(slow, std::chrono::milliseconds(100)));
    // The stations' connections are served still.
    for (const int fd : stations) {
        ASSERT_TRUE(sendAll(fd, call));
        EXPECT_EQ(echoAnswer(fd).rfind("HTTP/1.1 200", 0), 0u);
    }
    // The slow station, pushed out at last by a newer connection, is told that its call was not
    // read, and nothing runs. Its head goes once the host has given it up: a head that came first
    // would count as speaking, and on a loaded machine the host took the newer connection in after
    // the head had come, and gave up a stranger instead, as it should.
    strangers.push_back(opened("127.0.12.6"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return timesLogged(givenUpLine("127.0.12.3")) == 1; }, std::chrono::seconds(2)));
    const int callsBefore = g_calls;
    sendAll(slow, call); // it may find the connection closed already
    const std::string answer = readUntilClosed(slow, std::chrono::milliseconds(2000)).value_or("");
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("X-Keno-Not-Read: try again\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\n\r\nnot read, try again"), std::string::npos) << answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(g_calls, callsBefore);
    // A station's new connection finds a place all the same.
    EXPECT_EQ(CreateObject("Test.Hosted", server())->call("Echo", {7}), Variant(7));
    EXPECT_TRUE(closedByHost(strangers[3], std::chrono::milliseconds(2000)));
    for (std::size_t i = 4; i < strangers.size(); ++i)
        EXPECT_FALSE(closedByHost(strangers[i], std::chrono::milliseconds(50))) << "stranger " << i;
    for (const int fd : stations)
        ::close(fd);
    for (const int fd : strangers)
        ::close(fd);
    ::close(slow);
    const auto lines = logOf(5);
    EXPECT_EQ(timesLogged(givenUpLine("127.0.12.2")), 3u);
    EXPECT_EQ(timesLogged(givenUpLine("127.0.12.3")), 1u);
    EXPECT_EQ(timesLogged(givenUpLine("127.0.12.4")), 1u);
    std::string all;
    for (const auto &line : lines)
        all += line + "\n";
    EXPECT_EQ(lines.size(), 5u) << all;
}

// A connection's place among those without the key counts from the end of its handshake, not from
// its opening: a station whose handshake waited its turn is not given up for a newer connection
// before it could send its head, while a stranger that came after its opening holds its place idle.
TEST_F(ComponentHostTest, AStationsPlaceCountsFromTheEndOfItsHandshake)
{
    const struct {
        const char *name;
        bool byAddress; // the places of one address are the cap met, else those of all addresses
        const char *stranger;
        const char *newer;
    } cases[] = {
        {"among its address's connections", true, "127.0.12.2", "127.0.12.2"},
        {"among all connections", false, "127.0.12.3", "127.0.12.4"},
    };
    const std::string call = keyedHead(kEchoBody.size()) + kEchoBody;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startHost([&c](platform::ComponentHostOptions &options) {
            options.keyTimeout = std::chrono::seconds(10); // so that only newer connections end theirs
            if (c.byAddress)
                options.maxConnectionsPerPeer = 2;
            else
                options.maxKeylessConnections = 2;
        });
        // The stranger is in the host's order before the station's handshake begins, and the
        // handshake is through on the host's side too before the newer connection comes: on a
        // loaded machine the host took a connection in, or ended its side of a handshake, well
        // after the callers' side was done.
        const int opened = connectFrom("127.0.12.2", m_port);
        ASSERT_GE(opened, 0);
        const int stranger = connectFrom(c.stranger, m_port);
        ASSERT_GE(stranger, 0);
        ASSERT_TRUE(testsupport::waitUntil([this] { return m_host->connectionsTakenIn() == 2; }, std::chrono::seconds(2)));
        const int station = testsupport::tlsBridge(opened, testsupport::siteTls().authority);
        ASSERT_GE(station, 0);
        ASSERT_TRUE(testsupport::waitUntil([this] { return m_host->handshakesThrough() == 1; }, std::chrono::seconds(2)));
        const int newer = connectFrom(c.newer, m_port);
        EXPECT_TRUE(closedByHost(stranger, std::chrono::milliseconds(2000)));
        ASSERT_TRUE(sendAll(station, call));
        EXPECT_EQ(echoAnswer(station).rfind("HTTP/1.1 200", 0), 0u);
        for (const int fd : {station, stranger, newer})
            ::close(fd);
    }
}

// A station's connections are counted apart from those that have not shown the key, so that
// strangers on the station's own address (a second account on its machine, a NAT) take nothing of
// the station's: they turn over their own places instead. The caps on connections that showed the
// key hold all the same, and the station's refusals are logged whatever the strangers' lines.
TEST_F(ComponentHostTest, CapsConnectionsPerAddressAndInAll)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.maxConnectionsPerPeer = 2;
        options.maxConnections = 4;
        options.keyTimeout = std::chrono::seconds(10); // the idle connections stay while the caps are tried
        options.strangerLogLines = 0;                  // no line on strangers at all
    });
    const std::string call = keyedHead(kEchoBody.size()) + kEchoBody;
    const auto servedAndKept = [&](const char *source) {
        const int fd = connectTlsFrom(source, m_port);
        EXPECT_TRUE(sendAll(fd, call));
        EXPECT_EQ(echoAnswer(fd).rfind("HTTP/1.1 200", 0), 0u) << "from " << source;
        return fd;
    };
    // A connection over a cap is told why, even when its caller has sent a call the host never
    // reads: a reset would lose the answer and leave the caller with a broken pipe.
    const auto toldSo = [](int fd, const std::string &status, const std::string &text) {
        const std::string answer = readUntilClosed(fd, std::chrono::milliseconds(2000)).value_or("");
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + status, 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\n\r\n" + text), std::string::npos) << answer;
        return answer;
    };
    const int callsBefore = g_calls;

    // Strangers hold as many places as one address may, on the station's address, idle after
    // their handshakes.
    const int firstStranger = connectTlsFrom("127.0.12.2", m_port);
    const int secondStranger = connectTlsFrom("127.0.12.2", m_port);
    ASSERT_GE(secondStranger, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The station's first connection takes the oldest stranger's place, which is told that nothing
    // of it was read; its second finds room beside the other stranger.
    const int firstStation = servedAndKept("127.0.12.2");
    const std::string givenUp = toldSo(firstStranger, "503", "not read, try again");
    EXPECT_NE(givenUp.find("X-Keno-Not-Read: try again\r\n"), std::string::npos) << givenUp;
    const int secondStation = servedAndKept("127.0.12.2");
    EXPECT_FALSE(closedByHost(secondStranger, std::chrono::milliseconds(100)));
    // A third connection with the key from the address is one too many.
    const int thirdStation = connectTlsFrom("127.0.12.2", m_port);
    ASSERT_TRUE(sendAll(thirdStation, call));
    toldSo(thirdStation, "503", "the host refuses this connection: too many connections from this address");

    // In all: another address's two fill the last places, the stranger giving up its own...
    const int otherStation = servedAndKept("127.0.12.3");
    const int otherStationAgain = servedAndKept("127.0.12.3");
    toldSo(secondStranger, "503", "not read, try again");
    // ...and with every place held by a connection that showed the key, a new one is refused.
    const int tooMany = connectTlsFrom("127.0.12.4", m_port);
    ASSERT_TRUE(sendAll(tooMany, call));
    toldSo(tooMany, "503", "the host refuses this connection: too many connections");
    EXPECT_EQ(g_calls, callsBefore + 4); // the four served calls, and nothing of the others

    // A place given up is free again for a station.
    ::close(firstStation);
    Variant answer;
    for (int attempt = 0; attempt < 100 && answer.isNull(); ++attempt) {
        try {
            answer = CreateObject("Test.Hosted", server())->call("Echo", {7});
        } catch (const ComError &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(answer, Variant(7));
    for (const int fd : {firstStranger, secondStranger, secondStation, thirdStation, otherStation, otherStationAgain,
                         tooMany})
        ::close(fd);
    // The station's refusal is logged though no line on strangers is.
    EXPECT_EQ(logOf(1), std::vector<std::string>{"refused a call from 127.0.12.2: 503 too many connections from this address"});
}

// The key's deadline runs from the opening of a connection to its handshake's end, and again from
// there to the head of its first request; one through its handshake that sent nothing more is told
// to send its call again; a connection that showed the key has the request's and the idle time, as
// before.
TEST_F(ComponentHostTest, ANewConnectionMustShowTheKeyWithinItsDeadline)
{
    // Scaled: a handshake slower than the key time on a loaded machine would be cut off by it.
    const auto kKeyTimeout = testsupport::scaled(std::chrono::milliseconds(300));
    // How late a loaded machine may run the host's deadline, and the test's own steps.
    const auto kLate = testsupport::scaled(std::chrono::milliseconds(700));
    startHost([&](platform::ComponentHostOptions &options) {
        options.keyTimeout = kKeyTimeout;
        options.requestTimeout = 10 * kKeyTimeout;
        options.idleTimeout = 10 * kKeyTimeout;
    });
    enum class Outcome { ClosedAtTheKeysDeadline, ToldToSendItAgain, Answered, AnsweredAndKept };
    // The start of a ClientHello whose rest never comes.
    const std::string halfAHello("\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03", 11);
    const struct {
        const char *name;
        std::string opening;
        std::string later; // sent once the key's deadline has passed
        Outcome outcome;
        bool overTls = true;
    } cases[] = {
        {"says nothing", "", "", Outcome::ClosedAtTheKeysDeadline, false},
        {"a handshake that never ends", halfAHello, "", Outcome::ClosedAtTheKeysDeadline, false},
        // A station held up between its handshake and its call: nothing of the call was read.
        {"a handshake, then nothing", "", "", Outcome::ToldToSendItAgain},
        {"a head that never ends", "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\n", "", Outcome::ClosedAtTheKeysDeadline},
        {"the key in time, the body after the key's deadline", keyedHead(kEchoBody.size()), kEchoBody,
         Outcome::Answered},
        {"a whole call, then nothing", keyedHead(kEchoBody.size()) + kEchoBody, "", Outcome::AnsweredAndKept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = c.overTls ? connectTlsFrom("127.0.12.2", m_port) : connectFrom("127.0.12.2", m_port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, c.opening));
        switch (c.outcome) {
        case Outcome::ClosedAtTheKeysDeadline:
            EXPECT_TRUE(closedByHost(fd, kKeyTimeout + kLate));
            break;
        case Outcome::ToldToSendItAgain: {
            const auto answer = readUntilClosed(fd, kKeyTimeout + 2 * kLate);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->rfind("HTTP/1.1 503", 0), 0u) << *answer;
            EXPECT_NE(answer->find("X-Keno-Not-Read"), std::string::npos) << *answer;
            break;
        }
        case Outcome::Answered:
            std::this_thread::sleep_for(kKeyTimeout * 2);
            EXPECT_TRUE(sendAll(fd, c.later));
            EXPECT_EQ(echoAnswer(fd).rfind("HTTP/1.1 200", 0), 0u);
            break;
        case Outcome::AnsweredAndKept:
            EXPECT_EQ(echoAnswer(fd).rfind("HTTP/1.1 200", 0), 0u);
            EXPECT_FALSE(closedByHost(fd, kKeyTimeout * 3));
            break;
        }
        ::close(fd);
    }
    const auto lines = logOf(4);
    const std::string within = "no key within " + std::to_string(kKeyTimeout.count()) + " ms";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "closed a connection from 127.0.12.2: " + within), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "gave up a connection from 127.0.12.2 unread: " + within), 1);
    EXPECT_EQ(lines.size(), 4u);
}

// The interval of the tests that count the host's lines: their calls must all fall in one. A
// second in the plain build, stretched by the build's factor: under AddressSanitizer on a machine at
// load 40 ten calls took longer than a second, and the interval ended half-way through them.
const std::chrono::seconds kLogInterval =
    std::chrono::duration_cast<std::chrono::seconds>(testsupport::scaled(std::chrono::seconds(1)));
const std::string kInLogInterval = " in " + std::to_string(kLogInterval.count()) + " s)";

// A flood of callers without the key must not fill the log: a few lines in each interval, then one
// counting the rest. Lines on callers with the key have shares of their own.
TEST_F(ComponentHostTest, LinesOnCallersWithoutTheKeyAreCappedInEachInterval)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.strangerLogLines = 3;
        options.strangerLogInterval = kLogInterval;
    });
    for (int i = 0; i < 10; ++i) {
        const auto answer = post(kEchoBody, i % 2 == 0 ? "" : "guessed-key");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 401);
    }
    for (int i = 0; i < 4; ++i) {
        const auto answer = post("{\"progid\": ", kSiteKey);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
    }
    const auto lines = logOf(8); // and the line counting the rest, once the interval is over
    const auto saying = [&lines](const std::string &text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(saying(": 401 site key missing or wrong"), 3);
    EXPECT_EQ(saying(": 400 "), 4);
    EXPECT_EQ(saying("left out 7 more lines on connections without the site key (at most 3" + kInLogInterval), 1);
    EXPECT_EQ(lines.size(), 8u);
    for (const auto &line : lines)
        EXPECT_EQ(line.find("guessed-key"), std::string::npos) << line;
    // A new interval starts with the next stranger.
    const auto answer = post(kEchoBody, "");
    ASSERT_TRUE(answer);
    EXPECT_EQ(logOf(9).size(), 9u);
}

// A busy room's stations are refused a call at a time, each refusal a line: of each kind (status
// and reason) only a few lines are written in an interval, then one counting the rest and showing
// the first of them; another kind has its own share.
TEST_F(ComponentHostTest, RepeatedLinesOnCallersWithTheKeyAreCountedKindByKind)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.repeatedLogLines = 3;
        options.strangerLogInterval = kLogInterval;
    });
    for (int i = 0; i < 7; ++i) {
        const auto answer = post("{\"progid\": ", kSiteKey);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
    }
    for (int i = 0; i < 2; ++i) {
        const auto answer = post(std::string(70 * 1024, ' '), kSiteKey);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
    }
    const auto lines = logOf(6); // and the line counting the rest, once the interval is over
    const auto saying = [&lines](const std::string &text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    const auto starting = [&lines](const std::string &text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string &line) { return line.rfind(text, 0) == 0; });
    };
    EXPECT_EQ(starting("refused a call from 127.0.0.1: 400 "), 3);
    EXPECT_EQ(starting("refused a call from 127.0.0.1: 413 "), 2);
    EXPECT_EQ(starting("left out 4 more lines like \"refused a call from 127.0.0.1: 400 "), 1);
    EXPECT_EQ(saying("(at most 3" + kInLogInterval), 1);
    EXPECT_EQ(lines.size(), 6u);
}

// Every call the host's admission refuses is on record with who the caller's certificate says it is,
// the member and the refusal's words; of one caller's refusals a few lines an interval, the rest
// counted, so that a flood of refused calls cannot fill the disk.
TEST_F(ComponentHostTest, EveryRefusedCallIsLoggedAndAFloodOfThemCounted)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.repeatedLogLines = 3;
        options.strangerLogInterval = kLogInterval;
        options.admitCall = [](const platform::PeerIdentity &, const std::string &progId, const std::string &member,
                               const VariantList &args, const std::string &) {
            if (member == "Echo" && !args.empty() && args[0].text() == "refuse")
                throw ComError(70, progId + "." + member, "Permission denied: the call names writer 6.");
        };
    });
    auto remote = CreateObject("Test.Hosted", server());
    for (int i = 0; i < 5; ++i)
        EXPECT_THROW(remote->call("Echo", {std::string("refuse")}), ComError);
    EXPECT_EQ(remote->call("Echo", {std::string("pass")}), Variant(std::string("pass")));
    const auto lines = logOf(4); // and the line counting the rest, once the interval is over
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], "refused a call from 127.0.0.1 (a site server): Test.Hosted.Echo: 70 Permission denied: "
                            "the call names writer 6.");
    EXPECT_EQ(lines[3].rfind("left out 2 more lines like \"refused a call from 127.0.0.1 (a site server)", 0), 0u)
        << lines[3];
}

// A member that refuses a call itself (a right it checks against what it reads) is on record as an
// admission's refusal is, and shares its count: a flood of such calls cannot fill the disk either.
// Other failures of a member are its caller's to report, not refusals.
TEST_F(ComponentHostTest, AMembersOwnRefusalIsLoggedAsTheAdmissionsAre)
{
    startHost([](platform::ComponentHostOptions &options) {
        options.repeatedLogLines = 3;
        options.strangerLogInterval = kLogInterval;
        options.admitCall = [](const platform::PeerIdentity &, const std::string &progId, const std::string &member,
                               const VariantList &, const std::string &) {
            if (member == "Echo")
                throw ComError(70, progId + "." + member, "Permission denied: the call names writer 6.");
        };
    });
    auto remote = CreateObject("Test.Hosted", server());
    EXPECT_THROW(remote->call("Fail", {}), ComError);
    for (int i = 0; i < 3; ++i) {
        try {
            remote->call("Refuse", {std::string("6")});
            ADD_FAILURE() << "the member's refusal was not raised at the caller";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), 70);
        }
    }
    EXPECT_THROW(remote->call("Echo", {std::string("x")}), ComError);
    const auto lines = logOf(4);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], "refused a call from 127.0.0.1 (a site server): Test.Hosted.Refuse: 70 Permission denied: "
                            "writer 6 is logged on at station 13, not at station 12.");
    EXPECT_EQ(lines[3].rfind("left out 1 more lines like \"refused a call from 127.0.0.1 (a site server): "
                             "Test.Hosted.Echo", 0),
              0u)
        << lines[3];
}

// A host that gave a connection up before reading its call says so; the call, which ran nowhere,
// is sent again on a new connection, and only such an answer is sent again. The time for sending
// it again runs from the host's first such answer: a loaded host that held the first sending up
// for longer than that time still has the call sent again.
TEST_F(ComponentHostTest, ACallTheHostGaveUpUnreadIsSentAgain)
{
    constexpr auto kResendFor = std::chrono::milliseconds(1000);
    const struct {
        const char *name;
        int givenUp;       // answers "not read, try again" before the call is answered, -1: every time
        bool saysNotRead;  // whether those answers carry the header
        std::chrono::milliseconds firstHeld; // how long the first answer is held back
        long number;       // 0: answered 7; else the error the caller gets
    } cases[] = {
        {"given up twice, then answered", 2, true, {}, 0},
        {"busy, which is not a call left unread", 1, false, {}, 440},
        {"given up every time", -1, true, {}, 440},
        // Longer than the client's whole time for sending again.
        {"given up once after a first sending held up long", 1, true, kResendFor + std::chrono::milliseconds(200), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A handshake slowed by the build or a loaded machine is not what this test looks at.
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        settings.connectTimeout = testsupport::scaled(std::chrono::seconds(3));
        settings.unreadResendFor = kResendFor;
        platform::setComponentSettings(settings);
        httplib::SSLServer fake(testsupport::siteTls().certificate.c_str(), testsupport::siteTls().key.c_str());
        std::atomic<int> requests{0};
        fake.Post("/invoke", [&](const httplib::Request &, httplib::Response &response) {
            if (c.givenUp < 0 || ++requests <= c.givenUp) {
                if (c.givenUp < 0)
                    ++requests;
                if (requests == 1)
                    std::this_thread::sleep_for(c.firstHeld);
                response.status = 503;
                if (c.saysNotRead)
                    response.set_header("X-Keno-Not-Read", "try again");
                response.set_header("Connection", "close");
                response.set_content("not read, try again", "text/plain");
                return;
            }
            response.set_content(R"({"result": 7})", "application/json");
        });
        const int port = fake.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        std::thread serving([&fake] { fake.listen_after_bind(); });
        while (!fake.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        long number = 0;
        std::string description;
        Variant answer;
        const auto begun = std::chrono::steady_clock::now();
        try {
            answer = CreateObject("Test.Hosted", "127.0.0.1:" + std::to_string(port))->call("Echo", {7});
        } catch (const ComError &error) {
            number = error.number();
            description = error.description();
        }
        const auto took = std::chrono::steady_clock::now() - begun;
        fake.stop();
        serving.join();
        EXPECT_EQ(number, c.number);
        // The host's words reach the caller, not a bare error.
        if (c.number != 0) {
            EXPECT_EQ(description, "The server 127.0.0.1:" + std::to_string(port) +
                                       " refused the call, so nothing of it was done: not read, try again (503)");
        }
        // The time for sending again is the settings' (shorter here than the client's own).
        if (c.givenUp < 0) {
            EXPECT_GE(took, kResendFor);
            // The last sending's own time on top, which a loaded machine stretches.
            EXPECT_LT(took, kResendFor + testsupport::scaled(std::chrono::milliseconds(1900)));
        }
        if (c.number == 0) {
            EXPECT_EQ(answer, Variant(7));
            EXPECT_EQ(requests, c.givenUp + 1);
        } else if (c.givenUp < 0) {
            EXPECT_GT(requests, 1);
        } else {
            EXPECT_EQ(requests, 1);
        }
        setKey(kSiteKey); // and the pooled connection to the fake goes
    }
}

namespace {

// A folder of certificates of a test's own, removed with it.
struct OwnCertificates {
    std::filesystem::path folder;
    OwnCertificates()
    {
        char pattern[] = "/tmp/keno-own-tls.XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~OwnCertificates() { std::filesystem::remove_all(folder); }
    std::string write(const std::string &name, const std::string &text) const
    {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
};

// The site authority the tests' host certificates come from, to make others of the site's own.
platform::CertificateAndKey siteAuthorityOfTheTests()
{
    const auto read = [](const std::string &path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    return {read(testsupport::siteTls().authority), read(testsupport::siteTls().authorityKey)};
}

// Opens a TLS connection to the host as a client that may speak an older TLS, without verifying it;
// whether the handshake went through.
bool handshakes(int port, int newestVersion)
{
    const int fd = connectFrom("127.0.0.1", port);
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(context, 0); // so that this client offers what it is told to
    SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(context, newestVersion);
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    const bool through = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(fd);
    return through;
}

} // namespace

// The host speaks TLS only, 1.2 at the least: a caller in plain HTTP, even with the key, or on an
// older TLS, gets nothing at all, and nothing runs.
TEST_F(ComponentHostTest, ACallerWithoutTlsGetsNothing)
{
    const int callsBefore = g_calls;
    const int fd = connectFrom("127.0.0.1", m_port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, keyedHead(kEchoBody.size()) + kEchoBody));
    EXPECT_EQ(readUntilClosed(fd, std::chrono::milliseconds(2000)), std::optional<std::string>(""));
    ::close(fd);
    EXPECT_FALSE(handshakes(m_port, TLS1_1_VERSION));
    EXPECT_TRUE(handshakes(m_port, TLS1_2_VERSION));
    EXPECT_TRUE(handshakes(m_port, TLS1_3_VERSION));
    EXPECT_EQ(g_calls, callsBefore);
    const auto lines = logOf(2);
    ASSERT_GE(lines.size(), 2u);
    for (const auto &line : lines)
        EXPECT_EQ(line.rfind("closed a connection from 127.0.0.1: no TLS handshake", 0), 0u) << line;
}

// A station sends its call, and with it the key, only to a host it has verified against the site's
// authority: a host with a certificate of another authority, one of the site's that names another
// machine, or a station without the authority to verify by, is refused with a message that says
// why, and the host never sees the key.
TEST_F(ComponentHostTest, AStationRefusesAHostItCannotVerify)
{
    const OwnCertificates own;
    const auto otherAuthority = platform::makeSiteAuthority("OTHER", 30);
    const auto otherHost = platform::makeServerCertificate(otherAuthority, {"127.0.0.1"}, 30);
    const platform::CertificateAndKey siteAuthority = siteAuthorityOfTheTests();
    const auto elsewhere = platform::makeServerCertificate(siteAuthority, {"10.9.9.9", "elsewhere"}, 30);
    const auto ended = platform::makeServerCertificate(siteAuthority, {"127.0.0.1"}, -1);
    auto early = platform::makeServerCertificate(siteAuthority, {"127.0.0.1"}, 30);
    early.certificate = testsupport::postdated(early.certificate, siteAuthority.key, std::chrono::hours(48));
    const struct {
        const char *name;
        platform::CertificateAndKey host; // empty: the site's own
        std::string authority;            // the station's
        std::string message;
        const char *embeddedSite = nullptr; // the station's folder, where its own user runs the host
    } cases[] = {
        {"another authority's host", otherHost, testsupport::siteTls().authority,
         "is not the site's own: its certificate was not made by the site's certificate authority " +
             testsupport::siteTls().authority + " (unable to get local issuer certificate).  If this station's "
             "site-ca.pem is not a copy of the server's, copy site-ca.pem from the server's site folder"},
        // The site's own certificates are no impostors: each case says what mends it.
        {"the site's certificate of another machine", elsewhere, testsupport::siteTls().authority,
         "'s certificate, made by the site's own authority, does not name 127.0.0.1: renew it on the server with "
         "sudo -u keno kenosetup renew-certificate --home /var/lib/keno --component-host 127.0.0.1 (in a root "
         "shell: runuser -u keno -- kenosetup renew-certificate --home /var/lib/keno --component-host 127.0.0.1) "
         "and restart kenohost."},
        {"the site's certificate of another machine, on an embedded site", elsewhere, testsupport::siteTls().authority,
         "'s certificate, made by the site's own authority, does not name 127.0.0.1: renew it on the server with "
         "kenosetup renew-certificate --home '/home/cash desk/keno' --component-host 127.0.0.1 (as the user that "
         "runs kenohost) and restart kenohost.",
         "/home/cash desk/keno"},
        {"the site's certificate, ended", ended, testsupport::siteTls().authority,
         "'s certificate ended on " +
             platform::utcMinute(platform::describeCertificate(ended.certificate, "", "127.0.0.1")->notAfter) +
             "; this station's clock reads "},
        // A station whose clock is right is not sent to set it.
        {"the site's certificate, made on a machine whose clock was ahead", early, testsupport::siteTls().authority,
         "'s certificate begins on " +
             platform::utcMinute(platform::describeCertificate(early.certificate, "", "127.0.0.1")->notBefore) +
             "; this station's clock reads "},
        {"the site's certificate, made on a machine whose clock was ahead", early, testsupport::siteTls().authority,
         ".  If this station's clock is right, the certificate was made on a machine whose clock was ahead: set the "
         "server's clock, renew the certificate on the server with sudo -u keno kenosetup renew-certificate --home "
         "/var/lib/keno (in a root shell: runuser -u keno -- kenosetup renew-certificate --home /var/lib/keno) and "
         "restart kenohost; if not, set this station's clock."},
        {"no authority to verify by", {}, "", "cannot be verified: no certificate authority of the site is set"},
        {"no copy of the authority on the station", {}, (own.folder / "missing.pem").string(),
         "cannot be verified: the site's certificate authority " + (own.folder / "missing.pem").string() +
             " is not on this station: copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) "
             "to " + (own.folder / "missing.pem").string() + "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startHost([&](platform::ComponentHostOptions &options) {
            if (!c.host.certificate.empty()) {
                options.certificateFile = own.write("host.pem", c.host.certificate);
                options.keyFile = own.write("host.key", c.host.key);
            }
        });
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        settings.certificateAuthorityFile = c.authority;
        if (c.embeddedSite) {
            settings.hostSiteFolder = c.embeddedSite;
            settings.hostAccount.clear();
        }
        platform::setComponentSettings(settings);
        const int callsBefore = g_calls;
        try {
            CreateObject("Test.Hosted", server())->call("Echo", {1});
            ADD_FAILURE() << "the call went to a host that was not verified";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), 462);
            EXPECT_NE(error.description().find(c.message), std::string::npos) << error.description();
            EXPECT_NE(error.description().find(server()), std::string::npos) << error.description();
        }
        EXPECT_EQ(g_calls, callsBefore);
        m_host.reset();
        for (const auto &line : m_log)
            EXPECT_EQ(line.find("401"), std::string::npos) << line;
        m_log.clear();
    }
}

// A station without its own certificate calls no host, and says how the host's site issues it one,
// in the folder and as the account that host runs as: the service's, or an embedded site's user.
TEST_F(ComponentHostTest, AStationWithoutItsCertificateSaysHowItsHostsSiteIssuesOne)
{
    const struct {
        const char *folder; // the host's site folder; none: the service's
        std::string command;
    } cases[] = {
        {nullptr, "sudo -u keno kenosetup station-certificate --home /var/lib/keno --station <this station's number> "
                  "(in a root shell: runuser -u keno -- kenosetup station-certificate --home /var/lib/keno --station "
                  "<this station's number>), and copy"},
        {"/home/cash desk/keno", "kenosetup station-certificate --home '/home/cash desk/keno' --station <this "
                                 "station's number> (as the user that runs kenohost), and copy"},
    };
    startHost();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        settings.clientCertificateFile = "/nonexistent/station.pem";
        if (c.folder) {
            settings.hostSiteFolder = c.folder;
            settings.hostAccount.clear();
        }
        platform::setComponentSettings(settings);
        try {
            CreateObject("Test.Hosted", server())->call("Echo", {1});
            ADD_FAILURE() << "a station without its certificate called the host";
        } catch (const ComError &error) {
            EXPECT_NE(error.description().find("/nonexistent/station.pem is missing). On the server, make one with " +
                                               c.command),
                      std::string::npos)
                << error.description();
        }
    }
}

// A station checks, in every handshake, that the host's certificate names the address or the name
// it reached the host by: an IP address only among the certificate's addresses, a name only among
// its DNS names. A certificate of the site's own authority that does not is refused on every call
// (never the call, never the key sent), one that does is answered on every call, each on a new
// connection, whatever else the certificate names.
TEST_F(ComponentHostTest, AStationChecksTheNameOfTheHostItReachedInEveryHandshake)
{
    const OwnCertificates own;
    const platform::CertificateAndKey siteAuthority = siteAuthorityOfTheTests();
    const struct {
        const char *name;
        std::vector<std::string> names; // the host's certificate's
        std::string listen;             // the host's address
        std::string reached;            // as the station names the host
        bool answered;
    } cases[] = {
        {"IPv4 only, the address reached", {"127.0.0.1"}, "127.0.0.1", "127.0.0.1", true},
        {"IPv4 only, another address", {"10.9.9.9"}, "127.0.0.1", "127.0.0.1", false},
        {"IPv6 only, the address reached", {"::1"}, "::1", "::1", true},
        {"IPv6 only, reached by IPv4", {"::1"}, "127.0.0.1", "127.0.0.1", false},
        {"IPv6 only, another address", {"2001:db8::1"}, "::1", "::1", false},
        {"both, reached by IPv4", {"127.0.0.1", "::1"}, "127.0.0.1", "127.0.0.1", true},
        {"both, reached by IPv6", {"127.0.0.1", "::1"}, "::1", "::1", true},
        {"both, another IPv4 address", {"10.9.9.9", "::1"}, "127.0.0.1", "127.0.0.1", false},
        {"both, another IPv6 address", {"127.0.0.1", "2001:db8::1"}, "::1", "::1", false},
        {"DNS only, the name reached", {"localhost"}, "127.0.0.1", "localhost", true},
        {"DNS only, another name", {"other.example"}, "127.0.0.1", "localhost", false},
        {"DNS only, reached by address", {"localhost"}, "127.0.0.1", "127.0.0.1", false},
        {"DNS and IPv6, reached by IPv4", {"other.example", "::1"}, "127.0.0.1", "127.0.0.1", false},
    };
    constexpr int kHandshakes = 20;
    testing::internal::CaptureStderr(); // the refusals' explanations
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto certificate = platform::makeServerCertificate(siteAuthority, c.names, 30);
        startHost([&](platform::ComponentHostOptions &options) {
            options.address = c.listen;
            options.certificateFile = own.write("host.pem", certificate.certificate);
            options.keyFile = own.write("host.key", certificate.key);
        });
        const std::string host = c.reached + ":" + std::to_string(m_port);
        const int callsBefore = g_calls;
        int answered = 0;
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        // A handshake slowed by a loaded machine is not what this test looks at.
        settings.connectTimeout = std::chrono::seconds(10);
        for (int call = 0; call < kHandshakes; ++call) {
            platform::setComponentSettings(settings); // no connection kept: a handshake each call
            try {
                answered += CreateObject("Test.Hosted", host)->call("Echo", {call}) == Variant(call);
            } catch (const ComError &error) {
                EXPECT_EQ(error.number(), 462) << error.description();
                EXPECT_NE(error.description().find("'s certificate, made by the site's own authority, does not name " +
                                                   c.reached + ": renew it"),
                          std::string::npos)
                    << error.description();
            }
        }
        EXPECT_EQ(answered, c.answered ? kHandshakes : 0);
        EXPECT_EQ(g_calls - callsBefore, answered);
        m_host.reset();
        for (const auto &line : m_log)
            EXPECT_EQ(line.find("401"), std::string::npos) << line;
        m_log.clear();
    }
    testing::internal::GetCapturedStderr();
}

// A station's new connection resumes the TLS session of its last one instead of making a whole
// handshake, and the host takes the caller for the certificate the session was made with. A
// session is never offered with another certificate, and never taken once the certificate it was
// made with has ended: that caller makes a whole handshake, and is refused in it.
TEST_F(ComponentHostTest, ANewConnectionResumesTheSessionOfItsOwnCertificateWhileThatVerifies)
{
    const OwnCertificates own;
    const platform::CertificateAndKey authority = siteAuthorityOfTheTests();
    const auto ending = platform::makeStationCertificate(authority, 13, 30);
    const std::string endingFile =
        own.write("station13.pem", testsupport::endingIn(ending.certificate, authority.key, std::chrono::seconds(4)));
    const std::string endingKey = own.write("station13.key", ending.key);
    const auto endsAt = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    enum Shows { Site, Station12, Station13 };
    // Each call on a new connection; what the host said the caller is, or nothing when it was refused.
    const auto callerAs = [&](Shows shows) -> std::optional<std::string> {
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        if (shows == Station12)
            testsupport::useStationTls(settings, 12);
        if (shows == Station13) {
            settings.clientCertificateFile = endingFile;
            settings.clientKeyFile = endingKey;
        }
        settings.reuseIdle = std::chrono::milliseconds(0);
        settings.unreadResendFor = std::chrono::milliseconds(500);
        platform::setComponentSettings(settings);
        try {
            return CreateObject("Test.Hosted", server())->call("Caller", {}).text();
        } catch (const ComError &) {
            return std::nullopt;
        }
    };
    const struct {
        const char *name;
        Shows shows;
        std::optional<std::string> taken;
        bool resumed;
    } cases[] = {
        {"the first call", Site, "a site server", false},
        {"the next, on a new connection", Site, "a site server", true},
        {"with a station's certificate", Station12, "station 12", false},
        {"the station's next", Station12, "station 12", true},
        {"the site's certificate again", Site, "a site server", true},
        {"a certificate that ends soon", Station13, "station 13", false},
        {"its next, while it has not ended", Station13, "station 13", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto resumedBefore = m_host->resumedHandshakes();
        EXPECT_EQ(callerAs(c.shows), c.taken);
        EXPECT_EQ(m_host->resumedHandshakes() - resumedBefore, c.resumed ? 1u : 0u);
    }
    ASSERT_LT(std::chrono::steady_clock::now(), endsAt) << "the machine was too slow for the certificate's time";
    std::this_thread::sleep_until(endsAt + std::chrono::milliseconds(1500)); // its end is kept to the second
    const int callsBefore = g_calls;
    const auto resumedBefore = m_host->resumedHandshakes();
    EXPECT_EQ(callerAs(Station13), std::nullopt) << "a session of a certificate that has ended";
    EXPECT_EQ(m_host->resumedHandshakes(), resumedBefore);
    EXPECT_EQ(g_calls, callsBefore);
}

// A station that meets the same refusal call after call (a clock years ahead refuses them all)
// writes its explanation to stderr and the system log once, each call failing all the same; once
// the host has answered a call, a refusal met again is told again, and so is another case.
TEST_F(ComponentHostTest, ARefusalIsToldOnceUntilTheHostAnswersOrTheCaseChanges)
{
    const OwnCertificates own;
    const platform::CertificateAndKey siteAuthority = siteAuthorityOfTheTests();
    const auto ended = platform::makeServerCertificate(siteAuthority, {"127.0.0.1"}, -1);
    const auto elsewhere = platform::makeServerCertificate(siteAuthority, {"10.9.9.9"}, 30);
    const int port = m_port;
    // The same host, on the same port, with the certificate given (none: the site's good one).
    const auto serve = [&](const platform::CertificateAndKey *certificate) {
        startHost([&](platform::ComponentHostOptions &options) {
            options.port = port;
            if (certificate) {
                options.certificateFile = own.write("host.pem", certificate->certificate);
                options.keyFile = own.write("host.key", certificate->key);
            }
        });
        setKey(kSiteKey); // no connection of the last host's kept
    };
    const auto refusedCalls = [&](int calls) {
        int refused = 0;
        for (int call = 0; call < calls; ++call) {
            try {
                CreateObject("Test.Hosted", server())->call("Echo", {1});
            } catch (const ComError &error) {
                refused += error.number() == 462;
            }
        }
        return refused;
    };
    const auto linesWith = [](const std::string &text, const std::string &wanted) {
        int lines = 0;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            lines += line.find(wanted) != std::string::npos;
        return lines;
    };

    testing::internal::CaptureStderr();
    serve(&ended);
    EXPECT_EQ(refusedCalls(3), 3);
    serve(nullptr);
    EXPECT_EQ(CreateObject("Test.Hosted", server())->call("Echo", {2}), Variant(2));
    serve(&ended);
    EXPECT_EQ(refusedCalls(2), 2);
    serve(&elsewhere);
    EXPECT_EQ(refusedCalls(2), 2);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(told, server() + "'s certificate ended on"), 2) << told;
    EXPECT_EQ(linesWith(told, server() + "'s certificate, made by the site's own authority, does not name"), 1)
        << told;
}

// What crosses the network between a station and the host is ciphertext: neither the site key nor
// the call can be read in a capture of it.
TEST_F(ComponentHostTest, TheKeyAndTheCallsDoNotCrossTheNetworkInClear)
{
    testsupport::RecordingProxy capture(m_port);
    const std::string secret = "the-secret-argument";
    EXPECT_EQ(CreateObject("Test.Hosted", "127.0.0.1:" + std::to_string(capture.port()))->call("Echo", {secret}),
              Variant(secret));
    const std::string bytes = capture.recorded();
    EXPECT_GT(bytes.size(), 1000u); // a handshake and a call went through it
    for (const std::string &clear : {kSiteKey, secret, std::string("Test.Hosted"), std::string("X-Keno-Key")})
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
}

namespace {

// A journal in memory whose calls' commits end, once asked about, as the test says.
class JournalOfTheTest : public platform::CallJournal {
public:
    void ready() override {}
    std::optional<platform::JournalEntry> claim(const platform::JournalledCall &) override { return std::nullopt; }
    void keep(const platform::JournalledCall &call, const std::string &answer, bool) override
    {
        std::lock_guard lock(m_mutex);
        m_answers[call.callId] = answer;
    }
    bool kept(const platform::JournalledCall &, const std::string &) override { return false; } // not yet: the commit may still be under way
    std::chrono::milliseconds commitCheckTime() const override { return std::chrono::milliseconds(300); }
    platform::wire::SettledCall settle(const platform::wire::OutcomeQuestion &question,
                                       const std::string &station) override
    {
        std::lock_guard lock(m_mutex);
        asked.push_back(station);
        const auto found = m_answers.find(question.callId);
        if (found == m_answers.end())
            return {platform::wire::Outcome::NotKept, {}};
        return {platform::wire::Outcome::Kept, found->second}; // the commit ended, committed
    }
    std::vector<std::string> asked; // the stations that asked

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_answers;
};

} // namespace

// An identified call whose commit lost its link, and whose store cannot tell within the check's
// time whether the work stands, is left unanswered: its station, whose answer is lost, asks what
// became of it and is answered by what the journal kept, never told of an error for work that may
// stand. A call without an identity (and without a check of its member's own) gets the lost link's
// error as it came.
TEST_F(ComponentHostTest, AnIdentifiedCallWhoseCommitCannotBeSettledIsLeftToItsStationsQuestion)
{
    const auto journal = std::make_shared<JournalOfTheTest>();
    platform::setCallJournal(journal);
    struct Unset {
        ~Unset() { platform::setCallJournal(nullptr); }
    } unset;
    auto remote = CreateObject("Test.Hosted", server());
    EXPECT_EQ(remote->callOnce("WriteLost").text(), "0");
    EXPECT_EQ(journal->asked, std::vector<std::string>{"127.0.0.1"});
    const auto lines = logOf(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("left a call from 127.0.0.1 (Test.Hosted.WriteLost) unanswered: its commit lost its link", 0),
              0u)
        << lines[0];

    try {
        remote->call("WriteLost");
        ADD_FAILURE() << "a call without an identity was answered as kept";
    } catch (const ComError &error) {
        EXPECT_EQ(error.description(), "connection lost");
    }
}

// A host that knows its callers by their certificates tells what became of a call to no caller that
// showed none: such a caller neither learns an answer nor settles an identity "not kept" before the
// station's own call comes.
TEST_F(ComponentHostTest, WhatBecameOfACallIsToldToNoCallerWithoutACertificate)
{
    const auto journal = std::make_shared<JournalOfTheTest>();
    platform::setCallJournal(journal);
    struct Unset {
        ~Unset() { platform::setCallJournal(nullptr); }
    } unset;
    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey;
    testsupport::useSiteTls(settings);
    settings.clientCertificateFile = settings.clientKeyFile = "";
    platform::setComponentSettings(settings);
    try {
        CreateObject("Test.Hosted", server())->callOnce("WriteLost");
        ADD_FAILURE() << "answered";
    } catch (const ComError &error) {
        EXPECT_NE(error.description().find("only to the station whose certificate made it"), std::string::npos)
            << error.description();
    }
    EXPECT_TRUE(journal->asked.empty());
}

namespace {

// The host's journal for the length of one test.
class HostsJournal {
public:
    explicit HostsJournal(std::shared_ptr<platform::CallJournal> journal)
    {
        platform::setCallJournal(std::move(journal));
    }
    ~HostsJournal() { platform::setCallJournal(nullptr); }
    HostsJournal(const HostsJournal &) = delete;
    HostsJournal &operator=(const HostsJournal &) = delete;
};

} // namespace

// An identified call whose commit lost its link, and which the host found not kept once the lost
// transaction had ended, is answered by the host in its own words: not made. Its station forgets it
// and sells on; the lost link's error as it came (which a writer reads as "it may have been made")
// is not what it hears. A call without an identity still gets that error as it came.
TEST_F(ComponentHostTest, AnIdentifiedCallTheHostFoundNotKeptIsAnsweredAsNotMade)
{
    const auto journal = std::make_shared<JournalOfTheTest>();
    const HostsJournal hosts(journal);
    auto remote = CreateObject("Test.Hosted", server());
    try {
        remote->callOnce("WriteLostUndone");
        ADD_FAILURE() << "a call whose work was not kept was answered as done";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), platform::kCallNotKept) << error.description();
        EXPECT_EQ(error.source(), "Test.Hosted.WriteLostUndone");
        EXPECT_EQ(error.description(), "The link to the site database was lost as the call was being committed, and "
                                       "the database kept nothing of it: the call was not made; do it again. "
                                       "(connection lost)");
    }
    EXPECT_TRUE(journal->asked.empty()) << "the station asked about a call its host had answered";
    EXPECT_TRUE(platform::unsettledCalls().of(server()).empty());

    try {
        remote->call("WriteLostUndone");
        ADD_FAILURE() << "a call without an identity was answered as done";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), -2147467259L);
        EXPECT_EQ(error.description(), "connection lost");
    }
}

namespace {

// A journal that holds, under whatever identity it is asked about, what the test puts in it.
class JournalHolding : public platform::CallJournal {
public:
    void ready() override {}
    std::optional<platform::JournalEntry> claim(const platform::JournalledCall &) override { return std::nullopt; }
    void keep(const platform::JournalledCall &, const std::string &, bool) override {}
    bool kept(const platform::JournalledCall &, const std::string &) override { return false; }
    std::chrono::milliseconds commitCheckTime() const override { return std::chrono::milliseconds(300); }
    platform::wire::SettledCall settle(const platform::wire::OutcomeQuestion &, const std::string &) override
    {
        return {platform::wire::Outcome::NotKnown, "not asked in this test"};
    }
    std::optional<platform::JournalEntry> held(const std::string &) override
    {
        std::lock_guard lock(m_mutex);
        if (unreadable)
            throw ComError(-2147467259L, "CallOutcomes", "no such table: keno_call_outcome");
        return entry;
    }
    void hold(std::optional<platform::JournalEntry> held, bool cannotBeRead = false)
    {
        std::lock_guard lock(m_mutex);
        entry = std::move(held);
        unreadable = cannotBeRead;
    }

private:
    std::mutex m_mutex;
    std::optional<platform::JournalEntry> entry;
    bool unreadable = false;
};

} // namespace

// A call refused for want of a right whose identity the journal holds as done (the writer's log-on
// went with the host's upgrade, and the station sends the call again) is told that it was done and
// that its answer is kept, so that nobody makes it a second time. As a call's outcome is, it is told
// only to the station that made it, of that call alone; a journal that cannot be read is said to.
TEST_F(ComponentHostTest, ARefusedCallTheJournalHoldsAsDoneSaysItWasDone)
{
    const std::string refusal = "Permission denied: the call names writer 6, but no writer is logged on at station 7 "
                                "through the server: log on at the station.";
    startHost([&refusal](platform::ComponentHostOptions &options) {
        options.admitCall = [&refusal](const platform::PeerIdentity &, const std::string &progId,
                                       const std::string &member, const VariantList &, const std::string &) {
            if (member == "Echo")
                throw ComError(70, progId + "." + member, refusal);
        };
    });
    const auto journal = std::make_shared<JournalHolding>();
    const HostsJournal hosts(journal);
    const std::string done = refusal + " The call itself was done when it was first sent, and the server keeps its "
                                       "answer: it is not done again, and once this is mended (the writer logged on "
                                       "again at the station) the call sent again is answered with it.";
    const auto kept = [](const std::string &member, const std::string &station) {
        platform::JournalEntry entry;
        entry.call = {"", member, member.empty() ? "" : "the digest of other arguments", station};
        entry.answer = "{\"result\":\"sold\"}";
        return entry;
    };
    platform::JournalEntry notKept = kept("", "station 7");
    notKept.answer.reset();
    const struct {
        const char *name;
        std::optional<platform::JournalEntry> held;
        bool withCertificate; // station 7's; else none
        bool identified;
        std::string said;
    } cases[] = {
        {"kept by an older host, which kept the station's address", kept("", "127.0.0.1"), true, true, done},
        {"kept from this station", kept("", "station 7"), true, true, done},
        {"kept from another station", kept("", "station 8"), true, true, refusal},
        {"another call under the identity", kept("Test.Hosted.Echo", "station 7"), true, true, refusal},
        {"settled as not kept", notKept, true, true, refusal},
        {"nothing held", std::nullopt, true, true, refusal},
        {"a caller without a station's certificate", kept("", "127.0.0.1"), false, true, refusal},
        {"a call without an identity", kept("", "station 7"), true, false, refusal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        journal->hold(c.held);
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        if (c.withCertificate)
            testsupport::useStationTls(settings, 7);
        else
            settings.clientCertificateFile = settings.clientKeyFile = "";
        platform::setComponentSettings(settings);
        auto remote = CreateObject("Test.Hosted", server());
        try {
            c.identified ? remote->callOnce("Echo", {std::string("a ticket")}) : remote->call("Echo", {std::string("a ticket")});
            ADD_FAILURE() << "a refused call was answered";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), 70);
            EXPECT_EQ(error.description(), c.said);
        }
    }

    journal->hold(kept("", "station 7"), true);
    try {
        CreateObject("Test.Hosted", server())->callOnce("Echo", {std::string("a ticket")});
        ADD_FAILURE() << "a refused call was answered";
    } catch (const ComError &error) {
        EXPECT_EQ(error.description(), refusal + " (Whether the call was done when it was first sent could not be "
                                                 "looked up: no such table: keno_call_outcome)");
    }
}

namespace {

// A journal that can tell nothing of any call asked about, for good (a call older than it keeps).
class JournalThatCannotTell : public platform::CallJournal {
public:
    void ready() override {}
    std::optional<platform::JournalEntry> claim(const platform::JournalledCall &) override { return std::nullopt; }
    void keep(const platform::JournalledCall &, const std::string &, bool) override {}
    bool kept(const platform::JournalledCall &, const std::string &) override { return false; }
    std::chrono::milliseconds commitCheckTime() const override { return std::chrono::milliseconds(300); }
    platform::wire::SettledCall settle(const platform::wire::OutcomeQuestion &question, const std::string &) override
    {
        std::lock_guard lock(m_mutex);
        sent.push_back(question.sent);
        return {platform::wire::Outcome::NotKnown, "too old: recall it", true};
    }
    std::vector<std::string> sent; // what each question said of when its call was sent

private:
    std::mutex m_mutex;
};

} // namespace

namespace {

// A journal whose call is held for its first questions (a session a host that died left standing,
// which the database ends within its bound), then found kept.
class JournalHeldAWhile : public platform::CallJournal {
public:
    void ready() override {}
    std::optional<platform::JournalEntry> claim(const platform::JournalledCall &) override { return std::nullopt; }
    void keep(const platform::JournalledCall &, const std::string &, bool) override {}
    bool kept(const platform::JournalledCall &, const std::string &) override { return false; }
    std::chrono::milliseconds commitCheckTime() const override { return std::chrono::milliseconds(300); }
    platform::wire::SettledCall settle(const platform::wire::OutcomeQuestion &question, const std::string &) override
    {
        std::lock_guard lock(m_mutex);
        ages.push_back(question.age);
        if (ages.size() < 3) {
            platform::wire::SettledCall held{platform::wire::Outcome::NotKnown, "not known yet: held"};
            held.askFor = std::chrono::seconds(5);
            return held;
        }
        return {platform::wire::Outcome::Kept, platform::wire::encodeResult(Variant(std::string("first")))};
    }
    std::vector<std::optional<std::chrono::milliseconds>> ages; // what each question said of its call's age

private:
    std::mutex m_mutex;
};

} // namespace

// A call its host cannot tell yet, because the database still holds it, is asked about for as long
// as the host says the database may hold it, not only the station's own answer wait; and the
// question tells how long ago the call went by the station's steady clock, which no clock step moves.
TEST_F(ComponentHostTest, AStationAsksAboutAHeldCallForAsLongAsItsHostSays)
{
    const auto journal = std::make_shared<JournalHeldAWhile>();
    const HostsJournal hosts(journal);
    platform::ComponentSettings settings = platform::componentSettings();
    settings.answerWait = std::chrono::milliseconds(300);
    platform::setComponentSettings(settings);
    std::vector<platform::LateOutcome> told;
    platform::setLateOutcomeNotice([&](const platform::LateOutcome &outcome) { told.push_back(outcome); });
    struct Unset {
        ~Unset() { platform::setLateOutcomeNotice({}); }
    } unset;
    const VariantList args{Variant(std::string("first"))};
    platform::unsettledCalls().notKnown({server(), "0123456789abcdef0123456789abcdef", "Test.Hosted", "Echo", args,
                                         platform::wire::encodeCall({"Test.Hosted", "Echo", args, {}}),
                                         std::chrono::system_clock::now() - std::chrono::hours(24 * 4),
                                         std::chrono::steady_clock::now() - std::chrono::seconds(2)});

    EXPECT_EQ(CreateObject("Test.Hosted", server())->callOnce("Echo", {Variant(std::string("second"))}).text(),
              "second");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].kept) << told[0].notKnown;
    ASSERT_EQ(journal->ages.size(), 3u);
    ASSERT_TRUE(journal->ages[0]);
    EXPECT_GE(*journal->ages[0], std::chrono::seconds(2));
    EXPECT_LT(*journal->ages[0], std::chrono::hours(1));
}

// A station whose earlier money call its host can never tell about is not held back by it: the
// writer is told what is known and how to settle it, the call is forgotten, and the station sells on.
// The same call sent again is refused once with that text (the writer settles it first), then goes.
TEST_F(ComponentHostTest, AStationSellsOnPastACallItsHostCanNeverTellAbout)
{
    const auto journal = std::make_shared<JournalThatCannotTell>();
    platform::setCallJournal(journal);
    std::vector<platform::LateOutcome> told;
    platform::setLateOutcomeNotice([&](const platform::LateOutcome &outcome) { told.push_back(outcome); });
    struct Unset {
        ~Unset()
        {
            platform::setCallJournal(nullptr);
            platform::setLateOutcomeNotice({});
            platform::keepUnsettledCallsIn({});
        }
    } unset;
    const auto earlier = [&](const char *callId, const VariantList &args) {
        platform::unsettledCalls().notKnown({server(), callId, "Test.Hosted", "Echo", args,
                                             platform::wire::encodeCall({"Test.Hosted", "Echo", args, {}}),
                                             std::chrono::system_clock::now() - std::chrono::hours(24 * 40), {}});
    };
    auto remote = CreateObject("Test.Hosted", server());

    earlier("0123456789abcdef0123456789abcdef", {Variant(std::string("first"))});
    EXPECT_EQ(remote->callOnce("Echo", {Variant(std::string("second"))}).text(), "second");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].notKnown, "too old: recall it");
    EXPECT_FALSE(told[0].kept);
    ASSERT_EQ(journal->sent.size(), 1u);
    EXPECT_EQ(journal->sent[0].size(), 20u) << "the question says when the call was sent";

    earlier("0123456789abcdef0123456789abcde0", {Variant(std::string("again"))});
    try {
        remote->callOnce("Echo", {Variant(std::string("again"))});
        ADD_FAILURE() << "the same call went before the writer was told of the first";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), 462);
        EXPECT_NE(error.description().find("cannot tell whether it kept the call sent at"), std::string::npos)
            << error.description();
        EXPECT_NE(error.description().find("too old: recall it"), std::string::npos) << error.description();
    }
    EXPECT_EQ(remote->callOnce("Echo", {Variant(std::string("again"))}).text(), "again");
    EXPECT_TRUE(platform::unsettledCalls().of(server()).empty());
}
