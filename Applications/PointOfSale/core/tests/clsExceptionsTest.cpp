/*
 * Checks the audit rows and answer codes of core::clsExceptions, and the daily wager roll-up it
 * builds. The first group arranges shifts and writers in a test database, calls a log-on, log-out
 * or report method, and compares its text answer with the rows left in keno_trans_log and the
 * terminal held in keno_writer. The clock tests replace the server clock, the station clock and
 * the tick source, which are shared by the whole process and have to be put back. The DailyWagers
 * fixture inserts tickets as pairs of rows and reads the roll-up back as text.
 */
#include <core/rules/clsExceptions.h>

#include "SiteRows.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <core/SYSGetComputerName.h>
#include <testsupport/FakeSiteClock.h>
#include <testsupport/SiteSeed.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

using sitetest::addShift;
using sitetest::addWriter;
using sitetest::terminalOf;
using sitetest::transRows;
using Db = testsupport::TestDatabase;

// Lowers the password cost for the life of the object. The setting lives outside the object, so
// the destructor goes back to nullopt; otherwise the low cost would carry over into later tests of
// the same process. The tests declare it before they add writers.
struct FastHashes {
    FastHashes() { core::setPasswordCostForTests(core::minimumPasswordCost()); }
    ~FastHashes() { core::setPasswordCostForTests(std::nullopt); }
};

// keno_writer as a table that allows the same log id twice.
void writerTableWithoutKey(Db &db)
{
    // The table has to be dropped and built again because the duplicate must get past the database
    // itself: with a unique LogId the second insert would fail before the method under test could
    // meet it.
    db.exec("DROP TABLE keno_writer");
    db.exec("CREATE TABLE keno_writer (LogId INTEGER, password TEXT, SecurityLevel INTEGER, Active TEXT, "
            "GameLocation TEXT, TerminalNum INTEGER)");
}

