/*
 * Checks how clsTerminalConfig creates, updates, retires and finds stations, by its results, the
 * keno_terminal_config rows, the audit rows, the printed lines and the insert.txt file that a
 * create leaves behind. A create or update answers with the station's number, which is positive,
 * or with a negative code that says why it did not fully succeed. Tests start from a Station whose
 * texts are accepted, change a field or two and send it through the store. The last test runs two
 * stores in two threads, to show that numbers and the single master of a location hold up when
 * stations are added at once.
 */
#include "PrintRecorder.h"

#include <administration/clsTerminalConfig.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The screen's texts for one station, by the names of the create and update arguments.
struct Station {
    // Left as they are, these describe a writer station at MAIN that is accepted. Empty texts such
    // as postStart are stored as no value.
    std::string ip = "10.0.0.5", gateway = "10.0.0.1", mask = "255.255.255.0", kenoType = "1", type = "W",
                parent = "10.0.0.2", seconds = "12", wagerType = "ST", place = "BAR", active = "A",
                drawerReports = "1", rng = "2", rngWhere = "2", location = "MAIN", prodMts = "", devMts = "",
                prodReports = "", devReports = "", postGame = "N", postStart = "", postShow = "",
                animations = "3", host = "bar-1", monitors = "1", enableScreen = "FALSE", speed = "G", heat = "10",
                sideBar = "N", standAlone = "N", printer = "E", board = "N", vcr = "N", topTen = "Y";
    // ownTerminal and logId say who makes the change and go into the audit row; they are not the
    // station being edited. mts is the log printer's host.
    std::string inkrolling = "N", logId = "41", ownTerminal = "3", mts = "";

    std::int32_t create(administration::clsTerminalConfig &store) const
    {
        return store.create_terminal(ip, gateway, mask, kenoType, type, parent, seconds, wagerType, place, active,
                                     drawerReports, rng, rngWhere, inkrolling, location, prodMts, devMts, prodReports,
                                     devReports, postGame, postStart, postShow, animations, host, monitors,
                                     enableScreen, speed, heat, sideBar, standAlone, printer, board, logId, ownTerminal,
                                     mts, vcr, topTen);
    }
    // The same texts as in create, with the station's number put in between rngWhere and
    // inkrolling. All arguments are strings, so two swapped ones would still compile; keep both
    // lists in the store's order.
    std::int32_t update(administration::clsTerminalConfig &store, const std::string &terminal) const
    {
        return store.Update_terminal(ip, gateway, mask, kenoType, type, parent, seconds, wagerType, place, active,
                                     drawerReports, rng, rngWhere, terminal, inkrolling, location, prodMts, devMts,
                                     prodReports, devReports, postGame, postStart, postShow, animations, host,
                                     monitors, enableScreen, speed, heat, sideBar, standAlone, printer, board, logId,
                                     ownTerminal, mts, vcr, topTen);
    }
};

class TerminalRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrintRecorder::install();
        // AutoGame 2 means no blower, so a change of the master's rng changes the ball draw
        // source. EAST gets no such row.
        db.exec("INSERT INTO keno_game_config (GameLocation, AutoGame) VALUES ('MAIN', 2)");
    }
    void TearDown() override { PrintRecorder::uninstall(); }

    // Looks a station up by number alone, whatever its location, so a test can also see a row that
    // the store refuses to touch.
    std::string column(long terminal, const std::string &name)
    {
        return vb::CStr(db.scalar("SELECT " + name + " FROM keno_terminal_config WHERE TerminalNum = ?", {terminal}));
    }
    long count(const std::string &sql) { return static_cast<long>(db.scalar(sql).integer()); }
    // Reads the statement that the last create left under the test database's home folder. A
    // missing file gives an empty text, so a test that wants the file to be absent asks the file
    // system.
    std::string insertFile()
    {
        std::ifstream file(db.homeFolder() / "debug" / "insert.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testsupport::TestDatabase db;
    administration::clsTerminalConfig store;
};

TEST_F(TerminalRows, CreateStoresTheRowAuditsItsOwnNumberAndLeavesTheStatementInInsertTxt)
{
    // Both texts carry quotes and must come back from the table letter for letter.
    Station station;
    station.place = "O'HARA'S BAR";
    station.host = "bar'1; DELETE FROM keno_terminal_config";
    const std::int32_t first = station.create(store);
    ASSERT_GT(first, 0);
    EXPECT_EQ(column(first, "TerminalLocation"), station.place);
    EXPECT_EQ(column(first, "HostName"), station.host);
    EXPECT_EQ(column(first, "NumOfSecondsBetweenBalls"), "12");
    // No filter is needed while the table holds one row; the second create comes later.
    EXPECT_TRUE(db.scalar("SELECT postgamescreenstart FROM keno_terminal_config").isNull()); // empty: no value
    EXPECT_EQ(column(first, "GameLocation"), "MAIN");
    // The audit row's note is the new number in its vb::Str form, while its TerminalNum is the
    // station that did the work. The printed line leaves the note empty.
    EXPECT_EQ(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'NT'").text(), vb::Str(first));
    EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"NT|41|3|MAIN|N|"});
    // The statement in the file is written out with its values, so each quote inside a text
    // appears doubled.
    EXPECT_NE(insertFile().find("'O''HARA''S BAR'"), std::string::npos);

    const std::int32_t second = station.create(store);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config"), 2);
}

// A location may have one row of type M. Retiring a station keeps its row, so a retired master
// still holds the place.
TEST_F(TerminalRows, OneMasterPerLocationRetiredOnesIncluded)
{
    Station master;
    master.type = "M";
    const std::int32_t first = master.create(store);
    ASSERT_GT(first, 0);
    // Retiring sets Active to N and audits as an update, type UT, with the approver's log id 40
    // instead of the 41 used elsewhere.
    ASSERT_EQ(store.delete_terminal(std::to_string(first), "MAIN", "40", "3"), 0);
    EXPECT_EQ(column(first, "Active"), "N");
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'UT' AND logid = 40 AND TerminalNum = 3 "
                    "AND notes = 'Retired Terminal = " + std::to_string(first) + "'"),
              1)
        << "the retirement's row names who approved it and where";
    // The first create left this file. It is removed so that its absence after the refused create
    // proves that no statement was written.
    std::filesystem::remove(db.homeFolder() / "debug" / "insert.txt");
    EXPECT_EQ(master.create(store), -3);
    EXPECT_FALSE(std::filesystem::exists(db.homeFolder() / "debug" / "insert.txt"));

    Station writer;
    const std::int32_t other = writer.create(store);
    writer.type = "M";
    EXPECT_EQ(writer.update(store, std::to_string(other)), -3);       // a second master
    EXPECT_EQ(master.update(store, std::to_string(first)), first);    // the master itself stays one
    master.location = "EAST";
    EXPECT_GT(master.create(store), 0);                               // another location has its own
    // Two masters are left: the retired one at MAIN and the one at EAST. The writer whose update
    // was refused kept its type.
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config WHERE TerminalType = 'M'"), 2);
}

