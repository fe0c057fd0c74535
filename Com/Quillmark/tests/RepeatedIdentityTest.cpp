// A money call whose identity the host's journal holds already is answered from the journal before
// its member runs: the same call sent again gets the answer it had, any other call under the identity
// is refused, and neither prints a line, writes a row or uses a ticket number.
#include "QuillmarkFixture.h"

#include <Servers.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentWire.h>
#include <component/ObjectContext.h>
#include <component/CreateObject.h>
#include <component/UnsettledCalls.h>
#include <core/rules/CallOutcomes.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/GameLock.h>
#include <testsupport/SiteTls.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr const char *kTicketServer = "Quillmark.clsTicketCreate";

// Connections to a port of 127.0.0.1, passed on to the host each from a loopback address of the
// test's choice (Linux answers all of 127/8 on lo): the host sees its caller at that address, as a
// station that came back from a power cut with another address from DHCP.
class FromAddress {
public:
    FromAddress(const char *source, int hostPort) : m_source(source), m_hostPort(hostPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback("127.0.0.1", 0);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { accept(); });
    }
    ~FromAddress()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_accepting.join();
        ::close(m_listener);
        std::lock_guard lock(m_mutex);
        for (const int fd : m_sockets)
            ::shutdown(fd, SHUT_RDWR);
        for (auto &pump : m_pumps)
            pump.join();
        for (const int fd : m_sockets)
            ::close(fd);
    }
    int port() const { return m_port; }

