#pragma once

#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Winreckon/clsWinreckon.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A fresh site for each test: location A1 (LatePayLimit 30, OffSiteArchive N, TransLogNum 41,
// DaysBeforeArchive 7, GamesNotArchived 100) on shift 3, the clock at noon on 12 December 2026,
// the site folders of the set-up with stub scripts in bat/ and archive/ that record their
// arguments, and the real log printing server writing to translog/.
class PurgewellTest : public testing::Test {
public:
    static constexpr const char *kLocation = "A1";

public:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        purgewell::registerPurgewell();
        inkroll::registerInkroll();
        winreckon::registerWinreckon();
        m_home = m_db.homeFolder();
        testsupport::beginSitePrinting(m_home);
        for (const char *folder : {"bat", "archive"})
            fs::create_directories(m_home / folder);
        writeStub(m_home / "bat" / "ConvertToPDF.bat");
        writeStub(m_home / "archive" / "archive.bat");
        setClock(2026, 12, 12, 12, 0, 0);
        addLocation(kLocation);
        m_server = platform::CreateObject("Purgewell.clsPurgewell");
    }

    void TearDown() override
    {
        platform::setNowSourceForTests({});
        testsupport::endSitePrinting();
    }

    void addLocation(const std::string &location, int shift = 3)
    {
        m_db.exec("insert into keno_game_config (GameLocation, ShutdownGame, LatePayLimit, OffSiteArchive, TransLogNum, "
                  "DaysBeforeArchive, GamesNotArchived, Inkrolling) values (?, 'N', 30, 'N', 41, 7, 100, 'N')",
                  {location});
        m_db.exec("insert into keno_shift (GameLocation, Shift) values (?, ?)", {location, shift});
        // The console's station and its manager, named by the calls of the tests: terminal 2 and
        // writer 5 are the first location's, 3 and 6 the next one's (each names one row of the site).
        for (const int terminal : {2, 3})
            m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) select ?, ?, "
                      "'A', 'W' where not exists (select 1 from keno_terminal_config where GameLocation = ? or "
                      "TerminalNum = ?)",
                      {terminal, location, location, terminal});
        for (const int logId : {5, 6})
            m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) select ?, 400, 'A', ? "
                      "where not exists (select 1 from keno_writer where GameLocation = ? or LogId = ?)",
                      {logId, location, location, logId});
    }

    // A script that writes each argument on a line of <script>.args once it has run.
    static void writeStub(const std::filesystem::path &path)
    {
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The arguments the stub was started with; empty when it was not started within five seconds.
    static std::vector<std::string> argumentsOf(const std::filesystem::path &script, int waitMs = 5000)
    {
        const auto file = std::filesystem::path(script.string() + ".args");
        for (int waited = 0; !std::filesystem::exists(file) && waited < waitMs; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static void setClock(int year, int month, int day, int hour, int minute, int second)
    {
        testsupport::setLocalClock(year, month, day, hour, minute, second);
    }

    platform::Variant call(const std::string &member, const platform::VariantList &args)
    {
        return m_server->call(member, args);
    }
    std::string code(const std::string &member, const platform::VariantList &args)
    {
        return call(member, args).text();
    }
    // The error a call raises; fails the test when it answers instead.
    platform::ComError raised(const std::string &member, const platform::VariantList &args)
    {
        try {
            const platform::Variant answer = call(member, args);
            ADD_FAILURE() << member << " answered " << vb::CStr(answer) << " instead of raising";
        } catch (const platform::ComError &error) {
            return error;
        }
        return platform::ComError(0, "", "");
    }

    long long count(const std::string &sql, const platform::VariantList &params = {})
    {
        return m_db.scalar(sql, params).integer();
    }
    std::string text(const std::string &sql, const platform::VariantList &params = {})
    {
        const platform::Variant v = m_db.scalar(sql, params);
        return v.isNull() ? "<null>" : vb::CStr(v);
    }

    // Every row of every table the day-end server reads or writes, as sorted text, so a test can
    // assert that a call left the database exactly as it was.
    std::string snapshot()
    {
        static const char *const tables[] = {
            "keno_game_config", "keno_shift", "keno_trans_log", "keno_archived_trans", "keno_ball_draw",
            "keno_ball_draw_hist", "keno_parent", "keno_child", "keno_original_group", "keno_ways_played",
            "keno_parent_archive", "keno_child_archive", "keno_original_group_archive", "keno_ways_played_archive",
            "keno_parent_archive_temp", "keno_child_archive_temp", "keno_original_group_temp",
            "keno_ways_played_temp", "Keno_RolledUp_DailyWagers", "keno_ExpectedReturn", "keno_ticket_number_block"};
        std::string all;
        for (const char *table : tables) {
            platform::Recordset rs = m_db.query(std::string("select * from ") + table);
            std::vector<std::string> rows;
            for (const auto &row : rs.rows()) {
                std::string line;
                for (const auto &value : row)
                    line += (value.isNull() ? std::string("<null>") : vb::CStr(value)) + "|";
                rows.push_back(line);
            }
            std::sort(rows.begin(), rows.end());
            all += std::string(table) + ":\n";
            for (const auto &row : rows)
                all += "  " + row + "\n";
        }
        return all;
    }

public:
    static std::string readFileOf(const std::filesystem::path &path) { return readFile(path); }

public:
    // From now on the database refuses every insert into (or delete from) the table, as a
    // constraint would; ignoring instead drops the inserted rows without a word.
    enum class Refusal { Insert, Delete, IgnoreInsert };
    void refuse(const std::string &table, Refusal refusal)
    {
        const std::string event = refusal == Refusal::Delete ? "delete" : "insert";
        const std::string name = "refuse_" + event + "_" + table;
        if (m_db.isPostgreSQL()) {
            const std::string body = refusal == Refusal::IgnoreInsert
                                         ? "return null;"
                                         : "raise exception 'refused' using errcode = '23000';";
            m_db.exec("create or replace function " + name + "() returns trigger as $$ begin " + body +
                      " end $$ language plpgsql");
            m_db.exec("create trigger " + name + " before " + event + " on " + table + " for each row execute function " +
                      name + "()");
        } else {
            const std::string body = refusal == Refusal::IgnoreInsert ? "select raise(ignore);" : "select raise(abort, 'refused');";
            m_db.exec("create trigger " + name + " before " + event + " on " + table + " begin " + body + " end");
        }
    }

    static std::string readFile(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A log row of the location.
    // offset: the minutes the stamp is ahead of UTC; none, as an older release wrote.
    void logRow(const std::string &date, const std::string &time, const std::string &type, long long terminal = 12,
                long long seq = 0, const platform::Variant &absGame = {}, const std::string &location = kLocation,
                const platform::Variant &offset = {})
    {
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
                  "t_stamp_time, shift, logid, absGameNumber, t_stamp_offset) values (?, ?, ?, ?, ?, ?, 3, 5, ?, ?)",
                  {terminal, seq == 0 ? platform::Variant() : platform::Variant(seq), date, type, location, time,
                   absGame, offset});
    }

    // A ticket of the location with one way per win given.
    void ticket(long long seq, const platform::Variant &status, const std::vector<double> &wins, double price = 1.0,
                int games = 1, const std::string &location = kLocation, long long terminal = 12)
    {
        m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
                  "values (?, ?, ?, ?, ?)",
                  {terminal, seq, location, games, status});
        for (double win : wins)
            m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation, "
                      "ValueOfTicket) values (?, ?, 3, ?, 'BI', ?, ?)",
                      {terminal, seq, price, location, win});
        m_db.exec("insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) "
                  "values (?, ?, '1;2;3;', ?)",
                  {terminal, seq, location});
        m_db.exec("insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
                  "values (?, ?, '1;1.00;BI;?', ?, 3)",
                  {terminal, seq, location});
    }
    // The ticket's sale as an earlier close-out filed it.
    // A block of numbers as a selling process records it when it reserves them.
    void reservedBlock(const std::string &table, long long first, long long numbers,
                       const std::string &location = kLocation)
    {
        m_db.exec("insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, GameLocation, "
                  "ReservedBy, T_stamp) values (?, ?, ?, ?, 'till process 7', '2026-12-12 09:00:00')",
                  {table, first, numbers, location});
    }

    void archivedSale(long long seq, const std::string &recordDate, const std::string &type = "CT",
                      const std::string &location = kLocation, long long terminal = 12,
                      const std::string &saleDate = "")
    {
        m_db.exec("insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
                  "t_stamp_time, trans_date_of_record) values (?, ?, ?, ?, ?, '10:00:00', ?)",
                  {terminal, seq, saleDate.empty() ? recordDate : saleDate, type, location, recordDate});
    }

    testsupport::TestDatabase m_db;
    std::filesystem::path m_home;
    std::shared_ptr<platform::ComObject> m_server;
};

// A second site inside a test, for tables of cases that each need a database of their own.
class FreshSite : public PurgewellTest {
public:
    FreshSite() { SetUp(); }
    ~FreshSite() override { TearDown(); }
    void TestBody() override {}
};
