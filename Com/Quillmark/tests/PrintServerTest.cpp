// Where a sale prints its line is named by the caller. The ticket server must call only the site's
// own servers there, with the site's key, and a silent one must cost the sale seconds, not the
// site's database.
#include "QuillmarkFixture.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <core/rules/SiteServers.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// A server on an address of 127/8 that takes connections and whatever arrives on them, and never
// answers.
class SilentServer {
public:
    // The thread starts last, once the socket listens, so a caller that connects right after
    // construction finds the port open. A failed bind or listen throws before there is a thread to
    // join.
    SilentServer(const char *address, int port)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address, &where.sin_addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || ::listen(m_listener, 8) != 0)
            throw std::runtime_error(std::string("cannot listen on ") + address);
        m_thread = std::thread([this] { run(); });
    }
    // Order matters: the thread must have ended before its sockets are closed, since it polls and
    // reads them without a lock. The join takes about one poll timeout, 20 ms, at most when
    // nothing arrives.
    ~SilentServer()
    {
        m_stop = true;
        m_thread.join();
        for (const int fd : m_peers)
            ::close(fd);
        ::close(m_listener);
    }
    // Read from the test's thread while run() still counts, hence the atomic counters.
    int connections() const { return m_connections; }
    long long bytes() const { return m_bytes; }

private:
    void run()
    {
        while (!m_stop) {
            // Rebuilt each round: the listener sits at index 0 and the peers follow from 1.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const int fd : m_peers)
                fds.push_back({fd, POLLIN, 0});
            // The timeout lets the loop look at m_stop again even when nobody connects. A timeout
            // (0) and an error (-1) both just start another round.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                if (const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0) {
                    m_peers.push_back(fd);
                    ++m_connections;
                }
            }
            // Walks fds, not m_peers: a peer accepted in this round has no poll result yet and is
            // read in the next one.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                char buffer[4096];
                if (fds[i].revents & POLLIN)
                    if (const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT); n > 0)
                        m_bytes += n;
            }
        }
    }

    int m_listener = -1;
    // Touched by run() alone until the destructor has joined the thread.
    std::vector<int> m_peers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<long long> m_bytes{0};
};

// Serves as both the connect and the call timeout, and the second test's time limits are built on
// it: a silent server must cost at least 1 s and less than 3 s.
constexpr auto kServerCallTimeout = std::chrono::milliseconds(1000);

class PrintServerTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        // The base fixture seeds writer 5 at station 12 but no writer 6, so this adds that account
        // and places it at station 7 for the second station's sale.
        logOn(6, 7);
        // As the component host sets itself up: the site's key, a short wait for other servers,
        // and only the servers the site names.
        platform::ComponentSettings settings;
        settings.siteKey = "site-key-for-prints";
        testsupport::useSiteTls(settings);
        settings.connectTimeout = kServerCallTimeout;
        settings.callTimeout = kServerCallTimeout;
        platform::setComponentSettings(settings);
        // The callable holds its own copy of the path and works out the names when it is run, so
        // station rows a test changes after SetUp can still count.
        platform::setSiteServers([ini = m_home / "BallBoard.ini"] { return core::siteServerNames(ini); });
    }
    void TearDown() override
    {
        // These settings are set through free functions, not held by the fixture, so they are put
        // back before the base class tears the site down.
        platform::setSiteServers({});
        platform::setComponentSettings({});
        QuillmarkTest::TearDown();
    }

    // Sells the one-way ticket at a station with its line printed on server: writer 5 at station
    // 12, writer 6 at station 7.
    std::string sellAt(platform::ComObject &ticketServer, const char *terminal, const std::string &server)
    {
        const char *writer = std::string(terminal) == "7" ? "6" : "5";
        // The first twelve values follow the order of the fixture's sell(); then come the ticket
        // type, three blanks and the print server as the last argument.
        platform::VariantList args{1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, terminal, "N",
                                   kLocation, writer, 999, "S", "", "", "", server};
        return dec(ticketServer.call("write_ticket", args));
    }
};

} // namespace

