// The day end removes the archived rows the site keeps no longer, once the archive server holds them.
#include "PurgewellFixture.h"

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <functional>
#include <map>

namespace {

const char *const kArchiveTables[] = {"keno_archived_trans", "keno_parent_archive", "keno_child_archive",
                                      "keno_original_group_archive", "keno_ways_played_archive"};
const char *const kTicketArchiveTables[] = {"keno_parent_archive", "keno_child_archive",
                                            "keno_original_group_archive", "keno_ways_played_archive"};

// A site that archives off site and has run for months: 100 days of record from 1 September 2025,
// each with three archived tickets sold that day, a game close and a verification, and one winner
// sold on 2 September 2025 that is still live, and yesterday's close-out. The clock stands at 12
// December 2026, so with
// ArchivedRowsDays 400 the days before 7 November 2025 are past what the site keeps.
class ArchiveRetention : public PurgewellTest {
public:
    void SetUp() override
    {
        PurgewellTest::SetUp();
        m_db.addDatabase("ARCHIVE.DSN", false, {"archive-log.sql"});
        m_db.exec("update keno_game_config set OffSiteArchive = 'Y'");
        setting("400");
        for (int day = 0; day < 100; ++day) {
            const std::string date = dateOf(day);
            for (int k = 0; k < 3; ++k) {
                const long long seq = 1000 + day * 10 + k;
                archivedTicket(seq);
                archivedSale(seq, date);
            }
            archivedSale(0, date, "CG");
            archivedSale(0, date, "VG");
        }
        ticket(5, "F", {25.0});
        archivedSale(5, dateOf(1));
        archivedSale(0, "2026-12-11", "VG");
    }

    static std::string dateOf(int day)
    {
        std::tm at{};
        at.tm_year = 2025 - 1900;
        at.tm_mon = 8;
        at.tm_mday = 1 + day;
        at.tm_hour = 12;
        std::mktime(&at);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &at);
        return text;
    }

    static void setting(const std::string &days)
    {
        core::WriteIniValue(core::iniFile().string(), "General", "ArchivedRowsDays", days);
    }

    void archivedTicket(long long seq)
    {
        m_db.exec("insert into keno_parent_archive (TerminalNum, SeqNumber, GameLocation, status) values (12, ?, ?, 'P')",
                  {seq, kLocation});
        for (const char *table : {"keno_child_archive", "keno_original_group_archive", "keno_ways_played_archive"})
            m_db.exec(std::string("insert into ") + table + " (TerminalNum, SeqNumber, GameLocation) values (12, ?, ?)",
                      {seq, kLocation});
    }

    // What the site's tables hold now, table by table.
    std::map<std::string, long long> siteRows()
    {
        std::map<std::string, long long> rows;
        for (const char *table : kArchiveTables)
            rows[table] = count(std::string("select count(*) from ") + table + " where GameLocation = ?", {kLocation});
        return rows;
    }

    // The archive server's log of a day it loaded, with its counts of the location's rows.
    void loaded(const std::string &day, const std::map<std::string, long long> &rows, bool finished = true)
    {
        std::string columns;
        std::string marks;
        platform::VariantList values{day, std::string(kLocation)};
        for (const auto &[table, count] : rows) {
            columns += ", rem_" + table;
            marks += ", ?";
            values.emplace_back(count);
        }
        if (finished)
            values.emplace_back(std::string("04:00:00"));
        else
            values.emplace_back();
        core::ADOUtility log(core::Deliverable::Purgewell);
        log.DSN("FILEDSN=ARCHIVE.DSN");
        ASSERT_FALSE(log.ExecuteSQL("insert into keno_archive_logging (trans_date_of_record, gamelocation" + columns +
                                        ", t_finish_time) values (?, ?" + marks + ", ?)",
                                    values))
            << log.LastErrorDescription();
    }

    long long removedOf(const std::string &table)
    {
        return count("select coalesce(sum(RowsRemoved), 0) from keno_archive_removed where GameLocation = ? and "
                     "TableName = ?",
                     {kLocation, table});
    }

    std::string dayFile() { return readFile(m_home / "translog" / "A1~41.txt"); }
    // Ends the day and switches wagering back on, as the manager does for the next day.
    std::string endOfDay()
    {
        const std::string answer = code("EndOfDay", {"2", "5", "", "N", kLocation});
        m_db.exec("update keno_game_config set ShutdownGame = 'N'");
        return answer;
    }
};

} // namespace

