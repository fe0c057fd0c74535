#include "QuillmarkFixture.h"

#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <component/ComponentHost.h>
#include <testsupport/Kenohost.h>
#include <testsupport/Patience.h>
#include <testsupport/Strangers.h>
#include <vb/Conversions.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

// Eight stations at once through the component host: selling, then paying and voiding the same
// tickets against each other while still selling. Every sale keeps its own sequence number, every
// ticket is settled once, and the log's sums are the sums the stations were told.
TEST_F(QuillmarkTest, EightStationsSellPayAndVoidWithoutLosingOrDoublingAnything)
{
    constexpr int kStations = 8;
    constexpr int kTicketsEach = 4;
    kenohost::registerServers();
    platform::ComponentHostOptions options;
    options.siteKey = "load-test-key";
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    const std::string server = "127.0.0.1:" + std::to_string(host.start());
    platform::ComponentSettings settings;
    settings.siteKey = options.siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);

    std::mutex mutex;
    std::vector<std::string> sequences;
    long long soldCents = 0;
    const auto sellOne = [&](platform::ComObject &station, int games) {
        const std::string sale = dec(station.call(
            "write_ticket", {games, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N", kLocation,
                             "5", 999, "S"}));
        ASSERT_GT(sale.size(), 3u) << sale;
        std::lock_guard lock(mutex);
        sequences.push_back(sequenceOf(sale));
        soldCents += std::llround(std::stod(sale.substr(0, sale.find('|'))) * 100);
    };
    const auto runStations = [&](const std::function<void(platform::ComObject &, int)> &work) {
        std::vector<std::thread> threads;
        for (int s = 0; s < kStations; ++s)
            threads.emplace_back([&, s] {
                auto station = platform::CreateObject("Quillmark.clsTicketCreate", server);
                work(*station, s);
            });
        for (auto &thread : threads)
            thread.join();
    };

    // One-game tickets to be paid and three-game tickets to be voided part-way.
    runStations([&](platform::ComObject &station, int) {
        for (int i = 0; i < kTicketsEach; ++i) {
            sellOne(station, 1);
            sellOne(station, 3);
        }
    });
    const std::vector<std::string> firstSales = sequences;
    m_db.exec("update keno_parent set status = 'F' where NumberOfGames = 1");
    m_db.exec("update keno_child set ValueOfTicket = 3 where SeqNumber in (select SeqNumber from keno_parent "
              "where NumberOfGames = 1)");
    openGame(11);

    std::map<std::string, int> settled;
    long long paidCents = 0;
    long long refundCents = 0;
    runStations([&](platform::ComObject &station, int s) {
        for (std::size_t i = 0; i < firstSales.size(); ++i) {
            const std::string &seq = firstSales[(i + static_cast<std::size_t>(s) * 5) % firstSales.size()];
            const auto number = enc("0012 " + seq);
            const std::string paid =
                dec(station.call("paid_ticket", {number, "5", 999, "12", "N", "N", kLocation, 0.0, "W"}));
            const std::string voided =
                dec(station.call("void_ticket", {number, "5", 999, "12", "N", 0.0, 0.0, 0.0, "W", kLocation}));
            std::lock_guard lock(mutex);
            if (paid.find("+2026-") != std::string::npos) {
                ++settled[seq];
                paidCents += std::llround(std::stod(paid.substr(0, paid.find('+'))) * 100);
            }
            if (voided.find("+2026-") != std::string::npos) {
                ++settled[seq];
                refundCents += std::llround(std::stod(voided.substr(0, voided.find('+'))) * 100);
            }
            if (i % 8 == 0) {
                mutex.unlock();
                sellOne(station, 1);
                mutex.lock();
            }
        }
    });

    const std::set<std::string> distinct(sequences.begin(), sequences.end());
    EXPECT_EQ(distinct.size(), sequences.size());
    EXPECT_EQ(count("select count(*) from keno_parent"), static_cast<long long>(sequences.size()));
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CT'"), static_cast<long long>(sequences.size()));
    EXPECT_EQ(settled.size(), firstSales.size());
    for (const auto &[seq, times] : settled)
        EXPECT_EQ(times, 1) << "ticket " << seq;
    EXPECT_EQ(count("select count(*) from (select SeqNumber from keno_trans_log where Trans_Type in ('PT', 'QR') "
                    "group by SeqNumber having count(*) > 1) doubled"),
              0);
    EXPECT_EQ(std::llround(number("select sum(amount) from keno_trans_log where Trans_Type = 'CT'") * 100), soldCents);
    EXPECT_EQ(std::llround(number("select sum(amount) from keno_trans_log where Trans_Type = 'PT'") * 100), paidCents);
    EXPECT_EQ(std::llround(number("select sum(amount) from keno_trans_log where Trans_Type = 'QR'") * 100), refundCents);
    EXPECT_EQ(paidCents, -3 * kStations * kTicketsEach * 100);
    EXPECT_EQ(refundCents, -4 * kStations * kTicketsEach * 100);
}