TEST_F(PrintServerTest, ASaleNamingAPrinterOutsideTheSiteIsRefusedAndNothingReachesIt)
{
    const int port = testsupport::freeTcpPort();
    // The site's server and the stranger share a port and differ only in address, so a check that
    // looked at the port alone would let the stranger through.
    m_db.exec("update keno_terminal_config set ProdMTSServer = ?, DevMTSServer = ? where TerminalNum = 12",
              {"127.0.0.5:" + std::to_string(port), "127.0.0.5"});
    SilentServer stranger("127.0.0.6", port);
    const long long rowsBefore = ticketRows();
    // Both forms are tried because the station's row holds one name with a port and one without.
    for (const std::string &named : {"127.0.0.6:" + std::to_string(port), std::string("127.0.0.6")}) {
        SCOPED_TRACE(named);
        try {
            sellAt(*m_server, "12", named);
            ADD_FAILURE() << "the sale must fail";
        } catch (const platform::ComError &e) {
            EXPECT_EQ(e.number(), 462);
            EXPECT_EQ(e.source(), "clsTerminalConfig.write_ticket");
            EXPECT_EQ(e.description(), "The remote server machine does not exist or is unavailable");
        }
    }
    EXPECT_EQ(ticketRows(), rowsBefore);
    // Longer than two 20 ms poll rounds, so a connection made late in the sale would have been
    // counted by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stranger.connections(), 0);
    EXPECT_EQ(stranger.bytes(), 0);
}

TEST_F(PrintServerTest, ASilentSiteServerCostsTheSaleSecondsAndNoOtherStationItsSale)
{
    const int port = testsupport::freeTcpPort();
    const std::string silentName = "127.0.0.5:" + std::to_string(port);
    // Naming the silent server in station 12's row makes it one of the site's, so the call goes
    // out instead of being refused at once.
    m_db.exec("update keno_terminal_config set ProdMTSServer = ? where TerminalNum = 12", {silentName});
    SilentServer silent("127.0.0.5", port);
    const long long rowsBefore = ticketRows();

    // Stays 0 if the sale does not fail, which the check for 462 then catches. failedAfter needs
    // no atomic, as it is read only after the join.
    std::atomic<long> failedNumber{0};
    std::chrono::steady_clock::duration failedAfter{};
    std::thread hanging([&] {
        const auto begun = std::chrono::steady_clock::now();
        try {
            auto ticketServer = platform::CreateObject("Quillmark.clsTicketCreate");
            sellAt(*ticketServer, "12", silentName);
        } catch (const platform::ComError &e) {
            failedNumber = e.number();
        }
        failedAfter = std::chrono::steady_clock::now() - begun;
    });
    // The first sale has written its rows and waits for its line to print.
    for (int waited = 0; waited < 500 && silent.connections() == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The connection shows that the first sale has reached its print call, so the second sale
    // below really runs beside a hanging one.
    ASSERT_EQ(silent.connections(), 1);

    const auto begun = std::chrono::steady_clock::now();
    auto otherStation = platform::CreateObject("Quillmark.clsTicketCreate");
    // An empty server name: this sale names no print server.
    const std::string sale = sellAt(*otherStation, "7", "");
    const auto otherTook = std::chrono::steady_clock::now() - begun;
    hanging.join();

    EXPECT_NE(sale.find('|'), std::string::npos) << sale;
    EXPECT_LT(otherTook, kServerCallTimeout + std::chrono::seconds(2));
    EXPECT_EQ(failedNumber, 462);
    // The lower limit shows that the sale waited out the timeout and was not turned away early;
    // the upper one, 3 s, that it did not hang.
    EXPECT_GE(failedAfter, kServerCallTimeout);
    EXPECT_LT(failedAfter, kServerCallTimeout + std::chrono::seconds(2));
    EXPECT_GT(silent.bytes(), 0); // it was asked, with the key: it is one of the site's
    // The failed sale leaves no ticket behind, so the growth in ticketRows() comes from station
    // 7's sale.
    EXPECT_EQ(count("select count(*) from keno_parent where TerminalNum = 12"), 0);
    EXPECT_EQ(count("select count(*) from keno_parent where TerminalNum = 7"), 1);
    EXPECT_GT(ticketRows(), rowsBefore);
}

TEST_F(PrintServerTest, TheSiteServersAreThoseOfTheStationRowsAndTheListedOnes)
{
    // Mixes comma, blank and tab as separators and ends with empty entries, which must yield no
    // names. A name's port stays part of it.
    std::ofstream(m_home / "BallBoard.ini") << "[Components]\r\nSiteKey=k\r\nSiteServers=alpha, beta:7600\tgamma,,\r\n";
    // The padded name must come back trimmed, as srv1.
    m_db.exec("update keno_terminal_config set ProdMTSServer = ' srv1 ', DevMTSServer = 'srv2' where TerminalNum = 12");
    // An empty and a null column must add nothing to the list.
    m_db.exec("update keno_terminal_config set ProdMTSServer = '', DevMTSServer = null where TerminalNum = 7");
    auto names = core::siteServerNames(m_home / "BallBoard.ini");
    // Sorted because the order of the names is not part of what is tested; a duplicate or an empty
    // name would still fail the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta:7600", "gamma", "srv1", "srv2"}));
}
