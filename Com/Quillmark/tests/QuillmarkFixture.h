#pragma once

#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>
#include <Winreckon/clsWinreckon.h>

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <core/security/CryptAll.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A fresh site for each test: location A1 open from 10:00 to 02:00, the clock at noon, game 10 open
// (range 999; tickets of up to 25 games, ways of up to 15 numbers), shift 1, stations 12 (writer) and 7 (satellite), accounts 5 (writer at 12),
// 30 (manager, level 300) and 40 (level 400), wager type BI feeding a 5% progressive with a pay table
// for 1 to 15 spots. Transaction
// lines land in translog/A1~3.txt.
class QuillmarkTest : public testing::Test {
public:
    static constexpr const char *kLocation = "A1";
    // A 3-spot straight ticket of one way at 2.00, and a way ticket of two 2-spot ways at 1.00 and
    // one 3-spot way at 2.00 (4.00 a game).
    static constexpr const char *kOneWayGCA = "0;0;BI;?0;0;BI;?1;2.00;BI;?";
    static constexpr const char *kOneWayEG = "3|5|12|33|?";
    static constexpr const char *kOneWayOG = "3;5;12;33;?";
    static constexpr const char *kWaysGCA = "0;0;BI;?2;1.00;BI;?1;2.00;BI;?";
    static constexpr const char *kWaysEG = "2|1|2|?2|3|4|?3|1|2|3|?";
    static constexpr const char *kWaysOG = "1;1;?1;2;?1;3;?1;4;?";

protected:

