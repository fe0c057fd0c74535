// The two schema scripts must declare one database: a table or column missing from one engine shows up
// only when a site runs on that engine, so the scripts are compared here, statement by statement.

#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string readScript(const std::string &dialect, const std::string &script = "schema.sql")
{
    std::ifstream file(std::string(KENO_SOURCE_DIR) + "/database/" + dialect + "/" + script);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The statements as a loader sees them: the script split at ";\n", comment lines left out.
std::vector<std::string> statements(const std::string &script)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = script.find(";\n", start)) != std::string::npos; start = end + 2) {
        std::istringstream lines(script.substr(start, end - start));
        std::string statement;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("--", 0) != 0)
                statement += line + "\n";
        }
        result.push_back(statement);
    }
    std::istringstream rest(script.substr(start));
    for (std::string line; std::getline(rest, line);)
        EXPECT_TRUE(line.empty() || line.rfind("--", 0) == 0) << "text after the last statement: " << line;
    return result;
}

struct Schema {
    std::map<std::string, std::vector<std::string>> tables;   // lower-case name -> column names in order
    std::set<std::string> indexes;                            // "name on table (columns)", lower case
};

Schema parse(const std::string &dialect, const std::string &script = "schema.sql")
{
    Schema schema;
    for (const auto &statement : statements(readScript(dialect, script))) {
        SCOPED_TRACE(statement);
        std::istringstream words(statement);
        std::string create, kind, name;
        words >> create >> kind;
        // A unique index is compared as one: both engines must refuse the same doubled rows.
        const bool unique = lower(kind) == "unique";
        if (unique)
            words >> kind;
        words >> name;
        EXPECT_EQ(lower(create), "create");
        if (lower(kind) == "table") {
            EXPECT_FALSE(schema.tables.contains(lower(name)));
            auto &columns = schema.tables[lower(name)];
            std::istringstream lines(statement.substr(statement.find('(') + 1));
            for (std::string line; std::getline(lines, line);) {
                std::istringstream first(line);
                std::string column;
                first >> column;
                const std::string key = lower(column);
                if (!column.empty() && key != ");" && key != ")" && key != "unique" && key != "primary")
                    columns.push_back(column);
            }
        } else if (lower(kind) == "index") {
            std::string on;
            words >> on;
            EXPECT_EQ(lower(on), "on");
            std::string rest;
            std::getline(words, rest);
            rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
            schema.indexes.insert(lower((unique ? "unique " : "") + name + " on " + rest));
        } else {
            ADD_FAILURE() << "unexpected statement";
        }
    }
    return schema;
}

std::vector<std::string> lowerAll(const std::vector<std::string> &names)
{
    std::vector<std::string> result;
    for (const auto &name : names)
        result.push_back(lower(name));
    return result;
}

TEST(Schema, BothEnginesDeclareTheSameTablesColumnsAndIndexes)
{
    const Schema sqlite = parse("sqlite");
    const Schema postgresql = parse("postgresql");
    EXPECT_GE(sqlite.tables.size(), 36u);
    ASSERT_EQ(sqlite.tables.size(), postgresql.tables.size());
    for (const auto &[table, columns] : sqlite.tables) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(postgresql.tables.contains(table));
        EXPECT_EQ(columns, postgresql.tables.at(table));   // spelled alike, in the same order
    }
    EXPECT_EQ(sqlite.indexes, postgresql.indexes);
}

// The archive server's databases: the log database, and the staging tables of a site's archive.
TEST(Schema, BothEnginesDeclareTheSameArchiveServerTables)
{
    for (const char *script : {"archive-log.sql", "archive-site.sql"}) {
        SCOPED_TRACE(script);
        const Schema sqlite = parse("sqlite", script);
        const Schema postgresql = parse("postgresql", script);
        EXPECT_FALSE(sqlite.tables.empty());
        ASSERT_EQ(sqlite.tables.size(), postgresql.tables.size());
        for (const auto &[table, columns] : sqlite.tables) {
            SCOPED_TRACE(table);
            ASSERT_TRUE(postgresql.tables.contains(table));
            EXPECT_EQ(columns, postgresql.tables.at(table));
        }
        EXPECT_EQ(sqlite.indexes, postgresql.indexes);
    }
}

