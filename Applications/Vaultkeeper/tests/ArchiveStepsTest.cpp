// The four steps against three databases: the site's (KENO.DSN), the archive server's log database
// (ARCHIVE.DSN) and the site's archive database (ARCHIVE12.DSN), with a transfer folder whose stub
// scripts record how they were started.

#include <Vaultkeeper/ArchiveStep.h>
#include <Vaultkeeper/Vaultkeeper.h>

#include <core/data/ADOUtility.h>
#include <core/data/ConnectionPool.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <testsupport/TestDatabase.h>

#include <clock/Clock.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

// Runs the archive steps in process, through vaultkeeper::Main or their own functions, and checks
// the StepEnd they return, the rows they leave in the databases, the lines in the error logs and
// the scripts they start. The fixture builds the databases and a transfer folder afresh, freezes
// the wall clock and offers the helpers that fill and count tables. The order matters: loc
// announces a day, rem confirms its zip, rem2 empties the staging tables, the staging is filled,
// and rem3 loads the day. The tests do the carrying and staging themselves, because the stub
// scripts only note their start.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using vaultkeeper::StepEnd;

// The helpers take one of these strings to pick the database. Site and archive share many table
// names, such as keno_parent_archive, so the string is what tells which side a statement touches.
const std::string kSite = "FILEDSN=KENO.DSN";
const std::string kLog = "FILEDSN=ARCHIVE.DSN";
const std::string kArchive = "FILEDSN=ARCHIVE12.DSN";

// Reads a count or size whichever way the column comes back. Null gives 0, so comparing with 0
// cannot tell an empty column from a zero; where that matters the tests ask isNull() or also
// demand a value above 0. Text that doesn't start with a number makes std::stod throw.
double number(const platform::Variant &value)
{
    switch (value.type()) {
    case platform::Variant::Type::Null: return 0;
    case platform::Variant::Type::Integer: return static_cast<double>(value.integer());
    case platform::Variant::Type::Double: return value.real();
    case platform::Variant::Type::Text: return std::stod(value.text());
    default: throw std::runtime_error("not a number");
    }
}