private:
    static sockaddr_in loopback(const char *ip, int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }
    void accept()
    {
        for (;;) {
            const int caller = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (caller < 0)
                return;
            const int host = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in from = loopback(m_source, 0);
            sockaddr_in to = loopback("127.0.0.1", m_hostPort);
            if (::bind(host, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
                ::connect(host, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
                ADD_FAILURE() << "no connection to the host from " << m_source;
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(caller);
            m_sockets.push_back(host);
            m_pumps.emplace_back([caller, host] { pump(caller, host); });
            m_pumps.emplace_back([caller, host] { pump(host, caller); });
        }
    }
    static void pump(int from, int to)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0 || ::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
        ::shutdown(to, SHUT_WR);
    }

    const char *m_source;
    int m_hostPort;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_pumps;
};

class RepeatedIdentityTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        kenohost::registerServers();
        platform::setCallJournal(std::make_shared<core::CallOutcomes>());
        platform::ComponentHostOptions options;
        options.siteKey = "repeated-identity-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_port = m_host->start();
    }
    void TearDown() override
    {
        m_host.reset();
        platform::setCallJournal(nullptr);
        QuillmarkTest::TearDown();
    }

    // The body of the host's answer to a request on path, as a station's client would send it.
    std::string post(const char *path, const std::string &body)
    {
        // With the host's own certificate, as a site server calls another: the host tells what became
        // of a call only to a caller whose certificate it knows.
        httplib::SSLClient client("127.0.0.1", m_port, testsupport::siteTls().certificate, testsupport::siteTls().key);
        client.set_ca_cert_path(testsupport::siteTls().authority);
        client.enable_server_certificate_verification(true);
        const auto answer = client.Post(path, {{"X-Keno-Key", "repeated-identity-key"}}, body, "application/json");
        if (!answer || answer->status != 200)
            throw std::runtime_error(std::string("no answer on ") + path);
        return answer->body;
    }
    std::string invoke(const std::string &member, const platform::VariantList &args, const std::string &callId)
    {
        return post("/invoke", platform::wire::encodeCall({kTicketServer, member, args, callId}));
    }

    static platform::VariantList saleArgs(int games)
    {
        return {games, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N", kLocation, "5", 999, "S"};
    }
    static std::string sequenceOfAnswer(const std::string &answer)
    {
        return sequenceOf(dec(platform::wire::decodeAnswer(answer, kTicketServer)));
    }

    // A session of the site's account that holds the location's lock (on SQLite the database's write
    // lock) until it commits, as a boundary under way does.
    std::unique_ptr<core::DatabaseConnection> holdLocation()
    {
        auto session = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=KENO.DSN"));
        if (m_db.isPostgreSQL()) {
            session->execute("begin");
            const core::BoundStatement lock = core::boundaryLock(kLocation);
            session->query(lock.text, lock.params);
        } else {
            session->execute("begin immediate");
        }
        return session;
    }
    // Until count calls wait for the location's lock held by holdLocation (on PostgreSQL, where the
    // wait can be seen; elsewhere a moment for the calls to come).
    void untilWaiting(long long count)
    {
        if (!m_db.isPostgreSQL()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // This database's waits only: the tests beside this one use the same server.
        while (this->count("select count(*) from pg_locks where locktype = 'advisory' and not granted and database = "
                           "(select oid from pg_database where datname = current_database())") < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the calls never came to the lock";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::unique_ptr<platform::ComponentHost> m_host;
    int m_port = 0;
};

TEST_F(RepeatedIdentityTest, AnIdentityInTheJournalIsAnsweredFromItAndNothingRuns)
{
    logOn(5, 12);
    const std::string identity = "0123456789abcdef0123456789abcdef";
    const std::string first = invoke("write_ticket", saleArgs(1), identity);
    const long long sold = std::stoll(sequenceOfAnswer(first));
    const long long rows = ticketRows();
    const std::string day = dayFile();

    const struct {
        const char *name;
        const char *member;
        platform::VariantList args;
        bool sameCall;
    } cases[] = {
        {"the same call sent again", "write_ticket", saleArgs(1), true},
        {"the same member with other arguments", "write_ticket", saleArgs(2), false},
        {"another member", "WriteCoupon", {"-3", "12", "5", "N", kLocation}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = invoke(c.member, c.args, identity);
        if (c.sameCall) {
            EXPECT_EQ(answer, first);
        } else {
            try {
                platform::wire::decodeAnswer(answer, kTicketServer);
                ADD_FAILURE() << "answered " << answer;
            } catch (const platform::ComError &error) {
                EXPECT_EQ(error.number(), platform::kCallIdentityUsed);
                EXPECT_EQ(error.description(), "The call's identity was used by another call, so nothing of it was "
                                               "done: each call needs an identity of its own.");
            }
        }
        EXPECT_EQ(ticketRows(), rows);
        EXPECT_EQ(dayFile(), day) << "a line printed for a call that did nothing";
    }

    // An identity asked about before its call came is settled not kept: the call that comes with it
    // later does nothing.
    const std::string late = "fedcba9876543210fedcba9876543210";
    EXPECT_EQ(platform::wire::decodeSettled(post("/outcome", platform::wire::encodeOutcomeQuestion({late})), kTicketServer)
                  .outcome,
              platform::wire::Outcome::NotKept);
    try {
        platform::wire::decodeAnswer(invoke("write_ticket", saleArgs(1), late), kTicketServer);
        ADD_FAILURE() << "a call settled as not kept was done";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), platform::kCallIdentityUsed);
        EXPECT_NE(error.description().find("settled as not kept"), std::string::npos) << error.description();
    }
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day);

    // No ticket number was used up by the calls that did nothing.
    const std::string next = invoke("write_ticket", saleArgs(1), "00000000000000000000000000000001");
    EXPECT_EQ(std::stoll(sequenceOfAnswer(next)), sold + 1);
}

// A call that waits for its location (a close or an end of shift under way) longer than its station
// waits for its answer is asked about and settled "not kept"; when the lock frees it must then do
// nothing: no line printed, no row, no ticket number used.
TEST_F(RepeatedIdentityTest, ACallSettledNotKeptWhileItWaitedForItsLocationDoesNothing)
{
    logOn(5, 12);
    const long long sold = std::stoll(sequenceOfAnswer(invoke("write_ticket", saleArgs(1), "00000000000000000000000000000002")));
    const long long rows = ticketRows();
    const std::string day = dayFile();

    const std::string identity = "abcdefabcdefabcdefabcdefabcdef01";
    auto boundary = holdLocation();
    auto sale = std::async(std::launch::async, [&] { return invoke("write_ticket", saleArgs(1), identity); });
    untilWaiting(1);
    if (m_db.isPostgreSQL()) {
        EXPECT_EQ(platform::wire::decodeSettled(post("/outcome", platform::wire::encodeOutcomeQuestion({identity})),
                                                kTicketServer)
                      .outcome,
                  platform::wire::Outcome::NotKept);
    } else {
        // The station's question waits for the write lock as the call does; its row, as it writes
        // it, comes first here.
        boundary->execute("insert into keno_call_outcome (CallId, Answer, T_stamp) values (?, null, '2026-12-16 10:00:00')",
                          {identity});
    }
    boundary->execute("commit");
    try {
        platform::wire::decodeAnswer(sale.get(), kTicketServer);
        ADD_FAILURE() << "a call settled as not kept was done";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), platform::kCallIdentityUsed);
        EXPECT_NE(error.description().find("settled as not kept"), std::string::npos) << error.description();
    }
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day) << "a line printed for a call settled as not kept";
    EXPECT_EQ(std::stoll(sequenceOfAnswer(invoke("write_ticket", saleArgs(1), "00000000000000000000000000000003"))),
              sold + 1)
        << "a number used by a call settled as not kept";
}

