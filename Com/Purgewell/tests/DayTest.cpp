// Wagering on and off, the end of a shift, the ball-draw archive and the end of day.
#include "PurgewellFixture.h"

#include <Purgewell/DayReports.h>
#include <Purgewell/UnsoldLines.h>

#include <Inkroll/LogOutput.h>
#include <Winreckon/winreckon_p.h>

#include <algorithm>
#include <map>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

TEST_F(PurgewellTest, GameOnOffStoresOnlyYOrNWithItsAuditRowAndLine)
{
    const struct {
        const char *value;
        const char *terminal;
        int expected;
        const char *code; // of the audit row; none when nothing is written
        const char *note;
    } cases[] = {
        {"Y", "2", 0, "WD", "Wagering Disabled"},
        {"N", "2", 0, "EW", "Wagering Enabled"},
        {"n", "2", -1, nullptr, nullptr},
        {"", "2", -1, nullptr, nullptr},
        {"Y", "two", -2, nullptr, nullptr}, // a terminal that is not a number breaks the audit row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + "/" + c.terminal);
        m_db.exec("delete from keno_trans_log");
        m_db.exec("update keno_game_config set ShutdownGame = 'X'");
        std::filesystem::remove(m_home / "translog" / "A1~41.txt");
        const std::string before = snapshot();
        EXPECT_EQ(call("Game_On_Off", {kLocation, c.value, c.terminal, "5", "N"}).integer(), c.expected);
        if (!c.code) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_FALSE(std::filesystem::exists(m_home / "translog" / "A1~41.txt"));
            continue;
        }
        EXPECT_EQ(text("select ShutdownGame from keno_game_config"), c.value);
        EXPECT_EQ(text("select Trans_Type from keno_trans_log"), c.code);
        EXPECT_EQ(text("select notes from keno_trans_log"), c.note);
        EXPECT_EQ(text("select T_stamp_date || ' ' || t_stamp_time from keno_trans_log"), "2026-12-12 12:00:00");
        EXPECT_EQ(count("select count(*) from keno_trans_log where TerminalNum = 2 and logid = 5"), 1);
        const std::string printed = readFile(m_home / "translog" / "A1~41.txt");
        EXPECT_NE(printed.find(c.code), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.note), std::string::npos) << printed;
    }
}

