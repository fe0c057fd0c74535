// The day-end server in the real component host: the console's sequence through it, and the host
// killed in the middle of an archive while stations go on writing.
#include "PurgewellFixture.h"

#include <testsupport/SiteTls.h>
#include <Quillmark/clsTicketCreate.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/PasswordHash.h>

#include <testsupport/Kenohost.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>

namespace {

constexpr const char *kSiteKey = "purgewell-host-key";

// kenohost serving the test's site (KENO_HOME and the data source are the fixture's), with a key
// of its own that this process calls it with while it lives.
class HostProcess : public testsupport::Kenohost {
public:
    explicit HostProcess(const std::filesystem::path &home) : Kenohost(withIni(home))
    {
        EXPECT_TRUE(serving) << output();
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
    }
    // Its calls have all been answered when it goes: killed, as a clean stop would wait out idle
    // connections.
    ~HostProcess() { platform::setComponentSettings({}); }
    std::shared_ptr<platform::ComObject> purgewell() const
    {
        return platform::CreateObject("Purgewell.clsPurgewell", server());
    }

private:
    // Its settings are written before it starts, as it reads them only then.
    static std::string withIni(const std::filesystem::path &home)
    {
        std::ofstream(home / "BallBoard.ini", std::ios::trunc)
            << "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" << kSiteKey << "\n";
        return program();
    }
};

// The console of station 2 opened by the manager through the host, as at a site with a server: the
// station shows its own certificate and the day end's calls pass under the manager the host checked.
void openTheConsoleAtStation2(const HostProcess &host, const std::filesystem::path &home,
                              testsupport::TestDatabase &db, long manager = 5)
{
    core::setPasswordCostForTests(core::minimumPasswordCost());
    db.exec("update keno_writer set password = ? where LogId = ?", {core::hashPassword("5555"), manager});
    core::setPasswordCostForTests(std::nullopt);
    testsupport::placeStationTls(home, home, 2);
    platform::ComponentSettings settings = platform::componentSettings();
    testsupport::useStationTls(settings, 2);
    platform::setComponentSettings(settings);
    ASSERT_GE(core::logOnAtServer(host.server(), std::to_string(manager), "5555", "A1", 5, "2").level, 300);
}

} // namespace

// A member's error reaches a station through the host with its number, text and source.
TEST_F(PurgewellTest, RaisedErrorKeepsNumberTextAndSourceThroughTheHost)
{
    HostProcess host(m_home);
    openTheConsoleAtStation2(host, m_home, m_db);
    auto remote = platform::CreateObject("purgewell.clspurgewell", host.server());
    try {
        remote->call("v2_cleantickets", {"Z9"});
        ADD_FAILURE() << "an unknown location was archived";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 3021);
        EXPECT_EQ(error.source(), "clsPurgewell.V2_CleanTickets");
        EXPECT_NE(error.description().find("requires a current record"), std::string::npos);
    }
}