// A money call that cannot have its location (a close or an end of shift holds it, or waits on a
// session left behind) waits for it within its own bound, below its station's answer wait, and its
// station hears the host's own answer before it gives up: nothing was done, and who holds the
// location. Nothing is printed or numbered, and the call's identity stays free.
TEST_F(RepeatedIdentityTest, AMoneyCallWaitsForItsLocationWithinItsBoundAndHearsWhoHoldsIt)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "SQLite's calls wait for its write lock, within its busy timeout";
    std::ofstream(m_home / "BallBoard.ini", std::ios::app) << "[General]\nCallLockWaitSeconds=1\n";
    logOn(5, 12);
    const long long sold =
        std::stoll(sequenceOfAnswer(invoke("write_ticket", saleArgs(1), "00000000000000000000000000000004")));
    const long long rows = ticketRows();
    const std::string day = dayFile();

    auto boundary = holdLocation();
    const std::string pid = boundary->query("select pg_backend_pid()::text").field(std::size_t{0}).text();
    const struct {
        const char *name;
        const char *member;
        platform::VariantList args;
        const char *identity;
    } cases[] = {
        {"a sale", "write_ticket", saleArgs(1), "abcdefabcdefabcdefabcdefabcdef05"},
        {"a coupon", "WriteCoupon", {"-3", "12", "5", "N", kLocation}, "abcdefabcdefabcdefabcdefabcdef06"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto call = std::async(std::launch::async, [&] { return invoke(c.member, c.args, c.identity); });
        const bool answered = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the call waits for its location without a bound";
        if (!answered)
            boundary->execute("rollback");
        try {
            platform::wire::decodeAnswer(call.get(), kTicketServer);
            ADD_FAILURE() << "a call was done while its location was held";
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.number(), core::kLocationHeld) << error.description();
            EXPECT_EQ(error.source(), std::string("clsTerminalConfig.") + c.member);
            EXPECT_EQ(error.description().rfind("The location A1 is held by process " + pid + " from ", 0), 0u)
                << error.description();
            EXPECT_NE(error.description().find("did not get it within 1 seconds, so nothing of it was done"),
                      std::string::npos)
                << error.description();
        }
        EXPECT_EQ(count("select count(*) from keno_call_outcome where CallId = ?", {std::string(c.identity)}), 0);
    }
    boundary->execute("commit");
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day) << "a line printed for a call that was not done";
    EXPECT_EQ(std::stoll(sequenceOfAnswer(invoke("write_ticket", saleArgs(1), cases[0].identity))), sold + 1)
        << "a number used by a call that was not done, or its identity kept";
}