TEST_F(PurgewellTest, GameOnOffWithoutTheLogPrinterRaisesBeforeWriting)
{
    platform::unregisterClass("Inkroll.clsPrint");
    const std::string before = snapshot();
    const platform::ComError error = raised("Game_On_Off", {kLocation, "Y", "2", "5", "N"});
    EXPECT_EQ(error.number(), 429);
    EXPECT_EQ(error.source(), "clsPurgewell.Game_On_Off");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PurgewellTest, EndOfShiftAdvancesTheOnlyShiftRow)
{
    EXPECT_EQ(code("EndOfShift", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(count("select Shift from keno_shift where GameLocation = 'A1'"), 4);

    const struct {
        int rows;
        const char *expected;
    } cases[] = {{2, "-2"}, {0, "-3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        m_db.exec("delete from keno_shift");
        for (int i = 0; i < c.rows; ++i)
            m_db.exec("insert into keno_shift (GameLocation, Shift) values ('A1', ?)", {i + 7});
        const std::string before = snapshot();
        EXPECT_EQ(code("EndOfShift", {"2", "5", "", "N", kLocation}), c.expected);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PurgewellTest, ReportMethodsRaiseWithoutTheReportEngine)
{
    EXPECT_EQ(code("MonthlySummary", {"2", "5", "", "Y", kLocation}), "0");
    platform::unregisterClass("Crystal.CRPE.Application");
    for (const char *member : {"EndOfShift", "MonthlySummary", "EndOfDay"}) {
        SCOPED_TRACE(member);
        const std::string before = snapshot();
        const platform::ComError error = raised(member, {"2", "5", "", "N", kLocation});
        EXPECT_EQ(error.number(), 429);
        EXPECT_EQ(error.source(), std::string("clsPurgewell.") + member);
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_TRUE(argumentsOf(m_home / "bat" / "ConvertToPDF.bat", 200).empty());
}

TEST_F(PurgewellTest, ArchiveKeepsTheNewestGamesAndMovesTheOthersWhole)
{
    for (int game = 1; game <= 250; ++game)
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
                  "t_stamp_finish, BallDrawString) values (?, ?, 2, 'A1', '2026-12-12 10:00:00', "
                  "'2026-12-12 10:05:00', '1,2,3')",
                  {game, game});
    m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (5, 5, 'B2')");

    EXPECT_TRUE(call("Archive", {kLocation}).boolean());
    // The bound is 250 - 100 = 150, and the test is strict.
    EXPECT_EQ(count("select count(*) from keno_ball_draw_hist"), 149);
    EXPECT_EQ(count("select max(absGameNumber) from keno_ball_draw_hist"), 149);
    EXPECT_EQ(count("select min(absGameNumber) from keno_ball_draw where GameLocation = 'A1'"), 150);
    EXPECT_EQ(count("select count(*) from keno_ball_draw where GameLocation = 'A1'"), 101);
    EXPECT_EQ(text("select t_stamp_finish || BallDrawString || TerminalNum from keno_ball_draw_hist "
                   "where absGameNumber = 7"),
              "2026-12-12 10:05:001,2,32");
    EXPECT_EQ(count("select count(*) from keno_ball_draw where GameLocation = 'B2'"), 1);

    // A second run finds nothing more to move; a location without draws moves nothing.
    EXPECT_TRUE(call("Archive", {kLocation}).boolean());
    EXPECT_EQ(count("select count(*) from keno_ball_draw_hist"), 149);
    addLocation("C3");
    EXPECT_TRUE(call("Archive", {"C3"}).boolean());
}

TEST_F(PurgewellTest, ArchiveAnswersFalseForADoubledConfigurationRow)
{
    m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (1, 1, 'A1')");
    addLocation(kLocation);
    const std::string before = snapshot();
    EXPECT_FALSE(call("Archive", {kLocation}).boolean());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PurgewellTest, EndOfDayClosesTheDayAndStartsTheConverterAfterTheCommit)
{
    // 31 March at 23:00 with LatePayLimit 30: a winner sold on 1 March is no longer paid, one
    // sold on 2 March still is; a winner of another terminal with the same sequence number stays.
    setClock(2026, 3, 31, 23, 0, 0);
    for (int game = 1; game <= 120; ++game)
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (?, ?, 'A1')",
                  {game, game});
    ticket(101, "F", {5.0});
    ticket(102, "F", {5.0});
    ticket(103, "F", {5.0}, 1.0, 1, kLocation, 13);
    archivedSale(101, "2026-03-01", "CT", kLocation, 12, "2026-03-01");
    archivedSale(102, "2026-03-02", "RT", kLocation, 12, "2026-03-02");
    archivedSale(103, "2026-03-01", "CT", kLocation, 14, "2026-03-01");

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(text("select ShutdownGame from keno_game_config"), "Y");
    EXPECT_EQ(text("select Trans_Type from keno_trans_log"), "WD");
    EXPECT_EQ(count("select count(*) from keno_ball_draw_hist"), 19);
    EXPECT_EQ(count("select Shift from keno_shift"), 1);
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
    EXPECT_EQ(text("select status || unclaimed_month || unclaimed_year || unclaimed_date from keno_parent "
                   "where SeqNumber = 101"),
              "U32026" "2026-03-31 23:00:00");
    EXPECT_EQ(text("select status from keno_parent where SeqNumber = 102"), "F");
    EXPECT_EQ(text("select status from keno_parent where SeqNumber = 103"), "F");

    const std::string folder = (m_home / "translog").string() + "/";
    EXPECT_EQ(argumentsOf(m_home / "bat" / "ConvertToPDF.bat"),
              (std::vector<std::string>{folder + "A1~41.txt", folder + "A1~41.pdf", folder + "A1~.pdf"}));
}

TEST_F(PurgewellTest, EndOfDayWithANegativeLatePayLimitDeclaresNothingUnclaimed)
{
    m_db.exec("update keno_game_config set LatePayLimit = -1");
    ticket(101, "F", {5.0});
    archivedSale(101, "2020-01-01");
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(text("select status from keno_parent"), "F");
    EXPECT_EQ(argumentsOf(m_home / "bat" / "ConvertToPDF.bat").size(), 3u);
}

// The end of day reads the day's file as the log printing server wrote it: each sale or replay line
// that no row of the day's log stands for, at the amount printed, is named in the file's last lines.
TEST_F(PurgewellTest, EndOfDayNamesEachSaleLineOfTheDaysFileThatTheLogDoesNotHold)
{
    const struct {
        const char *time;
        const char *code;
        long long ticket;
        const char *amount;
        const char *rowAmount; // the day's row of that code and ticket, none when null
        const char *note;      // the note the end of day prints, none when null
    } lines[] = {
        {"12:00:01", "CT", 1001, "2", "2", nullptr},
        {"12:00:02", "CT", 1002, "4", nullptr, "sale"},
        {"12:00:03", "RT", 1003, "2", "2", nullptr},
        {"12:00:04", "RT", 1004, "2", nullptr, "replay"},
        {"12:00:05", "CT", 1005, "2", "4", "sale"}, // printed at another amount than sold
        // One number on two lines, as an older counter handed a rolled-back sale's number out again:
        // the later line is the sale that stands.
        {"12:00:06", "CT", 1006, "2", nullptr, "sale"},
        {"12:00:07", "CT", 1006, "4", "4", nullptr},
        {"12:00:08", "CT", 1007, "6", nullptr, "sale"},
        {"12:00:09", "CT", 1007, "6", "6", nullptr},
        {"12:00:10", "VT", 1008, "-2", nullptr, nullptr}, // not a sale
    };
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    std::vector<std::string> expected;
    for (const auto &line : lines) {
        printer->call("PrintTrans", {line.code, line.time, "5", "12", kLocation, "N", "10", "12",
                                     std::to_string(line.ticket), "1", line.amount, ""});
        if (line.rowAmount)
            m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
                      "t_stamp_time, amount, shift, logid) values (12, ?, '2026-12-12', ?, 'A1', ?, ?, 3, 5)",
                      {line.ticket, line.code, line.time, std::stod(line.rowAmount)});
        if (line.note)
            expected.push_back("Ticket " + std::to_string(line.ticket) + " printed at " + line.time + " (" + line.code +
                               ") was not sold: the " + line.note + " was rolled back after its line was printed.");
    }
    // Rows of another location stand for nothing here; a note that reads like a sale line is a note.
    m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
              "t_stamp_time, amount, shift, logid) values (12, 1002, '2026-12-12', 'CT', 'B2', '12:00:02', 4, 3, 5)");
    printer->call("PrintTrans", {"UC", "12:00:11", "5", "12", kLocation, "N", "", "", "", "", "",
                                 "  12  CT    12:00:11    5     10      1        $2.00           1009"});

    setClock(2026, 12, 12, 12, 1, 0); // after the day's last row
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    std::vector<std::string> notes;
    std::istringstream file(readFile(m_home / "translog" / "A1~41.txt"));
    std::vector<std::string> twice;
    for (std::string line; std::getline(file, line);) {
        if (line.find(" was not sold: ") != std::string::npos)
            notes.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
        if (line.find(" was printed on more than one ticket") != std::string::npos)
            twice.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
    }
    EXPECT_EQ(notes, expected);
    // The numbers printed twice are listed, whichever line stands.
    EXPECT_EQ(twice, (std::vector<std::string>{
                         "Ticket number 1006 was printed on more than one ticket, at 12:00:06, 12:00:07.",
                         "Ticket number 1007 was printed on more than one ticket, at 12:00:08, 12:00:09."}));
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42); // the notes went to the day they close
}