// The archive has loaded the site's latest day and holds every row the site's tables hold: each
// day end removes the oldest days past the kept 400, seven at a time, all but a live ticket's
// sale, and records what went, so that the site still counts all it ever held.
TEST_F(ArchiveRetention, ADayEndRemovesTheOldestDaysTheArchiveHoldsAndCountsThem)
{
    const std::map<std::string, long long> before = siteRows();
    loaded("2026-12-11", before);
    // What the day ends of those days archived is known as long as the site holds their tickets.
    for (const char *day : {"2025-09-07", "2025-09-08"})
        m_db.exec("insert into keno_archive_day_ticket (GameLocation, trans_date_of_record, TerminalNum, SeqNumber) "
                  "values ('A1', ?, 12, 1)",
                  {std::string(day)});

    ASSERT_EQ(endOfDay(), "0");
    EXPECT_EQ(text("select min(trans_date_of_record) from keno_archive_day_ticket"), "2025-09-08");
    // 1 to 7 September 2025: 21 tickets and their 35 log rows; the live winner's sale stays.
    const std::map<std::string, long long> after = siteRows();
    EXPECT_EQ(after.at("keno_archived_trans"), before.at("keno_archived_trans") - 35);
    for (const char *table : kTicketArchiveTables)
        EXPECT_EQ(after.at(table), before.at(table) - 21) << table;
    for (const char *table : kArchiveTables)
        EXPECT_EQ(after.at(table) + removedOf(table), before.at(table)) << table;
    EXPECT_EQ(count("select count(*) from keno_archived_trans where trans_date_of_record <= '2025-09-07'"), 1);
    EXPECT_EQ(text("select SeqNumber from keno_archived_trans where trans_date_of_record <= '2025-09-07'"), "5");
    EXPECT_EQ(count("select count(*) from keno_archived_trans where trans_date_of_record = '2025-09-08'"), 5);
    // The live winner's sale stayed, so the same day end could still age it.
    EXPECT_EQ(text("select status from keno_parent where SeqNumber = 5"), "U");
    EXPECT_NE(dayFile().find("Archived rows of 2025-09-01 through 2025-09-07 removed from the site, which keeps 400 "
                             "days; the archive, loaded through 2026-12-11, holds them (keno_parent_archive 21, "
                             "keno_child_archive 21, keno_original_group_archive 21, keno_ways_played_archive 21, "
                             "keno_archived_trans 35)."),
              std::string::npos)
        << dayFile();

    // The next day end goes on where this one stopped; the archive still holds all the site held.
    ASSERT_EQ(endOfDay(), "0");
    EXPECT_EQ(text("select min(trans_date_of_record) from keno_archived_trans where SeqNumber <> 5"), "2025-09-15");
    for (const char *table : kArchiveTables)
        EXPECT_EQ(siteRows().at(table) + removedOf(table), before.at(table)) << table;
}

