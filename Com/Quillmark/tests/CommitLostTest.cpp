// A station's call whose link to PostgreSQL is lost at the commit is answered by what the database
// kept: the sale, payment or void when its rows stand, the failure when they do not.
#include "QuillmarkFixture.h"

#include <Servers.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <core/rules/CallOutcomes.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <testsupport/Patience.h>
#include <testsupport/SiteTls.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace {

// A relay between the ticket server and PostgreSQL that, once armed, cuts the first connection that
// sends COMMIT: after the server has answered it, so the work is kept and only the answer is lost,
// before the COMMIT reaches the server, which then rolls the work back, or just after the COMMIT
// has gone on to a server that is still carrying it out. The ticket server speaks
// TLS, as every connection to the database does: the relay answers its handshake with the test
// authority's certificate for 127.0.0.1 (which the relayed data source names as its root), reads the
// calls in the clear and passes them on to the test cluster's own plain connection.
class CommitCutter {
public:
    enum class Cut { None, AfterTheServerCommits, BeforeTheServerSeesIt, WhileTheServerCommits };

    explicit CommitCutter(int serverPort) : m_serverPort(serverPort)
    {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, testsupport::siteTls().certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, testsupport::siteTls().key.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("the relay has no certificate to answer with");
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 64) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen");
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~CommitCutter()
    {
        m_stopping = true;
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (std::thread &relay : m_relays)
            relay.join();
        ::close(m_listener);
        SSL_CTX_free(m_tls);
    }