// Every line of the day's file stands for a row of the day's log or is named, whatever its code: a
// void, a payment, a cash row, a close or an administrative row rolled back after its line was
// printed did not happen, and the file says so. Each line is printed as its server prints it (a
// payment under the paying station, a verification after its commit), its row as the server writes it.
TEST_F(PurgewellTest, EndOfDayNamesEveryLineOfTheDaysFileThatTheLogDoesNotHold)
{
    const struct {
        const char *code;
        const char *time;
        const char *terminal; // as printed
        const char *game;
        const char *ticket;
        const char *amount;
        const char *rowTime; // the day's row of the line, none when null
        long long rowTerminal;
        const char *rowCode; // the row's code when another than the line's
        const char *note;    // the end of day's note, none when null
    } lines[] = {
        {"VT", "12:00:01", "12", "10", "4621", "-2", nullptr, 12, nullptr,
         "Void of ticket 4621 printed at 12:00:01 (VT) did not happen: it was rolled back after its line was printed."},
        {"VT", "12:00:02", "12", "10", "4622", "-2", "12:00:02", 12, nullptr, nullptr},
        {"QR", "12:00:03", "12", "10", "4623", "-1.50", nullptr, 12, nullptr,
         "Partial refund of ticket 4623 printed at 12:00:03 (QR) did not happen: it was rolled back after its line "
         "was printed."},
        // A payment's line names the paying station, its row the ticket's.
        {"PT", "12:00:04", "13", "10", "4624", "-40", "12:00:04", 12, nullptr, nullptr},
        {"PT", "12:00:05", "13", "10", "4625", "-40", nullptr, 12, nullptr,
         "Payment of ticket 4625 printed at 12:00:05 (PT) did not happen: it was rolled back after its line was "
         "printed."},
        {"ST", "12:00:06", "12", "", "77", "", nullptr, 12, nullptr,
         "Saving of ticket 77 printed at 12:00:06 (ST) did not happen: it was rolled back after its line was printed."},
        {"CP", "12:00:07", "12", "", "", "", nullptr, 12, nullptr,
         "Copy of a ticket printed at 12:00:07 (CP) did not happen: it was rolled back after its line was printed."},
        {"HP", "12:00:08", "12", "", "", "25", "12:00:08", 12, nullptr, nullptr},
        {"HV", "12:00:09", "12", "", "", "25", nullptr, 12, nullptr,
         "Hand void printed at 12:00:09 (HV) did not happen: it was rolled back after its line was printed."},
        // Two coupons of one station a second apart, the later one rolled back: each line takes the
        // row of its own moment first.
        {"CO", "12:00:10", "12", "", "", "-5", "12:00:10", 12, nullptr, nullptr},
        {"CO", "12:00:11", "12", "", "", "-5", nullptr, 12, nullptr,
         "Coupon printed at 12:00:11 (CO) did not happen: it was rolled back after its line was printed."},
        {"FI", "12:00:12", "12", "", "", "100", nullptr, 12, nullptr,
         "Fill in printed at 12:00:12 (FI) did not happen: it was rolled back after its line was printed."},
        // The game engine takes its line's time a moment after its row's.
        {"CG", "12:00:14", "2", "27", "", "", "12:00:13", 2, nullptr, nullptr},
        {"OG", "12:00:14", "2", "28", "", "", "12:00:13", 2, nullptr, nullptr},
        {"CG", "12:00:15", "2", "28", "", "", nullptr, 2, nullptr,
         "Close of game 28 printed at 12:00:15 (CG) did not happen: it was rolled back after its line was printed."},
        {"NR", "12:00:16", "2", "28", "", "", nullptr, 2, nullptr,
         "Ball drawn in game 28 printed at 12:00:16 (NR) did not happen: it was rolled back after its line was "
         "printed."},
        // A verification's line comes once its calculation committed, and again as a reprint; an
        // edited game's verification row is EV, the edit's EV line goes with the edit's row.
        {"VG", "12:00:17", "2", "26", "", "", "11:59:00", 2, nullptr, nullptr},
        {"VG", "12:00:18", "2", "26", "", "", nullptr, 2, nullptr, nullptr},
        {"VG", "12:00:19", "2", "27", "", "", "12:00:19", 2, "EV", nullptr},
        {"EG", "12:00:20", "2", "27", "", "", "12:00:20", 2, nullptr, nullptr},
        {"EV", "12:00:20", "2", "27", "", "", nullptr, 2, nullptr, nullptr},
        {"NW", "12:00:22", "2", "", "", "", nullptr, 2, nullptr,
         "New writer printed at 12:00:22 (NW) did not happen: it was rolled back after its line was printed."},
        {"UC", "12:00:23", "2", "", "", "", "12:00:23", 2, nullptr, nullptr},
        // A sale keeps its own note.
        {"CT", "12:00:24", "12", "10", "4626", "2", nullptr, 12, nullptr,
         "Ticket 4626 printed at 12:00:24 (CT) was not sold: the sale was rolled back after its line was printed."},
    };
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    std::vector<std::string> expected;
    const platform::Variant omitted;
    const auto orOmitted = [&](const char *text) { return *text ? platform::Variant(std::string(text)) : omitted; };
    for (const auto &line : lines) {
        printer->call("PrintTrans", {line.code, line.time, "5", line.terminal, kLocation, "N", orOmitted(line.game),
                                     orOmitted(line.ticket), orOmitted(line.ticket), omitted, orOmitted(line.amount),
                                     ""});
        if (line.rowTime) {
            const auto number = [](const char *text) {
                return *text ? platform::Variant(std::stoll(text)) : platform::Variant();
            };
            m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                      "Trans_Type, GameLocation, t_stamp_time, amount, shift, logid) "
                      "values (?, ?, '2026-12-12', ?, ?, ?, 'A1', ?, ?, 3, 5)",
                      {line.rowTerminal, number(line.ticket), number(line.game), number(line.game),
                       std::string(line.rowCode ? line.rowCode : line.code), line.rowTime,
                       *line.amount ? platform::Variant(std::stod(line.amount)) : platform::Variant()});
        }
        if (line.note)
            expected.push_back(line.note);
    }

    setClock(2026, 12, 12, 12, 1, 0); // after the day's last row
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    std::vector<std::string> notes;
    std::istringstream file(readFile(m_home / "translog" / "A1~41.txt"));
    for (std::string line; std::getline(file, line);)
        if (line.find(" did not happen: ") != std::string::npos || line.find(" was not sold: ") != std::string::npos)
            notes.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
    EXPECT_EQ(notes, expected);
}