TEST_F(TerminalRows, UpdateRefusesWhatItCannotChangeAndWritesNothing)
{
    Station station;
    const std::int32_t terminal = station.create(store);
    // The create wrote an audit row of its own, which would spoil the zero counts below.
    db.exec("DELETE FROM keno_trans_log");
    // The new host name makes a write visible: as long as the row says bar-1, nothing got through.
    Station changed = station;
    changed.host = "changed";
    // -4 means that number and location together match no row, -1 that a text is not the number it
    // must be, be it the station's id or a column.
    const struct {
        std::string terminal, location, seconds;
        std::int32_t result;
    } cases[] = {
        {"999", "MAIN", "12", -4},                         // no such terminal
        {std::to_string(terminal), "EAST", "12", -4},      // the number belongs to another location
        {std::to_string(terminal), "MAIN", "twelve", -1},  // a number column that is no number
        {"0 or 1=1", "MAIN", "12", -1},                    // a typed id that is no number
        {"", "MAIN", "12", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminal + "/" + c.location + "/" + c.seconds);
        // Both fields are set on every pass, so nothing carries over from the case before.
        changed.location = c.location;
        changed.seconds = c.seconds;
        EXPECT_EQ(changed.update(store, c.terminal), c.result);
        EXPECT_EQ(column(terminal, "HostName"), "bar-1");
        EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log"), 0);
    }
    // Pasted into a statement as text, this id would match every row; the station must stay
    // active.
    EXPECT_EQ(store.delete_terminal("0 or 1=1", "MAIN"), -1);
    EXPECT_EQ(column(terminal, "Active"), "A");
}

// Under the blower, AutoGame 1, the rng has no say in the draw, so the note says that the source
// stays. Without it, AutoGame 2 or 0, the rng switches the source between RNG and Manual.
TEST_F(TerminalRows, UpdateNotesSayWhatTheRngChangeMeansForTheBallDrawSource)
{
    // The notes say too what changed, from what to what.
    const struct {
        // Example: stored 2, new 1 and AutoGame 2 gives "Ball Draw Source = RNG (was Manual)" and
        // "rng from 2 to 1". A stored " 1 " counts as 1, so saving 1 is no change.
        const char *name;
        std::string storedRng, newRng, autoGame, message, changed;
    } cases[] = {
        {"kept", "2", "2", "1", "RNG did not Change.", "nothing changed"},
        {"kept, blanks around the stored value", " 1 ", "1", "2", "RNG did not Change.", "nothing changed"},
        {"on under the blower", "2", "1", "1", "RNG turned on Ball Draw Source still = Auto Blower", "rng from 2 to 1"},
        {"off under the blower", "1", "2", "1", "RNG turned off Ball Draw Source still = Auto Blower",
         "rng from 1 to 2"},
        {"on without the blower", "2", "1", "2", "Ball Draw Source = RNG (was Manual)", "rng from 2 to 1"},
        {"on with a new site's value", "2", "1", "0", "Ball Draw Source = RNG (was Manual)", "rng from 2 to 1"},
        {"off without the blower", "1", "2", "2", "Ball Draw Source = Manual (was RNG)", "rng from 1 to 2"},
    };
    Station station;
    // The messages are about the master station, since it is the master's rng that decides the
    // source.
    station.type = "M";
    const std::int32_t terminal = station.create(store);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM keno_trans_log");
        PrintRecorder::lines().clear();
        // Needs no filter, as this test has a single station.
        db.exec("UPDATE keno_terminal_config SET rng = ?", {c.storedRng});
        db.exec("UPDATE keno_game_config SET AutoGame = ?", {std::stoll(c.autoGame)});
        station.rng = c.newRng;
        ASSERT_EQ(station.update(store, " " + std::to_string(terminal) + " "), terminal);
        // The audit note names the station, what changed and the message; the printer gets the
        // message alone. The blanks around the number sent are ignored, and the result is the
        // plain number.
        EXPECT_EQ(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'UT'").text(),
                  "Updated Terminal = " + vb::Str(terminal) + "  " + c.changed + ". " + c.message);
        EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"UT|41|3|MAIN|N|" + c.message});
        EXPECT_EQ(column(terminal, "rng"), c.newRng);
    }
}

TEST_F(TerminalRows, AFailedAuditRowKeepsTheChangeAndPrintsNothing)
{
    Station station;
    const std::int32_t terminal = station.create(store);
    db.exec("DROP TABLE keno_trans_log");
    PrintRecorder::lines().clear();
    // The caller gets -2 and not the new number, although the row was added: the count below is 2.
    EXPECT_EQ(station.create(store), -2);
    station.host = "changed";
    EXPECT_EQ(station.update(store, std::to_string(terminal)), -2);
    EXPECT_EQ(column(terminal, "HostName"), "changed");
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config"), 2);
    EXPECT_TRUE(PrintRecorder::lines().empty());
}