// A file that doesn't exist gives the same empty string as an empty one, so where the difference
// matters the tests ask fs::exists. Binary mode keeps the \r\n of the error lines for exact
// comparison.
std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes two texts comparable when their lines may come in either order. std::getline drops the
// line ends, so a missing last newline makes no difference.
std::vector<std::string> sortedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// on disk before a step or script started next reads it. The folder must exist already: a stream
// that fails to open reports nothing here.
void writeText(const fs::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// GoogleTest builds a new object of this class for each test, so the databases and the transfer
// folder start afresh and no test relies on rows left by another.
class ArchiveSteps : public ::testing::Test {
public:
    // The folders must be made before any test writes into them, and the ini value must be set
    // before a step runs, since the steps run in this same process.
    void SetUp() override
    {
        db.addDatabase("ARCHIVE.DSN", false, {"archive-log.sql"});
        db.addDatabase("ARCHIVE12.DSN", true, {"archive-site.sql"});
        transfer = db.homeFolder() / "transfer";
        fs::create_directories(transfer / "bat");
        // The mode is set outright, not left to the umask: rem3 answers "70 Permission denied"
        // when group or others may write to the script or its folder, so a lax umask would fail
        // tests that expect a start.
        fs::permissions(transfer / "bat", fs::perms::owner_all);
        for (const char *script : {"unzip.bat", "archive12.bat", "move.bat"})
            writeScript(script);
        // Two separate error logs: the tests look for the lines of loc and stage under the home
        // folder's debug, and for those of rem, rem2 and rem3 under server/debug, in the folder
        // that SiteFolder names.
        fs::create_directories(db.homeFolder() / "debug");
        fs::create_directories(db.homeFolder() / "server" / "debug");
        core::WriteIniValue(core::iniFile().string(), "Vaultkeeper", "SiteFolder",
                            (db.homeFolder() / "server").string());
        // Freezes the time at 2026-12-12 03:04:05 local time; std::tm counts months from 0, so 11
        // is December, and years from 1900. The expected "03:04:05" in the log rows and 2026-12-12
        // in the failure row come from here. tm_isdst = -1 lets mktime work out daylight saving
        // for the zone the test runs in.
        platform::setNowSourceForTests([] {
            std::tm local{};
            local.tm_year = 2026 - 1900;
            local.tm_mon = 11;
            local.tm_mday = 12;
            local.tm_hour = 3;
            local.tm_min = 4;
            local.tm_sec = 5;
            local.tm_isdst = -1;
            return platform::Clock::from_time_t(std::mktime(&local));
        });
    }

    // The time source belongs to the process, not to the fixture, so it is handed back here;
    // otherwise later tests in the same program would go on seeing the frozen time.
    void TearDown() override { platform::setNowSourceForTests({}); }

    // The stub appends its own name and its arguments, joined by spaces, as one line to
    // started.txt, for example "unzip.bat <transfer> 12". The tests compare those lines to learn
    // which script ran and with what. The log's path stands in single quotes, so it may hold
    // spaces but no single quote.
    void writeScript(const std::string &name)
    {
        const fs::path script = transfer / "bat" / name;
        writeText(script, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + started().string() + "'\n");
        // A freshly written file isn't executable. Setting exactly the owner's bits also takes
        // away any write permission for group and others, which rem3 would refuse.
        fs::permissions(script, fs::perms::owner_all);
    }

    // Lies outside the transfer folder, so a test can clear out the zips without losing the record
    // of starts. It doesn't exist until a first script has run, which readText turns into an empty
    // string.
    fs::path started() const { return db.homeFolder() / "started.txt"; }

    // What the site's zip carries and bat/archive<location>.bat puts in the staging tables.
    void stageTheSitesRows()
    {
        // The pairs are spelled out because the staging name isn't always the table name plus
        // "_temp": keno_original_group_archive goes to keno_original_group_temp and
        // keno_ways_played_archive to keno_ways_played_temp.
        const std::pair<const char *, const char *> staged[] = {
            {"keno_archived_trans", "keno_archived_trans_temp"}, {"keno_ball_draw", "keno_ball_draw_temp"},
            {"keno_ball_draw_hist", "keno_ball_draw_hist_temp"}, {"keno_parent_archive", "keno_parent_archive_temp"},
            {"keno_child_archive", "keno_child_archive_temp"}, {"keno_original_group_archive", "keno_original_group_temp"},
            {"keno_ways_played_archive", "keno_ways_played_temp"}};
        // Copies each row the site holds, of whatever day and location, and clears nothing first.
        // Run rem2 before it, or rows staged earlier stay beside the new ones.
        for (const auto &[from, to] : staged) {
            const platform::Recordset rows = query(kSite, std::string("SELECT * FROM ") + from);
            // The columns are named in the INSERT, so the two tables may order them differently,
            // but each column of the site's table must exist in the staging table.
            const std::string names = vaultkeeper::joined(rows.columns());
            std::string marks;
            // Builds one placeholder for each column: three columns give "?, ?, ?".
            for (std::size_t i = 0; i < rows.columns().size(); ++i)
                marks += i ? ", ?" : "?";
            for (const auto &row : rows.rows())
                exec(kArchive, std::string("INSERT INTO ") + to + " (" + names + ") VALUES (" + marks + ")", row);
        }
    }

    // The scripts started so far, once count of them have written their line (a few seconds at most).
    std::string scriptsStarted(std::size_t count)
    {
        // Uses the steady clock because the wall clock that the steps see is frozen by SetUp; a
        // deadline on frozen time would never pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string text;
        // The text is read at least once, so a count of 0 returns at once with what is there. At
        // the deadline the text read last is returned, and the caller's comparison then fails
        // showing the lines that did come.
        do {
            text = readText(started());
            // echo ends each line with a newline, so counting newlines counts starts that were
            // written whole, not half a line caught during the write.
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return text;
    }

    fs::path siteErrors() const { return db.homeFolder() / "debug" / "error.txt"; }
    // rem empties this log at its start, while rem2 and rem3 add to it. A test that goes through
    // several steps can therefore find several lines in it.
    fs::path serverErrors() const { return db.homeFolder() / "server" / "debug" / "error.txt"; }

    // ExecuteSQL returns true when the statement failed. That becomes an exception, so a broken
    // arrangement ends the test with the statement and the database's reason instead of letting
    // later checks run on wrong data. Table names are joined into the SQL, while values travel as
    // parameters.
    long exec(const std::string &dsn, const std::string &sql, const platform::VariantList &params = {})
    {
        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(dsn);
        long changed = 0;
        if (ado.ExecuteSQL(sql, params, nullptr, changed))
            throw std::runtime_error(sql + ": " + ado.LastErrorDescription());
        return changed;
    }

    // The recordset outlives the local ado object, so callers rely on it carrying its own rows.
    platform::Recordset query(const std::string &dsn, const std::string &sql, const platform::VariantList &params = {})
    {
        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(dsn);
        return ado.OpenClientRecordSet(sql, params);
    }

    // Counts the rows of one location, 12 unless told otherwise. Rows of a second location such as
    // XX are thus left out, and tests count them separately to see that a step kept its hands off
    // them.
    double count(const std::string &dsn, const std::string &table, const std::string &location = "12")
    {
        return number(query(dsn, "SELECT count(*) FROM " + table + " WHERE GameLocation = ?", {location})
                          .rows()[0][0]);
    }

    // With no day given the INSERT names GameLocation alone, which lets the same helper fill
    // tables that have no trans_date_of_record. The columns not named are left to their defaults.
    void insertRows(const std::string &dsn, const std::string &table, const std::string &location, int rows,
                    const std::string &day = "")
    {
        for (int i = 0; i < rows; ++i) {
            if (day.empty())
                exec(dsn, "INSERT INTO " + table + " (GameLocation) VALUES (?)", {location});
            else
                exec(dsn, "INSERT INTO " + table + " (GameLocation, trans_date_of_record) VALUES (?, ?)",
                     {location, day});
        }
    }

    // Both ends are included: 101 to 103 gives three tickets. Terminal 3 and location 12 are
    // fixed, so the sequence number alone tells tickets apart here, and inserting a number twice
    // gives two rows of one ticket.
    void insertTickets(const std::string &dsn, const std::string &table, int first, int last)
    {
        for (int seq = first; seq <= last; ++seq)
            exec(dsn, "INSERT INTO " + table + " (TerminalNum, SeqNumber, GameLocation) VALUES (3, ?, '12')", {seq});
    }

    // Writes a log row as if loc had announced the day. Mind the order of the two numbers:
    // logRow(day, 5, 4) means 5 rows of keno_archived_trans and a zip of 4 bytes. A null
    // rem_zip_size marks a day that still awaits its zip; confirmed fills it with the announced
    // size. Nothing about the zip's content is recorded, so rem judges these days by size alone.
    void logRow(const std::string &day, long long archivedTrans, long long zipSize, bool confirmed = false,
                const std::string &location = "12")
    {
        exec(kLog,
             "INSERT INTO keno_archive_logging (trans_date_of_record, gamelocation, loc_zip_size, rem_zip_size, "
             "loc_keno_archived_trans) VALUES (?, ?, ?, ?, ?)",
             {day, location, zipSize, confirmed ? platform::Variant(zipSize) : platform::Variant(), archivedTrans});
    }

    // The error line of a zip that arrived for a location with no day awaiting it.
    static std::string noDayAwaits(const fs::path &zip, int bytes, const std::string &location)
    {
        // The words after the reason tell how far the step got: nothing when an argument was
        // refused, "Read file size" here, "Matched file size" once the size agreed. Tests compare
        // the whole log with this line, so a second line would fail them too.
        return "remote_archive:  17 Can't perform requested operation: zip file " + zip.string() + " (" +
               std::to_string(bytes) + " bytes) arrived, but no day of location " + location +
               " awaits arrival; to load a day again, send the day again from the site (Vaultkeeper stage " +
               location + " <trans date of record>, the site's archive script for the day, then Vaultkeeper loc "
               "<transfer folder> " + location + " <trans date of record>) and carry its zip file here again Read "
               "file size\r\n";
    }

    testsupport::TestDatabase db;
    // Set in SetUp because it lies under the home folder of db. It plays the archive server's
    // folder, with the zips on top and the scripts in bat.
    fs::path transfer;
};

TEST_F(ArchiveSteps, LocAnnouncesItsCountsAndZipInOneRowADay)
{
    // Live tickets count once their sale was closed out by the day.
    const auto sold = [&](int seq, const std::string &day) {
        // This row, with Trans_Type CT and the ticket's terminal and sequence number, is what
        // closes the sale out on the given day. Without it the ticket would be left out of the
        // live counts.
        exec(kSite, "INSERT INTO keno_archived_trans (GameLocation, trans_date_of_record, TerminalNum, SeqNumber, "
                    "Trans_Type) VALUES ('12', ?, 3, ?, 'CT')",
             {day, seq});
        // One parent row and two child rows for each ticket, so the two counts cannot be mixed up
        // unnoticed: two tickets give 2 and 4.
        insertTickets(kSite, "keno_parent", seq, seq);
        insertTickets(kSite, "keno_child", seq, seq);
        insertTickets(kSite, "keno_child", seq, seq);
    };
    sold(1, "2026-12-10");
    sold(2, "2026-12-10");
    // Log rows with no ticket number: the one of location 12 adds to loc_keno_archived_trans but
    // closes out no sale, and the four of XX must not be counted at all.
    insertRows(kSite, "keno_archived_trans", "12", 1, "2026-12-11");
    insertRows(kSite, "keno_archived_trans", "XX", 4, "2026-12-11");
    insertRows(kSite, "keno_ball_draw_hist", "12", 1);
    // Only the 1234 bytes of 12.zip may be announced. A name differing in case (5 bytes) and
    // another zip (1 byte) stand beside it to catch a loose match by name.
    writeText(transfer / "12.ZIP", "12345");
    writeText(transfer / "12.zip", std::string(1234, 'z'));
    writeText(transfer / "a.zip", "a");

    // The date is given the American way and must be stored as 2026-12-11, which later runs in
    // other notations rely on to find the same row.
    ASSERT_EQ(vaultkeeper::Main({"loc", transfer.string(), "12", "12/11/2026"}), StepEnd::Completed);
    platform::Recordset row = query(kLog, "SELECT * FROM keno_archive_logging");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.field("trans_date_of_record").text(), "2026-12-11");
    EXPECT_EQ(row.field("gamelocation").text(), "12");
    EXPECT_EQ(number(row.field("loc_zip_size")), 1234);
    // Two rows from sold on 2026-12-10 and one of 2026-12-11 make 3; the four of XX are left out.
    EXPECT_EQ(number(row.field("loc_keno_archived_trans")), 3); // every day of the location
    EXPECT_EQ(number(row.field("loc_keno_parent")), 2);
    EXPECT_EQ(number(row.field("loc_keno_child")), 4);
    EXPECT_EQ(number(row.field("loc_keno_ball_draw_hist")), 1);
    EXPECT_EQ(number(row.field("loc_keno_ways_played_archive")), 0);
    EXPECT_EQ(row.field("t_start_time").text(), "03:04:05");
    // Null here is what marks the day as awaiting its zip; rem looks only at such days.
    EXPECT_TRUE(row.field("rem_zip_size").isNull());

    // Again before the archive server confirmed it: the same row, new figures.
    sold(3, "2026-12-11");
    ASSERT_EQ(vaultkeeper::Main({"loc", transfer.string(), "12", "2026-12-11"}), StepEnd::Completed);
    row = query(kLog, "SELECT loc_keno_parent FROM keno_archive_logging");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(number(row.field("loc_keno_parent")), 3);

    // Once confirmed and loaded, the day is sent again in the same row, which awaits its zip anew.
    exec(kLog, "UPDATE keno_archive_logging SET rem_zip_size = loc_zip_size, rem_keno_parent = 3, "
               "t_finish_time = '04:00:00', notes = 'Zip File size problems'");
    // The year may have two digits: "12/11/26" must reach the same row as 2026-12-11, otherwise a
    // second row would appear and the count below would be 2.
    ASSERT_EQ(vaultkeeper::local_archive(transfer.string(), "12", "12/11/26"), StepEnd::Completed);
    row = query(kLog, "SELECT * FROM keno_archive_logging");
    ASSERT_EQ(row.RecordCount(), 1);
    // If rem_zip_size kept its value, rem would take the day for confirmed and refuse the new zip;
    // if t_finish_time did, rem3 would take it for loaded.
    for (const char *column : {"rem_zip_size", "t_finish_time", "notes"})
        EXPECT_TRUE(row.field(column).isNull()) << column;
    EXPECT_EQ(number(row.field("loc_keno_parent")), 3);
    // A different day gets a row of its own, which makes two.
    ASSERT_EQ(vaultkeeper::local_archive(transfer.string(), "12", "2026-12-12"), StepEnd::Completed);
    EXPECT_EQ(count(kLog, "keno_archive_logging"), 2);
    EXPECT_FALSE(fs::exists(siteErrors()));
}

// The location and the date end up in SQL, in file names and in a script's arguments, so loc
// checks their form first. Each case breaks one argument and expects a single error line and no
// log row.
TEST_F(ArchiveSteps, LocRefusesWhatCouldChangeItsStatementsOrFiles)
{
    // With 12.zip present, a refusal for location 12 can only come from the argument the case
    // breaks, not from a missing zip.
    writeText(transfer / "12.zip", "1234");
    // A null folder stands for the fixture's transfer folder, and a null line for a message that
    // holds the path of 13.zip; neither path is known until the test runs.
    const struct {
        const char *folder;
        const char *location;
        const char *date;
        const char *line;
    } cases[] = {
        {"", "12", "2026-12-11", "local_archive:  76 Path not found: transfer folder \"\" \r\n"},
        {nullptr, "A B", "2026-12-11", "local_archive:  5 Invalid procedure call or argument: game location \"A B\" \r\n"},
        {nullptr, "12;", "2026-12-11", "local_archive:  5 Invalid procedure call or argument: game location \"12;\" \r\n"},
        {nullptr, "../12", "2026-12-11", "local_archive:  5 Invalid procedure call or argument: game location \"../12\" \r\n"},
        {nullptr, "", "2026-12-11", "local_archive:  5 Invalid procedure call or argument: game location \"\" \r\n"},
        {nullptr, "12", "12/32/2026", "local_archive:  5 Invalid procedure call or argument: trans date of record \"12/32/2026\" \r\n"},
        {nullptr, "12", "", "local_archive:  5 Invalid procedure call or argument: trans date of record \"\" \r\n"},
        {nullptr, "13", "2026-12-11", nullptr}, // no 13.zip to announce
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // Clears the previous case's line, so the comparison of the whole log sees one case alone.
        fs::remove(siteErrors());
        EXPECT_EQ(vaultkeeper::local_archive(c.folder ? c.folder : transfer.string(), c.location, c.date),
                  StepEnd::Failed);
        EXPECT_EQ(readText(siteErrors()), c.line ? std::string(c.line)
                                                 : "local_archive:  53 File not found: zip file " +
                                                       (transfer / "13.zip").string() + " \r\n");
    }
    EXPECT_EQ(query(kLog, "SELECT * FROM keno_archive_logging").RecordCount(), 0);
}

// Shows the plain way through rem: the size fits an awaited day, the day is confirmed and
// unzip.bat is started for the location.
TEST_F(ArchiveSteps, RemConfirmsAMatchingZipAndStartsUnzip)
{
    logRow("2026-12-10", 9, 7, true);
    // Two rows of the same awaited day, 99 and 4 bytes. The 4-byte zip fits the second, and the
    // day as a whole is confirmed: both rows end with rem_zip_size 4.
    logRow("2026-12-11", 3, 99);
    logRow("2026-12-11", 5, 4);
    // Neither name is taken for a site's zip: the first has no location before ".zip", the second
    // has its ending in capitals. If either were taken, the step would end as Failed, since no day
    // awaits it.
    writeText(transfer / ".zip", "");
    writeText(transfer / "11.ZIP", "");
    writeText(transfer / "12.zip", "1234");
    // A leftover from an earlier run. rem empties the log when it starts, so after a completed run
    // nothing is left in it.
    writeText(serverErrors(), "an old line\r\n");

    ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
    EXPECT_EQ(readText(serverErrors()), "");
    const platform::Recordset rows = query(
        kLog, "SELECT rem_zip_size FROM keno_archive_logging WHERE trans_date_of_record = '2026-12-11'");
    ASSERT_EQ(rows.RecordCount(), 2);
    for (const auto &row : rows.rows())
        EXPECT_EQ(number(row[0]), 4);
    EXPECT_EQ(scriptsStarted(1), "unzip.bat " + transfer.string() + " 12\n");

    // Confirmed days are never compared again: the same zip a second time is refused and changes
    // nothing.
    ASSERT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()), noDayAwaits(transfer / "12.zip", 4, "12"));
    // The refused second run must leave no trace in the log table: no note on any day and no
    // confirmation taken back.
    EXPECT_EQ(query(kLog, "SELECT * FROM keno_archive_logging WHERE notes IS NOT NULL").RecordCount(), 0);
    EXPECT_EQ(query(kLog, "SELECT * FROM keno_archive_logging WHERE rem_zip_size IS NULL").RecordCount(), 0);
    EXPECT_EQ(scriptsStarted(1), "unzip.bat " + transfer.string() + " 12\n");
}