// A busy day's file is matched with its log by code and second, not each line against every row:
// the rows looked at grow with the day, however long it is. A day of cash rows four to a second,
// every hundredth rolled back after its line was printed: those alone are named.
TEST_F(PurgewellTest, TheDaysLinesAreMatchedWithItsRowsInWorkThatGrowsWithTheDay)
{
    const int lines = 20000;
    // One line as the log printer writes it, then the day's lines alike, each at its own moment.
    platform::CreateObject("Inkroll.clsPrint")
        ->call("PrintTrans", {"CO", "08:00:00", "5", "12", kLocation, "N", platform::Variant(), platform::Variant(),
                              platform::Variant(), platform::Variant(), "-5", ""});
    const std::filesystem::path path = m_home / "translog" / "A1~41.txt";
    const std::string printed = readFile(path);
    const std::size_t at = printed.find("08:00:00");
    ASSERT_NE(at, std::string::npos) << printed;
    const auto timeOf = [](int i) {
        const int second = 8 * 3600 + i / 4;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
        return std::string(text);
    };
    std::string day;
    std::vector<std::string> expected;
    std::string values;
    for (int i = 0; i < lines; ++i) {
        day += printed.substr(0, at) + timeOf(i) + printed.substr(at + 8);
        if (i % 100 == 99) {
            expected.push_back(timeOf(i));
        } else {
            values += std::string(values.empty() ? "" : ", ") + "(12, '2026-12-12', 'CO', 'A1', '" + timeOf(i) +
                      "', -5, 3, 5)";
        }
        if (values.size() > 20000 || (i == lines - 1 && !values.empty())) {
            m_db.exec("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, t_stamp_time, "
                      "amount, shift, logid) values " + values);
            values.clear();
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << day;

    core::ADOUtility ado(core::Deliverable::Purgewell);
    purgewell::detail::MatchWork work;
    const std::vector<purgewell::detail::UnsoldLine> unsold =
        purgewell::detail::unsoldLines(ado, kLocation, path.string(), &work);
    std::vector<std::string> named;
    for (const auto &line : unsold)
        named.push_back(line.time);
    EXPECT_EQ(named, expected);
    // Each line looks at the rows of its own second and of the five seconds either side: about
    // forty, where matching each line against every row would look at some hundred million.
    EXPECT_LT(work.rowsLookedAt, static_cast<std::size_t>(lines) * 50) << "rows looked at for " << lines << " lines";
}

// The day's file is closed whole: a verified game whose results block it lacks gets the block,
// marked as a reprint, before the file is converted; a game whose block stands whole gets nothing.
// On a disk too full for the block the day end fails and leaves the day open.
TEST_F(PurgewellTest, EndOfDayPrintsTheResultsOfEachVerifiedGameTheDaysFileLacks)
{
    for (const int game : {7, 8}) {
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "values (?, ?, 'A1', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C')",
                  {game, game});
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, T_stamp_date, "
                  "t_stamp_time, Trans_Type, GameLocation, shift, logid, notes) "
                  "values (2, 0, ?, ?, '2026-12-12', '11:00:00', 'VG', 'A1', 3, 5, 'Ball Draw RNG.')",
                  {game, game});
    }
    // Game 8's block as its calculation printed it: totals, then the VG line.
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    printer->call("PrintGameTotals", {" 8", "0", "0", "0", "0", "0", "0", "0", kLocation, "N", ""});
    printer->call("PrintTrans", {"VG", "11:00:01", "5", "2", kLocation, "N", "8", "", "", "", "", "Ball Draw RNG."});
    const std::string path = (m_home / "translog" / "A1~41.txt").string();

    const std::string before = snapshot();
    inkroll::setFreeSpaceForTests(200);
    const platform::ComError refused = raised("EndOfDay", {"2", "5", "", "N", kLocation});
    inkroll::setFreeSpaceForTests(std::nullopt);
    EXPECT_EQ(refused.number(), 61) << refused.description();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(argumentsOf(m_home / "bat" / "ConvertToPDF.bat", 100).empty());

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    const std::string file = readFile(path);
    EXPECT_EQ(winreckon::detail::resultsInDayFile(path).wholeBlocks, (std::map<long, int>{{7, 1}, {8, 1}}));
    const auto mark = file.find("Reprint of the results of game 7, verified at 11:00:00");
    ASSERT_NE(mark, std::string::npos) << file;
    EXPECT_EQ(file.find("Reprint of the results of game", mark + 1), std::string::npos);
    EXPECT_EQ(argumentsOf(m_home / "bat" / "ConvertToPDF.bat").size(), 3u);
}