// Only a whole number, with or without blanks around it, counts as an id; "1.5" is refused. As the
// method returns a recordset it has no code to give, so a bad id raises an error, while a wrong
// location just finds nothing.
TEST_F(TerminalRows, FindReadsTheLocationsRowAndRefusesATypedIdThatIsNoNumber)
{
    Station station;
    const std::int32_t terminal = station.create(store);
    EXPECT_EQ(store.find_terminal(" " + std::to_string(terminal) + " ", "MAIN").RecordCount(), 1);
    EXPECT_EQ(store.find_terminal(std::to_string(terminal), "EAST").RecordCount(), 0);
    for (const std::string typed : {"", "1 or 1=1", "1.5"}) {
        SCOPED_TRACE(typed);
        try {
            store.find_terminal(typed, "MAIN");
            FAIL() << "no error raised";
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.source(), "clsTerminalConfig.find_terminal");
        }
    }
}

TEST_F(TerminalRows, ALogPrinterHostThatIsDownStopsCreateAndUpdateBeforeTheyWrite)
{
    Station station;
    const std::int32_t terminal = station.create(store);
    // Set after the first create, which had to succeed with the empty host.
    station.mts = "127.0.0.1:" + std::to_string(testsupport::freeTcpPort());
    station.host = "changed";
    EXPECT_THROW(station.create(store), platform::ComError);
    EXPECT_THROW(station.update(store, std::to_string(terminal)), platform::ComError);
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config"), 1);
    EXPECT_EQ(column(terminal, "HostName"), "bar-1");
}

// Fails if two stores could take the same next number, or if both could find the location without
// a master and add one.
TEST_F(TerminalRows, TwoStationsAddingAtOnceEachGetTheirOwnNumberAndOneMaster)
{
    constexpr int kPerStation = 5;
    // Each thread fills only the vectors at its own index, so no lock is needed; the main thread
    // reads them after both joins.
    std::array<std::vector<std::int32_t>, 2> numbers;
    std::array<std::vector<std::int32_t>, 2> masters;
    const auto work = [&](int station) {
        // Each thread has its own store, as two stations would.
        administration::clsTerminalConfig own;
        Station row;
        // Terminal 1 or 2 in the audit row tells later which thread a number belongs to.
        row.ownTerminal = std::to_string(station + 1);
        for (int i = 0; i < kPerStation; ++i)
            numbers[station].push_back(row.create(own));
        row.type = "M";
        masters[station].push_back(row.create(own));
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    std::set<std::int32_t> distinct;
    for (int station = 0; station < 2; ++station) {
        for (const std::int32_t number : numbers[station]) {
            ASSERT_GT(number, 0);
            distinct.insert(number);
            // Finds the audit row by the number in its note: it must name the terminal that was
            // given that number, so no two calls mixed up their results.
            EXPECT_EQ(db.scalar("SELECT TerminalNum FROM keno_trans_log WHERE Trans_Type = 'NT' AND notes = ?",
                                {vb::Str(number)})
                          .integer(),
                      station + 1);
        }
    }
    // Five numbers from each thread, ten in all, and none given twice.
    EXPECT_EQ(distinct.size(), 2u * kPerStation);
    // Either thread may win, so the results are compared without order. The winner's number cannot
    // be foretold and is replaced by 1; the loser keeps -3, the code for a second master.
    const std::multiset<std::int32_t> outcomes{masters[0][0] > 0 ? 1 : masters[0][0],
                                               masters[1][0] > 0 ? 1 : masters[1][0]};
    EXPECT_EQ(outcomes, (std::multiset<std::int32_t>{-3, 1}));
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config WHERE TerminalType = 'M'"), 1);
}

} // namespace