// The zip is named by "loc" after its whole location, so rem reads the location back from the
// whole name before ".zip", whatever its length.
TEST_F(ArchiveSteps, RemTakesTheLocationFromTheZipsWholeName)
{
    // The third case shows the trimming: from " BE.zip.old" the leading blank and all from ".zip"
    // onwards are dropped, leaving BE.
    const struct {
        const char *zip;
        const char *location;
    } cases[] = {{"MAIN.zip", "MAIN"}, {"12.zip", "12"}, {" BE.zip.old", "BE"}, {"Site_7.zip", "Site_7"}};
    // started.txt keeps growing from case to case, so the expected text and the number of lines to
    // wait for grow along with it.
    std::string expectedStarts;
    std::size_t runs = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zip);
        // rem looks at every zip in the folder, so those of the previous case must go, or they
        // would be refused and turn the result into Failed. The bat folder isn't a regular file
        // and stays.
        exec(kLog, "DELETE FROM keno_archive_logging");
        for (const fs::directory_entry &file : fs::directory_iterator(transfer))
            if (file.is_regular_file())
                fs::remove(file.path());
        logRow("2026-12-11", 5, 4, false, c.location);
        // It awaits a zip of the same 4 bytes, so a rem that read only the first letter of
        // MAIN.zip would confirm this row and the check of gamelocation would fail.
        logRow("2026-12-11", 5, 4, false, "M"); // a location the zip's name begins with
        writeText(transfer / c.zip, "1234");

        ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
        EXPECT_EQ(readText(serverErrors()), "");
        const platform::Recordset rows = query(kLog, "SELECT gamelocation FROM keno_archive_logging WHERE rem_zip_size = 4");
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.rows()[0][0].text(), c.location);
        expectedStarts += "unzip.bat " + transfer.string() + " " + c.location + "\n";
        EXPECT_EQ(scriptsStarted(++runs), expectedStarts);
    }
}

// A zip whose size matches no day awaiting arrival is a step that could not do its work: the
// location's awaited days are noted, the error line names the zip and both sizes, and a confirmed
// day keeps its confirmation.
TEST_F(ArchiveSteps, RemRefusesAZipThatMatchesNoAwaitedDay)
{
    // The cases differ in how many awaited days fit. No fit puts a note on the awaited days. Two
    // days of 4 bytes each fit a 4-byte zip equally well, so rem chooses neither and leaves them
    // without a note, asking for the day to be announced again.
    const struct {
        const char *name;
        const char *zip;
        std::vector<std::pair<const char *, long long>> unconfirmed; // day, size
        const char *reason;
        bool noted; // "Zip File size problems" on the awaited days
    } cases[] = {
        {"100 bytes short", "1234", {{"2026-12-11", 104}},
         " is 4 bytes; location 12 announced 104 bytes for 2026-12-11", true},
        {"two days awaited, neither size",
         "1234",
         {{"2026-12-10", 5}, {"2026-12-11", 6}},
         " is 4 bytes; location 12 announced 5 bytes for 2026-12-10, 6 bytes for 2026-12-11", true},
        {"two days of the size",
         "1234",
         {{"2026-12-10", 4}, {"2026-12-11", 4}},
         " is 4 bytes; location 12 announced 4 bytes for 2026-12-10, 4 bytes for 2026-12-11: more than one day has "
         "that size, announce the day again",
         false},
        {"no day awaited", "", {}, " (0 bytes) arrived, but no day of location 12 awaits arrival; to load a day again, "
         "send the day again from the site", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(kLog, "DELETE FROM keno_archive_logging");
        // An already confirmed day of the same 4 bytes as most of the zips. It must be neither
        // matched nor noted, however well its size would fit.
        logRow("2026-12-09", 5, 4, true);
        for (const auto &[day, size] : c.unconfirmed)
            logRow(day, 5, size);
        writeText(transfer / "12.zip.old", c.zip); // ".zip" anywhere after the first character

        EXPECT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
        const std::string line = readText(serverErrors());
        // rfind with position 0 tests whether the line starts with the text. Only the start is
        // compared, because the longer messages go on with advice that other tests check in full.
        EXPECT_EQ(line.rfind("remote_archive:  17 Can't perform requested operation: zip file " +
                                 (transfer / "12.zip.old").string() + c.reason + " ",
                             0),
                  0u)
            << line;
        const platform::Recordset confirmed =
            query(kLog, "SELECT notes, rem_zip_size FROM keno_archive_logging WHERE trans_date_of_record = '2026-12-09'");
        EXPECT_TRUE(confirmed.rows()[0][0].isNull());
        EXPECT_EQ(number(confirmed.rows()[0][1]), 4);
        const platform::Recordset awaited = query(kLog, "SELECT notes FROM keno_archive_logging WHERE rem_zip_size IS NULL");
        ASSERT_EQ(awaited.RecordCount(), static_cast<long>(c.unconfirmed.size()));
        // Compared as Variants, so an awaited day that should carry no note must hold null, not an
        // empty text.
        for (const auto &row : awaited.rows())
            EXPECT_EQ(row[0], c.noted ? platform::Variant("Zip File size problems") : platform::Variant());
    }
    EXPECT_EQ(scriptsStarted(0), "");
}

// Each location's zip against its own awaited days: a zip left behind or of no site blocks no other,
// and a day announced with a mistyped date leaves the next days confirmable.
TEST_F(ArchiveSteps, RemChecksEveryZipAgainstItsOwnLocationsDays)
{
    // Three locations' worth of zips in one folder. 12.zip has 4 bytes and fits 2026-12-19, not
    // the 77 bytes of the mistyped 2027 day, and BE.zip fits the 3 bytes announced for BE.
    logRow("2027-12-18", 5, 77);       // a mistyped day that never arrives
    logRow("2026-12-19", 5, 4);        // the next day, whose zip arrives
    logRow("2026-12-19", 5, 3, false, "BE");
    writeText(transfer / "00old.zip", "x");    // sorts first, of no location
    writeText(transfer / "12.zip", "1234");
    writeText(transfer / "BE.zip", "123");

    // One refused zip makes the whole step Failed, although the other two are confirmed and their
    // scripts started. Failed therefore doesn't mean that nothing was done.
    EXPECT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()), noDayAwaits(transfer / "00old.zip", 1, "00old"));
    const platform::Recordset confirmed = query(
        kLog, "SELECT gamelocation, trans_date_of_record FROM keno_archive_logging WHERE rem_zip_size IS NOT NULL "
              "ORDER BY gamelocation");
    ASSERT_EQ(confirmed.RecordCount(), 2);
    EXPECT_EQ(confirmed.rows()[0], (std::vector<platform::Variant>{"12", "2026-12-19"}));
    EXPECT_EQ(confirmed.rows()[1], (std::vector<platform::Variant>{"BE", "2026-12-19"}));
    // The step doesn't wait for the scripts, so the lines of the two starts may come in either
    // order.
    EXPECT_EQ(sortedLines(scriptsStarted(2)),
              sortedLines("unzip.bat " + transfer.string() + " 12\nunzip.bat " + transfer.string() + " BE\n"));
}

// Three ways for rem to find nothing it can confirm: no zip at all, a zip of a location with no
// log row, and a zip whose name gives no acceptable location. Each leaves exactly one line in the
// log and starts no script.
TEST_F(ArchiveSteps, RemWithoutAZipOrALogRow)
{
    writeText(serverErrors(), "an old line\r\n");
    EXPECT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()), "remote_archive:  53 File not found: no zip file in " + transfer.string() + " \r\n");

    writeText(transfer / "QQ.zip", "1");
    EXPECT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()), noDayAwaits(transfer / "QQ.zip", 1, "QQ"));

    // Otherwise QQ.zip would be refused again and add its own line to the one expected for -x.zip.
    fs::remove(transfer / "QQ.zip");
    writeText(transfer / "-x.zip", "1"); // a name that would be an option to the script
    EXPECT_EQ(vaultkeeper::remote_archive(transfer.string()), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()),
              "remote_archive:  5 Invalid procedure call or argument: game location \"-x\" of zip file " +
                  (transfer / "-x.zip").string() + " \r\n");
    EXPECT_EQ(scriptsStarted(0), "");
}

