// The bytes Inkroll leaves in the daily transaction file and sends to the log printer.
#include "InkrollFixture.h"

#include <Inkroll/clsPrint.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <spool/Spool.h>
#include <testsupport/LocalZone.h>
#include <testsupport/MovedClocks.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using inkroll::clsPrint;
using platform::ComError;
using platform::Variant;

namespace {

std::string blanks(std::size_t n)
{
    return std::string(n, ' ');
}

// Raises the error and says which; fails the test when nothing is raised.
ComError raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ComError &error) {
        return error;
    }
    ADD_FAILURE() << "no error raised";
    return ComError(0, "", "");
}

} // namespace

using InkrollPrint = InkrollFixture;

TEST_F(InkrollPrint, TransactionLinesOfEachFamilyByteForByte)
{
    const struct {
        const char *family;
        std::vector<std::string> args; // from pstrTransType on; the first six always given
        std::string expected;           // after the heading
    } cases[] = {
        {"sale", {"CT", "14:22:07", "0007", "0012", "A1", "N", "15", "0012", "1234", "1", "5"},
         "0012  CT    14:22:07 0007     15      1        $5.00           1234" + kOwnEnd},
        {"hand pay, numbers with their leading blank, negative amount, notes",
         {"HP", "09:05:00", " 12", " 3", "A1", "N", " 7", " 3", " 88", " 1", "-3.5", "Manager 0009"},
         "   3  HP    09:05:00   12      7      1      ($3.50)             88" + kOwnEnd + "Notes" + kOwnEnd +
             "Manager 0009" + kOwnEnd},
        {"game row without a ticket", {"OG", "14:30:00", "7", "1", "A1", "N", "1234"},
         "   1  OG    14:30:00    7   1234" + blanks(35) + kOwnEnd},
        {"cash, grouped amount", {"FI", "10:00:00", "7", "12", "A1", "N", "", "", "", "", "1234.5"},
         "  12  FI    10:00:00    7" + blanks(14) + "    $1,234.50" + blanks(15) + kOwnEnd},
        {"administrative row: blank amount, notes keep their leading blanks",
         {"UW", "14:31:00", "9", "2", "A1", "N", "", "", "", "", "  ", "  writer 12 level 300"},
         "   2  UW    14:31:00    9" + blanks(42) + kOwnEnd + "Notes" + kOwnEnd + "  writer 12 level 300" + kOwnEnd},
        {"notes of blanks print nothing below", {"NR", "14:32:00", "7", "1", "A1", "N", "1234", "", "", "", "", "   "},
         "   1  NR    14:32:00    7   1234" + blanks(35) + kOwnEnd},
        {"a twelve-hour time widens the line instead of being cut",
         {"CT", "2:22:07 PM", "7", "12", "A1", "N", "15", "12", "1234", "1", "5"},
         "  12  CT   2:22:07 PM    7     15      1        $5.00           1234" + kOwnEnd},
        {"only the six required", {"LO", "18:00:00", "7", "12", "A1", "N"},
         "  12  LO    18:00:00    7" + blanks(42) + kOwnEnd},
    };
    testsupport::setLocalClock(2026, 12, 12, 14, 22, 7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        std::vector<std::string> a = c.args;
        a.resize(12);
        clsPrint print;
        EXPECT_EQ(print.PrintTrans(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]), "");
        // Each line's date stands between its code and its time.
        EXPECT_EQ(dayFile(), kTransHeading + c.expected.substr(0, kLineDateAt) + "12/12/2026 " +
                                 c.expected.substr(kLineDateAt));
    }
}