    int port() const { return m_port; }
    void arm(Cut how)
    {
        m_cutDone = false;
        m_armed = how;
    }
    bool cutDone() const { return m_cutDone; }

private:
    static int connectTo(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool sendAll(int fd, const char *data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void acceptLoop()
    {
        while (!m_stopping) {
            pollfd entry{m_listener, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_relays.emplace_back([this, client] { relay(client); });
        }
    }

    // Waits for the server's answer to the COMMIT just forwarded: its ReadyForQuery message.
    void awaitReadyForQuery(int server)
    {
        static const std::string kReady("Z\0\0\0\x05", 5);
        std::string answer;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::seconds(5));
        while (answer.find(kReady) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{server, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // The client's side of the handshake libpq begins with: an 8-byte request for TLS (after a
    // request for GSSAPI encryption, which is declined), answered "S", then the TLS handshake.
    SSL *acceptTls(int client)
    {
        static const std::uint32_t kSslRequest = 80877103, kGssRequest = 80877104;
        for (int request = 0; request < 2; ++request) {
            unsigned char head[8];
            std::size_t got = 0;
            while (got < sizeof head) {
                const ssize_t n = ::recv(client, head + got, sizeof head - got, 0);
                if (n <= 0)
                    return nullptr;
                got += static_cast<std::size_t>(n);
            }
            const std::uint32_t code = (std::uint32_t(head[4]) << 24) | (std::uint32_t(head[5]) << 16) |
                                       (std::uint32_t(head[6]) << 8) | head[7];
            if (code == kGssRequest) {
                if (!sendAll(client, "N", 1))
                    return nullptr;
                continue;
            }
            if (code != kSslRequest || !sendAll(client, "S", 1))
                return nullptr;
            SSL *tls = SSL_new(m_tls);
            SSL_set_fd(tls, client);
            if (SSL_accept(tls) == 1)
                return tls;
            SSL_free(tls);
            return nullptr;
        }
        return nullptr;
    }

    void relay(int client)
    {
        // libpq sends a transaction's end as a simple query of its own, or, where the call's last
        // writes go with it in one round trip, as the unnamed statement of a pipeline.
        static const std::string kCommit("Q\0\0\0\x0b" "COMMIT\0", 12);
        static const std::string kPipelinedCommit("P\0\0\0\x0e\0" "COMMIT\0\0\0", 15);
        SSL *tls = acceptTls(client);
        const int server = tls ? connectTo(m_serverPort) : -1;
        char buffer[65536];
        while (server >= 0 && !m_stopping) {
            pollfd entries[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (SSL_pending(tls) == 0 && ::poll(entries, 2, 50) <= 0)
                continue;
            if (SSL_pending(tls) > 0 || entries[0].revents != 0) {
                const int got = SSL_read(tls, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                const std::string_view data(buffer, static_cast<std::size_t>(got));
                const bool commit = data.find(kCommit) != std::string_view::npos ||
                                    data.find(kPipelinedCommit) != std::string_view::npos;
                if (commit && m_armed != Cut::None) {
                    const Cut how = m_armed.exchange(Cut::None);
                    if (how == Cut::AfterTheServerCommits && sendAll(server, buffer, data.size()))
                        awaitReadyForQuery(server);
                    if (how == Cut::WhileTheServerCommits)
                        sendAll(server, buffer, data.size());
                    m_cutDone = true;
                    break;
                }
                if (!sendAll(server, buffer, data.size()))
                    break;
            }
            if (entries[1].revents != 0) {
                const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
                if (got <= 0 || SSL_write(tls, buffer, static_cast<int>(got)) != got)
                    break;
            }
        }
        if (server >= 0)
            ::close(server);
        if (tls)
            SSL_free(tls);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    int m_serverPort;
    SSL_CTX *m_tls = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<Cut> m_armed{Cut::None};
    std::atomic<bool> m_cutDone{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::thread m_acceptor;
};

class CommitLostTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        if (!m_db.isPostgreSQL())
            GTEST_SKIP() << "the link to a database server";
        // The ticket server reaches the database through the relay, which reads its calls; the
        // fixture's own statements go straight to the server.
        std::istringstream original(m_db.dataSourceText());
        std::string text;
        int serverPort = 0;
        for (std::string line; std::getline(original, line);) {
            if (line.rfind("Port=", 0) == 0) {
                serverPort = std::stoi(line.substr(5));
                continue;
            }
            if (line.rfind("SSLmode=", 0) != 0 && line.rfind("SSLrootcert=", 0) != 0)
                text += line + "\n";
        }
        ASSERT_NE(serverPort, 0);
        m_directDsn = m_db.dsnFolder() / "DIRECT.DSN";
        std::ofstream(m_directDsn, std::ios::binary | std::ios::trunc) << m_db.dataSourceText();
        m_cutter = std::make_unique<CommitCutter>(serverPort);
        text += "Port=" + std::to_string(m_cutter->port()) + "\nSSLrootcert=" + testsupport::siteTls().authority + "\n";
        std::ofstream(m_db.dsnFile(), std::ios::binary | std::ios::trunc) << text;
    }
    void TearDown() override
    {
        core::closePooledConnections();
        m_cutter.reset();
        QuillmarkTest::TearDown();
    }

    // The 4.00-a-game way ticket sold at station 12 while game 10 is open; its sequence number.
    long long soldTicket(int games)
    {
        openGame(10);
        return std::stoll(sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, games)));
    }
    static std::string numberOf(long long seq) { return "0012 " + std::to_string(seq); }

    // The members whose commit may lose its answer, each with what shows its work was kept.
        struct Member {
            const char *name;
            std::function<long long()> arrange;               // the ticket the call acts on, if any
            std::function<std::string(long long)> act;        // the call, deciphered
            const char *answerStart;                          // how the call's answer begins when kept
            std::function<long long(long long)> keptRows;     // rows that show the work was kept
        };
    std::vector<Member> members()
    {
        return {
            {"sale",
             [] { return 0LL; },
             [this](long long) {
                 openGame(10);
                 return sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2);
             },
             "4|",
             [this](long long) { return count("select count(*) from keno_trans_log where Trans_Type = 'CT'"); }},
            {"replay",
             [this] {
                 const long long seq = soldTicket(1);
                 openGame(11);
                 return seq;
             },
             [this](long long seq) {
                 logOn(5, 12);
                 return dec(call("replay_ticket", {enc(numberOf(seq)), "N", kLocation, "12", "5", "999", ""}));
             },
             " 4|",
             [this](long long) { return count("select count(*) from keno_trans_log where Trans_Type = 'RT'"); }},
            {"payment",
             [this] {
                 const long long seq = soldTicket(1);
                 m_db.exec("update keno_child set ValueOfTicket = 6 where SeqNumber = ? and NumOfNums = 3", {seq});
                 m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seq});
                 openGame(11);
                 return seq;
             },
             [this](long long seq) {
                 logOn(5, 12);
                 return dec(call("paid_ticket",
                                 {enc(numberOf(seq)), "5", 999, "12", "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
             },
             "-6+",
             [this](long long seq) {
                 return count("select count(*) from keno_parent p join keno_trans_log t on t.SeqNumber = p.SeqNumber "
                              "where p.SeqNumber = ? and p.status = 'P' and t.Trans_Type = 'PT'",
                              {seq});
             }},
            {"void", [this] { return soldTicket(1); },
             [this](long long seq) {
                 logOn(5, 12);
                 return dec(call("void_ticket", {enc(numberOf(seq)), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
             },
             "-4+0+",
             [this](long long seq) {
                 return count("select count(*) from keno_parent p join keno_trans_log t on t.SeqNumber = p.SeqNumber "
                              "where p.SeqNumber = ? and p.status = 'V' and t.Trans_Type = 'VT'",
                              {seq});
             }},
            {"partial refund",
             [this] {
                 const long long seq = soldTicket(3);
                 openGame(11);
                 return seq;
             },
             [this](long long seq) {
                 logOn(5, 12);
                 return dec(call("void_ticket", {enc(numberOf(seq)), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
             },
             "-8+0+",
             [this](long long seq) {
                 return count("select count(*) from keno_parent p join keno_trans_log t on t.SeqNumber = p.SeqNumber "
                              "where p.SeqNumber = ? and p.status = 'V' and t.Trans_Type = 'QR'",
                              {seq});
             }},
        };
    }

    // A connection of the test's own straight to the server, past the relay.
    std::unique_ptr<core::DatabaseConnection> directConnection() const
    {
        return core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + m_directDsn.string()));
    }

    // Each member's call with its commit's link cut once after the server committed and once before
    // the server saw the commit: answered as kept exactly when its rows were kept.
    void expectEveryCutCommitAnsweredByWhatWasKept(const std::vector<Member> &calls)
    {
        for (const Member &member : calls) {
            for (const auto cut : {CommitCutter::Cut::AfterTheServerCommits, CommitCutter::Cut::BeforeTheServerSeesIt}) {
                const bool reachesServer = cut == CommitCutter::Cut::AfterTheServerCommits;
                SCOPED_TRACE(std::string(member.name) + (reachesServer ? ", commit carried out" : ", commit never sent"));
                const long long seq = member.arrange();
                const long long keptBefore = member.keptRows(seq);
                m_cutter->arm(cut);
                std::string answer;
                try {
                    answer = member.act(seq);
                    EXPECT_TRUE(reachesServer) << "answered " << answer << " for work that was not kept";
                } catch (const platform::ComError &error) {
                    EXPECT_FALSE(reachesServer) << "a failure for kept work: " << error.description();
                }
                EXPECT_TRUE(m_cutter->cutDone());
                EXPECT_EQ(member.keptRows(seq), keptBefore + (reachesServer ? 1 : 0));
                if (reachesServer) {
                    EXPECT_EQ(answer.rfind(member.answerStart, 0), 0u) << answer;
                }
            }
        }
    }

    // Holds the commit of every row inserted into table (but for a row skipWhen, a plpgsql condition
    // on new, picks out) as keno_test_commit_hold's mode says: 'before' its commit record, on the
    // advisory lock lockKey, or 'after' it, waiting for a standby that never comes.
    void holdCommitsOf(const std::string &table, const std::string &skipWhen, int lockKey)
    {
        m_db.exec("create table keno_test_commit_hold (mode varchar(10) not null)");
        m_db.exec("insert into keno_test_commit_hold (mode) values ('none')");
        m_db.exec("create function keno_test_hold_commit() returns trigger language plpgsql as $$ "
                  "declare held varchar(10); begin " +
                  (skipWhen.empty() ? std::string() : "if " + skipWhen + " then return null; end if; ") +
                  "select mode into held from keno_test_commit_hold; "
                  "if held = 'before' then perform pg_advisory_xact_lock(" + std::to_string(lockKey) + "); "
                  "elsif held = 'after' then perform set_config('synchronous_commit', 'on', true); end if; "
                  "return null; end $$");
        m_db.exec("create constraint trigger keno_test_hold after insert on " + table +
                  " deferrable initially deferred for each row execute function keno_test_hold_commit()");
    }

    // Each member's call with its commit held (see holdCommitsOf) when its link is cut, then let go:
    // whatever became of the server's transaction, the call was answered as it ended.
    void expectEveryHeldCommitAnsweredAsItEnds(const std::vector<Member> &calls, int lockKey)
    {
        const auto direct = directConnection();
        // The test cluster names a standby that never comes, for the commits that ask for one.
        const bool standbyNamed =
            !direct->query("select current_setting('synchronous_standby_names')").field(std::size_t{0}).text().empty();
        const std::string lock = "(" + std::to_string(lockKey) + ")";
        for (const Member &member : calls) {
            for (const bool before : {true, false}) {
                if (!before && !standbyNamed)
                    continue;
                SCOPED_TRACE(std::string(member.name) + (before ? ", held before" : ", held after") +
                             " its commit record");
                const long long seq = member.arrange();
                const long long keptBefore = member.keptRows(seq);
                if (before)
                    direct->query("select pg_advisory_lock" + lock);
                m_db.exec("update keno_test_commit_hold set mode = ?", {before ? "before" : "after"});
                m_cutter->arm(CommitCutter::Cut::WhileTheServerCommits);
                bool answeredKept = false;
                std::string answer;
                try {
                    answer = member.act(seq);
                    answeredKept = true;
                } catch (const platform::ComError &error) {
                    answer = error.description();
                }
                EXPECT_TRUE(m_cutter->cutDone());
                // The hold ends: what the server was still doing finishes now, if it is still there,
                // after its call was answered.
                if (before)
                    direct->query("select pg_advisory_unlock" + lock);
                else
                    direct->query("select pg_terminate_backend(pid) from pg_stat_activity where datname = "
                                  "current_database() and wait_event = 'SyncRep'");
                const auto settled = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::seconds(10));
                while (direct->query("select count(*) from pg_stat_activity where datname = current_database() and "
                                     "wait_event in ('SyncRep', 'advisory')")
                               .field(std::size_t{0})
                               .integer() > 0 &&
                       std::chrono::steady_clock::now() < settled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                m_db.exec("update keno_test_commit_hold set mode = 'none'");

                EXPECT_EQ(member.keptRows(seq) - keptBefore, answeredKept ? 1 : 0) << "answered: " << answer;
                if (answeredKept) {
                    EXPECT_EQ(answer.rfind(member.answerStart, 0), 0u) << answer;
                }
            }
        }
    }

    std::unique_ptr<CommitCutter> m_cutter;
    std::filesystem::path m_directDsn;
};

} // namespace

TEST_F(CommitLostTest, ACallWhoseCommitLostItsAnswerIsAnsweredByWhatTheDatabaseKept)
{
    expectEveryCutCommitAnsweredByWhatWasKept(members());
}

// A commit that the server is still carrying out when its link is lost: held before its commit
// record (a deferred check waiting for the test), or after it (waiting for a standby that never
// answers, as on a site with synchronous replication whose standby is away). Whatever becomes of
// it, the call is answered as the server's transaction ended: never "failed" for work that is kept.
TEST_F(CommitLostTest, ACommitStillRunningWhenItsLinkIsLostIsAnsweredAsItEnds)
{
    holdCommitsOf("keno_trans_log", "", 6565);
    expectEveryHeldCommitAnsweredAsItEnds(members(), 6565);
}

namespace {

// The same through a component host, as a station's money calls go: each carries an identity, and a
// lost commit is settled by the call's own row in the host's journal, whatever its member. Every
// member a station calls so is here, the cash rows and the approval among them, whose members look
// for no rows of their own.
class IdentifiedCommitLostTest : public CommitLostTest {
protected:
    void SetUp() override
    {
        CommitLostTest::SetUp();
        if (IsSkipped())
            return;
        kenohost::registerServers();
        platform::setCallJournal(std::make_shared<core::CallOutcomes>());
        platform::ComponentHostOptions options;
        options.siteKey = "commit-lost-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        const std::string server = "127.0.0.1:" + std::to_string(m_host->start());
        platform::ComponentSettings settings;
        settings.siteKey = options.siteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
        m_server = platform::CreateObject("Quillmark.clsTicketCreate", server);
        m_callsOnce = true;
    }
    void TearDown() override
    {
        m_server.reset();
        platform::setComponentSettings({});
        m_host.reset();
        platform::setCallJournal(nullptr);
        CommitLostTest::TearDown();
    }

    std::vector<Member> identifiedMembers()
    {
        std::vector<Member> all = members();
        const auto logRows = [this](const char *code, double amount) {
            return [this, code, amount](long long) {
                return count("select count(*) from keno_trans_log where Trans_Type = ? and amount = ?", {code, amount});
            };
        };
        const auto nothing = [] { return 0LL; };
        all.push_back({"hand pay",
                       [this] {
                           m_db.exec("update keno_writer set TerminalNum = 2 where LogId = 30");
                           return 0LL;
                       },
                       [this](long long) {
                           return call("write_hand_ticket", {"30", "40", "12.50", "HP", "N", kLocation, "2"}).text();
                       },
                       "",
                       [this](long long) { return count("select count(*) from keno_trans_log where Trans_Type = 'HP'"); }});
        all.push_back({"check", nothing,
                       [this](long long) {
                           logOn(5, 12);
                           return call("WriteCheck", {"75.25", "2", "5", "N", kLocation, "30"}).text();
                       },
                       "0", logRows("CH", 75.25)});
        all.push_back({"adjustment", nothing,
                       [this](long long) {
                           logOn(5, 12);
                           return call("WriteAdjustment", {"-20", "CO", "2", "5", "N", kLocation, "30"}).text();
                       },
                       "0", logRows("CO", -20)});
        all.push_back({"coupon", nothing,
                       [this](long long) {
                           logOn(5, 12);
                           return call("WriteCoupon", {"-3", "12", "5", "N", kLocation}).text();
                       },
                       "0", logRows("CO", -3)});
        all.push_back({"approval",
                       [this] {
                           const long long seq = soldTicket(1);
                           m_db.exec("update keno_parent set authorized = -1 where SeqNumber = ?", {seq});
                           return seq;
                       },
                       [this](long long seq) {
                           return call("gmauthorize_ticket", {enc(numberOf(seq)), "40", "12", 400, kLocation}).text();
                       },
                       "0",
                       [this](long long seq) {
                           return count("select count(*) from keno_trans_log where Trans_Type = 'GA' and SeqNumber = ?",
                                        {seq});
                       }});
        return all;
    }

    std::unique_ptr<platform::ComponentHost> m_host;
};

} // namespace

TEST_F(IdentifiedCommitLostTest, EveryMoneyCallWhoseCommitLostItsAnswerIsAnsweredByWhatTheDatabaseKept)
{
    expectEveryCutCommitAnsweredByWhatWasKept(identifiedMembers());
}

// A commit held by the server when its link is cut (before its commit record, or after it waiting
// for a standby): the host ends the server's process of the lost link and answers by the call's row
// in its journal, so no member's call is told it failed while its work may still commit.
TEST_F(IdentifiedCommitLostTest, EveryMoneyCallWhoseCommitIsHeldWhenItsLinkIsLostIsAnsweredAsItEnds)
{
    // Every identified call writes its journal row: the hold is on that row, whatever the member writes
    // (not on a question's row, which carries no member).
    holdCommitsOf("keno_call_outcome", "new.Member is null", 6566);
    expectEveryHeldCommitAnsweredAsItEnds(identifiedMembers(), 6566);
}

// Where the site's account may not end the server process of a lost link (execute on
// pg_terminate_backend revoked), a call whose journal row stands is answered by it at once, whatever
// the ending could not do.
TEST_F(IdentifiedCommitLostTest, AKeptCallIsAnsweredByItsRowWhereItsAccountMayNotEndTheLostProcess)
{
    const std::string account = "keno_site_" + std::to_string(::getpid());
    m_db.exec("create role " + account + " login");
    m_db.exec("grant select, insert, update, delete on all tables in schema public to " + account);
    m_db.exec("grant usage, select, update on all sequences in schema public to " + account);
    m_db.exec("revoke execute on function pg_terminate_backend from public");
    // Put back on a connection of the test's own: the site's data source now names the account.
    struct Restore {
        std::unique_ptr<core::DatabaseConnection> direct;
        std::string account;
        ~Restore()
        {
            core::closePooledConnections();
            direct->execute("grant execute on function pg_terminate_backend to public");
            direct->execute("drop owned by " + account);
            direct->execute("drop role " + account);
        }
    } restore{directConnection(), account};
    std::ifstream relayed(m_db.dsnFile(), std::ios::binary);
    std::string text;
    for (std::string line; std::getline(relayed, line);)
        text += (line.rfind("Username=", 0) == 0 ? "Username=" + account : line) + "\n";
    relayed.close();
    std::ofstream(m_db.dsnFile(), std::ios::binary | std::ios::trunc) << text;
    core::closePooledConnections();

    for (const Member &member : identifiedMembers()) {
        SCOPED_TRACE(member.name);
        const long long seq = member.arrange();
        const long long keptBefore = member.keptRows(seq);
        m_cutter->arm(CommitCutter::Cut::AfterTheServerCommits);
        const auto sent = std::chrono::steady_clock::now();
        std::string answer;
        try {
            answer = member.act(seq);
        } catch (const platform::ComError &error) {
            ADD_FAILURE() << "a failure for kept work: " << error.description();
        }
        EXPECT_TRUE(m_cutter->cutDone());
        EXPECT_LT(std::chrono::steady_clock::now() - sent, testsupport::scaled(std::chrono::seconds(10)));
        EXPECT_EQ(member.keptRows(seq), keptBefore + 1);
        EXPECT_EQ(answer.rfind(member.answerStart, 0), 0u) << answer;
    }
}