TEST_F(ArchiveSteps, Rem2ClearsTheSitesTablesInOneTransactionThenStartsItsScript)
{
    // The location's staging tables and live tables that rem2 empties before a new zip is
    // unpacked. The tables that hold the archive itself, such as keno_archived_trans, are not
    // among them.
    const std::vector<std::string> tables{
        "keno_archived_trans_temp", "keno_child", "keno_child_archive_temp", "keno_parent",
        "keno_parent_archive_temp", "keno_original_group", "keno_original_group_temp", "keno_ways_played",
        "keno_ways_played_temp", "keno_ball_draw_temp", "keno_ball_draw_hist_temp", "keno_writer",
        "keno_pay_table", "keno_wager_type"};
    // Two rows of location 12 that must go and one of XX that must stay, in each table.
    for (const auto &table : tables) {
        insertRows(kArchive, table, "12", 2);
        insertRows(kArchive, table, "XX", 1);
    }
    // rem2 needs a confirmed day that is not yet loaded; without this row it would refuse before
    // touching a table.
    logRow("2026-12-11", 5, 4, true);

    // Refused midway: the failure row with the database's reason, and every table as it was.
    exec(kArchive, "DROP TABLE keno_ball_draw_temp");
    // The DELETE on the dropped table fails within the transaction. The failure row is kept in the
    // log database, a different one from the archive that is rolled back, so the reason outlasts
    // the rollback.
    EXPECT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Failed);
    const platform::Recordset failures = query(kLog, "SELECT GameLocation, Notes, TheDate FROM keno_archive_failures");
    ASSERT_EQ(failures.RecordCount(), 1);
    EXPECT_EQ(failures.rows()[0][0].text(), "12");
    EXPECT_EQ(failures.rows()[0][1].text().rfind("Delete keno_ball_draw_temp Failed: ", 0), 0u) << failures.rows()[0][1].text();
    // The prefix checked above is 35 characters long and names the table itself. Searching from
    // position 36 therefore finds only a second mention, one in the database's own message.
    EXPECT_NE(failures.rows()[0][1].text().find("keno_ball_draw_temp", 36), std::string::npos) << "names the cause";
    EXPECT_EQ(failures.rows()[0][2].text(), "2026-12-12");
    // Both rows are still there in tables that have nothing to do with the failed statement, so
    // whatever had been emptied before it was put back.
    EXPECT_EQ(count(kArchive, "keno_archived_trans_temp"), 2);
    EXPECT_EQ(count(kArchive, "keno_child"), 2);
    // A refusal by the database is told in keno_archive_failures, not in the error log, which
    // isn't even created.
    EXPECT_FALSE(fs::exists(serverErrors()));

    // The one column is enough for this test, as both the helper's INSERT and the deletion by
    // location need nothing more.
    exec(kArchive, "CREATE TABLE keno_ball_draw_temp (GameLocation TEXT)");
    insertRows(kArchive, "keno_ball_draw_temp", "12", 2);
    insertRows(kArchive, "keno_ball_draw_temp", "XX", 1);
    EXPECT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed);
    for (const auto &table : tables) {
        EXPECT_EQ(count(kArchive, table), 0) << table;
        EXPECT_EQ(count(kArchive, table, "XX"), 1) << table;
    }
    // This script gets the folder alone, because the location is already part of its name.
    EXPECT_EQ(scriptsStarted(1), "archive12.bat " + transfer.string() + "\n");
}

// Adds staged rows, an archive that already holds something, and the counts expected before and
// after the load. The figures in stageTwoDays, kBefore and kLoaded depend on each other: change
// one and the others must follow.
class ArchiveStepsLoad : public ArchiveSteps {
public:
    void stageTwoDays()
    {
        // Two days are staged for location 12, of which only 2026-12-11 is announced and confirmed
        // below. The 2 rows of 2026-12-10 and the row of XX must stay out of the archive.
        insertRows(kArchive, "keno_archived_trans_temp", "12", 2, "2026-12-10");
        insertRows(kArchive, "keno_archived_trans_temp", "12", 3, "2026-12-11");
        insertRows(kArchive, "keno_archived_trans_temp", "XX", 1, "2026-12-12");
        insertRows(kArchive, "keno_ball_draw_temp", "12", 2);
        insertRows(kArchive, "keno_ball_draw_hist_temp", "12", 4);
        insertTickets(kArchive, "keno_child_archive_temp", 101, 103);
        insertTickets(kArchive, "keno_parent_archive_temp", 101, 102);
        insertTickets(kArchive, "keno_original_group_temp", 101, 102);
        insertTickets(kArchive, "keno_ways_played_temp", 101, 101);
        // Already archived: one earlier day, one row of the day being loaded, games and a ticket.
        insertRows(kArchive, "keno_archived_trans", "12", 1, "2026-12-01");
        // A row of the very day being loaded, as an earlier load could have left it. The load must
        // replace it, not add to it: 1 earlier row and 3 staged ones make 4, not 5.
        insertRows(kArchive, "keno_archived_trans", "12", 1, "2026-12-11");
        insertRows(kArchive, "keno_ball_draw", "12", 5);
        insertTickets(kArchive, "keno_parent_archive", 7, 7);
        // What is announced is what the archive should hold after the load, not the number of
        // staged rows; rem3 compares the two before it keeps the load.
        announce("2026-12-11", kLoaded, true);
    }

    // The site's announcement of a day whose counts are these (the live tables' 0).
    void announce(const std::string &day, const std::map<std::string, double> &counts, bool confirmed)
    {
        // The 0 given here for keno_archived_trans is overwritten below when the map names that
        // table. The updates find the row by its day alone, so a day should be announced once per
        // test or after the log has been cleared.
        logRow(day, 0, 4, confirmed);
        for (const auto &[table, rows] : counts)
            exec(kLog, "UPDATE keno_archive_logging SET loc_" + table + " = ? WHERE trans_date_of_record = ?",
                 {static_cast<long long>(rows), day});
    }

    // Uses the same seven keys as kBefore and kLoaded, so one comparison of the maps checks all
    // the archive tables at once, for location 12.
    std::map<std::string, double> archiveCounts()
    {
        std::map<std::string, double> counts;
        for (const char *table : {"keno_archived_trans", "keno_ball_draw", "keno_ball_draw_hist", "keno_child_archive",
                                  "keno_parent_archive", "keno_original_group_archive", "keno_ways_played_archive"})
            counts[table] = count(kArchive, table);
        return counts;
    }

    // From stageTwoDays: 2 log rows (one earlier day, one of the day to load), 5 ball draws and
    // ticket 7. A refused load must leave exactly this.
    const std::map<std::string, double> kBefore{{"keno_archived_trans", 2}, {"keno_ball_draw", 5},
                                                {"keno_ball_draw_hist", 0}, {"keno_child_archive", 0},
                                                {"keno_parent_archive", 1}, {"keno_original_group_archive", 0},
                                                {"keno_ways_played_archive", 0}};
    // How the load arrives at these: the day's log rows are replaced (1 + 3 = 4), the 5 ball draws
    // give way to the 2 staged ones, the staged history is added (0 + 4), and tickets are added to
    // those held (parents 1 + 2 = 3).
    const std::map<std::string, double> kLoaded{{"keno_archived_trans", 4}, {"keno_ball_draw", 2},
                                                {"keno_ball_draw_hist", 4}, {"keno_child_archive", 3},
                                                {"keno_parent_archive", 3}, {"keno_original_group_archive", 2},
                                                {"keno_ways_played_archive", 1}};
};

TEST_F(ArchiveStepsLoad, Rem3LoadsTheConfirmedDayOnceHoweverOftenItRuns)
{
    stageTwoDays();
    // The first run sets t_finish_time, so the second finds no confirmed day awaiting its load and
    // fails without touching the archive. The staging still holds the rows, so the refusal is what
    // keeps them from being loaded twice.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), run == 1 ? StepEnd::Completed : StepEnd::Failed);
        EXPECT_EQ(archiveCounts(), kLoaded);
        EXPECT_EQ(query(kArchive, "SELECT * FROM keno_archived_trans WHERE trans_date_of_record = '2026-12-10'")
                      .RecordCount(), 0);
    }
    EXPECT_EQ(readText(serverErrors()), "remote_archive3:  17 Can't perform requested operation: location 12 has no "
                                        "confirmed day awaiting its load \r\n");
    const platform::Recordset row = query(kLog, "SELECT * FROM keno_archive_logging");
    // The archive's own counts are written beside the site's, in the rem_ columns of the same row.
    EXPECT_EQ(number(row.field("rem_keno_archived_trans")), 4);
    EXPECT_EQ(number(row.field("rem_keno_parent_archive")), 3);
    EXPECT_EQ(number(row.field("rem_keno_ways_played_archive")), 1);
    EXPECT_EQ(number(row.field("rem_keno_ball_draw_hist")), 4);
    EXPECT_EQ(number(row.field("rem_keno_child")), 0);
    EXPECT_EQ(row.field("t_finish_time").text(), "03:04:05");
    // Waits for two lines though one is expected: the wait lasts until the deadline, which gives a
    // wrongly started second script time to show itself.
    EXPECT_EQ(scriptsStarted(2), "move.bat " + transfer.string() + " 12\n");
}