// A line prints the date its time was read on: the day it is printed, unless the time was read just
// before midnight and printed after it, or read on a clock a little ahead just after midnight and
// printed before it.
TEST_F(InkrollPrint, ALinePrintsTheDateItsTimeWasReadOn)
{
    const struct {
        int printedDay, printedHour, printedMinute, printedSecond;
        const char *time;
        const char *date;
    } cases[] = {
        {12, 14, 22, 7, "14:22:05", "12/12/2026"},
        {12, 0, 0, 2, "23:59:59", "12/11/2026"},
        {12, 23, 59, 58, "00:00:05", "12/13/2026"},
        {31, 23, 59, 59, "00:00:01", "01/01/2027"},
        {12, 2, 0, 0, "14:30:00", "12/11/2026"},  // half a day ahead of the printing: the day before's
        {12, 14, 0, 0, "01:00:00", "12/12/2026"},  // thirteen hours behind it: still the day's
        {12, 0, 0, 2, "11:59:59 PM", "12/12/2026"}, // no "HH:MM:SS": the printing day's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.time) + " printed on day " + std::to_string(c.printedDay));
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        testsupport::setLocalClock(2026, 12, c.printedDay, c.printedHour, c.printedMinute, c.printedSecond);
        clsPrint().PrintTrans("CT", c.time, "7", "12", "A1", "N", "15", "12", "1234", "1", "5");
        EXPECT_EQ(dayFile().substr(kTransHeading.size() + kLineDateAt, 10), c.date);
    }
}

TEST_F(InkrollPrint, DayFileIsNamedByTrimmedLocationAndTheNumberOfItsConfigurationRow)
{
    m_database.exec("insert into keno_game_config (GameLocation, TransLogNum) values ('B2', -4)");
    const struct {
        const char *location;
        const char *file;
    } cases[] = {
        {"A1", "A1~3.txt"},
        {"B2", "B2~-4.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        clsPrint().PrintTrans("CT", "14:22:07", "7", "12", c.location, "N");
        EXPECT_EQ(dayFile(c.file).substr(0, kTransHeading.size()), kTransHeading);
    }
    // A location without its configuration row (the row is looked up with the location as given)
    // has no day's file: the line is refused and no file of its own is made.
    for (const char *location : {"ZZ", " A1 ", " A1", "5", "1.5", "true", "A1~"}) {
        SCOPED_TRACE(location);
        const auto before = std::distance(std::filesystem::directory_iterator(m_home / "translog"),
                                          std::filesystem::directory_iterator());
        const ComError error = raised([&] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", location, "N"); });
        EXPECT_EQ(error.number(), 3021);
        EXPECT_EQ(error.source(), "clsPrint.PrintTrans");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_home / "translog"),
                                std::filesystem::directory_iterator()),
                  before);
    }
    // Each call appends under a heading of its own.
    clsPrint().PrintTrans("VT", "14:23:00", "7", "12", "A1", "N");
    const std::string file = dayFile();
    EXPECT_EQ(file.find(kTransHeading, 1), kTransHeading.size() + kTransLineWidth + kOwnEnd.size());
}

TEST_F(InkrollPrint, ALocationThatWouldLeaveTheFolderIsRefusedAndWritesNothing)
{
    const ComError error = raised([] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "../A1", "N"); });
    EXPECT_EQ(error.number(), 52);
    EXPECT_EQ(error.source(), "clsPrint.PrintTrans");
    EXPECT_FALSE(std::filesystem::exists(m_home / "A1~0.txt"));
}

TEST_F(InkrollPrint, PrintsOnTheLogPrinterOnlyForExactlyY)
{
    const struct {
        const char *inkrolling;
        bool printed;
    } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"", false}, {" Y", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inkrolling);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        const std::size_t before = jobs().size();
        clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", c.inkrolling, "15", "12", "1234", "1", "5", "note");
        const std::vector<std::string> after = jobs();
        ASSERT_EQ(after.size(), before + (c.printed ? 1 : 0));
        if (c.printed) { // the printer gets the very bytes of the file
            EXPECT_EQ(after.back(), dayFile());
        }
        EXPECT_EQ(dayFile().size(), kTransHeading.size() + kTransLineWidth + 3 * kOwnEnd.size() + 5 + 4);
    }
}

