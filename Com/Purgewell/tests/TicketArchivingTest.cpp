// Moving settled tickets into the archive: V2_CleanTickets and the single-step methods.
#include "PurgewellFixture.h"

#include <Purgewell/purgewell_p.h>

#include <map>

namespace {

// The tables that together hold a ticket; archiving must move its rows in all four. The tests
// derive the other names from these: archives add _archive, while staging tables add _archive_temp
// for keno_parent and keno_child but only _temp for the other two.
const char *const kTicketTables[] = {"keno_parent", "keno_child", "keno_original_group", "keno_ways_played"};

// Splits a log at its CR LF pairs. Text after the last pair is not returned but fails the check at
// the end: "a\r\nb\r\n" gives two lines and leaves start at 6, the size of the text.
std::vector<std::string> logLines(const std::filesystem::path &file)
{
    const std::string text = PurgewellTest::readFileOf(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// Takes what stands before the first " = ", so an equals sign later in the logged SQL does no
// harm. A line without the separator comes back whole, because find then gives npos.
std::vector<std::string> codesOf(const std::vector<std::string> &lines)
{
    std::vector<std::string> codes;
    for (const auto &line : lines)
        codes.push_back(line.substr(0, line.find(" = ")));
    return codes;
}

// The condition is false for every row, so the query brings back the column names without any
// data. Names are put in upper case so that only their spelling and order count, not how a table's
// definition wrote them.
std::string columnsOf(PurgewellTest &t, const std::string &table)
{
    std::string names;
    const platform::Recordset rs = t.m_db.query("select * from " + table + " where 1 = 0");
    for (const std::string &column : rs.columns())
        names += vb::UCase(column) + ",";
    return names;
}

} // namespace

// Clock 12 December noon, DaysBeforeArchive 7: sales closed out before 5 December noon are old
// enough, and a record date of the 5th is (the comparison is strict, with the time of day).
TEST_F(PurgewellTest, CleanTicketsArchivesSettledAndWinlessTicketsOldEnough)
{
    // Tickets 1 to 3 are settled, and 3 goes although it has a win. A ticket with status F goes
    // only if none of its ways won, so 4 goes and 5 stays for its one winning way. Tickets 6 and 7
    // have a status that does not qualify, and 8 to 11 vary only the sale: its date, its absence
    // or its type.
    const struct {
        long long seq;
        const char *status;
        std::vector<double> wins;
        const char *saleType; // null: the sale was not closed out yet
        const char *recordDate;
        bool archived;
    } tickets[] = {
        {1, "P", {0}, "CT", "2026-12-01", true},
        {2, "V", {0}, "CT", "2026-12-01", true},
        {3, "U", {5}, "CT", "2026-12-01", true},
        {4, "F", {0, 0}, "RT", "2026-12-01", true},
        {5, "F", {5, 0}, "CT", "2026-12-01", false},
        {6, nullptr, {0}, "CT", "2026-12-01", false},
        {7, "G", {0}, "CT", "2026-12-01", false},
        {8, "P", {0}, "CT", "2026-12-06", false},
        {9, "P", {0}, "CT", "2026-12-05", true},
        {10, "P", {0}, nullptr, nullptr, false},
        {11, "P", {0}, "PD", "2026-12-01", false}, // a payment row is no sale
    };
    for (const auto &t : tickets) {
        ticket(t.seq, t.status ? platform::Variant(t.status) : platform::Variant(), t.wins);
        // A null sale type means no row in the archived log at all, which is different from a row
        // that is too recent.
        if (t.saleType)
            archivedSale(t.seq, t.recordDate, t.saleType);
    }
    // Settled and old enough like ticket 1, so only its location keeps it out of A1's run.
    ticket(20, "P", {0}, 1.0, 1, "B2");
    archivedSale(20, "2026-12-01", "CT", "B2");
    addLocation("B2");
    // Counted after the last ticket is in, B2's included, so that live and archived rows can be
    // added up against it later.
    std::map<std::string, long long> rowsBefore;
    for (const char *table : kTicketTables)
        rowsBefore[table] = count(std::string("select count(*) from ") + table);

    EXPECT_EQ(code("V2_CleanTickets", {kLocation}), "0");
    for (const auto &t : tickets) {
        SCOPED_TRACE(t.seq);
        for (const char *table : kTicketTables) {
            SCOPED_TRACE(table);
            const std::string live = std::string("select count(*) from ") + table + " where SeqNumber = ?";
            const std::string archive = std::string("select count(*) from ") + table + "_archive where SeqNumber = ?";
            // keno_child has a row for each way, the other tables one row per ticket. Ticket 4
            // with two ways must therefore show 2 rows there and 1 elsewhere.
            const long long rows = std::string(table) == "keno_child" ? static_cast<long long>(t.wins.size()) : 1;
            EXPECT_EQ(count(live, {t.seq}), t.archived ? 0 : rows);
            EXPECT_EQ(count(archive, {t.seq}), t.archived ? rows : 0);
        }
    }
    for (const char *table : kTicketTables) {
        SCOPED_TRACE(table);
        const std::string name = table;
        // No row may be lost or doubled by the move: what left the live table must be in the
        // archive, and nothing else.
        EXPECT_EQ(count("select count(*) from " + name) + count("select count(*) from " + name + "_archive"),
                  rowsBefore[name]);
        // The staging tables hold exactly what was archived.
        const std::string staging = name == "keno_parent" || name == "keno_child" ? name + "_archive_temp"
                                                                                   : name + "_temp";
        EXPECT_EQ(count("select count(*) from " + staging), count("select count(*) from " + name + "_archive"));
    }
    // Status and number of games are read from the archive row, so a copy that put values in the
    // wrong columns would show here.
    EXPECT_EQ(text("select status || NumberOfGames from keno_parent_archive where SeqNumber = 3"), "U1");
    EXPECT_EQ(count("select count(*) from keno_parent where GameLocation = 'B2'"), 1);

    // A second run for the same day answers as the first did and leaves the staged rows, which the
    // site's archive script carries to the archive server.
    const long long archived = count("select count(*) from keno_parent_archive");
    const long long staged = count("select count(*) from keno_parent_archive_temp");
    EXPECT_EQ(code("V2_CleanTickets", {kLocation}), "0");
    EXPECT_EQ(count("select count(*) from keno_parent_archive"), archived);
    EXPECT_EQ(count("select count(*) from keno_parent_archive_temp"), staged);

    // B2's own run takes B2's ticket only.
    EXPECT_EQ(code("V2_CleanTickets", {"B2"}), "0");
    EXPECT_EQ(count("select count(*) from keno_parent_archive where GameLocation = 'B2'"), 1);
    // One more than A1's runs archived: B2's run added its own ticket and did not copy A1's again.
    EXPECT_EQ(count("select count(*) from keno_parent_archive"), archived + 1);
}

TEST_F(PurgewellTest, CleanTicketsLogsEveryStatementAsRunInRunOrder)
{
    ticket(1, "P", {0});
    archivedSale(1, "2026-12-01");
    // This line has no code in front. As the list of codes expected below begins with -1, the run
    // must start the log anew and not add to it.
    std::ofstream(m_home / "debug" / "purgewell.txt") << "an older run\r\n";
    EXPECT_EQ(code("V2_CleanTickets", {kLocation}), "0");
    const std::vector<std::string> lines = logLines(m_home / "debug" / "purgewell.txt");
    // The codes are labels and not a sequence: -16 and -17 come between -2 and -3, and -3 appears
    // twice. The order in this list is the order of the statements, so a change to that order has
    // to be made here as well.
    EXPECT_EQ(codesOf(lines), (std::vector<std::string>{"-1", "-2", "-16", "-17", "-3", "-3", "-4", "-5", "-6", "-7",
                                                        "-10", "-11", "-12", "-13", "-8", "-9", "-14", "-15"}));
    // An assertion that stops the test, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "-1 = delete from keno_parent_archive_temp where GameLocation = ? ('A1')");
    // Both statements with code -3 are logged with the same text and values, at places 4 and 5.
    EXPECT_EQ(lines[4], lines[5]);
    // The cut-off is the clock less DaysBeforeArchive: noon on 12 December minus 7 days is noon on
    // 5 December. The values follow the statement in brackets, in the order of its question marks.
    EXPECT_NE(lines[4].find("trans_date_of_record || '' < ?) ('A1', '2026-12-05 12:00:00')"), std::string::npos)
        << lines[4];
}

// A site that has archived for months: the day end's work must follow the day's tickets, never the
// archived days behind them. SQLite plans without statistics, so the plan is read from the engine.
TEST_F(PurgewellTest, CleanTicketsFindsEachSaleByItsTicketWhateverTheHistoryBehindIt)
{
    constexpr long long kArchivedDays = 120, kSalesADay = 1500, kLiveTickets = 300;
    // Writes 120 x 1500 = 180000 sales, numbered 0 to 179999, that have no live ticket. The day of
    // the month comes from the number: 45000 / 1500 = 30, and 30 % 28 + 1 gives 3 August. The live
    // tickets start at 1000000, so the two sets cannot meet.
    m_db.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
              "insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
              "t_stamp_time, trans_date_of_record) select 12, i, '2026-08-01', 'CT', ?, '10:00:00', "
              "'2026-08-' || substr('0' || (1 + i / ? % 28), -2, 2) from n",
              {kArchivedDays * kSalesADay - 1, std::string(kLocation), kSalesADay});
    for (long long seq = 1000000; seq < 1000000 + kLiveTickets; ++seq) {
        ticket(seq, "P", {0});
        archivedSale(seq, "2026-12-04");
    }
    ticket(2000000, "P", {0});
    archivedSale(2000000, "2026-12-06"); // after the cut-off: stays

    // "explain query plan" is SQLite's own syntax, so on PostgreSQL only the result of the run is
    // checked.
    if (!m_db.isPostgreSQL()) {
        for (const auto &[sql, params] : purgewell::detail::ticketArchiveStatements(kLocation, "2026-12-05 12:00:00")) {
            SCOPED_TRACE(sql);
            const platform::Recordset plan = m_db.query("explain query plan " + sql, params);
            for (const auto &row : plan.rows()) {
                // SQLite puts the readable description of a plan step in the last column.
                const std::string detail = vb::CStr(row.back());
                if (detail.find("keno_archived_trans") == std::string::npos)
                    continue;
                // A step on this table must look a sale up by location, terminal and ticket number
                // together. A scan, or a search by location alone, would read through the whole
                // history. The expected text has no closing bracket, so an index search that uses
                // further columns passes too.
                EXPECT_NE(detail.find("keno_archived_trans_ticket (GameLocation=? AND TerminalNum=? AND SeqNumber=?"),
                          std::string::npos)
                    << detail;
            }
        }
    }
    EXPECT_EQ(code("V2_CleanTickets", {kLocation}), "0");
    EXPECT_EQ(count("select count(*) from keno_parent_archive"), kLiveTickets);
    EXPECT_EQ(count("select count(*) from keno_parent"), 1);
}

// Every failing step answers its code, leaves the database as it was, and its line ends the log.
TEST_F(PurgewellTest, CleanTicketsFailuresLeaveTheTicketsWhereTheyWere)
{
    // The cases cover staging, copying and the deletes from the live tables. The two ways to reach
    // -15 differ: in one the copy silently stores nothing, in the other the delete itself is
    // refused.
    const struct {
        const char *table;
        Refusal refusal;
        const char *expected;
    } cases[] = {
        {"keno_parent_archive_temp", Refusal::Delete, "-1"},
        {"keno_original_group_temp", Refusal::Delete, "-16"},
        {"keno_parent_archive_temp", Refusal::Insert, "-3"},
        {"keno_child_archive", Refusal::Insert, "-7"},
        {"keno_ways_played_archive", Refusal::IgnoreInsert, "-15"}, // its delete would take more than it copied
        {"keno_parent", Refusal::Delete, "-8"},
        {"keno_ways_played", Refusal::Delete, "-15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.expected);
        // A new site for each case, so that no refusal or row of one case carries over into the
        // next.
        FreshSite site;
        site.ticket(1, "P", {0, 0});
        site.archivedSale(1, "2026-12-01");
        // Staged rows of an earlier run, so the staging deletes have something to refuse.
        site.m_db.exec("insert into keno_parent_archive_temp (SeqNumber, GameLocation) values (99, 'A1')");
        site.m_db.exec("insert into keno_original_group_temp (SeqNumber, GameLocation) values (99, 'A1')");
        site.refuse(c.table, c.refusal);
        // Taken once the staged rows are in and the refusal is set, so the comparison covers what
        // the run did and nothing of the preparation.
        const std::string before = site.snapshot();
        EXPECT_EQ(site.code("V2_CleanTickets", {kLocation}), c.expected);
        EXPECT_EQ(site.snapshot(), before);
        // The log is a file, so its lines stay when the database work is undone. Its last line
        // then tells which step failed.
        const auto codes = codesOf(logLines(site.m_home / "debug" / "purgewell.txt"));
        // Must stop the case here, because back() on an empty vector is undefined.
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), c.expected);
        // The step with code -16 runs third, so its failure leaves three lines. This shows that
        // nothing is run or logged after a failure.
        if (std::string(c.expected) == "-16") {
            EXPECT_EQ(codes, (std::vector<std::string>{"-1", "-2", "-16"}));
        }
    }
}