// The archive server's steps work only on a day whose zip arrived whole: stale staging, a day not
// confirmed or counts that differ from the site's stop the road with a line that says why.
TEST_F(ArchiveStepsLoad, Rem2AndRem3RefuseADayNotConfirmedOrNotWhole)
{
    stageTwoDays();
    // The site claims 4 child rows while 3 are staged, so the load runs but cannot agree with the
    // announcement.
    std::map<std::string, double> oneTicketShort = kLoaded;
    oneTicketShort["keno_child_archive"] = 4;
    const std::string noDay =
        "Can't perform requested operation: location 12 has no confirmed day awaiting its load";
    // rem2Refused says whether rem2 is tried as well. In the last two cases a confirmed day
    // exists, so rem2 would go ahead and empty the staging that the case is about; there rem3 is
    // called alone.
    const struct {
        const char *name;
        std::function<void(ArchiveStepsLoad &)> announce;
        bool rem2Refused;
        std::string reason;
        const char *failureNote;
    } cases[] = {
        {"no day announced", [](ArchiveStepsLoad &) {}, true, noDay, nullptr},
        {"the zip not confirmed", [this](ArchiveStepsLoad &t) { t.announce("2026-12-11", kLoaded, false); }, true,
         noDay + "; its day 2026-12-11 was announced and its zip file not confirmed (rem)", nullptr},
        {"the staged rows of an earlier day",
         [this](ArchiveStepsLoad &t) { t.announce("2026-12-12", kLoaded, true); }, false,
         "Can't perform requested operation: the staged rows of location 12 are of 2026-12-11, 2026-12-10, not of "
         "its confirmed day 2026-12-12",
         nullptr},
        {"a count other than the site's",
         [&oneTicketShort](ArchiveStepsLoad &t) { t.announce("2026-12-11", oneTicketShort, true); }, false,
         "Can't perform requested operation: the load of 12 2026-12-11 was rolled back; its counts differ from the "
         "site's: keno_child_archive 3 (the site 4)",
         "Counts of 2026-12-11 differ from the site's: keno_child_archive 3 (the site 4)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // stageTwoDays already announced 2026-12-11 as confirmed. Each case must drop that and
        // make its own announcement, or rem3 would simply load the day.
        exec(kLog, "DELETE FROM keno_archive_logging");
        exec(kLog, "DELETE FROM keno_archive_failures");
        fs::remove(serverErrors());
        c.announce(*this);
        if (c.rem2Refused) {
            EXPECT_EQ(vaultkeeper::remote_archive2(transfer.string(), "12"), StepEnd::Failed);
            // All 5 staged log rows of location 12 are still there, 2 of one day and 3 of the
            // other.
            EXPECT_EQ(count(kArchive, "keno_archived_trans_temp"), 5) << "nothing cleared";
        }
        EXPECT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Failed);
        EXPECT_EQ(archiveCounts(), kBefore);
        // rem3 adds its line behind the one of rem2, so its text is searched for anywhere in the
        // log, while the line of rem2 must stand at the very start.
        const std::string line = readText(serverErrors());
        const std::string expected = "remote_archive3:  17 " + c.reason + " ";
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        if (c.rem2Refused) {
            EXPECT_EQ(line.rfind("remote_archive2:  17 " + c.reason + " ", 0), 0u) << line;
        }
        const platform::Recordset failures = query(kLog, "SELECT Notes FROM keno_archive_failures");
        // A failure row is written only where the load was begun and rolled back. The cases
        // refused beforehand leave just the line in the error log.
        EXPECT_EQ(failures.RecordCount(), c.failureNote ? 1 : 0);
        if (c.failureNote && failures.RecordCount() == 1) {
            EXPECT_EQ(failures.rows()[0][0].text(), c.failureNote);
        }
        EXPECT_TRUE(query(kLog, "SELECT * FROM keno_archive_logging WHERE t_finish_time IS NOT NULL").eof());
    }
    EXPECT_EQ(scriptsStarted(0), "");
}

// A site need not send its whole ball-draw history each day: the archive keeps the games it holds
// and takes the staged ones, a staged game replacing the archive's row of it.
TEST_F(ArchiveStepsLoad, Rem3AddsTheStagedBallDrawsToTheHistoryItHolds)
{
    stageTwoDays();
    // The rows staged by stageTwoDays carry no game number, so they are exchanged for numbered
    // ones: the archive holds games 1 to 3, the staging brings 3 to 5, and game 3 is in both.
    exec(kArchive, "DELETE FROM keno_ball_draw_hist_temp");
    for (int game = 1; game <= 3; ++game)
        exec(kArchive, "INSERT INTO keno_ball_draw_hist (GameLocation, absGameNumber, BallDrawString) VALUES "
                       "('12', ?, 'old')", {game});
    for (int game = 3; game <= 5; ++game)
        exec(kArchive, "INSERT INTO keno_ball_draw_hist_temp (GameLocation, absGameNumber, BallDrawString) VALUES "
                       "('12', ?, 'new')", {game});
    std::map<std::string, double> counts = kLoaded;
    // Games 1 to 5 make 5 rows; adding without replacing would make 6 and fail the comparison with
    // the site.
    counts["keno_ball_draw_hist"] = 5;
    exec(kLog, "DELETE FROM keno_archive_logging");
    announce("2026-12-11", counts, true);

    ASSERT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Completed);
    const platform::Recordset history = query(
        kArchive, "SELECT absGameNumber, BallDrawString FROM keno_ball_draw_hist ORDER BY absGameNumber");
    ASSERT_EQ(history.RecordCount(), 5);
    // Rows 0 and 1 are games 1 and 2, known only to the archive. Game 3 must already show the
    // staged text.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(history.rows()[i][1].text(), i < 2 ? "old" : "new") << i;
}

// Two kinds of refusal that must both leave the archive untouched: trouble in the database, told
// in keno_archive_failures, and trouble with the script, told in the error log.
TEST_F(ArchiveStepsLoad, Rem3RefusedOrUnsafeLeavesTheArchiveAsItWas)
{
    stageTwoDays();
    // A null failureNote means that no failure row may appear, and an empty errorLine that no line
    // may be in the log. The note is compared by its start only, because the database's own words
    // follow it.
    const struct {
        const char *name;
        std::function<void(ArchiveStepsLoad &)> arrange;
        const char *failureNote;
        const char *errorLine;
    } cases[] = {
        {"a staging table missing",
         [](ArchiveStepsLoad &t) { t.exec(kArchive, "ALTER TABLE keno_ways_played_temp RENAME TO gone"); },
         "Insert into keno_ways_played_archive Failed", ""},
        {"no staged day",
         [](ArchiveStepsLoad &t) { t.exec(kArchive, "DELETE FROM keno_archived_trans_temp"); },
         "Get trans_date_of_record Failed", ""},
        {"a script others may change",
         [](ArchiveStepsLoad &t) {
             // One added write bit is enough: a script that others could change must not be
             // started, and the load must not stay in the archive without its script either.
             fs::permissions(t.transfer / "bat" / "move.bat", fs::perms::group_write, fs::perm_options::add);
         },
         nullptr, "remote_archive3:  70 Permission denied \r\n"},
        {"a script folder others may change",
         [](ArchiveStepsLoad &t) {
             fs::permissions(t.transfer / "bat", fs::perms::others_write, fs::perm_options::add);
         },
         nullptr, "remote_archive3:  70 Permission denied \r\n"},
        {"no script", [](ArchiveStepsLoad &t) { fs::remove(t.transfer / "bat" / "move.bat"); }, nullptr,
         "remote_archive3:  53 File not found \r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        EXPECT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Failed);
        EXPECT_EQ(archiveCounts(), kBefore);
        const platform::Recordset failures = query(kLog, "SELECT Notes FROM keno_archive_failures");
        if (c.failureNote) {
            ASSERT_EQ(failures.RecordCount(), 1);
            EXPECT_EQ(failures.rows()[0][0].text().rfind(c.failureNote, 0), 0u) << failures.rows()[0][0].text();
        } else {
            EXPECT_EQ(failures.RecordCount(), 0);
        }
        EXPECT_EQ(readText(serverErrors()), c.errorLine);
        EXPECT_TRUE(query(kLog, "SELECT * FROM keno_archive_logging WHERE t_finish_time IS NOT NULL").eof());

        // Put things back for the next case.
        exec(kLog, "DELETE FROM keno_archive_failures");
        fs::remove(serverErrors());
        // The whole folder is made anew because the cases change the mode of the folder, the mode
        // of the script, or remove the script. rem3 needs only move.bat.
        fs::remove_all(transfer / "bat");
        fs::create_directories(transfer / "bat");
        fs::permissions(transfer / "bat", fs::perms::owner_all);
        writeScript("move.bat");
        // Either name may exist: the first case renames the table and the others leave it alone,
        // so both are dropped before it is created again.
        exec(kArchive, "DROP TABLE IF EXISTS keno_ways_played_temp");
        exec(kArchive, "DROP TABLE IF EXISTS gone");
        // The table comes back empty while 1 row stays announced for it. A load that got as far as
        // comparing counts would leave a failure row, so the script cases also show that the
        // script is checked before that.
        exec(kArchive, "CREATE TABLE keno_ways_played_temp (TerminalNum INTEGER, SeqNumber INTEGER, GCAInfo TEXT, "
                       "GameLocation TEXT, LargestGrouping INTEGER)");
        exec(kArchive, "DELETE FROM keno_archived_trans_temp");
        insertRows(kArchive, "keno_archived_trans_temp", "12", 3, "2026-12-11");
    }
    EXPECT_EQ(scriptsStarted(0), "");
}

// Points the log database's DSN file at a place that can't be reached, then puts it back. The
// archive database stays reachable throughout, so its counts can be checked in between.
TEST_F(ArchiveStepsLoad, Rem3WithTheLogDatabaseDownLoadsNothingAndARunAgainLoads)
{
    stageTwoDays();
    const fs::path logSource = db.dsnFolder() / "ARCHIVE.DSN";
    const std::string goodSource = readText(logSource);
    // A server that is not there, or a file in a folder that is not there.
    writeText(logSource, db.isPostgreSQL()
                             ? std::regex_replace(goodSource, std::regex("Port=[0-9]+"), "Port=1")
                             : "[ODBC]\nDriver=SQLite3\nDatabase=" + (db.homeFolder() / "nowhere" / "log.db").string() + "\n");
    // Connections opened earlier would still lead to the working database. They must be closed for
    // the changed DSN file to take effect, and again below once it is restored.
    core::closePooledConnections();

    // The day to load is the log's to say: nothing is loaded without it.
    EXPECT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Failed);
    EXPECT_EQ(archiveCounts(), kBefore);
    const std::string line = readText(serverErrors());
    // Only the step's name is compared, since the rest is the database's own message and differs
    // from one database to another.
    EXPECT_EQ(line.rfind("remote_archive3: ", 0), 0u);
    EXPECT_EQ(line.find("Automated Ball Blower"), std::string::npos) << line;
    EXPECT_EQ(scriptsStarted(0), "");

    writeText(logSource, goodSource);
    core::closePooledConnections();
    // The failed run marked nothing in the log, so the day still awaits its load and the same
    // command now completes.
    EXPECT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Completed);
    EXPECT_EQ(archiveCounts(), kLoaded);
    EXPECT_EQ(number(query(kLog, "SELECT rem_keno_archived_trans FROM keno_archive_logging").rows()[0][0]), 4);
    EXPECT_EQ(scriptsStarted(1), "move.bat " + transfer.string() + " 12\n");
}