TEST_F(InkrollPrint, WithoutAnInkrollerQueueTheDefaultPrinterTakesTheJobAndWithoutBothNothingIsWritten)
{
    std::filesystem::remove_all(m_spool / "Inkroller");
    const ComError error = raised([] { clsPrint().PrintWinnersHeading("15", "A1", "Y"); });
    EXPECT_EQ(error.number(), 68);
    EXPECT_EQ(error.description(), "Device unavailable");
    EXPECT_EQ(error.source(), "clsPrint.PrintWinnersHeading");
    EXPECT_EQ(dayFile(), "");

    std::filesystem::create_directories(m_spool / "Backroom");
    platform::setDefaultPrinter("Backroom");
    clsPrint().PrintWinnersHeading("15", "A1", "Y");
    EXPECT_EQ(jobs("Backroom"), std::vector<std::string>{"Winners for Game Number 15" + kOwnEnd});
    EXPECT_EQ(dayFile(), "Winners for Game Number 15" + kOwnEnd);

    // Once the machine has an Inkroller again, the log goes there and not to the default printer.
    std::filesystem::create_directories(m_spool / "Inkroller");
    clsPrint().PrintWinnersHeading("16", "A1", "Y");
    EXPECT_EQ(jobs(), std::vector<std::string>{"Winners for Game Number 16" + kOwnEnd});
    EXPECT_EQ(jobs("Backroom").size(), 1u);
}

TEST_F(InkrollPrint, AnAmountThatIsNoNumberFailsTheCallAndLeavesNoHalfWrittenLines)
{
    const ComError error =
        raised([] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", "Y", "15", "12", "1234", "1", "abc"); });
    EXPECT_EQ(error.number(), 13);
    EXPECT_EQ(error.description(), "Type mismatch");
    EXPECT_EQ(error.source(), "clsPrint.PrintTrans");
    EXPECT_EQ(dayFile(), "");
    EXPECT_TRUE(jobs().empty());
}

// A caller's text is printed only as a station would send it: a line break would add a line of
// the caller's making to the day's log, a NUL cut it short on the printer, an over-long text fill
// the log. Each is refused with its number before anything reaches the file or the printer.
TEST_F(InkrollPrint, ArgumentsOutsideTheirRulesAreRefusedAndNothingIsPrinted)
{
    const std::string nul("Y\0", 2);
    const platform::Recordset forgedWinner(
        {"terminalnum", "seqnumber", "absgamenumber", "numberofgames", "tickettype", "won", "total"},
        {{12, 1234, 1, 1, "S\r\nForged", 5, 5}});
    const struct {
        const char *name;
        std::function<void()> call;
        long number;
    } cases[] = {
        {"notes with a line break",
         [] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", "Y", "15", "12", "1234", "1", "2",
                                    "ok\r\n  12 PT    14:22:08     7     15      1       $9,999.00 1234"); },
         5},
        {"notes of 1001 characters",
         [] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", "Y", "", "", "", "", "", std::string(1001, 'n')); },
         5},
        {"trans type with a NUL", [] { clsPrint().PrintTrans(std::string("CT\0x", 4), "14:22:07", "7", "12", "A1", "Y"); }, 5},
        {"log id of 256 characters", [] { clsPrint().PrintTrans("CT", "14:22:07", std::string(256, '7'), "12", "A1", "Y"); }, 5},
        {"inkrolling with a NUL", [nul] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", nul); }, 5},
        {"inkrolling with a line break", [] { clsPrint().PrintDrawerReport("A1", "Y\n"); }, 5},
        {"empty location", [] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "", "Y"); }, 52},
        {"location of 21 characters", [] { clsPrint().PrintTrans("CT", "14:22:07", "7", "12", std::string(21, 'A'), "Y"); }, 52},
        {"location with a line break", [] { clsPrint().PrintDrawerReport("A1\n", "Y"); }, 52},
        {"location ..", [] { clsPrint().PrintDrawerReport("..", "Y"); }, 52},
        {"heading with a line break", [] { clsPrint().PrintWinnersHeading("15\r\nx", "A1", "Y"); }, 5},
        {"winner's row with a line break", [forgedWinner] { clsPrint().PrintWinners(forgedWinner, "A1", "Y"); }, 5},
        {"totals with a line break",
         [] { clsPrint().PrintGameTotals("15", "1", "1", "0", "0", "0", "0", "1\n", "A1", "Y"); }, 5},
        {"totals' flag with a NUL",
         [] { clsPrint().PrintGameTotals("15", "1", "1", "0", "0", "0", "0", "1", "A1", "Y", std::string("RE\0", 3)); }, 5},
        {"ball draw with a line break", [] { clsPrint().PrintBallDraw("1,2\r\n3", 3, "A1", "Y"); }, 5},
        {"balls drawn beyond 80", [] { clsPrint().PrintBallDraw("1,2,3", 81, "A1", "Y"); }, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ComError error = raised(c.call);
        EXPECT_EQ(error.number(), c.number) << error.description();
        for (const auto &file : std::filesystem::directory_iterator(m_home / "translog"))
            EXPECT_EQ(std::filesystem::file_size(file.path()), 0u) << file.path();
        EXPECT_TRUE(jobs().empty());
    }
}

