// A money call whose identity the host's journal holds already is answered from the journal before
// its member runs: the same call sent again gets the answer it had, any other call under the identity
// is refused, and neither prints a line, writes a row or uses a ticket number.
#include "QuillmarkFixture.h"

#include <Servers.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentWire.h>
#include <core/CallOutcomes.h>
#include <core/DataSource.h>
#include <core/DatabaseConnection.h>
#include <core/GameLock.h>
#include <testsupport/SiteTls.h>

#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr const char *kTicketServer = "Quillmark.clsTicketCreate";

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
        httplib::SSLClient client("127.0.0.1", m_port);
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
        while (this->count("select count(*) from pg_locks where locktype = 'advisory' and not granted") < count) {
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

} // namespace