TEST_F(ArchiveStepsLoad, Rem3KilledDuringItsLoadLeavesNothingAndTheNextRunLoadsOnce)
{
    // Many rows make the load long enough for the kill to have a chance of falling in the middle
    // of it.
    constexpr int kTickets = 200000;
    insertRows(kArchive, "keno_archived_trans_temp", "12", 1, "2026-12-11");
    // The recursive query counts from 1 to kTickets inside the database, which fills the table in
    // one statement instead of 200000 calls.
    exec(kArchive, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO keno_child_archive_temp (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, "
                   "WagerType, GameLocation) SELECT 3, i, '1|2|3|', 3, 1, 'ST', '12' FROM n",
         {kTickets});
    announce("2026-12-11", {{"keno_archived_trans", 1}, {"keno_child_archive", kTickets}}, true);
    // Leaves no pooled connection of the test open to the databases while the other process works
    // on them.
    core::closePooledConnections();

    // The step must run as a process of its own to be killed. argv needs writable characters and a
    // null at its end, so the arguments are held in non-const strings that live past the spawn.
    // The frozen clock doesn't reach the child.
    std::string program = VAULTKEEPER_PROGRAM, mode = "rem3", folder = transfer.string(), location = "12";
    char *argv[] = {program.data(), mode.data(), folder.data(), location.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // SIGKILL can't be caught, so the program gets no chance to tidy up; whatever it had not
    // committed must be undone by the database.
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the process is really gone, so that the count below doesn't race with it, and
    // leaves no zombie.
    waitpid(pid, &status, 0);

    const double afterKill = count(kArchive, "keno_child_archive");
    // The kill may fall before or after the commit, so both none and all are right. Any number
    // between would mean that part of a load was kept.
    EXPECT_TRUE(afterKill == 0 || afterKill == kTickets) << afterKill;
    EXPECT_EQ(vaultkeeper::remote_archive3(transfer.string(), "12"), StepEnd::Completed);
    EXPECT_EQ(count(kArchive, "keno_child_archive"), kTickets);
}

} // namespace

namespace {

// A site's archived day from "loc" on the site to "rem3" on the archive server. What the scripts
// do outside the system (carry the zip, unpack it, fill the staging tables) the test does itself.
TEST_F(ArchiveSteps, ADayGoesFromTheSiteIntoTheArchive)
{
    // Rows go into all seven tables that the closing comparison walks through, so no pair of
    // counts can agree merely because both are 0.
    insertRows(kSite, "keno_archived_trans", "12", 6, "2026-12-11");
    insertRows(kSite, "keno_ball_draw", "12", 3);
    insertRows(kSite, "keno_ball_draw_hist", "12", 40);
    insertTickets(kSite, "keno_parent_archive", 1, 5);
    insertTickets(kSite, "keno_child_archive", 1, 8);
    insertTickets(kSite, "keno_original_group_archive", 1, 5);
    insertTickets(kSite, "keno_ways_played_archive", 1, 2);
    // loc works in a folder of the site's own, apart from the transfer folder, so the copy below
    // really stands for carrying the zip.
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    writeText(site / "12.zip", std::string(4321, 'z'));

    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "12/11/2026"}), StepEnd::Completed);
    fs::copy_file(site / "12.zip", transfer / "12.zip");
    ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
    // rem2 comes before the staging is filled, since it would empty it again.
    ASSERT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed);
    // Each step's script runs on alone, so two of them may write their lines in either order.
    EXPECT_EQ(sortedLines(scriptsStarted(2)), sortedLines("unzip.bat " + transfer.string() + " 12\narchive12.bat "
                                                          + transfer.string() + "\n"));

    // Does what the site's zip and archive12.bat would bring; the stub only noted its start.
    stageTheSitesRows();

    ASSERT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), StepEnd::Completed);
    const platform::Recordset row = query(kLog, "SELECT * FROM keno_archive_logging");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(number(row.field("rem_zip_size")), 4321);
    for (const char *table : {"keno_archived_trans", "keno_ball_draw", "keno_ball_draw_hist", "keno_parent_archive",
                              "keno_child_archive", "keno_original_group_archive", "keno_ways_played_archive"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(number(row.field(std::string("loc_") + table)), number(row.field(std::string("rem_") + table)));
        // The comparison above would also hold for two null columns, which number reads as 0, so
        // the count must be above 0 as well.
        EXPECT_GT(number(row.field(std::string("rem_") + table)), 0);
    }
    EXPECT_EQ(sortedLines(scriptsStarted(3)),
              sortedLines("unzip.bat " + transfer.string() + " 12\narchive12.bat " + transfer.string() + "\nmove.bat "
                          + transfer.string() + " 12\n"));
    EXPECT_EQ(readText(serverErrors()), "");
    EXPECT_FALSE(fs::exists(siteErrors()));
}

// Day 2's zip arrives 100 bytes short: no step reports it done, nothing of it or of day 1's stale
// staging is loaded, and once the site sends the day again it reaches the archive whole.
TEST_F(ArchiveSteps, ADayRefusedOnArrivalIsLoadedOnlyWhenSentAgain)
{
    insertRows(kSite, "keno_archived_trans", "12", 6, "2026-12-11");
    insertRows(kSite, "keno_ball_draw", "12", 3);
    insertTickets(kSite, "keno_parent_archive", 1, 5);
    insertTickets(kSite, "keno_child_archive", 1, 8);
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    writeText(site / "12.zip", std::string(4321, 'z'));
    // Day 1 went through already: its rows are still staged.
    insertRows(kArchive, "keno_archived_trans_temp", "12", 2, "2026-12-10");
    // Stands for day 1 confirmed and loaded. The update that follows has no WHERE, which is right
    // only as long as this is the one row in the log, so it must run before loc announces day 2.
    logRow("2026-12-10", 2, 99, true);
    exec(kLog, "UPDATE keno_archive_logging SET t_finish_time = '01:00:00'");

    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "12/11/2026"}), StepEnd::Completed);
    // 4221 bytes against the announced 4321.
    writeText(transfer / "12.zip", std::string(4221, 'z'));
    EXPECT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Failed);
    EXPECT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Failed);
    EXPECT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), StepEnd::Failed);
    const std::string notConfirmed = "17 Can't perform requested operation: location 12 has no confirmed day "
                                     "awaiting its load; its day 2026-12-11 was announced and its zip file not "
                                     "confirmed (rem) \r\n";
    // One comparison covers all three refusals: rem emptied the log and wrote its line, then rem2
    // and rem3 added theirs in the order they ran.
    EXPECT_EQ(readText(serverErrors()), "remote_archive:  17 Can't perform requested operation: zip file " +
                                            (transfer / "12.zip").string() +
                                            " is 4221 bytes; location 12 announced 4321 bytes for 2026-12-11 Read "
                                            "file size\r\nremote_archive2:  " + notConfirmed + "remote_archive3:  " +
                                            notConfirmed);
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 0);
    // The 2 stale rows of day 1 are still staged, so rem2 cleared nothing, and the empty archive
    // shows that rem3 didn't take them for day 2.
    EXPECT_EQ(count(kArchive, "keno_archived_trans_temp"), 2);
    EXPECT_EQ(scriptsStarted(0), "");

    // Sent again: the same day's row awaits the whole zip, which goes the whole road.
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-11"}), StepEnd::Completed);
    // The short zip still lies under the same name, and without overwrite_existing the copy would
    // throw.
    fs::copy_file(site / "12.zip", transfer / "12.zip", fs::copy_options::overwrite_existing);
    ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
    ASSERT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed);
    stageTheSitesRows();
    ASSERT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), StepEnd::Completed);
    EXPECT_EQ(readText(serverErrors()), "");
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 6);
    EXPECT_EQ(count(kArchive, "keno_child_archive"), 8);
    // One row for each day: sending day 2 again reused its row, and both now have a finish time.
    EXPECT_EQ(count(kLog, "keno_archive_logging"), 2);
    EXPECT_EQ(query(kLog, "SELECT * FROM keno_archive_logging WHERE t_finish_time IS NULL").RecordCount(), 0);
}