TEST_F(InkrollPrint, FoldersComeFromTheIniFileAndAMissingFolderFailsEveryCallBeforeAnyPrinting)
{
    const std::filesystem::path elsewhere = m_home / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    core::WriteIniValue(core::iniFile().string(), "General", "TranslogPath", elsewhere.string() + "/");
    clsPrint().PrintWinnersHeading("15", "A1", "N");
    EXPECT_EQ(read(elsewhere / "A1~3.txt"), "Winners for Game Number 15" + kOwnEnd);

    core::WriteIniValue(core::iniFile().string(), "General", "TranslogPath", (m_home / "missing").string() + "/");
    const std::vector<std::function<void(clsPrint &)>> calls = {
        [](clsPrint &p) { p.PrintTrans("CT", "14:22:07", "7", "12", "A1", "Y"); },
        [](clsPrint &p) { p.PrintWinnersHeading("15", "A1", "Y"); },
        [](clsPrint &p) { p.PrintGameTotals("15", "1", "1", "", "", "", "", "1", "A1", "Y"); },
        [](clsPrint &p) { p.PrintBallDraw("1,2", 2, "A1", "Y"); },
        [](clsPrint &p) { p.PrintDrawerReport("A1", "Y"); },
        [](clsPrint &p) {
            p.PrintWinners(platform::Recordset({"terminalnum", "seqnumber", "absgamenumber", "numberofgames",
                                                "tickettype", "won", "total"},
                                               {{1, 2, 3, 1, "S", 5, 5}}),
                           "A1", "Y");
        },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        clsPrint print;
        const ComError error = raised([&] { calls[i](print); });
        EXPECT_EQ(error.number(), 76);
        EXPECT_EQ(error.description(), "Path not found");
        EXPECT_EQ(error.source().rfind("clsPrint.Print", 0), 0u) << error.source();
    }
    EXPECT_TRUE(jobs().empty());
}

