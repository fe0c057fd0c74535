// The numbers reserved for tickets and never given to one, as the end of day names them.
#include "PurgewellFixture.h"

#include <Purgewell/ReservedNumbers.h>

#include <sstream>

namespace {

using purgewell::detail::NumberRange;

// The notes of reserved numbers in a day's file, in the order printed.
std::vector<std::string> reservedNotesIn(const std::string &file)
{
    std::vector<std::string> notes;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" reserved and not used: ") != std::string::npos)
            notes.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
    return notes;
}

} // namespace

TEST(ReservedNumbers, TheUnusedNumbersAreEachBlocksGapsJoinedWhereTheyTouch)
{
    const struct {
        const char *name;
        std::vector<NumberRange> blocks;
        std::vector<std::int64_t> used;
        std::vector<NumberRange> unused;
    } cases[] = {
        {"no blocks", {}, {1, 2}, {}},
        {"a block wholly used", {{1, 3}}, {1, 2, 3}, {}},
        {"a block never used", {{1, 100}}, {}, {{1, 100}}},
        {"gaps at the start, in the middle and at the end", {{1, 10}}, {3, 5, 6}, {{1, 2}, {4, 4}, {7, 10}}},
        {"numbers used outside every block", {{11, 20}}, {1, 5, 10, 21, 25}, {{11, 20}}},
        {"blocks that touch", {{1, 10}, {11, 20}}, {5}, {{1, 4}, {6, 20}}},
        {"blocks apart", {{1, 10}, {21, 30}}, {10, 21}, {{1, 9}, {22, 30}}},
        {"a block's first and last used", {{101, 200}}, {101, 200}, {{102, 199}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(purgewell::detail::unusedNumbers(c.blocks, c.used), c.unused);
    }
}

TEST(ReservedNumbers, TheNotesNameRangesAndLoneNumbersAndGoOnUnderTheirHeading)
{
    purgewell::detail::ReservedNotUsed none;
    EXPECT_TRUE(purgewell::detail::reservedNotUsedNotes(none).empty());

    purgewell::detail::ReservedNotUsed some{{{101, 199}, {202, 202}, {204, 300}}, {{2, 100}}};
    EXPECT_EQ(purgewell::detail::reservedNotUsedNotes(some),
              (std::vector<std::string>{"Ticket numbers reserved and not used: 101-199, 202, 204-300",
                                        "Saved ticket numbers reserved and not used: 2-100"}));

    // A day of many host starts: every range once, in order, over notes of one line each.
    purgewell::detail::ReservedNotUsed many;
    for (std::int64_t block = 0; block < 40; ++block)
        many.tickets.push_back({100000 + block * 100 + 2, 100000 + block * 100 + 99});
    const std::vector<std::string> notes = purgewell::detail::reservedNotUsedNotes(many);
    ASSERT_GT(notes.size(), 1u);
    std::string ranges;
    for (const std::string &note : notes) {
        const std::string heading = "Ticket numbers reserved and not used: ";
        ASSERT_EQ(note.rfind(heading, 0), 0u) << note;
        EXPECT_LE(note.size(), heading.size() + 80) << note;
        ranges += (ranges.empty() ? "" : ", ") + note.substr(heading.size());
    }
    std::string expected;
    for (const NumberRange &range : many.tickets)
        expected += (expected.empty() ? "" : ", ") + std::to_string(range.first) + "-" + std::to_string(range.last);
    EXPECT_EQ(ranges, expected);
}

// A1's day: two host starts, each leaving the rest of its block, and its saved tickets' block; B2's
// block lies between A1's and is used whole. Each day end names its own location's numbers that
// no row carries, once.
TEST_F(PurgewellTest, EndOfDayNamesTheNumbersOfItsLocationsBlocksThatNoTicketCarries)
{
    addLocation("B2");
    const auto sold = [this](long long number, const std::string &location) {
        m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
                  "values (12, ?, ?, 1, 'F')",
                  {number, location});
    };
    reservedBlock("keno_parent", 1, 100);
    sold(1, kLocation);
    sold(2, kLocation);
    sold(50, "B2"); // a row numbered without a reservation: the number is carried all the same
    reservedBlock("keno_parent", 101, 100, "B2");
    for (long long number = 101; number <= 200; ++number)
        sold(number, "B2");
    reservedBlock("keno_parent", 201, 100);
    sold(201, kLocation);
    sold(205, kLocation);
    reservedBlock("keno_parent_saved", 1, 100);
    m_db.exec("insert into keno_parent_saved (SeqNumber, NumberOfGames, GameLocation, LogId, TicketType) "
              "values (1, 1, 'A1', 5, 'S')");
    // A block an earlier day end named is not named again.
    reservedBlock("keno_parent", 401, 100);
    m_db.exec("update keno_ticket_number_block set DayEnded = 40 where FirstNumber = 401");

    const std::string folder = (m_home / "translog").string() + "/";
    EXPECT_EQ(code("EndOfDay", {"3", "6", "", "N", "B2"}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(folder + "B2~41.txt")), std::vector<std::string>{});
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(folder + "A1~41.txt")),
              (std::vector<std::string>{"Ticket numbers reserved and not used: 3-49, 51-100, 202-204, 206-300",
                                        "Saved ticket numbers reserved and not used: 2-100"}));
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where DayEnded = 41"), 4);

    // The next day, wagering switched back on: a new host start's block alone.
    m_db.exec("update keno_game_config set ShutdownGame = 'N'");
    reservedBlock("keno_parent", 301, 100);
    sold(301, kLocation);
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(folder + "A1~42.txt")),
              std::vector<std::string>{"Ticket numbers reserved and not used: 302-400"});
    // A day whose blocks are used whole names nothing.
    m_db.exec("update keno_game_config set ShutdownGame = 'N'");
    reservedBlock("keno_parent", 501, 2);
    sold(501, kLocation);
    sold(502, kLocation);
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(folder + "A1~43.txt")), std::vector<std::string>{});
}