// Nothing leaves the site that the archive is not shown to hold, nor where the site keeps its rows.
TEST_F(ArchiveRetention, KeepsEveryRowWhereTheArchiveIsNotShownToHoldItOrTheSiteKeepsThem)
{
    const struct {
        const char *name;
        std::function<void(ArchiveRetention &)> arrange;
        const char *note; // in the day's file, none when null
        const char *notPrinted = nullptr;
    } cases[] = {
        {"the archive holds one sale fewer",
         [](ArchiveRetention &t) {
             auto rows = t.siteRows();
             --rows["keno_archived_trans"];
             t.loaded("2026-12-11", rows);
         },
         "Archived rows older than 400 days stay at the site: the archive, loaded through 2026-12-11, does not hold "
         "all of them yet (keno_archived_trans 502 at the site, 501 in the archive)."},
        {"a ticket archived since the archive's last load",
         [](ArchiveRetention &t) {
             t.loaded("2026-12-10", t.siteRows());
             t.archivedTicket(9001);
         },
         "Archived rows older than 400 days stay at the site: the archive, loaded through 2026-12-10, does not hold "
         "all of them yet (keno_parent_archive 301 at the site, 300 in the archive, keno_child_archive 301 at the "
         "site, 300 in the archive, keno_original_group_archive 301 at the site, 300 in the archive, "
         "keno_ways_played_archive 301 at the site, 300 in the archive)."},
        {"the day announced but not loaded",
         [](ArchiveRetention &t) { t.loaded("2026-12-11", t.siteRows(), false); },
         "Archived rows older than 400 days stay at the site: the archive server has loaded no day of location A1 "
         "yet."},
        {"the clock set years ahead of the location's days",
         [](ArchiveRetention &t) {
             t.m_db.exec("delete from keno_archived_trans where trans_date_of_record = '2026-12-11'");
             t.loaded("2026-12-11", t.siteRows());
             setClock(2030, 1, 2, 12, 0, 0);
         },
         nullptr},
        {"the site keeps its archived rows for good",
         [](ArchiveRetention &t) {
             setting("0");
             t.loaded("2026-12-11", t.siteRows());
         },
         nullptr},
        {"a location that does not archive off site",
         [](ArchiveRetention &t) {
             t.m_db.exec("update keno_game_config set OffSiteArchive = 'N'");
             t.loaded("2026-12-11", t.siteRows());
         },
         nullptr},
        // The cause, without the station's words to reboot and power the ball blower down.
        {"the archive server's log out of reach",
         [](ArchiveRetention &t) { std::filesystem::remove(t.m_home / "dsn" / "ARCHIVE.DSN"); },
         "Archived rows older than 400 days stay at the site: the archive server's log could not be read (",
         "Appears the network is down"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct Site : ArchiveRetention {
            Site() { SetUp(); }
            ~Site() override { TearDown(); }
            void TestBody() override {}
        } site;
        c.arrange(site);
        const std::map<std::string, long long> before = site.siteRows();
        ASSERT_EQ(site.endOfDay(), "0");
        EXPECT_EQ(site.siteRows(), before);
        EXPECT_EQ(site.count("select count(*) from keno_archive_removed"), 0);
        const std::string printed = site.dayFile();
        EXPECT_EQ(printed.find("removed from the site"), std::string::npos) << printed;
        if (c.notPrinted) {
            EXPECT_EQ(printed.find(c.notPrinted), std::string::npos) << printed;
        }
        if (c.note) {
            EXPECT_NE(printed.find(c.note), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed.find("stay at the site"), std::string::npos) << printed;
        }
    }
}

// A removal the database refuses ends the day end with its code and leaves every row as it was.
TEST_F(ArchiveRetention, ARefusedRemovalLeavesEveryRowAndTheDayOpen)
{
    loaded("2026-12-11", siteRows());
    refuse("keno_child_archive", Refusal::Delete);
    const std::string before = snapshot();

    EXPECT_EQ(endOfDay(), "-4");
    EXPECT_EQ(snapshot(), before);
    const std::string failures = readFile(m_home / "debug" / "purgewell.txt");
    EXPECT_NE(failures.find("-4 = remove the archived rows of keno_child_archive: "), std::string::npos) << failures;
    EXPECT_NE(failures.find("refused"), std::string::npos) << failures;
}

// A day's transaction file, its PDF and the console's report copies of the day go once the day is
// DayFilesDays day ends back and its files that long unwritten, and only where the archive holds
// every archived row of the site; another location's files and the newer ones stay.
TEST_F(ArchiveRetention, TheDaysFilesGoOnceTheirDaysArePastTheKeptDaysAndTheArchiveHoldsThem)
{
    namespace fs = std::filesystem;
    core::WriteIniValue(core::iniFile().string(), "General", "DayFilesDays", "90");
    m_db.exec("update keno_game_config set TransLogNum = 199");
    const fs::path translog = m_home / "translog";
    const auto file = [&](const std::string &name, int daysAgo) {
        const fs::path path = translog / name;
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::days(daysAgo));
        return path;
    };
    const struct {
        const char *name;
        int writtenDaysAgo;
        bool goesAtFirst;  // day end of day 200: days up to 110 are 90 day ends back
        bool goesAtSecond; // day end of day 201: up to 111
    } files[] = {
        {"A1~100.txt", 200, true, true},
        {"A1~100.pdf", 200, true, true},
        {"SpotActionReport20250301-A1~100.pdf", 200, true, true},
        {"MonthlySummary-A1~110.pdf", 200, true, true},
        {"A1~110.txt", 95, true, true},
        {"A1~111.txt", 200, false, true},
        {"CrossPay20250301-A1~111.pdf", 200, false, true},
        {"A1~105.txt", 10, false, false}, // written since, by a reprint
        {"A1~150.pdf", 200, false, false},
        {"SpotActionReport20250301-XA1~100.pdf", 200, false, false}, // location XA1's
        {"A1~100.csv", 200, false, false},
    };
    for (const auto &f : files)
        file(f.name, f.writtenDaysAgo);

    // Day 199: the archive has not loaded the latest close-out, so nothing goes.
    auto lagging = siteRows();
    --lagging["keno_parent_archive"];
    loaded("2026-12-10", lagging);
    ASSERT_EQ(endOfDay(), "0");
    for (const auto &f : files)
        EXPECT_TRUE(fs::exists(translog / f.name)) << f.name;

    loaded("2026-12-11", siteRows());
    ASSERT_EQ(endOfDay(), "0");
    for (const auto &f : files)
        EXPECT_EQ(fs::exists(translog / f.name), !f.goesAtFirst) << f.name;
    const std::string printed = readFile(translog / "A1~200.txt");
    EXPECT_NE(printed.find("5 files of days past the site's 90 days (transaction files, their PDFs, report copies) "
                           "removed from the site; the archive holds those days."),
              std::string::npos)
        << printed;

    ASSERT_EQ(endOfDay(), "0");
    for (const auto &f : files)
        EXPECT_EQ(fs::exists(translog / f.name), !f.goesAtSecond) << f.name;
}