TEST_F(InkrollPrint, SettingsWrittenOverInPlaceCountFromTheNextCall)
{
    // Two folders whose names are as long as each other: the file keeps its size and its inode.
    const std::filesystem::path first = m_home / "logs-1", second = m_home / "logs-2";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const auto writeIni = [&](const std::filesystem::path &folder) {
        std::ofstream(core::iniFile(), std::ios::trunc) << "[General]\r\nTranslogPath=" << folder.string() << "/\r\n";
    };
    writeIni(first);
    // Written long ago as far as its time says, so what was read from it is kept.
    std::filesystem::last_write_time(core::iniFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    clsPrint().PrintWinnersHeading("15", "A1", "N");
    clsPrint().PrintWinnersHeading("16", "A1", "N");
    writeIni(second);
    clsPrint().PrintWinnersHeading("17", "A1", "N");
    EXPECT_EQ(read(first / "A1~3.txt"),
              "Winners for Game Number 15" + kOwnEnd + "Winners for Game Number 16" + kOwnEnd);
    EXPECT_EQ(read(second / "A1~3.txt"), "Winners for Game Number 17" + kOwnEnd);
}

TEST_F(InkrollPrint, WinnersAreMarkedWhenTheTicketStillHasGamesAfterTheLastClosedGame)
{
    m_database.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values "
                    "(99, 99, 'A1', 'C'), (100, 100, 'A1', 'C'), (101, 101, 'A1', 'O'), (500, 500, 'B2', 'C')");
    // Names in another case, the two amounts without a usable name: they are read by position.
    const platform::Recordset winners(
        {"TerminalNum", "SeqNumber", "AbsGameNumber", "NumberOfGames", "TicketType", "", "sum(x)"},
        {
            {12, 1234, 100, 1, "S", 5, 5},                 // single game of the last closed game
            {12, 1235, 100, 10, "S", 12.5, 25.0},          // ten games bought for it
            {3, 77, 99, 3, "P", "1234.5", "2000"},         // parlay with a game to come
            {3, 78, 100, 2, "D", 0.005, 1.005},            // daily double with a game to come
            {3, 79, 96, 5, "S", 1, 1},                     // multi-game ending with the last closed game
            {3, 80, 99, 2, "P", 1, 1},                     // parlay ending with it
            {123456, 123456789012LL, 100, 2, "L", -2, -2}, // wider than the columns are
        });
    clsPrint print;
    print.PrintWinnersHeading("15", "A1", "Y");
    EXPECT_EQ(print.PrintWinners(winners, "A1", "Y"), "");
    const std::string expectedWinners =
        "    12" " " "              1234" " " "             $5.00" " " "             $5.00" + kCrLf +
        "    12" " " "              1235" " " "            $12.50" " " "            $25.00" "   M" + kCrLf +
        "     3" " " "                77" " " "         $1,234.50" " " "         $2,000.00" "   P" + kCrLf +
        "     3" " " "                78" " " "             $0.01" " " "             $1.01" "   D" + kCrLf +
        "     3" " " "                79" " " "             $1.00" " " "             $1.00" + kCrLf +
        "     3" " " "                80" " " "             $1.00" " " "             $1.00" + kCrLf +
        "123456" " " "      123456789012" " " "           ($2.00)" " " "           ($2.00)" "   M" + kCrLf;
    EXPECT_EQ(dayFile(), "Winners for Game Number 15" + kOwnEnd + expectedWinners);
    EXPECT_EQ(jobs(), (std::vector<std::string>{"Winners for Game Number 15" + kOwnEnd, expectedWinners}));
    EXPECT_TRUE(m_events.empty());
}

TEST_F(InkrollPrint, WithoutAClosedGameEveryWinnerIsMarkedAndTheSystemLogSaysWhy)
{
    const platform::Recordset winners(
        {"terminalnum", "seqnumber", "absgamenumber", "numberofgames", "tickettype", "won", "total"},
        {{12, 1234, 1, 1, "S", 5, 5}});
    clsPrint().PrintWinners(winners, "A1", "N");
    EXPECT_EQ(dayFile(), "    12" " " "              1234" " " "             $5.00" " " "             $5.00" "   M" + kCrLf);
    EXPECT_EQ(m_events, std::vector<std::string>{" 94 Invalid use of Null"});
}

TEST_F(InkrollPrint, AnEmptyWinnersListFailsAndWritesNothing)
{
    const ComError error = raised([] {
        clsPrint().PrintWinners(platform::Recordset({"terminalnum", "seqnumber", "absgamenumber", "numberofgames",
                                                     "tickettype", "won", "total"},
                                                    {}),
                                "A1", "N");
    });
    EXPECT_EQ(error.number(), 3021);
    EXPECT_EQ(error.source(), "clsPrint.PrintWinners");
    EXPECT_EQ(dayFile(), "");
}