TEST_F(PurgewellTest, CleanTicketsRaisesForAMissingLogFolderOrConfiguration)
{
    ticket(1, "P", {0});
    archivedSale(1, "2026-12-01");
    // One snapshot serves both errors, as neither may change the database.
    const std::string before = snapshot();

    const platform::ComError unknown = raised("V2_CleanTickets", {"Z9"});
    EXPECT_EQ(unknown.number(), 3021);
    EXPECT_EQ(unknown.source(), "clsPurgewell.V2_CleanTickets");
    // The location is refused before the log is opened, so the failed call does not leave even an
    // empty file.
    EXPECT_FALSE(std::filesystem::exists(m_home / "debug" / "purgewell.txt"));

    // Only the log's folder is taken away; the location is valid this time. Without a place to
    // log, the call raises an error and the ticket stays where it is.
    std::filesystem::remove_all(m_home / "debug");
    const platform::ComError noFolder = raised("V2_CleanTickets", {kLocation});
    EXPECT_EQ(noFolder.number(), 76);
    EXPECT_EQ(noFolder.source(), "clsPurgewell.V2_CleanTickets");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PurgewellTest, SingleStepMethodsAnswerAndLogTheirOwnCodes)
{
    // A statement is logged even when it finds no rows, so an empty location is enough to see the
    // codes. They are not unique across methods: -2 belongs to four of them, and
    // DeleteKenoChildArchiveTemp logs nothing.
    const struct {
        const char *method;
        std::vector<std::string> lines; // the log's codes after a run on an empty location
    } cases[] = {
        {"DeleteKenoChildArchiveTemp", {}},
        {"InsertKenoChildArchive", {"-2"}},
        {"InsertKenoChildArchiveTemp", {"-3"}},
        {"InsertKenoChildArchive2", {"-4"}},
        {"InsertKenoArchiveChildTemp2", {"-5"}},
        {"DeleteKenoChild", {"-6"}},
        {"DeleteKenoChild2", {"-7"}},
        {"DeleteKenoParentArchiveTemp", {"-8"}},
        {"InsertKenoParentArchive", {"-9"}},
        {"InsertKenoParentArchiveTemp", {"-10"}},
        {"DeleteKenoParent", {"-11"}},
        {"V2_DeleteKenoParentArchiveTemp", {"-1", "-1.5"}},
        {"V2_InsertKenoParentArchiveTemp", {"-2"}},
        {"V2_InsertKenoParentArchiveTemp2", {"-2"}},
        {"V2_InsertKenoParentArchive", {"-4"}},
        {"V2_InsertKenoChildArchiveTemp", {"-5"}},
        {"V2_InsertKenoChildArchive", {"-6"}},
        {"V2_DeleteKenoParent", {"-7"}},
        {"V2_DeleteKenoChild", {"-8"}},
    };
    const auto logFile = m_home / "debug" / "purgewell.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        // Written in binary mode because text mode on Windows would turn "\n" into "\r\n" and
        // leave an extra "\r". The code x marks what was there before the call.
        std::ofstream(logFile, std::ios::binary) << "x = before\r\n";
        EXPECT_EQ(code(c.method, {kLocation}), "0");
        std::vector<std::string> expected = c.lines;
        // Two methods start the log anew; the others add to it.
        const std::string method = c.method;
        if (method != "InsertKenoChildArchive" && method != "V2_DeleteKenoParentArchiveTemp")
            expected.insert(expected.begin(), "x");
        // An unknown location is refused before anything is run or logged.
        EXPECT_EQ(raised(c.method, {"Z9"}).source(), "clsPurgewell." + method);
        // Read after the refused call as well, so a line logged for the unknown location would
        // make this fail.
        EXPECT_EQ(codesOf(logLines(logFile)), expected);
    }

    code("V2_DeleteKenoParentArchiveTemp", {kLocation});
    // Compares the whole file: the lines of the loop before are gone, and this one method clears
    // two staging tables, each with its own line.
    EXPECT_EQ(readFile(logFile), "-1 = delete from keno_parent_archive_temp where GameLocation = ? ('A1')\r\n"
                                 "-1.5 = delete from keno_child_archive_temp where GameLocation = ? ('A1')\r\n");
}