TEST(AuditEvents, EveryMethodAnswersItsFailureCodes)
{
    FastHashes fast;
    using Call = std::function<std::string(core::clsExceptions &)>;
    using Arrange = std::function<void(Db &)>;
    const Call logout = [](auto &e) { return e.WriteLogout("3", "1", "MAIN"); };
    const Call password = [](auto &e) { return e.PasswordChange("3", "1", "MAIN"); };
    const Call drawer = [](auto &e) { return e.WriteDrawerReport("3", "1", "MAIN"); };
    const Call logon = [](auto &e) { return e.WriteIn("3", "1", "Start Application", "MAIN", "", true, "LI"); };
    // A refusal is a WriteIn with an address and an empty code. The method chooses the code itself
    // then: LF, as the rows of a later test show.
    const Call refused = [](auto &e) { return e.WriteIn("3", "1", "Pay Tables", "MAIN", "10.1.1.1", false, ""); };
    const Arrange twoShifts = [](Db &db) { addShift(db, 1); addShift(db, 2); };
    const Arrange noShift = [](Db &) {};
    // The shift is present, so the call gets past the shift check and fails at the insert, which
    // has no table to write to.
    const Arrange noLog = [](Db &db) {
        addShift(db, 1);
        db.exec("DROP TABLE keno_trans_log");
    };
    const Arrange noWriterTable = [](Db &db) {
        addShift(db, 1);
        db.exec("DROP TABLE keno_writer");
    };
    const Arrange noWriter = [](Db &db) { addShift(db, 1); };
    // Two identical accounts with log id 1 make the lookup ambiguous. That has its own answer, -7,
    // apart from the -6 for no account.
    const Arrange writerTwice = [](Db &db) {
        addShift(db, 1);
        writerTableWithoutKey(db);
        db.exec("INSERT INTO keno_writer (LogId, GameLocation, TerminalNum) VALUES (1, 'MAIN', 0)");
        db.exec("INSERT INTO keno_writer (LogId, GameLocation, TerminalNum) VALUES (1, 'MAIN', 0)");
    };
    const Arrange writerOnly = [](Db &db) { addWriter(db, "1", 200); };
    const Arrange writerUnchangeable = [](Db &db) {   // the account can be read, not updated
        addShift(db, 1);
        addWriter(db, "1", 200);
        // Dropping keno_writer would already break the reading of the account, so a trigger
        // refuses just the UPDATE. PostgreSQL needs a function for the trigger to execute; the
        // other database takes the RAISE in the trigger body.
        if (db.isPostgreSQL()) {
            db.exec("CREATE FUNCTION refuse_change() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                    "LANGUAGE plpgsql");
            db.exec("CREATE TRIGGER no_change BEFORE UPDATE ON keno_writer FOR EACH ROW "
                    "EXECUTE FUNCTION refuse_change()");
        } else {
            db.exec("CREATE TRIGGER no_change BEFORE UPDATE ON keno_writer BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
    };
    // The account sits on terminal 5 while the log-on comes from terminal 3. With a shift open the
    // answer would be "5"; without one the missing shift decides and the answer is -3.
    const Arrange writerElsewhereNoShift = [](Db &db) { addWriter(db, "1", 200, "MAIN", 5); };
    const struct {
        const char *name;
        Arrange arrange;
        Call call;
        const char *code;
    } cases[] = {
        {"log-out, two shifts", twoShifts, logout, "-2"},
        {"log-out, no shift", noShift, logout, "-3"},
        {"log-out, insert fails", noLog, logout, "-1"},
        {"log-out, writer update fails", noWriterTable, logout, "-4"},
        {"password change, two shifts", twoShifts, password, "-2"},
        {"password change, no shift", noShift, password, "-3"},
        {"password change, insert fails", noLog, password, "-1"},
        {"drawer report, no shift", noShift, drawer, "-3"},
        {"drawer report, insert fails", noLog, drawer, "-1"},
        {"log-on, no account", noWriter, logon, "-6"},
        {"log-on, account twice", writerTwice, logon, "-7"},
        {"log-on, no shift", writerOnly, logon, "-3"},
        {"log-on, station not taken", writerUnchangeable, logon, "-4"},
        {"log-on at another station's account, no shift", writerElsewhereNoShift, logon, "-3"},
        {"refusal, two shifts", twoShifts, refused, "-2"},
        {"refusal, insert fails", noLog, refused, "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, because the arrangements drop tables and add triggers that
        // would spoil the next one.
        Db db;
        c.arrange(db);
        core::clsExceptions events;
        EXPECT_EQ(c.call(events), c.code);
        const std::string code = c.code;
        // These codes come from checks made before the insert, so the log must still be empty. The
        // -1 cases have no log table left to read.
        if (code == "-2" || code == "-3" || code == "-6" || code == "-7") {
            EXPECT_EQ(transRows(db), "");
        }
    }
}

TEST(AuditEvents, LogOnTakesTheStationAndLogOutFreesIt)
{
    FastHashes fast;
    Db db;
    addShift(db, 2);
    // All three writers share the password text, and two begin without a station. The third sits
    // on terminal 4 and shows that a log-on at terminal 3 frees the previous holder of terminal 3
    // and nobody else.
    const long a = addWriter(db, "1", 200);
    const long b = addWriter(db, "1", 200);
    const long other = addWriter(db, "1", 200, "MAIN", 4);
    core::clsExceptions events;

    EXPECT_EQ(events.WriteIn("3", std::to_string(a), "Start Application", "MAIN", "", true, "LI"), "0");
    EXPECT_EQ(terminalOf(db, a), 3);
    EXPECT_EQ(events.WriteIn("3", std::to_string(b), "Start Application", "MAIN", "", true, "LI"), "0");
    // Terminal 0 means no station. Writer b took terminal 3, so writer a was put back from 3 to 0:
    // a terminal has one holder at a time.
    EXPECT_EQ(terminalOf(db, a), 0);
    EXPECT_EQ(terminalOf(db, b), 3);
    EXPECT_EQ(terminalOf(db, other), 4);
    // An authorisation writes its row and takes nothing.
    EXPECT_EQ(events.WriteIn("3", std::to_string(a), "Game Verification", "MAIN", "", false, "LV"), "0");
    EXPECT_EQ(terminalOf(db, a), 0);

    EXPECT_EQ(events.WriteLogout("3", std::to_string(b), "MAIN"), "0");
    EXPECT_EQ(terminalOf(db, b), 0);
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    // The rows come back in order of their code, not of the calls: LO stands before LV although
    // the authorisation was written first. The 2 is the shift opened above.
    EXPECT_EQ(transRows(db), "LI|3|" + sa + "|2|Start Application\nLI|3|" + sb + "|2|Start Application\nLO|3|" +
                                 sb + "|2|-\nLV|3|" + sa + "|2|Game Verification\n");
}

TEST(AuditEvents, AnAccountLoggedInElsewhereStaysThereAndTheAttemptIsRecorded)
{
    FastHashes fast;
    Db db;
    addShift(db, 7);
    const long writer = addWriter(db, "1", 300, "MAIN", 5);
    const std::string id = std::to_string(writer);
    core::clsExceptions events;

    // The answer is the terminal that holds the account, not an error code. The sixth argument
    // decides what is recorded: with true, the log-on is written as LF with the terminal in its
    // text; with false, the row keeps the LE it was given.
    EXPECT_EQ(events.WriteIn("3", id, "Start Application", "MAIN", "", true, "LI"), "5");
    EXPECT_EQ(events.WriteIn("3", id, "Edit Ball Draw", "MAIN", "", false, "LE"), "5");
    EXPECT_EQ(terminalOf(db, writer), 5);
    // A refusal names the address and does not look at the account.
    EXPECT_EQ(events.WriteIn("3", "999", "Pay Tables Security", "MAIN", "10.0.0.9", false, ""), "0");
    // From the station it is logged into, the log-on is an ordinary one.
    EXPECT_EQ(events.WriteIn("5", id, "Start Application", "MAIN", "", true, "LI"), "0");
    EXPECT_EQ(transRows(db), "LE|3|" + id + "|7|Edit Ball Draw\nLF|3|999|7|Pay Tables Security IP Address = "
                             "10.0.0.9\nLF|3|" + id + "|7|Start Application Writer logged into terminal 5.\nLI|5|" +
                                 id + "|7|Start Application\n");
}

// Every row of the site carries the server's time: the log-on rows a station writes too, whatever
// its own clock reads, and a step of the station's clock moves none of them.
TEST(AuditEvents, TheRowsAStationWritesCarryTheServersClock)
{
    FastHashes fast;
    Db db;
    addShift(db, 2);
    const std::string id = std::to_string(addWriter(db, "1", 200));
    testsupport::FakeSiteClock server(true);
    // Naming this machine as the server makes the class ask the fake clock registered here. The
    // tick source is replaced too, so that the time passing between two readings is set by the
    // test alone.
    core::g_strMTSServer = core::GetMachineName();
    std::int64_t tick = 5'000'000;
    platform::setTickSourceForTests([&tick] { return tick; });
    core::clsExceptions events;

    // The station reads 12:00:00 and the server 12:05:00, so the stamp shows which clock was used.
    testsupport::setLocalClock(2026, 12, 12, 12, 0, 0);
    server.reading() = "2026-12-12 12:05:00";
    EXPECT_EQ(events.WriteIn("3", id, "Start Application", "MAIN", "", true, "LI"), "0");
    // The station's clock stepped back an hour.
    testsupport::setLocalClock(2026, 12, 12, 11, 0, 30);
    tick += 30'000;
    server.reading() = "2026-12-12 12:05:30";
    EXPECT_EQ(events.WriteDrawerReport("3", id, "MAIN"), "0");
    // While the server cannot be asked, its last reading goes on with the steady clock.
    server.down() = true;
    // The last reading was 12:05:30. Ticks are milliseconds, so 20,000 more give 12:05:50 for the
    // password change, and another 15,000 give 12:06:05 for the log-out.
    tick += 20'000;
    EXPECT_EQ(events.PasswordChange("3", id, "MAIN"), "0");
    tick += 15'000;
    EXPECT_EQ(events.WriteLogout("3", id, "MAIN"), "0");

    // The expected stamps rise from row to row, so sorting by time also gives the order in which
    // the rows were written.
    platform::Recordset rows = db.query("SELECT Trans_Type, T_stamp_date, t_stamp_time FROM keno_trans_log "
                                        "WHERE GameLocation = 'MAIN' ORDER BY t_stamp_time");
    std::string stamps;
    for (; !rows.eof(); rows.MoveNext())
        stamps += rows.field(0).text() + " " + rows.field(1).text() + " " + rows.field(2).text() + "\n";
    EXPECT_EQ(stamps, "LI 2026-12-12 12:05:00\nDR 2026-12-12 12:05:30\nPC 2026-12-12 12:05:50\n"
                      "LO 2026-12-12 12:06:05\n");
    core::g_strMTSServer.clear();
    // The tick source refers to the local variable tick, so it has to be taken out before the test
    // returns; a later call would read a variable that is gone.
    platform::setTickSourceForTests({});
    platform::setNowSourceForTests({});
}

// A station program holds no server class of its own: one whose server is this machine reads the
// server's clock in its process, never "can't create object" and never its own clock unannounced.
TEST(AuditEvents, AStationWhoseServerIsThisMachineReadsTheClockWithoutHoldingItsClass)
{
    // The class is unregistered and the last reading forgotten first, so that neither an earlier
    // test's registration nor a remembered time can supply the answer. Both steps are repeated at
    // the end for the tests that follow.
    platform::unregisterClass("Keno.SiteClock");
    core::forgetSiteClockReading();
    std::string reading;
    EXPECT_NO_THROW(reading = core::siteDateTimeText(core::GetMachineName()));
    // The real time is not known here, so the length of the text, 19 characters, stands for its
    // format.
    EXPECT_EQ(reading.size(), std::string("YYYY-MM-DD HH:MM:SS").size()) << reading;
    platform::unregisterClass("Keno.SiteClock");
    core::forgetSiteClockReading();
}

TEST(AuditEvents, UnexpectedErrorsCarryTheMethodsSource)
{
    Db db;
    // A missing shift table is not one of the expected failures, so it has no code: the method
    // raises, and the error's source names class and method.
    db.exec("DROP TABLE keno_shift");
    try {
        core::clsExceptions().WriteLogout("3", "1", "MAIN");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsExceptions.WriteLogout");
    }
}

class DailyWagers : public ::testing::Test {
protected:
    // Writes a ticket as two rows, one in the transaction log and one in keno_child, tied by
    // terminal, sequence number and location. The amount won goes into ValueOfTicket.
    void sale(const char *code, int terminal, int seq, const char *wagerType, int spots, double price, double won,
              const char *location = "MAIN")
    {
        db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation) VALUES (?, ?, ?, ?)",
                {terminal, seq, code, location});
        db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation, "
                "ValueOfTicket) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {terminal, seq, spots, price, wagerType, location, won});
    }

    std::string rollUp()
    {
        // Reading in a fixed order by wager type and spots lets the whole roll-up be compared as
        // one text. A line holds type, spots, sales, wins, net sales and share, for example "1 4
        // 4.00 1.00 3.00 50.0".
        platform::Recordset rows = db.query("SELECT WagerType, NumOfNums, sales, wins, netsales, PercentOfSales "
                                            "FROM Keno_RolledUp_DailyWagers WHERE GameLocation = 'MAIN' "
                                            "ORDER BY WagerType, NumOfNums");
        std::string text;
        for (; !rows.eof(); rows.MoveNext()) {
            char line[160];
            std::snprintf(line, sizeof line, "%s %lld %.2f %.2f %.2f %.1f\n", rows.field(0).text().c_str(),
                          static_cast<long long>(rows.field(1).integer()), number(rows.field(2)),
                          number(rows.field(3)), number(rows.field(4)), number(rows.field(5)));
            text += line;
        }
        return text;
    }

    // A sum or a price may arrive as a real, an integer or a text, depending on the column and the
    // database, so all three are brought to a double before formatting. A text that is no number
    // makes std::stod throw.
    static double number(const platform::Variant &v)
    {
        return v.type() == platform::Variant::Type::Double ? v.real()
               : v.type() == platform::Variant::Type::Integer ? static_cast<double>(v.integer())
                                                              : std::stod(v.text());
    }

    Db db;
};

TEST_F(DailyWagers, SumsTheSoldWaysAndSharesOfSales)
{
    // Type 1 with 4 spots sells 3.00 + 1.00 = 4.00 and wins 1.00, so its net is 3.00. Type 2 sells
    // 4.00, wins 10.00 and ends at -6.00. Both hold half of the 8.00 sold, hence 50.0 each.
    sale("CT", 1, 10, "1", 4, 3.00, 1.00);
    sale("RT", 2, 11, "1", 4, 1.00, 0.00);
    sale("CT", 1, 12, "2", 8, 4.00, 10.00);
    sale("VT", 1, 13, "1", 4, 50.00, 0.00);          // no sale row: not counted
    sale("CT", 1, 14, "1", 4, 9.00, 0.00, "EAST");   // another location
    db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, ExpectedReturn, GameLocation) "
            "VALUES ('1', 4, 2, 0.25, 'MAIN'), ('1', 4, 4, 0.5, 'MAIN'), ('1', 4, 4, 9, 'EAST')");

    EXPECT_EQ(core::clsExceptions().BuildKeno_RolledUp_DailyWagers("MAIN"), "0");
    EXPECT_EQ(rollUp(), "1 4 4.00 1.00 3.00 50.0\n2 8 4.00 10.00 -6.00 50.0\n");
    EXPECT_DOUBLE_EQ(number(db.scalar("SELECT ExpectedReturn FROM keno_ExpectedReturn WHERE GameLocation = 'MAIN'")),
                     1.75);
    // Type 2 has no pay table rows and EAST was not asked for, so type 1 with 4 spots at MAIN is
    // the one row written.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ExpectedReturn").integer(), 1);
}