TEST_F(InkrollPrint, GameTotalsByteForByte)
{
    const std::string totals = "Ticket Count = " + blanks(18) + "12" + kCrLf +
                               "Paid =         " + blanks(13) + "($4.50)" + kCrLf +
                               "Paid Count =   " + blanks(19) + "2" + kCrLf +
                               "Void =         " + blanks(15) + "$0.00" + kCrLf +
                               "Void Count =   " + blanks(19) + "0" + kCrLf;
    const std::string reEvaluation = "Re Evaluation following an Edit Ball Draw. " + kOwnEnd;
    const struct {
        const char *name;
        std::string handle;
        std::string net;
        std::string flag;
        std::string expected;
    } cases[] = {
        {"plain", "1234.5", "1230", "",
         "Game Number =  " + blanks(18) + "15" + kCrLf + "Handle =       " + blanks(11) + "$1,234.50" + kCrLf + totals +
             "Net =          " + blanks(11) + "$1,230.00" + kCrLf},
        {"re-evaluation", " 60", "-1.5", "RE",
         reEvaluation + "Game Number =  " + blanks(18) + "15" + kCrLf + "Handle =       " + blanks(14) + "$60.00" +
             kCrLf + totals + "Net =          " + blanks(13) + "($1.50)" + kCrLf},
        {"lower-case flag, blank handle stays blank", "  ", "0", "re",
         "Game Number =  " + blanks(18) + "15" + kCrLf + "Handle =       " + blanks(20) + kCrLf + totals +
             "Net =          " + blanks(15) + "$0.00" + kCrLf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        EXPECT_EQ(clsPrint().PrintGameTotals("15", c.handle, "12", "-4.5", "2", "0", "0", c.net, "A1", "N", c.flag), "");
        EXPECT_EQ(dayFile(), c.expected);
    }
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). A line of that hour says which run it was printed in, at its end,
// where it moves none of the columns; a line of any other hour is as it always was.
TEST_F(InkrollPrint, ALineOfTheRepeatedHourNamesItsRun)
{
    const testsupport::LocalZone newYork("America/New_York");
    const struct {
        int minutesFromHalfPastMidnight; // of daylight time
        const char *time;
        const char *mark;
    } cases[] = {
        {70, "01:39:50", " (UTC-04:00)"},
        {130, "01:39:50", " (UTC-05:00)"},
        {130, "00:59:50", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.minutesFromHalfPastMidnight) + " " + c.time);
        testsupport::MovedClocks clocks(2026, 11, 1, 0, 30, 0);
        clocks.pass(std::chrono::minutes(c.minutesFromHalfPastMidnight));
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        clsPrint().PrintTrans("CT", c.time, "7", "12", "A1", "N", "15", "12", "1234", "1", "5");
        const std::string line = dayFile().substr(kTransHeading.size());
        EXPECT_EQ(line.substr(kLineDateAt, 10), "11/01/2026") << line;
        EXPECT_EQ(line.size(), kTransLineWidth + std::string(c.mark).size() + kOwnEnd.size()) << line;
        EXPECT_EQ(line.substr(kTransLineWidth - 4), "1234" + std::string(c.mark) + kOwnEnd) << line;
    }
    testsupport::MovedClocks clocks(2026, 11, 1, 0, 30, 0);
    clocks.pass(std::chrono::minutes(130));
    std::filesystem::remove(m_home / "translog" / "A1~3.txt");
    clsPrint().PrintBallDraw("3,1,2", 3, "A1", "N");
    const std::string drawn = dayFile();
    EXPECT_EQ(drawn.substr(0, drawn.find(kOwnEnd)), "Ball Draw Order Called 11/01/2026 01:40:00 (UTC-05:00)");
}