    void SetUp() override
    {
        quillmark::registerQuillmark();
        inkroll::registerInkroll();
        m_home = m_db.homeFolder();
        testsupport::beginSitePrinting(m_home);
        setClock(12, 0, 0);
        m_db.exec("insert into keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, "
                  "GameRange, TransLogNum, Inkrolling, LatePayAuthRequired, MinWinGMApproval, MinWinOfficialNotify, "
                  "MaxWinSatelite, MaxGamesOnTicket, MaxNumsInGroup, NumberOfBalls) "
                  "values ('A1', 'N', '10:00', '02:00', 100, 999, 3, 'N', 'N', 1000, 5000, 500, 25, 15, 80)");
        m_db.exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
        m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values "
                  "(12, 'A1', 'A', 'W'), (7, 'A1', 'A', 'S'), (2, 'A1', 'A', 'M')");
        m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values "
                  "(5, 200, 'A', 'A1', 12), (30, 300, 'A', 'A1', 0), (40, 400, 'A', 'A1', 0)");
        m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation, Progressive, ProgressiveFlag, "
                  "ProgressiveAmount) values ('BI', 'A', 'A1', 5, 'Y', 0)");
        for (int spots = 1; spots <= 15; ++spots)
            seedPayTable("BI", spots);
        openGame(10);
        m_server = platform::CreateObject("Quillmark.clsTicketCreate");
    }

    // The pay table of a wager type for one spot count: a row for every catch, the full catch
    // paying 3 for 1 (and, in order, 10 for 1).
    void seedPayTable(const std::string &wagerType, int spots, const std::string &location = "A1")
    {
        for (int caught = 0; caught <= std::min(spots, 20); ++caught)
            m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, "
                      "PayoutPerUOM, PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) "
                      "values (?, ?, ?, 1, ?, ?, 0, 0, ?)",
                      {wagerType, spots, caught, caught == spots ? 3 : 0, caught == spots ? 10 : 0, location});
    }

    // What the day end needs of the site: its servers, its settings and the scripts it runs, each a
    // shell script of the body given (the PDF converter's arguments: the day's file, its PDF and the
    // running report).
    void prepareDayEnd(const std::string &converterBody = "exit 0")
    {
        purgewell::registerPurgewell();
        winreckon::registerWinreckon();
        m_db.exec("update keno_game_config set LatePayLimit = 30, OffSiteArchive = 'N', DaysBeforeArchive = 7, "
                  "GamesNotArchived = 100");
        for (const auto &[script, body] : {std::pair<const char *, std::string>{"bat/ConvertToPDF.bat", converterBody},
                                           {"archive/archive.bat", "exit 0"}}) {
            const std::filesystem::path path = m_home / script;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
    }

    void TearDown() override
    {
        platform::setNowSourceForTests({});
        testsupport::endSitePrinting();
    }

    static void setClock(int hour, int minute, int second)
    {
        testsupport::setLocalClock(2026, 12, 12, hour, minute, second);
    }

    // Makes absGame the location's only open game (displayed number absGame modulo 1000).
    void openGame(long long absGame)
    {
        m_db.exec("delete from keno_ball_draw where GameLocation = 'A1'");
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (?, ?, 'A1', 'O')",
                  {absGame % 1000, absGame});
    }

    static std::string enc(const std::string &text)
    {
        core::CryptAll crypt;
        return crypt.Encrypt(text, kLocation);
    }
    static std::string dec(const platform::Variant &value)
    {
        core::CryptAll crypt;
        return crypt.Decrypt(value.text(), kLocation);
    }

    platform::Variant call(const std::string &member, const platform::VariantList &args)
    {
        return m_callsOnce ? m_server->callOnce(member, args) : m_server->call(member, args);
    }

    // The account logs on at the station, as the station's log-on records it (a new account of
    // the location, level 200, when there is none).
    void logOn(long long logId, long long terminal)
    {
        if (count("select count(*) from keno_writer where LogId = ?", {logId}) == 0)
            m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (?, 200, 'A', 'A1')",
                      {logId});
        m_db.exec("update keno_writer set TerminalNum = ? where LogId = ?", {terminal, logId});
    }

    // Sells a ticket at station 12 for writer 5, logged on there, and answers the deciphered result;
    // a straight ticket unless the optional arguments, ticket type first, say otherwise.
    std::string sell(const std::string &gca, int largest, const std::string &og, const std::string &eg, int egColumns,
                     int games = 1, const platform::VariantList &optional = {"S"})
    {
        logOn(5, 12);
        platform::VariantList args{games, enc(gca), largest, enc(og), 15, enc(eg), egColumns, "12", "N", kLocation,
                                   "5", 999};
        args.insert(args.end(), optional.begin(), optional.end());
        return dec(call("write_ticket", args));
    }
    // The sequence number of a sale's result.
    static std::string sequenceOf(const std::string &sale)
    {
        const auto bar = sale.find('|');
        return sale.substr(bar + 1, sale.find('|', bar + 1) - bar - 1);
    }

    long long count(const std::string &sql, const platform::VariantList &params = {})
    {
        return m_db.scalar(sql, params).integer();
    }
    double number(const std::string &sql, const platform::VariantList &params = {})
    {
        const platform::Variant v = m_db.scalar(sql, params);
        return v.type() == platform::Variant::Type::Integer ? static_cast<double>(v.integer()) : v.real();
    }
    long long ticketRows()
    {
        return count("select count(*) from keno_parent") + count("select count(*) from keno_child") +
               count("select count(*) from keno_original_group") + count("select count(*) from keno_ways_played") +
               count("select count(*) from keno_trans_log");
    }

    // From now on the database refuses every keno_trans_log row of that code, as a constraint would.
    void refuseLogRows(const std::string &transType)
    {
        if (m_db.isPostgreSQL()) {
            m_db.exec("create or replace function refuse_code() returns trigger as $$ begin "
                      "if new.Trans_Type = TG_ARGV[0] then raise exception 'refused' using errcode = '23000'; end if; "
                      "return new; end $$ language plpgsql");
            m_db.exec("create trigger refuse_code before insert on keno_trans_log for each row "
                      "execute function refuse_code('" + transType + "')");
        } else {
            m_db.exec("create trigger refuse_code before insert on keno_trans_log when new.Trans_Type = '" + transType +
                      "' begin select raise(abort, 'refused'); end");
        }
    }
    void allowLogRows()
    {
        m_db.exec(m_db.isPostgreSQL() ? "drop trigger refuse_code on keno_trans_log" : "drop trigger refuse_code");
    }

    // The day's file of the location's day 3, or of another day's file name.
    std::string dayFile(const std::string &name = "A1~3.txt") const
    {
        std::ifstream in(m_home / "translog" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A transaction line of the day's file (under a "Term TCode" heading): its words but its date
    // (terminal, code, time, ...) and the line as printed.
    struct DayLine {
        std::vector<std::string> fields;
        std::string text;
    };
    std::vector<DayLine> transactionLines(const std::string &name = "A1~3.txt") const
    {
        std::vector<DayLine> lines;
        std::istringstream file(dayFile(name));
        bool underHeading = false;
        bool dated = false;
        for (std::string line; std::getline(file, line);) {
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string word; words >> word;)
                fields.push_back(word);
            if (fields.empty())
                continue;
            const bool heading = fields[0] == "Term" && fields.size() > 1 && fields[1] == "TCode";
            if (underHeading && !heading && fields.size() > (dated ? 3u : 2u)) {
                if (dated)
                    fields.erase(fields.begin() + 2);
                lines.push_back({std::move(fields), line});
            }
            underHeading = heading;
            if (heading)
                dated = fields.size() > 2 && fields[2] == "Date";
        }
        return lines;
    }

    // A transaction line of the day's file: its ticket number (the line's last field) and the line
    // as printed.
    struct PrintedLine {
        std::string number;
        std::string text;
    };
    // The lines of one transaction code in the day's file, in the order printed.
    std::vector<PrintedLine> printedLines(const std::string &code) const
    {
        std::vector<PrintedLine> lines;
        for (const DayLine &line : transactionLines())
            if (line.fields[1] == code)
                lines.push_back({line.fields.back(), line.text});
        return lines;
    }

    testsupport::TestDatabase m_db;
    std::filesystem::path m_home;
    std::shared_ptr<platform::ComObject> m_server;
    bool m_callsOnce = false; // calls go as a station's money calls do: with an identity (on a host)
};