// The site a kenohost process of a test serves: BallBoard.ini names a free port and the key, and
// this process calls it over the site's TLS with that key, until the end of the scope. A handshake
// costs a sanitizer build's host and station several times what it costs the plain build, so both
// wait for it as much longer (the host for a caller's handshake and key, the stations for the
// host's handshake), as for anything else the test waits on.
class KenohostSite {
public:
    KenohostSite(const std::filesystem::path &home, const char *key,
                 std::optional<std::chrono::milliseconds> reuseIdle = std::nullopt)
    {
        std::ofstream(home / "BallBoard.ini", std::ios::trunc)
            << "[Components]\nAddress=127.0.0.1\nPort=" << testsupport::freeTcpPort() << "\nSiteKey=" << key
            << "\nKeyTimeoutMs=" << testsupport::scaled(std::chrono::milliseconds(1000)).count() << "\n";
        platform::ComponentSettings settings;
        settings.siteKey = key;
        settings.connectTimeout = testsupport::scaled(settings.connectTimeout);
        testsupport::useSiteTls(settings);
        if (reuseIdle)
            settings.reuseIdle = *reuseIdle;
        platform::setComponentSettings(settings);
    }
    ~KenohostSite() { platform::setComponentSettings({}); }
    KenohostSite(const KenohostSite &) = delete;
    KenohostSite &operator=(const KenohostSite &) = delete;
};