// Day 39 verified games 10 to 12, day 40 none (its file has its wagering lines alone), and the log
// still holds their rows (the close-outs were declined): day 41's end prints game 13's missing results
// and none of the earlier days' games, which stand in day 39's file.
TEST_F(PurgewellTest, EndOfDayAfterADayWithoutGamesReprintsNoEarlierDaysResults)
{
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    const auto onDay = [&](int day) { m_db.exec("update keno_game_config set TransLogNum = ? where GameLocation = 'A1'", {day}); };
    onDay(39);
    for (const int game : {10, 11, 12, 13}) {
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "values (?, ?, 'A1', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C')",
                  {game, game});
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, T_stamp_date, "
                  "t_stamp_time, Trans_Type, GameLocation, shift, logid, notes) "
                  "values (2, 0, ?, ?, '2026-12-12', '11:00:00', 'VG', 'A1', 3, 5, 'Ball Draw RNG.')",
                  {game, game});
        if (game == 13)
            break; // today's game, whose results the host never printed
        printer->call("PrintGameTotals", {" " + std::to_string(game), "0", "0", "0", "0", "0", "0", "0", kLocation, "N", ""});
        printer->call("PrintTrans", {"VG", "11:00:01", "5", "2", kLocation, "N", std::to_string(game), "", "", "", "",
                                     "Ball Draw RNG."});
    }
    onDay(40);
    printer->call("PrintTrans", {"WD", "09:00:00", "5", "2", kLocation, "N", "", "", "", "", "", "Wagering Disabled"});
    onDay(41);

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    const std::string path = (m_home / "translog" / "A1~41.txt").string();
    EXPECT_EQ(winreckon::detail::resultsInDayFile(path).wholeBlocks, (std::map<long, int>{{13, 1}}))
        << readFile(path);
    EXPECT_EQ(winreckon::detail::resultsInDayFile((m_home / "translog" / "A1~40.txt").string()).highestGame, 0);
}