// A station whose answer was lost keeps its call's identity on disk and, restarted with another
// address (127.0.0.1, then 127.0.0.2), settles the call by its identity from the new address: the
// writer is told the ticket stands, with its answer, and the station sells on.
TEST_F(RepeatedIdentityTest, AStationWhoseAddressChangedSettlesItsCallByItsIdentityAndSellsOn)
{
    logOn(5, 12);
    const std::string identity = "abcdefabcdefabcdefabcdefabcdef07";
    const platform::VariantList firstArgs = saleArgs(1);
    const std::string first = invoke("write_ticket", firstArgs, identity); // from 127.0.0.1
    ASSERT_EQ(count("select count(*) from keno_call_outcome where CallId = ? and Station = '127.0.0.1'", {identity}),
              1);

    const FromAddress moved("127.0.0.2", m_port);
    const std::string host = "127.0.0.1:" + std::to_string(moved.port());
    platform::ComponentSettings settings;
    settings.siteKey = "repeated-identity-key";
    settings.answerWait = std::chrono::seconds(3);
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    std::vector<platform::LateOutcome> told;
    platform::setLateOutcomeNotice([&](const platform::LateOutcome &outcome) { told.push_back(outcome); });
    struct Unset {
        ~Unset()
        {
            platform::setLateOutcomeNotice({});
            platform::setComponentSettings({}); // closes the station's connections through the relay
        }
    } unset;
    platform::unsettledCalls().notKnown({host, identity, kTicketServer, "write_ticket", firstArgs,
                                         platform::wire::encodeCall({kTicketServer, "write_ticket", firstArgs, {}}),
                                         std::chrono::system_clock::now() - std::chrono::minutes(5), {}});

    const std::string second =
        dec(platform::CreateObject(kTicketServer, host)->callOnce("write_ticket", saleArgs(2)).text());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].kept) << told[0].notKnown;
    EXPECT_EQ(platform::wire::encodeResult(told[0].answer), first);
    EXPECT_EQ(std::stoll(sequenceOf(second)), std::stoll(sequenceOfAnswer(first)) + 1) << second;
    EXPECT_TRUE(platform::unsettledCalls().of(host).empty());
    EXPECT_EQ(count("select count(*) from keno_call_outcome where Station = '127.0.0.2'"), 1)
        << "the new sale did not come from the station's new address";
    EXPECT_EQ(count("select count(*) from keno_parent"), 2);
}

// One identity sends one ticket, however often it is sent: two sends at once (held together at the
// location's lock) get the same answer, and one line is printed.
TEST_F(RepeatedIdentityTest, TwoSendsAtOnceUnderOneIdentityPrintOneLine)
{
    logOn(5, 12);
    invoke("write_ticket", saleArgs(1), "00000000000000000000000000000002");
    const long long rows = ticketRows();
    const std::size_t lines = transactionLines().size();

    const std::string identity = "abcdefabcdefabcdefabcdefabcdef02";
    auto boundary = holdLocation();
    auto first = std::async(std::launch::async, [&] { return invoke("write_ticket", saleArgs(1), identity); });
    auto second = std::async(std::launch::async, [&] { return invoke("write_ticket", saleArgs(1), identity); });
    untilWaiting(2);
    boundary->execute("commit");
    const std::string answer = first.get();
    EXPECT_EQ(second.get(), answer);
    EXPECT_FALSE(sequenceOfAnswer(answer).empty()) << answer;
    EXPECT_EQ(transactionLines().size(), lines + 1);
    EXPECT_EQ(count("select count(*) from keno_parent"), 2);
    EXPECT_GT(ticketRows(), rows);
}