// A voided ticket keeps its sale (or replay) row beside its void row; its price was given back, so
// the roll-up counts it neither in sales nor in the share of sales, whichever row sold it.
TEST_F(DailyWagers, AVoidedTicketIsNoSale)
{
    const struct {
        const char *sold;
        const char *expected;
    } cases[] = {{"CT", "1 4 1.00 0.00 1.00 100.0\n"}, {"RT", "1 4 1.00 0.00 1.00 100.0\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sold);
        db.exec("DELETE FROM keno_trans_log");
        db.exec("DELETE FROM keno_child");
        // Tickets 20 and 21 cost 1.00 each and 21 is voided, which leaves 1.00 and a share of
        // 100.0. Were the void ignored, sales would be 2.00; were the EAST void applied to ticket
        // 20, there would be no sale at all.
        sale(c.sold, 1, 20, "1", 4, 1.00, 0.00);
        sale(c.sold, 1, 21, "1", 4, 1.00, 0.00);
        db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation) VALUES (1, 21, 'VT', 'MAIN')");
        // The same ticket number voided at another location is that location's ticket.
        db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation) VALUES (1, 20, 'VT', 'EAST')");

        // The roll-up is not emptied between the two passes, so the second one also shows that a
        // new build replaces the old rows instead of adding to them.
        EXPECT_EQ(core::clsExceptions().BuildKeno_RolledUp_DailyWagers("MAIN"), "0");
        EXPECT_EQ(rollUp(), c.expected);
    }
}

TEST_F(DailyWagers, ADayWithoutSalesAnswersItsCodeAndKeepsThePreviousRollUp)
{
    db.exec("INSERT INTO Keno_RolledUp_DailyWagers (WagerType, NumOfNums, sales, wins, netsales, GameLocation, "
            "PercentOfSales) VALUES ('1', 4, 8, 2, 6, 'MAIN', 100)");
    db.exec("INSERT INTO keno_ExpectedReturn (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
            "VALUES ('1', 4, 'MAIN', 1.5)");
    sale("VT", 1, 13, "1", 4, 5.00, 0.00);

    // The code -6 belongs to this method and means a day without sales; WriteIn uses the same
    // number for a missing account. The old rows must survive, so they may not be deleted before
    // sales are known to exist.
    EXPECT_EQ(core::clsExceptions().BuildKeno_RolledUp_DailyWagers("MAIN"), "-6");
    EXPECT_EQ(rollUp(), "1 4 8.00 2.00 6.00 100.0\n");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ExpectedReturn").integer(), 1);
}

} // namespace