// A disk too full for the day's PDF: the day stays ended, the call answers that its report was not
// made and names the file and the command; once there is room, the day end run again makes it, and
// so does that command. The disk is the converter's file size limit.
TEST_F(PurgewellTest, EndOfDayOnAFullDiskAnswersTheMissingReportAndARunAgainOrItsCommandMakesItLater)
{
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    for (int line = 0; line < 40; ++line)
        printer->call("PrintTrans", {"CO", "12:00:01", "5", "12", kLocation, "N", "", "", "", "", "-1", ""});
    const auto converter = m_home / "bat" / "ConvertToPDF.bat";
    const auto useConverter = [&](const std::string &limit) {
        std::ofstream(converter) << "#!/bin/sh\ntrap '' XFSZ\n" << limit << "exec '" << CONVERTER_PATH << "' \"$@\"\n";
        std::filesystem::permissions(converter, std::filesystem::perms::owner_all);
    };
    useConverter("ulimit -f 1\n"); // 512 bytes: the day's PDF does not fit

    const platform::ComError error = raised("EndOfDay", {"2", "5", "", "N", kLocation});
    const std::string folder = (m_home / "translog").string() + "/";
    EXPECT_EQ(error.number(), platform::vbObjectError + 514);
    EXPECT_EQ(error.source(), "clsPurgewell.EndOfDay");
    const std::string text = error.description();
    EXPECT_EQ(text.rfind("The day is ended, but its report " + folder + "A1~41.pdf was not made: ", 0), 0u) << text;
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42); // the day's work stays
    EXPECT_FALSE(std::filesystem::exists(folder + "A1~41.pdf"));

    useConverter("");
    // The day end run again once there is room finishes the day: its PDF made, nothing ended twice.
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(readFile(folder + "A1~41.pdf").substr(0, 4), "%PDF");
    EXPECT_FALSE(std::filesystem::exists(folder + "A1~41.pdf.pending"));
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
    std::filesystem::remove(folder + "A1~41.pdf");

    const std::string command = text.substr(text.rfind("run ") + 4);
    // The day's PDF alone: run after a later day end, the command leaves the location's running
    // copy (the later day's) as it stands.
    EXPECT_EQ(command, converter.string() + " " + folder + "A1~41.txt " + folder + "A1~41.pdf");
    std::ofstream(folder + "A1~.pdf") << "a later day";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(folder + "A1~41.pdf").substr(0, 4), "%PDF");
    EXPECT_EQ(readFile(folder + "A1~.pdf"), "a later day");
}

// A day end cut short while its converter ran (the host killed, its restart ending the converter)
// leaves the day ended without its PDF and nobody to say so. The next day end says it, with the
// command that makes that PDF; once made, nothing more is said. Another location's is not this one's.
TEST_F(PurgewellTest, TheNextEndOfDayTellsOfAnEarlierDaysReportThatWasNeverMade)
{
    const auto converter = m_home / "bat" / "ConvertToPDF.bat";
    std::ofstream(converter) << "#!/bin/sh\nexec '" << CONVERTER_PATH << "' \"$@\"\n";
    std::filesystem::permissions(converter, std::filesystem::perms::owner_all);
    const std::string folder = (m_home / "translog").string() + "/";
    std::ofstream(folder + "A1~40.txt") << "an earlier day\r\n";
    const std::string earlierCommand = converter.string() + " " + folder + "A1~40.txt " + folder + "A1~40.pdf";
    // What the killed host's day end left: the note of a PDF being made, and no PDF.
    purgewell::notePendingDayReport(folder + "A1~40.pdf", earlierCommand, kLocation);
    purgewell::notePendingDayReport(folder + "B27.pdf", "another location's", "B2");
    ASSERT_EQ(purgewell::missingDayReports(folder).size(), 2u);

    const platform::ComError told = raised("EndOfDay", {"2", "5", "", "N", kLocation});
    EXPECT_EQ(told.number(), platform::vbObjectError + 514);
    EXPECT_EQ(told.description(), "The day is ended and its report made.  The report " + folder +
                                      "A1~40.pdf of an ended day was not made (its day end was cut short while the "
                                      "report was being made).  Run " + earlierCommand);
    EXPECT_EQ(readFile(folder + "A1~41.pdf").substr(0, 4), "%PDF"); // this day's is made, and noted no more
    EXPECT_FALSE(std::filesystem::exists(folder + "A1~41.pdf.pending"));
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);

    ASSERT_EQ(std::system(earlierCommand.c_str()), 0);
    EXPECT_EQ(readFile(folder + "A1~40.pdf").substr(0, 4), "%PDF");
    EXPECT_TRUE(purgewell::missingDayReports(folder, "A1").empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "A1~40.pdf.pending"));
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
}