// A call an older host kept (its journal row without member, digest or station) and that its station
// sends again after the upgrade is answered by what the row holds: nothing is done twice, and the
// station is not told that nothing of it was done.
TEST_F(RepeatedIdentityTest, ACallAnOlderHostKeptIsAnsweredByItsRow)
{
    logOn(5, 12);
    const std::string identity = "abcdefabcdefabcdefabcdefabcdef03";
    const std::string kept = invoke("write_ticket", saleArgs(1), "00000000000000000000000000000002");
    const long long rows = ticketRows();
    const std::string day = dayFile();
    m_db.exec("insert into keno_call_outcome (CallId, Answer, T_stamp) values (?, ?, '2026-12-16 10:00:00')",
              {identity, kept});
    EXPECT_EQ(invoke("write_ticket", saleArgs(1), identity), kept);
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day);
}

// A host machine lost with a sale's transaction open, its link silent (a power cut, a partition): the
// database sees the session idle in its transaction, holding the location. Sales go on beside it
// until a close comes; the close waits for it, and the sales that come wait behind the close, each
// refused past its own bound with the holder named. The session ends within the site's
// IdleInTransactionSeconds, the close goes through, and the stations sell again: no later than that
// bound and one sale's lock wait after the host's last word. The figure is printed.
TEST_F(RepeatedIdentityTest, AfterAHostIsLostTheLocationSellsAgainWithinTheSitesBound)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "SQLite's sessions end with their process";
    constexpr int kIdleInTransactionSeconds = 3;
    constexpr int kCallLockWaitSeconds = 1;
    std::ofstream(m_db.dsnFile(), std::ios::app) << "IdleInTransactionSeconds=" << kIdleInTransactionSeconds << "\n";
    std::ofstream(m_home / "BallBoard.ini", std::ios::app) << "[General]\nCallLockWaitSeconds=" << kCallLockWaitSeconds
                                                           << "\n";
    logOn(5, 12);
    int sent = 0;
    const auto sell = [&] {
        char identity[33];
        std::snprintf(identity, sizeof identity, "%032x", 0x5000 + ++sent);
        return invoke("write_ticket", saleArgs(1), identity);
    };
    ASSERT_NO_THROW(platform::wire::decodeAnswer(sell(), kTicketServer));

    // The lost host's sale, under way: the location's lock held, and then not a word more.
    auto lost = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=KENO.DSN"));
    lost->execute("begin");
    const core::BoundStatement lock = core::moneyCallLock(kLocation);
    lost->query(lock.text, lock.params);
    const auto hostLost = std::chrono::steady_clock::now();
    ASSERT_NO_THROW(platform::wire::decodeAnswer(sell(), kTicketServer)) << "a sale beside the session was refused";

    // The game's time runs out and the close comes.
    auto closing = std::async(std::launch::async, [] {
        return platform::runInContext(platform::TransactionAttribute::RequiresNew, [] {
            core::ADOUtility ado(core::Deliverable::Purgewell);
            core::holdForBoundary(ado, kLocation);
            return platform::Variant(true);
        });
    });
    untilWaiting(1);
    int refused = 0;
    std::optional<std::chrono::steady_clock::duration> sellingAgain;
    while (!sellingAgain && std::chrono::steady_clock::now() - hostLost < std::chrono::seconds(30)) {
        try {
            platform::wire::decodeAnswer(sell(), kTicketServer);
            sellingAgain = std::chrono::steady_clock::now() - hostLost;
        } catch (const platform::ComError &error) {
            ASSERT_EQ(error.number(), core::kLocationHeld) << error.description();
            ++refused;
        }
    }
    ASSERT_TRUE(sellingAgain) << "the location did not sell again within 30 seconds of a host's loss";
    const double seconds = std::chrono::duration<double>(*sellingAgain).count();
    std::printf("selling again %.1f s after the host's loss (IdleInTransactionSeconds %d, CallLockWaitSeconds %d); "
                "%d sales refused meanwhile\n",
                seconds, kIdleInTransactionSeconds, kCallLockWaitSeconds, refused);
    EXPECT_LE(seconds, kIdleInTransactionSeconds + kCallLockWaitSeconds + 1.5);
    EXPECT_GT(refused, 0) << "no sale waited behind the close";
    EXPECT_TRUE(closing.get().boolean()) << "the close did not go through once the session ended";
}

} // namespace
