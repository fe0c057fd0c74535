#include "QuillmarkFixture.h"

#include <Servers.h>

#include <component/ComponentHost.h>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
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
    platform::ComponentHost host(options);
    const std::string server = "127.0.0.1:" + std::to_string(host.start());
    platform::ComponentSettings settings;
    settings.siteKey = options.siteKey;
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