TEST_F(InkrollPrint, BallDrawInTheOrderCalledAndSorted)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    platform::setNowSourceForTests([] { return platform::Clock::from_time_t(1797085327); }); // 2026-12-12 14:22:07
    const std::string ascending = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    const struct {
        std::string draw;
        int balls;
        std::string sorted;
    } cases[] = {
        {"3,1,2", 3, "1, 2, 3"},
        {"5,9,7", 3, "5,7, 9"},
        {ascending, 20, ascending},
        {"80,1,45,", 3, "1, 45, 80"}, // a draw of fewer than twenty balls ends with a comma
        {"7,3,9,1", 2, "3,9,1, 7"},   // more balls than counted: the last part keeps the rest
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.draw);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        clsPrint().PrintBallDraw(c.draw, static_cast<std::int16_t>(c.balls), "A1", "N");
        EXPECT_EQ(dayFile(), "Ball Draw Order Called 12/12/2026 14:22:07" + kOwnEnd + c.draw + kOwnEnd +
                                 "Ball Draw Sorted" + kOwnEnd + c.sorted + kOwnEnd);
    }
    const ComError error = raised([] { clsPrint().PrintBallDraw("70000,1", 2, "A1", "N"); });
    EXPECT_EQ(error.number(), 6);
    EXPECT_EQ(error.source(), "clsPrint.PrintBallDraw");
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(InkrollPrint, DrawerReportSumsTheLocationsRowsByCode)
{
    const auto row = [this](const char *location, const char *code, Variant amount) {
        m_database.exec("insert into keno_trans_log (GameLocation, Trans_Type, amount) values (?, ?, ?)",
                        {location, code, amount});
    };
    const std::string heading = "    Handle      Paid      Void       Net" + kOwnEnd;

    clsPrint().PrintDrawerReport("A1", "N");
    row("A1", "LI", Variant());
    row("A1", "UW", Variant());
    clsPrint().PrintDrawerReport("A1", "N");
    EXPECT_EQ(dayFile(), heading + "     $0.00     $0.00     $0.00     $0.00" + kOwnEnd + heading +
                             "     $0.00     $0.00     $0.00     $0.00" + kOwnEnd);

    for (const auto &[code, amount] : std::vector<std::pair<const char *, double>>{
             {"CT", 5}, {"CT", 3}, {"RT", 2}, {"PT", -4}, {"HP", -1.5}, {"VT", -1}, {"HV", -0.5}, {"QR", -2},
             {"CO", 10}, {"FI", 20}, {"GP", -100}, {"LP", 7}})
        row("A1", code, amount);
    row("B2", "CT", 1000);
    std::filesystem::remove(m_home / "translog" / "A1~3.txt");
    clsPrint().PrintDrawerReport("A1", "Y");
    const std::string report = heading + "    $10.00   ($5.50)   ($3.50)     $1.00" + kOwnEnd;
    EXPECT_EQ(dayFile(), report);
    EXPECT_EQ(jobs(), std::vector<std::string>{report});

    // A negative net prints in brackets; a blank-surrounded name has no day's file of its own.
    row("A1", "PT", -50);
    std::filesystem::remove(m_home / "translog" / "A1~3.txt");
    clsPrint().PrintDrawerReport("A1", "N");
    EXPECT_EQ(dayFile(), heading + "    $10.00  ($55.50)   ($3.50)  ($49.00)" + kOwnEnd);
    EXPECT_EQ(raised([] { clsPrint().PrintDrawerReport(" A1 ", "N"); }).number(), 3021);
    EXPECT_FALSE(std::filesystem::exists(m_home / "translog" / "A1~0.txt"));
}

TEST_F(InkrollPrint, WritersInSeveralProcessesNeverInterleave)
{
    constexpr int kWriters = 4;
    constexpr int kCalls = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string tag = std::to_string(w + 1);
            ::execl(INKROLL_APPEND_HELPER, "inkroll_append_helper", "A1", tag.c_str(),
                    std::to_string(kCalls).c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Each call is four items: heading, line, "Notes", the notes naming writer and call.
    std::vector<std::string> items;
    const std::string file = dayFile();
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find(kOwnEnd, start);
        ASSERT_NE(end, std::string::npos);
        items.push_back(file.substr(start, end - start));
        start = end + kOwnEnd.size();
    }
    ASSERT_EQ(items.size(), std::size_t{kWriters * kCalls * 4});
    std::map<std::string, int> nextCall;
    for (std::size_t i = 0; i < items.size(); i += 4) {
        ASSERT_EQ(items[i] + kOwnEnd, kTransHeading);
        const std::string writer = vb::Trim(items[i + 1].substr(0, 4));
        ASSERT_EQ(items[i + 2], "Notes");
        std::istringstream notes(items[i + 3]);
        std::string noteWriter, word;
        int call = -1;
        notes >> noteWriter >> word >> call;
        ASSERT_EQ(noteWriter, writer) << "lines of two calls mixed at item " << i;
        ASSERT_EQ(call, nextCall[writer]++) << "calls of writer " << writer << " out of order";
        ASSERT_EQ(vb::Trim(items[i + 1].substr(kTransLineWidth - 14)), std::to_string(call)); // the ticket's column
    }
}