// The site's day end removes the rows of a day the archive holds once its kept days are past: the
// next day's road still finds the archive holding all the site ever held, and loads the new day.
TEST_F(ArchiveSteps, ADayAfterTheSiteRemovedWhatTheArchiveHeldIsLoaded)
{
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    // Takes one day through all the steps. An ASSERT inside a lambda leaves only the lambda, so
    // after a failure the test itself goes on. The zip is overwritten each time because every day
    // uses the same name.
    const auto sendDay = [&](const std::string &day, std::size_t zipBytes) {
        writeText(site / "12.zip", std::string(zipBytes, 'z'));
        ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", day}), StepEnd::Completed);
        fs::copy_file(site / "12.zip", transfer / "12.zip", fs::copy_options::overwrite_existing);
        ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
        ASSERT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed);
        stageTheSitesRows();
        ASSERT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), StepEnd::Completed)
            << readText(serverErrors());
    };
    insertRows(kSite, "keno_archived_trans", "12", 6, "2026-12-10");
    insertTickets(kSite, "keno_parent_archive", 1, 5);
    insertTickets(kSite, "keno_child_archive", 1, 8);
    sendDay("2026-12-10", 4321);

    // The removal as the day end records it, then the next day's rows.
    exec(kSite, "DELETE FROM keno_archived_trans WHERE GameLocation = '12'");
    exec(kSite, "DELETE FROM keno_parent_archive WHERE GameLocation = '12'");
    // Children 6 to 8 stay at the site, so of 8 rows 5 are removed and 3 are left to be staged a
    // second time with the next day.
    exec(kSite, "DELETE FROM keno_child_archive WHERE GameLocation = '12' AND SeqNumber <= 5");
    // The numbers must equal the rows just deleted (6, 5 and 5), as loc adds them to what the site
    // still holds.
    for (const auto &[table, rows] : {std::pair{"keno_archived_trans", 6}, {"keno_parent_archive", 5},
                                      {"keno_child_archive", 5}})
        exec(kSite, "INSERT INTO keno_archive_removed (GameLocation, TableName, ThroughDate, RowsRemoved, T_stamp) "
                    "VALUES ('12', ?, '2026-12-10', ?, '2026-12-11 02:00:00')",
             {std::string(table), rows});
    insertRows(kSite, "keno_archived_trans", "12", 4, "2026-12-11");
    insertTickets(kSite, "keno_parent_archive", 6, 7);
    insertTickets(kSite, "keno_child_archive", 9, 9);
    sendDay("2026-12-11", 1234);

    const platform::Recordset row =
        query(kLog, "SELECT * FROM keno_archive_logging WHERE trans_date_of_record = '2026-12-11'");
    ASSERT_EQ(row.RecordCount(), 1);
    // What was removed counts along with what is there: log rows 6 + 4 = 10, parents 5 + 2 = 7,
    // and children 5 removed + 3 kept + 1 new = 9.
    EXPECT_EQ(number(row.field("loc_keno_archived_trans")), 10);
    EXPECT_EQ(number(row.field("loc_keno_parent_archive")), 7);
    EXPECT_EQ(number(row.field("loc_keno_child_archive")), 9);
    EXPECT_FALSE(row.field("t_finish_time").isNull());
    // The archive really holds both days, though the site had only the second left to send.
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 10);
    EXPECT_EQ(count(kArchive, "keno_parent_archive"), 7);
    EXPECT_EQ(readText(serverErrors()), "");
}

} // namespace

namespace {

// A zip of the announced size whose content was damaged on its way is refused, saying what to do,
// and its day awaits the right zip, which is confirmed when it comes.
TEST_F(ArchiveSteps, RemProvesAZipByItsContentNotOnlyItsSize)
{
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    std::string content(4321, 'z');
    content[17] = 'a';
    writeText(site / "12.zip", content);
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "12/11/2026"}), StepEnd::Completed);

    std::string damaged = content;
    // Flips one bit of one byte: the size stays at 4321, so only a check of the content that loc
    // announced can tell the difference.
    damaged[2000] ^= 0x01;
    writeText(transfer / "12.zip", damaged);
    EXPECT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Failed);
    EXPECT_EQ(readText(serverErrors()),
              "remote_archive:  17 Can't perform requested operation: zip file " + (transfer / "12.zip").string() +
                  " is 4321 bytes as location 12 announced for 2026-12-11, but its content is not the one announced "
                  "(damaged on its way): carry the site's zip file here again, or send the day again from the site "
                  "(Vaultkeeper stage 12 2026-12-11, the site's archive script for the day, then Vaultkeeper loc "
                  "<transfer folder> 12 2026-12-11) and carry its zip file here again Matched file size\r\n");
    const platform::Recordset awaited = query(kLog, "SELECT rem_zip_size, notes FROM keno_archive_logging");
    // The day isn't confirmed, so it can still take the right zip, and the note names the content,
    // not the size, as the trouble.
    EXPECT_TRUE(awaited.rows()[0][0].isNull());
    EXPECT_EQ(awaited.rows()[0][1].text(), "Zip File content problems");
    EXPECT_EQ(scriptsStarted(0), "");

    // No new announcement is needed here: the day still awaits a zip, and the undamaged one fits.
    writeText(transfer / "12.zip", content);
    EXPECT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
    EXPECT_EQ(number(query(kLog, "SELECT rem_zip_size FROM keno_archive_logging").rows()[0][0]), 4321);
    EXPECT_EQ(scriptsStarted(1), "unzip.bat " + transfer.string() + " 12\n");
}

// Day 1's zip never reaches the archive server; day 2 is announced, carried and loaded, compared by
// its own log rows (a zip short of one is rolled back); day 1 is then sent again and loads too, and
// the archive holds every row the site held.
TEST_F(ArchiveSteps, ADayLostOnTheWayIsSentAgainAfterALaterDayAndBothLoad)
{
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    // What a day's zip carries: the day's log rows and the tickets its day end archived.
    const auto stageDay = [&](const std::string &day, int firstTicket, int lastTicket, int rowsLeftOut) {
        const platform::Recordset rows =
            query(kSite, "SELECT GameLocation, trans_date_of_record FROM keno_archived_trans WHERE "
                         "trans_date_of_record = ?",
                  {day});
        // Starts past the first rowsLeftOut rows, which gives a staging that lacks that many of
        // the day's log rows.
        for (std::size_t i = static_cast<std::size_t>(rowsLeftOut); i < rows.rows().size(); ++i)
            exec(kArchive, "INSERT INTO keno_archived_trans_temp (GameLocation, trans_date_of_record) VALUES (?, ?)",
                 rows.rows()[i]);
        insertTickets(kArchive, "keno_parent_archive_temp", firstTicket, lastTicket);
    };
    // Carries the zip, runs rem and rem2, fills the staging with one day and returns what rem3
    // answers. It uses EXPECT because an ASSERT can't stand in a function that returns a value.
    const auto carry = [&](const std::string &day, int firstTicket, int lastTicket, int rowsLeftOut = 0) {
        fs::copy_file(site / "12.zip", transfer / "12.zip", fs::copy_options::overwrite_existing);
        EXPECT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed) << readText(serverErrors());
        EXPECT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed)
            << readText(serverErrors());
        stageDay(day, firstTicket, lastTicket, rowsLeftOut);
        return vaultkeeper::Main({"rem3", transfer.string(), "12"});
    };

    insertRows(kSite, "keno_archived_trans", "12", 6, "2026-12-10");
    insertTickets(kSite, "keno_parent_archive", 1, 5);
    writeText(site / "12.zip", std::string(4321, 'a'));
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-10"}), StepEnd::Completed);
    // Its zip is lost; the next day is announced.
    insertRows(kSite, "keno_archived_trans", "12", 4, "2026-12-11");
    insertTickets(kSite, "keno_parent_archive", 6, 7);
    // The next day's zip takes the same name and so replaces the first one, which never reached
    // the transfer folder.
    writeText(site / "12.zip", std::string(1234, 'b'));
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-11"}), StepEnd::Completed);

    // One of the day's 4 rows is left out. The message must speak of the day, 3 against 4, because
    // the site's totals also include day 1, which the archive doesn't hold.
    EXPECT_EQ(carry("2026-12-11", 6, 7, 1), StepEnd::Failed);
    EXPECT_NE(readText(serverErrors()).find("its counts differ from the site's: keno_archived_trans of the day 3 "
                                            "(the site 4)"),
              std::string::npos)
        << readText(serverErrors());
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 0);
    // Carried whole after the site announced the day again.
    fs::remove(serverErrors());
    // The first attempt had already confirmed the day, and rem doesn't compare confirmed days
    // again. Announcing it anew clears the confirmation, so the zip can be carried a second time.
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-11"}), StepEnd::Completed);
    EXPECT_EQ(carry("2026-12-11", 6, 7), StepEnd::Completed) << readText(serverErrors());

    // Day 1 sent again, after day 2 was loaded.
    writeText(site / "12.zip", std::string(4321, 'a'));
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "12/10/2026"}), StepEnd::Completed);
    EXPECT_EQ(carry("2026-12-10", 1, 5), StepEnd::Completed) << readText(serverErrors());

    EXPECT_EQ(readText(serverErrors()), "");
    // 4 rows of day 2 and 6 of day 1, and for the parents 2 and 5: loading the earlier day last
    // takes nothing from the later one.
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 10);
    EXPECT_EQ(count(kArchive, "keno_parent_archive"), 7);
    EXPECT_TRUE(query(kLog, "SELECT * FROM keno_archive_logging WHERE t_finish_time IS NULL").eof());
}

} // namespace