// A note of a day's PDF never made is told to the location whose day it is, and to no other; a
// note from before notes named their location is still found by its file name.
TEST_F(PurgewellTest, AReportNeverMadeIsToldToItsOwnLocationAlone)
{
    const std::string folder = (m_home / "translog").string() + "/";
    purgewell::notePendingDayReport(folder + "A1~40.pdf", "A1's day 40", "A1");
    purgewell::notePendingDayReport(folder + "A10~5.pdf", "A10's day 5", "A10");
    purgewell::notePendingDayReport(folder + "A11~5.pdf", "A11's day 5", "A11");
    std::ofstream(folder + "C37.pdf.pending") << "C3's day 7, noted by an older day end\n";
    const struct {
        const char *location;
        std::vector<std::string> told;
    } cases[] = {
        {"A1", {"A1's day 40"}},
        {"A10", {"A10's day 5"}},
        {"A11", {"A11's day 5"}},
        {"A", {}},
        {"C3", {"C3's day 7, noted by an older day end"}},
        {"", {"A1's day 40", "A10's day 5", "A11's day 5", "C3's day 7, noted by an older day end"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("location '") + c.location + "'");
        std::vector<std::string> told;
        for (const auto &missing : purgewell::missingDayReports(folder, c.location))
            told.push_back(missing.command);
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, c.told);
    }
}