TEST(Schema, NamesAreNeverQuoted)
{
    for (const char *dialect : {"sqlite", "postgresql"})
        for (const char *script : {"schema.sql", "archive-log.sql", "archive-site.sql"})
            EXPECT_EQ(readScript(dialect, script).find('"'), std::string::npos) << dialect << " " << script;
}

// The day end copies whole rows by position into the archive and staging tables, so a column added
// to a live table and not to its copies would shift every later value into the wrong column.
TEST(Schema, ArchiveCopiesHaveTheLiveColumnsInOrder)
{
    const Schema schema = parse("sqlite");
    const auto columns = [&](const std::string &table) { return lowerAll(schema.tables.at(table)); };
    const struct { const char *live; const char *copy; } cases[] = {
        {"keno_parent", "keno_parent_archive"},
        {"keno_parent", "keno_parent_archive_temp"},
        {"keno_original_group", "keno_original_group_archive"},
        {"keno_original_group", "keno_original_group_temp"},
        {"keno_ways_played", "keno_ways_played_archive"},
        {"keno_ways_played", "keno_ways_played_temp"},
        {"keno_child", "keno_child_archive"},
        {"keno_child", "keno_child_archive_temp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.copy);
        EXPECT_EQ(columns(c.live), columns(c.copy));
    }

    std::vector<std::string> archivedTrans = columns("keno_trans_log");
    archivedTrans.insert(archivedTrans.begin() + 11, "trans_date_of_record");
    // The offset of the stamp stays last, where it is added to a site database made before it.
    archivedTrans.insert(archivedTrans.end() - 1, {"month_of_record", "year_of_record"});
    EXPECT_EQ(columns("keno_archived_trans"), archivedTrans);

    // The archive server's staging tables are loaded into their targets by position.
    const Schema staging = parse("sqlite", "archive-site.sql");
    for (const char *target : {"keno_archived_trans", "keno_ball_draw", "keno_ball_draw_hist"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(lowerAll(staging.tables.at(std::string(target) + "_temp")), columns(target));
    }

    std::vector<std::string> games = columns("keno_ball_draw");
    std::erase(games, "gamestatus");
    std::erase(games, "t_stamp_sale_end"); // the end of an open game's sale: no closed game keeps it
    // The offsets tell apart the live games' stamps of the hour the fall back repeats, which the
    // host's clock at its start and the reprint of a game number judge by; nothing orders or judges
    // the history by its stamps.
    std::erase(games, "t_stamp_start_offset");
    std::erase(games, "t_stamp_finish_offset");
    std::vector<std::string> history = columns("keno_ball_draw_hist");
    std::sort(games.begin(), games.end());
    std::sort(history.begin(), history.end());
    EXPECT_EQ(history, games);
}

// What follows runs against a fresh database of the engine the environment names.

double number(const platform::Variant &value)
{
    switch (value.type()) {
    case platform::Variant::Type::Integer: return static_cast<double>(value.integer());
    case platform::Variant::Type::Double: return value.real();
    case platform::Variant::Type::Text: return std::stod(value.text());
    default: throw std::runtime_error("not a number");
    }
}

TEST(SchemaDatabase, EveryDeclaredColumnCanBeRead)
{
    testsupport::TestDatabase db;
    for (const auto &[table, columns] : parse(db.isPostgreSQL() ? "postgresql" : "sqlite").tables) {
        SCOPED_TRACE(table);
        std::string select;
        for (const auto &column : columns)
            select += (select.empty() ? "" : ", ") + column;
        EXPECT_EQ(db.query("SELECT " + select + " FROM " + table + " WHERE 1 = 0").RecordCount(), 0);
    }
}

// Keys are read back on the inserting connection, and a new account must read as not logged on.
TEST(SchemaDatabase, IdentityColumnsGenerateKeysAndDefaultsAreSet)
{
    testsupport::TestDatabase db;
    core::ADOUtility ado;
    const struct { const char *insert; const char *key; } cases[] = {
        {"INSERT INTO keno_writer (password, FirstName, SecurityLevel, Active, GameLocation) "
         "VALUES ('x', 'Ann', 200, 'A', 'MAIN')", "LogId"},
        {"INSERT INTO keno_terminal_config (IPAddress, GameLocation, TerminalType, Active) "
         "VALUES ('10.0.0.5', 'MAIN', 'W', 'A')", "TerminalNum"},
        {"INSERT INTO keno_parent (TerminalNum, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
         "LogId, TicketType, shift) VALUES (3, 'MAIN', 7, 7, 1, 1, 'S', 1)", "SeqNumber"},
        {"INSERT INTO keno_parent_saved (NumberOfGames, GameLocation, LogId, TicketType) "
         "VALUES (1, 'MAIN', 1, 'S')", "SeqNumber"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.insert);
        const auto first = ado.InsertReturningKey(c.insert, {}, c.key);
        const auto second = ado.InsertReturningKey(c.insert, {}, c.key);
        ASSERT_TRUE(first && second);
        EXPECT_GE(*first, 1);
        EXPECT_GT(*second, *first);
    }
    EXPECT_EQ(db.query("SELECT LogId FROM keno_writer WHERE TerminalNum = 0").RecordCount(), 2);

    const platform::Recordset ticket =
        db.query("SELECT status, authorized FROM keno_parent WHERE GameLocation = 'MAIN'");
    ASSERT_EQ(ticket.RecordCount(), 2);
    EXPECT_TRUE(ticket.field("status").isNull());
    EXPECT_EQ(number(ticket.field("authorized")), 0.0);

    db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, "
            "GameLocation) VALUES (3, 1, '2|5|9|', 2, 1.5, 'AA', 'MAIN')");
    const platform::Recordset way = db.query(
        "SELECT Price, ValueOfTicket, ValueThisGame, RolloverValue, PrevValueOfTicket, PrevRolloverValue, "
        "LastBallBonus, ProgressiveImpact, AggregateImpact FROM keno_child");
    EXPECT_DOUBLE_EQ(number(way.field(std::size_t{0})), 1.5);
    for (int field = 1; field < 9; ++field)
        EXPECT_EQ(number(way.field(static_cast<std::size_t>(field))), 0.0) << field;
}

TEST(SchemaDatabase, ProgressiveAmountKeepsFractionsOfACent)
{
    testsupport::TestDatabase db;
    db.exec("INSERT INTO keno_wager_type (WagerType, Active, TicketType, ProgressiveFlag, BaseUOM, GameLocation) "
            "VALUES ('PR', 'A', 'S', 'Y', 1, 'MAIN')");
    for (int sale = 0; sale < 4; ++sale)
        db.exec("UPDATE keno_wager_type SET ProgressiveAmount = ProgressiveAmount + ? WHERE WagerType = 'PR'",
                {0.0025});
    EXPECT_NEAR(number(db.scalar("SELECT ProgressiveAmount FROM keno_wager_type")), 0.01, 1e-9);
}

// Readers of these tables report a doubled row with its own code, so the schema must not refuse one.
TEST(SchemaDatabase, OneRowPerLocationTablesStoreADoubledRow)
{
    testsupport::TestDatabase db;
    for (const char *table : {"keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)",
                              "keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) VALUES ('MAIN', 'N', 'N')",
                              "keno_game_config (GameLocation, GameRange) VALUES ('MAIN', 999)",
                              "KENO_BDRAWPARAM2 (gamelocation, gamestatus) VALUES ('MAIN', 0)"}) {
        SCOPED_TRACE(table);
        EXPECT_NO_THROW(db.exec(std::string("INSERT INTO ") + table));
        EXPECT_NO_THROW(db.exec(std::string("INSERT INTO ") + table));
    }
    EXPECT_EQ(number(db.scalar("SELECT count(*) FROM keno_shift WHERE GameLocation = 'MAIN'")), 2.0);
}

} // namespace