// A site database brought up to date has its record of reservations once a ticket server reserved
// numbers on it: until then its day end has nothing to name.
TEST_F(PurgewellTest, EndOfDayOnASiteWithoutTheRecordOfReservationsNamesNothing)
{
    m_db.exec("drop table keno_ticket_number_block");
    m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
              "values (12, 7, 'A1', 1, 'F')");
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(m_home / "translog" / "A1~41.txt")), std::vector<std::string>{});
}

// After a crash of the database server the numbering goes on past numbers no block was recorded for
// (PostgreSQL's sequence skips the values it had logged ahead): the day end names them with the
// blocks' unused numbers, those between the day's blocks and those just below its first, but not a
// number a row carries, one the day's file shows printed, or one of another location's block.
TEST_F(PurgewellTest, EndOfDayNamesTheNumbersNoBlockHoldsThatNothingCarries)
{
    addLocation("B2");
    const auto sold = [this](long long number, const std::string &location) {
        m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
                  "values (12, ?, ?, 1, 'F')",
                  {number, location});
    };
    // The day before: named by its day end.
    reservedBlock("keno_parent", 101, 100);
    m_db.exec("update keno_ticket_number_block set DayEnded = 40 where FirstNumber = 101");
    // 201-232 lost with the crash; then this day's blocks, B2's among them, and 433-440 lost too.
    reservedBlock("keno_parent", 233, 100);
    sold(233, kLocation);
    sold(234, kLocation);
    reservedBlock("keno_parent", 333, 100, "B2");
    sold(435, "B2"); // numbered without a reservation
    reservedBlock("keno_parent", 441, 100);
    for (long long number = 441; number <= 539; ++number)
        sold(number, kLocation);
    // Sales whose rows are missing: their lines are named as such, their numbers were used.
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    for (const char *ticket : {"436", "540"})
        printer->call("PrintTrans", {"CT", "10:59:00", "5", "12", kLocation, "N", "10", "12", ticket, "1", "2", ""});
    // Saved tickets: a block below, 2-10 in none, and the day's block used whole.
    reservedBlock("keno_parent_saved", 1, 1);
    m_db.exec("update keno_ticket_number_block set DayEnded = 40 where NumberedTable = 'keno_parent_saved'");
    reservedBlock("keno_parent_saved", 11, 1);
    m_db.exec("insert into keno_parent_saved (SeqNumber, NumberOfGames, GameLocation, LogId, TicketType) "
              "values (11, 1, 'A1', 5, 'S')");

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(m_home / "translog" / "A1~41.txt")),
              (std::vector<std::string>{"Ticket numbers reserved and not used: 201-232, 235-332, 433-434, 437-440",
                                        "Saved ticket numbers reserved and not used: 2-10"}));

    // The next day's first block follows this day's: nothing below it is named again.
    m_db.exec("update keno_game_config set ShutdownGame = 'N'");
    reservedBlock("keno_parent", 541, 1);
    sold(541, kLocation);
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(reservedNotesIn(readFile(m_home / "translog" / "A1~42.txt")), std::vector<std::string>{});
}