// Every code and every refusal leaves the database as it was and starts no script.
TEST_F(PurgewellTest, EndOfDayFailuresLeaveTheDayAsItWas)
{
    const struct {
        const char *name;
        std::function<void(PurgewellTest &)> arrange;
        const char *location;
        const char *expected; // a code, or null when the call raises
        const char *source;
    } cases[] = {
        {"audit row refused", [](PurgewellTest &) {}, "A1", "-3", nullptr},
        {"doubled configuration", [](PurgewellTest &t) { t.addLocation("A1"); }, "A1", "-2", nullptr},
        {"unknown location", [](PurgewellTest &) {}, "Z9", nullptr, "clsPurgewell.EndOfDay"},
        {"location unfit for a file name",
         [](PurgewellTest &t) { t.addLocation("A/1"); }, "A/1", nullptr, "clsPurgewell.EndOfDay"},
        {"the site's converter cannot be run",
         [](PurgewellTest &t) {
             std::filesystem::permissions(t.m_home / "bat" / "ConvertToPDF.bat", std::filesystem::perms::owner_read,
                                          std::filesystem::perm_options::replace);
         },
         "A1", nullptr, "clsPurgewell.EndOfDay"},
        {"roll-up fails", // last: the refusal stays
         [](PurgewellTest &t) {
             t.m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
                         "values ('BI', 3, 'A1', 0.5)");
             t.refuse("keno_ExpectedReturn", Refusal::Insert);
         },
         "A1", "-1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec("delete from keno_game_config");
        m_db.exec("delete from keno_shift");
        addLocation(kLocation);
        writeStub(m_home / "bat" / "ConvertToPDF.bat");
        setClock(2026, 12, 12, 12, 0, 0);
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (1, 1, 'A1')");
        // A block no day end has named stays unnamed.
        m_db.exec("delete from keno_ticket_number_block");
        reservedBlock("keno_parent", 1, 100);
        c.arrange(*this);
        const std::string terminal = std::string(c.name) == "audit row refused" ? "x" : "2";
        const std::string before = snapshot();
        if (c.expected) {
            EXPECT_EQ(code("EndOfDay", {terminal, "5", "", "N", c.location}), c.expected);
        } else {
            const platform::ComError error = raised("EndOfDay", {terminal, "5", "", "N", c.location});
            EXPECT_EQ(error.source(), c.source);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(argumentsOf(m_home / "bat" / "ConvertToPDF.bat", 100).empty());
        EXPECT_FALSE(std::filesystem::exists(m_home / "translog" / "A1~41.txt"));
        m_db.exec("delete from keno_ball_draw");
    }
}

TEST(ConvertToPDF, WritesTheDaysLogAndCopiesItToTheLocationsPdf)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / ("convert-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "A1~41.txt", std::ios::binary) << "12:00:01 CT  12  5  $2.00\r\n12:00:02 WD Wagering "
                                                            "Disabled\r\n";
    std::ofstream(folder / "A1~.pdf") << "yesterday's copy";
    const std::string command = std::string("'") + CONVERTER_PATH + "' '" + (folder / "A1~41.txt").string() + "' '" +
                                (folder / "A1~41.pdf").string() + "' '" + (folder / "A1~.pdf").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string pdf = PurgewellTest::readFileOf(folder / "A1~41.pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(PurgewellTest::readFileOf(folder / "A1~.pdf"), pdf);
    if (std::system("command -v pdftotext > /dev/null") == 0) {
        ASSERT_EQ(std::system(("pdftotext -layout '" + (folder / "A1~41.pdf").string() + "' '" +
                               (folder / "A141.out").string() + "'").c_str()),
                  0);
        const std::string shown = PurgewellTest::readFileOf(folder / "A141.out");
        EXPECT_NE(shown.find("12:00:02 WD Wagering Disabled"), std::string::npos) << shown;
    }
    fs::remove_all(folder);
}

// The PDFs are the day's transaction log: the site's group may read them as it reads the daily
// files, nobody else, whatever the umask of the end of day that started the converter. A file
// left from an earlier run is replaced whole, with those rights.
TEST(ConvertToPDF, ItsFilesAreReadableByTheSiteGroupAloneWhateverTheUmask)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / ("convert-modes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "A1~41.txt", std::ios::binary) << "12:00:01 CT  12  5  $2.00\r\n";
    for (const char *earlier : {"A1~41.pdf", "A1~.pdf"}) {
        std::ofstream(folder / earlier) << "an earlier run's file";
        fs::permissions(folder / earlier, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                              ~fs::perms::others_exec);
    }
    const std::string command = std::string("'") + CONVERTER_PATH + "' '" + (folder / "A1~41.txt").string() + "' '" +
                                (folder / "A1~41.pdf").string() + "' '" + (folder / "A1~.pdf").string() + "'";
    const mode_t saved = ::umask(0);
    const int status = std::system(command.c_str());
    ::umask(saved);
    ASSERT_EQ(status, 0);
    const std::string pdf = PurgewellTest::readFileOf(folder / "A1~41.pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(PurgewellTest::readFileOf(folder / "A1~.pdf"), pdf);
    for (const char *written : {"A1~41.pdf", "A1~.pdf"}) {
        SCOPED_TRACE(written);
        struct stat info {};
        ASSERT_EQ(::stat((folder / written).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "nothing left behind";
    fs::remove_all(folder);
}

// Two locations whose names once ran into each other's day numbers: A1's day 15 and A11's day 5
// were both A115.txt, so each day end read the other's lines as its own (every sale of the other
// "was not sold"), a results block of one hid the other's missing block of the same game, and
// each made its PDF of the mixed file. Each now sells, closes and verifies into a file of its own,
// and each day end names nothing of the other and converts its own day alone.
TEST_F(PurgewellTest, TwoLocationsWhoseNamesRunIntoTheirNumbersKeepTheirOwnDaysFilesAndReports)
{
    addLocation("A11");
    m_db.exec("update keno_game_config set TransLogNum = 15 where GameLocation = 'A1'");
    m_db.exec("update keno_game_config set TransLogNum = 5 where GameLocation = 'A11'");
    const struct {
        const char *location;
        const char *terminal;
        const char *logId;
        const char *ticket;
        bool resultsPrinted; // game 7's results block stands in the day's file
        const char *dayFile;
        const char *runningReport;
    } sites[] = {
        {"A1", "2", "5", "4701", false, "A1~15", "A1~"},
        {"A11", "3", "6", "4702", true, "A11~5", "A11~"},
    };
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    const platform::Variant omitted;
    for (const auto &site : sites) {
        const std::string location = site.location;
        const long long terminal = std::stoll(site.terminal);
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                  "Trans_Type, GameLocation, t_stamp_time, amount, shift, logid) values (?, ?, '2026-12-12', 8, 8, "
                  "'CT', ?, '10:59:00', 2, 3, ?)",
                  {terminal, std::stoll(site.ticket), location, std::stoll(site.logId)});
        printer->call("PrintTrans", {"CT", "10:59:00", site.logId, site.terminal, location, "N", "8", site.ticket,
                                     site.ticket, omitted, "2", ""});
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "values (7, 7, ?, '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C')",
                  {location});
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, T_stamp_date, "
                  "t_stamp_time, Trans_Type, GameLocation, shift, logid, notes) values (?, 0, 7, 7, '2026-12-12', "
                  "'11:00:00', 'VG', ?, 3, ?, 'Ball Draw RNG.')",
                  {terminal, location, std::stoll(site.logId)});
        if (site.resultsPrinted) {
            printer->call("PrintGameTotals", {" 7", "0", "0", "0", "0", "0", "0", "0", location, "N", ""});
            printer->call("PrintTrans", {"VG", "11:00:01", site.logId, site.terminal, location, "N", "7", "", "", "",
                                         "", "Ball Draw RNG."});
        }
    }

    const std::string folder = (m_home / "translog").string() + "/";
    const auto converter = m_home / "bat" / "ConvertToPDF.bat";
    for (const auto &site : sites) {
        SCOPED_TRACE(site.location);
        std::filesystem::remove(converter.string() + ".args");
        EXPECT_EQ(code("EndOfDay", {site.terminal, site.logId, "", "N", site.location}), "0");
        const std::string day = folder + site.dayFile;
        EXPECT_EQ(argumentsOf(converter),
                  (std::vector<std::string>{day + ".txt", day + ".pdf", folder + site.runningReport + ".pdf"}));
        const std::string file = readFile(day + ".txt");
        EXPECT_EQ(file.find(" was not sold: "), std::string::npos) << file;
        EXPECT_EQ(file.find(" did not happen: "), std::string::npos) << file;
        // Its own sale, none of the other's; game 7's results once, printed now where they were missing.
        for (const auto &other : sites)
            EXPECT_EQ(file.find(other.ticket) != std::string::npos, &other == &site) << file;
        EXPECT_EQ(winreckon::detail::resultsInDayFile(day + ".txt").wholeBlocks, (std::map<long, int>{{7, 1}}));
        EXPECT_EQ(file.find("Reprint of the results of game 7") != std::string::npos, !site.resultsPrinted) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "A115.txt"));
    EXPECT_EQ(count("select TransLogNum from keno_game_config where GameLocation = 'A1'"), 16);
    EXPECT_EQ(count("select TransLogNum from keno_game_config where GameLocation = 'A11'"), 6);
}