// Eight stations sell through a kenohost process that is killed (SIGKILL) and started again, over
// and over, as a machine room fails. A sale killed between the print of its line and its commit
// leaves the line in the day's file: its number is never given to another sale, so no number
// stands on two sale lines, and each line names the ticket the database holds with the amount
// printed, or a number the database never used, which the end of day names. No sale a station was
// told of is lost, no ticket is partly written, and the drawers add up to their tickets.
TEST_F(QuillmarkTest, EightStationsSellingThroughAHostKilledAgainAndAgainLoseAndDoubleNothing)
{
    constexpr int kStations = 8;
    constexpr int kKills = 12;
    constexpr const char *kHostKey = "kill-test-key";
    kenohost::registerServers();
    // Open all day: kenohost keeps the real clock. The end of day needs its settings and script.
    m_db.exec("update keno_game_config set GameStartTime = '00:00', GameFinishTime = '00:00', LatePayLimit = 30, "
              "OffSiteArchive = 'N', DaysBeforeArchive = 7, GamesNotArchived = 100");
    for (int s = 1; s <= kStations; ++s) {
        m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
                  "values (?, 'A1', 'A', 'W')",
                  {100 + s});
        logOn(200 + s, 100 + s);
    }
    std::filesystem::create_directories(m_home / "bat");
    std::ofstream(m_home / "bat" / "ConvertToPDF.bat") << "#!/bin/sh\n";
    std::filesystem::permissions(m_home / "bat" / "ConvertToPDF.bat", std::filesystem::perms::owner_all);
    const KenohostSite site(m_home, kHostKey);
    auto host = std::make_unique<testsupport::Kenohost>();
    ASSERT_TRUE(host->serving) << host->output();
    const std::string server = host->server(); // every start serves on the same port

    struct Acknowledged {
        long long number;
        long long cents;
        int writer;
    };
    std::mutex mutex;
    std::vector<Acknowledged> acknowledged;
    std::vector<std::string> refused;
    std::atomic<int> answered{0};
    std::atomic<int> failedCalls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> stations;
    // The stations stop however the test ends.
    struct StationsStop {
        std::atomic<bool> &stop;
        std::vector<std::thread> &stations;
        ~StationsStop()
        {
            stop = true;
            for (auto &station : stations)
                if (station.joinable())
                    station.join();
        }
    } stationsStop{stop, stations};
    for (int s = 1; s <= kStations; ++s)
        stations.emplace_back([&, s] {
            const std::string terminal = std::to_string(100 + s);
            const std::string writer = std::to_string(200 + s);
            for (int i = 0; !stop; ++i) {
                const int games = 1 + (i + s) % 3; // $2.00, $4.00 or $6.00
                try {
                    const std::string sale = dec(platform::CreateObject("Quillmark.clsTicketCreate", server)
                                                     ->call("write_ticket", {games, enc(kOneWayGCA), 3, enc(kOneWayOG), 15,
                                                                             enc(kOneWayEG), 0, terminal, "N", kLocation,
                                                                             writer, 999, "S"}));
                    std::lock_guard lock(mutex);
                    if (sale.size() <= 3) {
                        refused.push_back(sale);
                        continue;
                    }
                    acknowledged.push_back({std::stoll(sequenceOf(sale)),
                                            std::llround(std::stod(sale.substr(0, sale.find('|'))) * 100), 200 + s});
                    ++answered;
                } catch (const platform::ComError &) {
                    ++failedCalls; // the host died under the call, or is not serving yet: the station tries again
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
    // Each host is killed once its stations have sold for a moment, at a moment that varies.
    std::mt19937 random(20261212);
    for (int kill = 0; kill < kKills && !HasFatalFailure(); ++kill) {
        const int before = answered;
        EXPECT_TRUE(testsupport::waitUntil([&] { return answered >= before + 16; }, std::chrono::seconds(60)))
            << "no sales through host " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        host->kill();
        host = std::make_unique<testsupport::Kenohost>();
        ASSERT_TRUE(host->serving) << host->output();
    }
    const int before = answered;
    testsupport::waitUntil([&] { return answered >= before + 16; }, std::chrono::seconds(60));
    stop = true;
    for (auto &station : stations)
        station.join();
    host.reset();
    EXPECT_TRUE(refused.empty()) << refused.front();
    EXPECT_GT(failedCalls, 0);

    // No number on two sale lines; each line names its ticket with the amount the database holds for
    // it, or a number the database never used.
    std::map<long long, int> linesOf;
    std::set<long long> neverUsed;
    for (const auto &line : printedLines("CT")) {
        const long long n = std::stoll(line.number);
        ++linesOf[n];
        if (count("select count(*) from keno_parent where SeqNumber = ?", {n}) == 0) {
            neverUsed.insert(n);
            EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ?", {n}), 0) << line.text;
            continue;
        }
        const std::string amount =
            vb::FormatCurrency(number("select amount from keno_trans_log where Trans_Type = 'CT' and SeqNumber = ?", {n}));
        const std::string beforeNumber = vb::Trim(line.text.substr(0, line.text.rfind(' ')));
        EXPECT_EQ(beforeNumber.substr(beforeNumber.size() - std::min(beforeNumber.size(), amount.size())), amount)
            << line.text;
    }
    for (const auto &[n, lines] : linesOf)
        EXPECT_EQ(lines, 1) << "ticket " << n << " stands on " << lines << " sale lines";
    // Every sale a station was told of is there whole, with its line, at the amount it was told.
    for (const Acknowledged &sale : acknowledged) {
        SCOPED_TRACE(sale.number);
        EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ?", {sale.number}), 1);
        EXPECT_EQ(std::llround(number("select amount from keno_trans_log where Trans_Type = 'CT' and SeqNumber = ?",
                                      {sale.number}) *
                               100),
                  sale.cents);
        EXPECT_EQ(linesOf.count(sale.number), 1u);
    }
    // Whole tickets only: each with its group, its layout, its one way and its sale row, and no row
    // without its ticket.
    EXPECT_EQ(count("select count(*) from keno_parent p where "
                    "(select count(*) from keno_original_group g where g.SeqNumber = p.SeqNumber) <> 1 or "
                    "(select count(*) from keno_ways_played w where w.SeqNumber = p.SeqNumber) <> 1 or "
                    "(select count(*) from keno_child c where c.SeqNumber = p.SeqNumber) <> 1 or "
                    "(select count(*) from keno_trans_log t where t.SeqNumber = p.SeqNumber and t.Trans_Type = 'CT') <> 1"),
              0);
    for (const char *table : {"keno_original_group", "keno_ways_played", "keno_child", "keno_trans_log"})
        EXPECT_EQ(count(std::string("select count(*) from ") + table +
                        " r where r.SeqNumber is not null and not exists "
                        "(select 1 from keno_parent p where p.SeqNumber = r.SeqNumber)"),
                  0)
            << table;
    // Each writer's drawer: the sale rows add up to the tickets' prices, and hold every sale told.
    std::map<int, long long> toldCents;
    for (const Acknowledged &sale : acknowledged)
        toldCents[sale.writer] += sale.cents;
    for (int s = 1; s <= kStations; ++s) {
        SCOPED_TRACE(200 + s);
        const long long drawer = std::llround(
            number("select coalesce(sum(amount), 0) from keno_trans_log where Trans_Type = 'CT' and logid = ?", {200 + s}) *
            100);
        EXPECT_EQ(drawer, std::llround(number("select coalesce(sum(c.Price * p.NumberOfGames), 0) from keno_parent p "
                                              "join keno_child c on c.SeqNumber = p.SeqNumber where p.LogId = ?",
                                              {200 + s}) *
                                       100));
        EXPECT_GE(drawer, toldCents[200 + s]);
    }

    // The end of day names each line whose sale never was, and no other. It runs under this test's
    // clock, behind kenohost's that stamped the day's rows, so it is confirmed.
    EXPECT_EQ(platform::CreateObject("Purgewell.clsPurgewell")
                  ->call("EndOfDay", {"2", "30", "", "N", kLocation, "Y"})
                  .text(),
              "0");
    const std::string file = dayFile();
    std::size_t notes = 0;
    for (std::size_t at = file.find(" was not sold: "); at != std::string::npos; at = file.find(" was not sold: ", at + 1))
        ++notes;
    EXPECT_EQ(notes, neverUsed.size());
    for (const long long n : neverUsed)
        EXPECT_NE(file.find("Ticket " + std::to_string(n) + " printed at "), std::string::npos) << n;
}

// A stranger on the stations' own address holds as many idle connections as one address may have
// and opens each again the moment the host lets it go, while eight stations sell as fast as they
// can, each sale on a new connection, as a station's first call after a pause is made. Every sale
// is answered, none is lost to the stranger's churn, and none is made twice by a resent call.
TEST_F(QuillmarkTest, EightStationsSellingFlatOutBesideAStrangerOnTheirAddressHaveEverySaleAnswered)
{
    constexpr int kStations = 8;
    constexpr auto kSelling = std::chrono::seconds(6);
    // The sales made beside the stranger, at the least, however loaded the machine is: the stations
    // sell on past kSelling until they have made them, for a while.
    constexpr int kFewestSales = kStations * 20 / testsupport::kTimeScale;
    constexpr const char *kHostKey = "flat-out-key";
    ASSERT_TRUE(testsupport::roomForStrangers()) << "the open-file limit is too low for this test";
    // Open all day: kenohost keeps the real clock.
    m_db.exec("update keno_game_config set GameStartTime = '00:00', GameFinishTime = '00:00'");
    const KenohostSite site(m_home, kHostKey, std::chrono::milliseconds(0)); // a new connection for every call
    testsupport::Kenohost host;
    ASSERT_TRUE(host.serving) << host.output();
    const std::string server = host.server();
    const int port = std::stoi(server.substr(server.rfind(':') + 1));

    const auto sell = [&] {
        return dec(platform::CreateObject("Quillmark.clsTicketCreate", server)
                       ->call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N",
                                               kLocation, "5", 999, "S"}));
    };
    // Made before the stranger comes: under ThreadSanitizer a program's first calls hold every
    // thread up for a while.
    ASSERT_GT(sell().size(), 3u);
    int answered = 1;

    testsupport::Strangers stranger(port, testsupport::loopbackSources(1, 64, true), std::chrono::milliseconds(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the host has taken them in
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> stations;
    const auto until = std::chrono::steady_clock::now() + kSelling;
    const auto latest = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::seconds(60));
    const auto selling = [&] {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex);
        return now < latest && (now < until || answered + static_cast<int>(failures.size()) < kFewestSales);
    };
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&] {
            while (selling()) {
                std::string failure;
                try {
                    const std::string sale = sell();
                    if (sale.size() <= 3)
                        failure = "refused: " + sale;
                } catch (const platform::ComError &error) {
                    failure = std::to_string(error.number()) + " " + error.description();
                }
                std::lock_guard lock(mutex);
                if (failure.empty())
                    ++answered;
                else
                    failures.push_back(failure);
            }
        });
    for (auto &station : stations)
        station.join();
    const int letGo = stranger.ended();
    stranger.stop();

    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << answered + failures.size()
                                  << " sales failed, the first: " << failures.front();
    // A floor only, met unless the host hardly answers: every sale answered and in the database is the test.
    EXPECT_GE(answered, kFewestSales) << "the stations hardly sold";
    EXPECT_GT(letGo, 0) << "the stranger never pressed the host";
    EXPECT_EQ(count("select count(*) from keno_parent"), answered);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CT'"), answered);
}