namespace {

// Day 1's zip is lost and day 2's day end refills the staging tables. Day 1's zip made again from
// the staging as day 2 left it would carry day 2's tickets: the site step refuses it, naming the
// command that stages day 1 again; staged again, day 1 is announced with its own tickets, and the
// archive server compares them whatever day stands between, refusing a zip that carries others.
TEST_F(ArchiveSteps, ADaySentAgainAfterALaterDayEndCarriesItsOwnTickets)
{
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    // Plays the site's day end: log rows, the tickets in the archive tables, the record of which
    // tickets belong to the day, and the staging tables, which hold the last day's tickets only.
    const auto archivedDay = [&](const std::string &day, int logRows, int firstTicket, int lastTicket) {
        insertRows(kSite, "keno_archived_trans", "12", logRows, day);
        for (const char *table : {"keno_parent_archive", "keno_child_archive"})
            insertTickets(kSite, table, firstTicket, lastTicket);
        // This record is what lets loc and stage tell the tickets of one day from those of
        // another; the archive tables hold both days together.
        for (int seq = firstTicket; seq <= lastTicket; ++seq)
            exec(kSite, "INSERT INTO keno_archive_day_ticket (GameLocation, trans_date_of_record, TerminalNum, "
                        "SeqNumber) VALUES ('12', ?, 3, ?)",
                 {day, seq});
        // The day end leaves the day's tickets in the staging tables for the site's archive script.
        for (const char *table : {"keno_parent_archive_temp", "keno_child_archive_temp"}) {
            exec(kSite, std::string("DELETE FROM ") + table);
            insertTickets(kSite, table, firstTicket, lastTicket);
        }
        // The day's name serves as the zip's content, so the two days' zips have the same 10 bytes
        // in size but differ in content.
        writeText(site / "12.zip", day);
    };
    archivedDay("2026-12-10", 6, 1, 5);
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-10"}), StepEnd::Completed);
    archivedDay("2026-12-11", 4, 6, 7);
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-11"}), StepEnd::Completed);

    // Day 1 sent again the old way: its zip made from the staging as day 2 left it.
    EXPECT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-10"}), StepEnd::Failed);
    // The staging holds tickets 6 and 7, while day 1 archived 1 to 5: 2 tickets staged, none of
    // them among the 5.
    EXPECT_EQ(readText(siteErrors()),
              "local_archive:  17 Can't perform requested operation: the staging tables of location 12 hold 2 "
              "tickets, 0 of them of the 5 its day end archived on 2026-12-10: put the day's tickets back in the "
              "staging tables (Vaultkeeper stage 12 2026-12-10), make the day's zip file again with the site's "
              "archive script and run this step again \r\n");

    // stage takes no folder, just the location and the day, because it works within the site's
    // database.
    ASSERT_EQ(vaultkeeper::Main({"stage", "12", "12/10/2026"}), StepEnd::Completed) << readText(siteErrors());
    // Puts the first and the last ticket into one number: 1 * 10 + 5 = 15. The tickets of day 2
    // would give 6 * 10 + 7 = 67.
    for (const char *table : {"keno_parent_archive_temp", "keno_child_archive_temp"})
        EXPECT_EQ(query(kSite, std::string("SELECT min(SeqNumber) * 10 + max(SeqNumber) FROM ") + table).field(0)
                      .integer(), 15) << table;
    // 16 bytes, unlike the 10 of day 2, which is also still awaiting its zip. The size alone thus
    // leads rem to day 1.
    writeText(site / "12.zip", "day 1 made again");
    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-10"}), StepEnd::Completed);
    const platform::Recordset announced =
        query(kLog, "SELECT * FROM keno_archive_logging WHERE trans_date_of_record = '2026-12-10'");
    // The loc_day_ columns count the tickets of this day alone, 5, not the 7 that the site's
    // archive tables hold for both days.
    EXPECT_EQ(number(announced.field("loc_day_keno_parent_archive")), 5);
    EXPECT_EQ(number(announced.field("loc_day_keno_child_archive")), 5);
    EXPECT_EQ(number(announced.field("loc_day_keno_ways_played_archive")), 0);

    fs::copy_file(site / "12.zip", transfer / "12.zip", fs::copy_options::overwrite_existing);
    ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed) << readText(serverErrors());
    ASSERT_EQ(vaultkeeper::Main({"rem2", transfer.string(), "12"}), StepEnd::Completed);
    // What the zip carries: the day's log rows and the tickets staged at the site, here first those
    // of day 2 (a zip made before the day was staged again).
    const auto fillStaging = [&](int firstTicket, int lastTicket) {
        // Clears what the previous call staged, so that the second try doesn't mix the tickets of
        // both days.
        for (const char *table : {"keno_archived_trans_temp", "keno_parent_archive_temp", "keno_child_archive_temp"})
            exec(kArchive, std::string("DELETE FROM ") + table);
        insertRows(kArchive, "keno_archived_trans_temp", "12", 6, "2026-12-10");
        for (const char *table : {"keno_parent_archive_temp", "keno_child_archive_temp"})
            insertTickets(kArchive, table, firstTicket, lastTicket);
        return vaultkeeper::Main({"rem3", transfer.string(), "12"});
    };
    // The staged log rows are right, but the 2 tickets of day 2 came with them instead of the 5 of
    // day 1, so the load is rolled back.
    EXPECT_EQ(fillStaging(6, 7), StepEnd::Failed);
    EXPECT_NE(readText(serverErrors()).find("its counts differ from the site's: keno_parent_archive of the day 2 (the "
                                            "site 5), keno_child_archive of the day 2 (the site 5)"),
              std::string::npos)
        << readText(serverErrors());
    EXPECT_EQ(count(kArchive, "keno_parent_archive"), 0);
    // A load that was rolled back leaves the day confirmed and awaiting, so rem3 can run again as
    // soon as the staging is right, without another zip.
    EXPECT_EQ(fillStaging(1, 5), StepEnd::Completed) << readText(serverErrors());
    EXPECT_EQ(count(kArchive, "keno_parent_archive"), 5);
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 6);
}

// A day the site cannot stage whole is not staged at all: the staging stays as it was.
TEST_F(ArchiveSteps, StageRefusesADayItCannotStageWhole)
{
    // The day's record names tickets 1 to 3 but the site has only 2 and 3 left, and ticket 8 of
    // another day is in the staging. Staging 2 of 3 would make an incomplete zip, so stage must
    // refuse.
    insertTickets(kSite, "keno_parent_archive", 2, 3);
    insertTickets(kSite, "keno_parent_archive_temp", 8, 8);
    for (int seq = 1; seq <= 3; ++seq)
        exec(kSite, "INSERT INTO keno_archive_day_ticket (GameLocation, trans_date_of_record, TerminalNum, SeqNumber) "
                    "VALUES ('12', '2026-12-10', 3, ?)",
             {seq});
    // The first day has no record at all and is refused outright. The second is begun and rolled
    // back: its line ends with the last staging table filled, which shows that the shortage is
    // judged after the inserts.
    const struct {
        const char *day;
        const char *line;
    } cases[] = {
        {"2026-12-09", "stage_day:  17 Can't perform requested operation: the site holds no record of tickets its day "
                       "end archived on 2026-12-09 for location 12 (a day end before the site kept them, or one that "
                       "archived none) \r\n"},
        {"2026-12-10", "stage_day:  17 Can't perform requested operation: the staging of location 12 for 2026-12-10 "
                       "was rolled back: the site holds 2 of the 3 tickets its day end archived on 2026-12-10 (removed "
                       "past its kept days) inserted into keno_ways_played_temp\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        fs::remove(siteErrors());
        EXPECT_EQ(vaultkeeper::Main({"stage", "12", c.day}), StepEnd::Failed);
        EXPECT_EQ(readText(siteErrors()), c.line);
        // Ticket 8 is still there, so emptying the staging was undone together with the inserts.
        EXPECT_EQ(query(kSite, "SELECT SeqNumber FROM keno_parent_archive_temp").field(0).integer(), 8);
    }
}

} // namespace

namespace {

// The site's zip is made some time after the day end and the site step runs a moment later: a
// ticket sold in between is in neither count, so the day's load stands.
TEST_F(ArchiveSteps, ASaleBetweenTheZipAndTheSiteStepLeavesTheDayWhole)
{
    // A null closedOutOn leaves out the log row, which makes a ticket that is sold but not yet
    // closed out by any day.
    const auto sell = [&](const std::string &dsn, int seq, const char *closedOutOn) {
        insertTickets(dsn, "keno_parent", seq, seq);
        insertTickets(dsn, "keno_child", seq, seq);
        if (closedOutOn)
            exec(dsn, "INSERT INTO keno_archived_trans (GameLocation, trans_date_of_record, TerminalNum, SeqNumber, "
                      "Trans_Type) VALUES ('12', ?, 3, ?, 'CT')",
                 {std::string(closedOutOn), seq});
    };
    for (int seq = 1; seq <= 3; ++seq)
        sell(kSite, seq, "2026-12-11");
    // What the zip carries to the archive: the day's log rows and the live tickets as they were.
    for (int seq = 1; seq <= 3; ++seq) {
        // The live tickets go straight into the archive's live tables, not into staging ones, and
        // rem3 counts them there against loc_keno_parent and loc_keno_child.
        insertTickets(kArchive, "keno_parent", seq, seq);
        insertTickets(kArchive, "keno_child", seq, seq);
        exec(kArchive, "INSERT INTO keno_archived_trans_temp (GameLocation, trans_date_of_record, TerminalNum, "
                       "SeqNumber, Trans_Type) VALUES ('12', '2026-12-11', 3, ?, 'CT')",
             {seq});
    }
    const fs::path site = db.homeFolder() / "site";
    fs::create_directories(site);
    writeText(site / "12.zip", "day 2026-12-11");
    sell(kSite, 4, nullptr); // the next day's first sale, its row still in the day's log

    ASSERT_EQ(vaultkeeper::Main({"loc", site.string(), "12", "2026-12-11"}), StepEnd::Completed);
    // Ticket 4 is in keno_parent but has no log row closing it out, so 3 is announced and not 4.
    // With 4 the archive, which got 3, could not agree.
    EXPECT_EQ(number(query(kLog, "SELECT loc_keno_parent FROM keno_archive_logging").field(0)), 3);
    fs::copy_file(site / "12.zip", transfer / "12.zip");
    ASSERT_EQ(vaultkeeper::Main({"rem", transfer.string()}), StepEnd::Completed);
    // rem2 is left out on purpose: it would empty the staging and the live tables that were filled
    // above.
    EXPECT_EQ(vaultkeeper::Main({"rem3", transfer.string(), "12"}), StepEnd::Completed) << readText(serverErrors());
    EXPECT_EQ(count(kArchive, "keno_archived_trans"), 3);
}

} // namespace