// The daily file and the log printer's job are the site group's to read and nobody else's, even
// when the server runs with a umask of 000.
TEST_F(InkrollPrint, DailyFileAndPrintJobAreReadableByTheSiteAloneWhateverTheUmask)
{
    const mode_t saved = ::umask(0);
    clsPrint().PrintTrans("CT", "14:22:07", "7", "12", "A1", "Y", "15", "12", "1234", "1", "5", "note");
    ::umask(saved);
    std::vector<std::filesystem::path> written{m_home / "translog" / "A1~3.txt"};
    for (const auto &entry : std::filesystem::directory_iterator(m_spool / "Inkroller"))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 2u);
    for (const auto &file : written) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << file;
    }
}

// A disk that fills up takes a call's lines whole or not at all: the writer that finds no room is
// told so (61 "Disk full") and leaves nothing of its text behind, and the next text starts on a line
// of its own, also after a line an older writer left torn. The disk is the writer's file size limit.
TEST_F(InkrollPrint, AFullDiskLeavesNoTornLineAndTheWriterIsTold)
{
    constexpr std::size_t kLargest = 40000; // above SQLite's shared-memory file: only the day file fills up
    const std::filesystem::path path = m_home / "translog" / "A1~3.txt";
    std::string before;
    while (before.size() < kLargest - 1000)
        before += std::string(70, 'x') + kCrLf;
    before += "0012  CT    14:2"; // torn by a writer of old, with no line end
    {
        std::ofstream out(path, std::ios::binary);
        out << before;
    }

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::execl(INKROLL_APPEND_HELPER, "inkroll_append_helper", "A1", "9", "20", std::to_string(kLargest).c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    char answer[64] = {};
    const ssize_t got = ::read(pipe[0], answer, sizeof answer - 1);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the helper must be refused: " << status;
    int refusedCall = -1;
    long number = 0;
    ASSERT_GT(got, 0);
    std::istringstream(answer) >> refusedCall >> number;
    EXPECT_EQ(number, 61);
    ASSERT_GT(refusedCall, 0) << "some calls fit before the disk is full";

    // Everything after the old text is whole calls, the first on a line of its own.
    const std::string file = dayFile();
    ASSERT_EQ(file.substr(0, before.size()), before);
    ASSERT_EQ(file.substr(before.size(), 2), kCrLf);
    const std::string calls = file.substr(before.size() + 2);
    const std::string lastNotes = "9 call " + std::to_string(refusedCall - 1) + " .";
    ASSERT_EQ(calls.rfind(kTransHeading, 0), 0u);
    EXPECT_NE(calls.find(lastNotes), std::string::npos);
    EXPECT_EQ(calls.find("9 call " + std::to_string(refusedCall) + " "), std::string::npos);
    EXPECT_EQ(calls.substr(calls.size() - std::string(300, '.').size() - kOwnEnd.size()),
              std::string(300, '.') + kOwnEnd);

    // Room again: the next call follows the last whole one directly.
    clsPrint().PrintTrans("CT", "14:22:08", "7", "12", "A1", "N", "15", "1", "77", "1", "5");
    const std::string after = dayFile();
    ASSERT_EQ(after.substr(0, file.size()), file);
    EXPECT_EQ(after.substr(file.size()).rfind(kTransHeading, 0), 0u);
}

// A full disk refuses every call that writes to the day's file, perhaps hundreds a minute, each
// caller hearing only "Disk full": the program's log says it once, naming the file, and again the
// next time the disk fills after a line went in.
TEST(DayFileOnAFullDisk, IsToldOnceInTheProgramsLogEachTimeTheDiskFills)
{
    char folder[] = "/tmp/keno-full-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/A1~3.txt";
    const auto appendRefused = [&path] {
        try {
            inkroll::AppendFile(path).append("line\r\n");
        } catch (const platform::ComError &error) {
            return error.number();
        }
        return 0L;
    };
    const std::string told = path + ": the disk is full (No space left on device): the calls that write to it are "
                                    "answered 61 \"Disk full\" and their lines are not written; make room on the "
                                    "disk (df -h names it)\n";
    for (int filled = 1; filled <= 2; ++filled) {
        SCOPED_TRACE(filled);
        inkroll::setFreeSpaceForTests(0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(appendRefused(), 61);
        EXPECT_EQ(appendRefused(), 61);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
        inkroll::setFreeSpaceForTests(std::nullopt);
        EXPECT_EQ(appendRefused(), 0);
    }
    std::filesystem::remove_all(folder);
}