TEST_F(PurgewellTest, SingleStepStepsArchiveATicketOnlyInOrder)
{
    // Two ways make one parent and two child rows, the 3 that the sums below count.
    ticket(1, "V", {0, 0});
    archivedSale(1, "2026-12-01");
    EXPECT_EQ(code("V2_DeleteKenoParentArchiveTemp", {kLocation}), "0");
    EXPECT_EQ(code("V2_InsertKenoParentArchiveTemp", {kLocation}), "0");
    // Deleting before the copy takes nothing: the ticket is not in its archive table yet.
    EXPECT_EQ(code("V2_DeleteKenoParent", {kLocation}), "0");
    EXPECT_EQ(code("V2_DeleteKenoChild", {kLocation}), "0");
    // So far the ticket is only staged. The deletes answered 0, since finding nothing to delete is
    // no failure, and so the answer alone does not tell that a ticket moved.
    EXPECT_EQ(count("select count(*) from keno_parent") + count("select count(*) from keno_child"), 3);

    // Both copies come before both deletes, because a delete takes only what its archive table
    // already holds.
    for (const char *step : {"V2_InsertKenoParentArchive", "V2_InsertKenoChildArchive", "V2_DeleteKenoParent",
                             "V2_DeleteKenoChild"})
        EXPECT_EQ(code(step, {kLocation}), "0") << step;
    EXPECT_EQ(count("select count(*) from keno_parent") + count("select count(*) from keno_child"), 0);
    EXPECT_EQ(count("select count(*) from keno_parent_archive") + count("select count(*) from keno_child_archive"), 3);

    // The older sequence: winless finished tickets by the sum of their wins, settled ones at any age.
    ticket(2, "F", {0, 0});
    archivedSale(2, "2026-12-01");
    ticket(3, "P", {0});
    // Closed out on the clock's own day. V2_CleanTickets would leave such a ticket alone, but the
    // older steps take it because it is settled.
    archivedSale(3, "2026-12-12");
    // This sequence deals with the child rows first and the parent rows after them. Every step has
    // to answer 0, and the counts below are what show that the rows moved.
    for (const char *step : {"InsertKenoChildArchive", "InsertKenoChildArchiveTemp", "InsertKenoChildArchive2",
                             "InsertKenoArchiveChildTemp2", "DeleteKenoChild", "DeleteKenoChild2",
                             "DeleteKenoParentArchiveTemp", "InsertKenoParentArchive", "InsertKenoParentArchiveTemp",
                             "DeleteKenoParent"})
        EXPECT_EQ(code(step, {kLocation}), "0") << step;
    EXPECT_EQ(count("select count(*) from keno_parent"), 0);
    EXPECT_EQ(count("select count(*) from keno_child"), 0);
    EXPECT_EQ(count("select count(*) from keno_parent_archive where SeqNumber in (2, 3)"), 2);
    // Two ways of ticket 2 and one of ticket 3. Ticket 1 is filtered out, as the steps above
    // archived it already.
    EXPECT_EQ(count("select count(*) from keno_child_archive where SeqNumber in (2, 3)"), 3);
}

TEST_F(PurgewellTest, LiveStagingAndArchiveTablesHaveTheSameColumnsInOrder)
{
    // Rows pass from live to staging to archive. With the same columns in the same order, a copy
    // by position puts each value in its own column, so a column added to one table has to be
    // added to all three at the same place.
    for (const char *table : kTicketTables) {
        SCOPED_TRACE(table);
        const std::string name = table;
        const std::string staging = name == "keno_parent" || name == "keno_child" ? name + "_archive_temp"
                                                                                   : name + "_temp";
        EXPECT_EQ(columnsOf(*this, staging), columnsOf(*this, name));
        EXPECT_EQ(columnsOf(*this, name + "_archive"), columnsOf(*this, name));
    }
}