// The site has no converter of its own: the host starts the one built beside it.
TEST_F(PurgewellTest, ConsoleSequenceRunsThroughTheHostAndLeavesTheDaysPdf)
{
    std::filesystem::remove(m_home / "bat" / "ConvertToPDF.bat");
    m_db.exec("update keno_game_config set OffSiteArchive = 'Y'");
    // Last night's close-out left its verified game; today a game closed and a ticket sold long ago
    // was paid.
    logRow("2026-12-11", "23:30:00", "VG", 2, 0, 880);
    ticket(1, "P", {0});
    archivedSale(1, "2026-11-01");
    HostProcess host(m_home);
    openTheConsoleAtStation2(host, m_home, m_db);
    auto console = host.purgewell();

    // The host keeps the real time: today's game rows come at the end of the real day.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char today[16];
    char archiveDate[32];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    std::snprintf(archiveDate, sizeof archiveDate, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    EXPECT_EQ(console->call("StartDay", {"2", "5", "", kLocation}).text(), "0");
    logRow(today, "23:59:58", "CG", 2);
    logRow(today, "23:59:59", "VG", 2, 0, 881);
    EXPECT_EQ(console->call("EndOfShift", {"2", "5", "", "N", kLocation}).text(), "0");
    // The rows stand ahead of the host's clock, which the day end doubts until it is confirmed.
    EXPECT_EQ(console->call("EndOfDay", {"2", "5", "", "N", kLocation, "Y"}).text(), "0");
    EXPECT_EQ(console->call("V2_CleanTickets", {kLocation}).text(), "0");
    EXPECT_EQ(console->call("CleanTrans", {"2", "5", "", kLocation}).text(), "0");
    EXPECT_EQ(console->call("MonthlySummary", {"2", "5", "", "Y", kLocation}).text(), "0");

    EXPECT_EQ(count("select count(*) from keno_parent_archive"), 1);
    EXPECT_EQ(text("select Trans_Type || absGameNumber || notes from keno_trans_log"), "VG881End Day");
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
    EXPECT_EQ(argumentsOf(m_home / "archive" / "archive.bat"), (std::vector<std::string>{archiveDate, "A1"}));
    const auto pdf = m_home / "translog" / "A1~41.pdf";
    for (int waited = 0; !std::filesystem::exists(m_home / "translog" / "A1~.pdf") && waited < 10000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readFile(pdf).rfind("%PDF", 0), 0u);
    EXPECT_EQ(readFile(m_home / "translog" / "A1~.pdf"), readFile(pdf));
}

namespace {

// A busy day: old settled tickets to archive, a day of log rows, and stations selling on.
void arrangeBusyDay(PurgewellTest &t, int tickets)
{
    t.m_db.exec("update keno_writer set SecurityLevel = 200, TerminalNum = 12 where LogId = 5");
    // The console's manager, who runs the day end at station 2 while writer 5 sells at 12.
    t.m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (7, 300, 'A', 'A1')");
    for (int seq = 1; seq <= tickets; ++seq) {
        t.ticket(seq, seq % 3 == 0 ? platform::Variant() : platform::Variant("P"), {0, 0, 0});
        t.archivedSale(seq, "2026-11-01");
        t.logRow("2026-12-12", "10:00:00", "PD", 12, seq);
    }
    t.logRow("2026-12-12", "09:00:00", "CG", 2);
    t.logRow("2026-12-12", "11:00:00", "VG", 2, 0, 700);
}

// Rows of a table in the live and the archive tables together, each counted by its ticket.
long long ticketRows(PurgewellTest &t, const std::string &table)
{
    return t.count("select count(*) from " + table) + t.count("select count(*) from " + table + "_archive");
}

} // namespace

// The host dies in the middle of each archive while stations keep writing log rows: afterwards no
// row is lost or archived twice, and the next run completes.
TEST_F(PurgewellTest, HostKilledDuringTheArchivesLosesAndDoublesNothing)
{
    constexpr int kTickets = 600;
    arrangeBusyDay(*this, kTickets);
    quillmark::registerQuillmark();
    const char *const tables[] = {"keno_parent", "keno_child", "keno_original_group", "keno_ways_played"};
    std::map<std::string, long long> before;
    for (const char *table : tables)
        before[table] = ticketRows(*this, table);

    std::mt19937 random(std::random_device{}());
    for (const char *method : {"V2_CleanTickets", "CleanTrans"}) {
        SCOPED_TRACE(method);
        const long long logBefore =
            count("select count(*) from keno_trans_log") + count("select count(*) from keno_archived_trans");
        std::atomic<bool> stop{false};
        std::atomic<long long> written{0};
        std::vector<std::thread> stations;
        struct StopStations {
            std::atomic<bool> &stop;
            std::vector<std::thread> &stations;
            ~StopStations()
            {
                stop = true;
                for (auto &station : stations)
                    if (station.joinable())
                        station.join();
            }
        } stopStations{stop, stations};
        for (int s = 0; s < 3; ++s)
            stations.emplace_back([&] {
                auto station = platform::CreateObject("Quillmark.clsTicketCreate");
                while (!stop) {
                    try {
                        if (station->call("WriteCoupon", {"1.00", "12", "5", "N", kLocation}).text() == "0")
                            ++written;
                    } catch (const platform::ComError &) {
                        // a coupon refused while the log is locked is not written: not counted
                    }
                }
            });
        const platform::VariantList args = std::string(method) == "CleanTrans"
                                               ? platform::VariantList{"2", "7", "", kLocation}
                                               : platform::VariantList{kLocation};
        {
            HostProcess host(m_home);
            openTheConsoleAtStation2(host, m_home, m_db, 7);
            std::thread call([&] {
                try {
                    host.purgewell()->call(method, args);
                } catch (const platform::ComError &) {
                    // the host died under the call
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 400)(random)));
            host.kill();
            call.join();
        }
        const bool closeOut = std::string(method) == "CleanTrans";
        if (closeOut) // a game closed since: a day to close even when the killed close-out had finished
            logRow("2026-12-12", "11:30:00", "CG", 2);
        {
            HostProcess host(m_home);
            openTheConsoleAtStation2(host, m_home, m_db, 7);
            try {
                EXPECT_EQ(host.purgewell()->call(method, args).text(), "0");
            } catch (const platform::ComError &error) {
                ADD_FAILURE() << "the run after the kill raised " << error.number() << " " << error.source() << ": "
                              << error.description();
            }
        }
        stop = true;
        for (auto &station : stations)
            station.join();

        for (const char *table : tables)
            EXPECT_EQ(ticketRows(*this, table), before[table]) << table;
        EXPECT_EQ(count("select count(*) from keno_parent_archive"),
                  count("select count(distinct SeqNumber) from keno_parent_archive"));
        EXPECT_EQ(count("select count(*) from keno_parent_archive"), kTickets - kTickets / 3);
        // Every log row is in the log or its archive once: the rows there were, the stations'
        // coupons, the manager's console log-on before each of the two runs (the host records it),
        // the game closed since, and per completed close-out its ED marker and the verified game
        // put back.
        const long long closeOuts = count("select count(*) from keno_archived_trans where Trans_Type = 'ED'");
        EXPECT_EQ(closeOuts >= 1 && closeOuts <= 2, closeOut) << closeOuts;
        EXPECT_EQ(count("select count(*) from keno_trans_log") + count("select count(*) from keno_archived_trans"),
                  logBefore + written + 2 + (closeOut ? 1 + 2 * closeOuts : 0));
        EXPECT_EQ(count("select count(*) from keno_archived_trans where Trans_Type = 'PD'"), closeOut ? kTickets : 0);
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PD'"), closeOut ? 0 : kTickets);
    }
}

// A site the earlier naming left in mid-day: location HALL1's day 1 stands in HALL11.txt with a sale
// and game 10's results. Today's host writes the rest of the day into that file, finds game 10 there,
// and the day end's report is made of the whole day; the next day begins a file of today's naming,
// whose check of missing results takes the day before from the earlier file.
TEST_F(PurgewellTest, ADayBegunUnderTheEarlierNameKeepsItsFileThroughTheHostAndTheDayEnd)
{
    addLocation("HALL1"); // terminal 3, writer 6
    m_db.exec("update keno_game_config set TransLogNum = 1 where GameLocation = 'HALL1'");
    const std::filesystem::path translog = m_home / "translog";
    const platform::Variant omitted;
    const auto sell = [&](const std::shared_ptr<platform::ComObject> &printer, long long ticket) {
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                  "Trans_Type, GameLocation, t_stamp_time, amount, shift, logid) values (3, ?, '2026-12-12', 11, 11, "
                  "'CT', 'HALL1', '10:59:00', 2, 3, 6)",
                  {ticket});
        printer->call("PrintTrans", {"CT", "10:59:00", "6", "3", "HALL1", "N", "11", std::to_string(ticket),
                                     std::to_string(ticket), omitted, "2", ""});
    };
    const auto verified = [&](int game) {
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "values (?, ?, 'HALL1', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C')",
                  {game, game});
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, T_stamp_date, "
                  "t_stamp_time, Trans_Type, GameLocation, shift, logid, notes) values (3, 0, ?, ?, '2026-12-12', "
                  "'11:00:00', 'VG', 'HALL1', 3, 6, 'Ball Draw RNG.')",
                  {game, game});
    };
    {
        // The lines the earlier host wrote, under the name it gave them.
        auto printer = platform::CreateObject("Inkroll.clsPrint");
        sell(printer, 4701);
        verified(10);
        printer->call("PrintGameTotals", {" 10", "0", "0", "0", "0", "0", "0", "0", "HALL1", "N", ""});
        printer->call("PrintTrans", {"VG", "11:00:01", "6", "3", "HALL1", "N", "10", "", "", "", "", "Ball Draw RNG."});
        std::filesystem::rename(translog / "HALL1~1.txt", translog / "HALL11.txt");
    }

    HostProcess host(m_home);
    sell(platform::CreateObject("Inkroll.clsPrint", host.server()), 4702);
    const auto winreckon = platform::CreateObject("Winreckon.clsWinreckon", host.server());
    winreckon->call("PrintMissingResults", {"HALL1", "N", ""});
    EXPECT_EQ(host.purgewell()->call("EndOfDay", {"3", "6", "", "N", "HALL1"}).text(), "0");

    const std::string folder = translog.string() + "/";
    EXPECT_EQ(argumentsOf(m_home / "bat" / "ConvertToPDF.bat"),
              (std::vector<std::string>{folder + "HALL11.txt", folder + "HALL11.pdf", folder + "HALL1~.pdf"}));
    EXPECT_FALSE(std::filesystem::exists(translog / "HALL1~1.txt"));
    const std::string day = readFile(translog / "HALL11.txt");
    for (const char *seen : {"4701", "4702", "Wagering"})
        EXPECT_NE(day.find(seen), std::string::npos) << seen << " is not in the day's file:\n" << day;
    for (const char *unseen : {"Reprint of the results", " was not sold: ", " did not happen: "})
        EXPECT_EQ(day.find(unseen), std::string::npos) << day;

    // The next day: game 11 verified with its results lost, game 10's row still in the log.
    verified(11);
    winreckon->call("PrintMissingResults", {"HALL1", "N", ""});
    const std::string next = readFile(translog / "HALL1~2.txt");
    EXPECT_NE(next.find("Reprint of the results of game 11,"), std::string::npos) << next;
    EXPECT_EQ(next.find("Reprint of the results of game 10,"), std::string::npos) << next;
    EXPECT_EQ(readFile(translog / "HALL11.txt"), day);
}
