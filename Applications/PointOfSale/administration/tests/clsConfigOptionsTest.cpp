/*
 * Runs clsConfigOptions against a test database and checks four things after a call: its result
 * code, the keno_game_config row, the audit rows in keno_trans_log and the lines sent to the log
 * printer. The fixture gives every test its own database object with two locations, MAIN to be
 * changed and EAST to show that a change stays with its location. Printed lines and audit rows
 * pile up during a test, so a test that makes several calls clears both before it counts again.
 * Read together, the tests fix an order: the printer is reached first, then the options are
 * written, then the audit row, then the print.
 */
#include "PrintRecorder.h"

#include <administration/clsConfigOptions.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// The 39 texts of the options screen's save, in the order the store takes them.
struct OptionsSave {
    // Counted from 1, parameter 22 is the casino name, 34 the location, 35 and 36 the terminal and
    // log id of whoever saves, 37 the log printer's host and 38 the ball draw delay. As they stand
    // the texts form a save that is accepted, so a test changes just the ones it is about.
    std::array<std::string, 39> values{
        "1500",  "1000",  "1200",   "300", "10",   "4", "8",    "20", "30", "60",
        "2",     "90",    "20",     "600", "100",  "50000", "999", "3",  "2",  "1",
        "7",     "Lucky Star", "5", "20",  "08:00", "02:00", "80",   "15", "N",  "Y",
        "Y",     "10",    "N",      "MAIN", "3",   "41",  "",     "4.5", "N"};
    // Takes the store's parameter number, not the array index: save[22] reaches values[21]. The
    // bounds check of at() also catches 0, which wraps to a huge index and throws
    // std::out_of_range.
    std::string &operator[](std::size_t parameter) { return values.at(parameter - 1); }

    // Spells the texts out one by one because the store takes 39 separate arguments. The indexes
    // here count from 0, so v[33] is parameter 34, the location.
    std::int16_t run(administration::clsConfigOptions &store) const
    {
        const auto &v = values;
        return store.Update_ConfigOptions(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                          v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21],
                                          v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29], v[30], v[31],
                                          v[32], v[33], v[34], v[35], v[36], v[37], v[38]);
    }
};

class ConfigOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrintRecorder::install();
        // CasinoName 'Old' differs from the name in OptionsSave, so one look at that column tells
        // whether a save was written. DaysBeforeArchive 45 and TransLogNum 7 are values no save
        // carries; they must come through one untouched.
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame, AutoGame, MinWinGMApproval, "
                "MaxWinSatelite, LatePayLimit, LatePayAuthRequired, CasinoName, DaysBeforeArchive, TransLogNum) "
                "VALUES ('MAIN', 'N', 1, 1500, 600, 30, 'Y', 'Old', 45, 7)");
        // The control row: tests read it after changing MAIN to see that the statement was limited
        // to one location.
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame, AutoGame, CasinoName) "
                "VALUES ('EAST', 'N', 1, 'East')");
    }
    // One test uninstalls the recorder itself, so this call can be the second in a row.
    void TearDown() override { PrintRecorder::uninstall(); }

    // Counts the rows of all locations, so a row written for the wrong location is noticed as
    // well.
    long auditRows() { return static_cast<long>(db.scalar("SELECT count(*) FROM keno_trans_log").integer()); }
    // The column name is joined into the statement because a name cannot be bound as a parameter;
    // the location is bound. An option that was never set compares as "" here, so a test that
    // means NULL itself asks isNull() on the scalar instead.
    std::string column(const std::string &name, const std::string &location = "MAIN")
    {
        return vb::CStr(db.scalar("SELECT " + name + " FROM keno_game_config WHERE GameLocation = ?", {location}));
    }
    // Selects without a filter or an order, so the answer is the last audit only while the table
    // holds a single row. Callers delete the older rows first.
    platform::Recordset lastAudit()
    {
        return db.query("SELECT TerminalNum, Trans_Type, GameLocation, logid, notes, T_stamp_date, t_stamp_time "
                        "FROM keno_trans_log");
    }

    // Declared before the store, so it is built first and destroyed last.
    testsupport::TestDatabase db;
    administration::clsConfigOptions store;
};

// The switch takes exactly "Y" or "N" in capitals. Any other text, and a location without a row,
// gives -1 and leaves neither an audit row nor a print.
TEST_F(ConfigOptions, GameOnOffStoresOnlyTheTwoSwitchValuesAndAuditsEach)
{
    // The order of the cases matters, as they share one database: the first sets MAIN to Y, the
    // second sets it back to N, and the four refused ones are then held against that N. The
    // printed line is made of type, log id, terminal, location, the last argument and the text, so
    // log id 41 at terminal 3 gives "WD|41|3|MAIN|Y|Wagering Disabled".
    const struct {
        std::string location, value;
        std::int16_t result;
        std::string stored, printed;
    } cases[] = {
        {"MAIN", "Y", 0, "Y", "WD|41|3|MAIN|Y|Wagering Disabled"},
        {"MAIN", "N", 0, "N", "EW|41|3|MAIN|Y|Wagering Enabled"},
        {"MAIN", "", -1, "N", ""},
        {"MAIN", "y", -1, "N", ""},
        {"MAIN", "Y' OR 'a'='a", -1, "N", ""},
        {"WEST", "Y", -1, "N", ""}, // no row for the location: nothing to report as done
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location + "/" + c.value);
        PrintRecorder::lines().clear();
        db.exec("DELETE FROM keno_trans_log");
        EXPECT_EQ(store.Game_On_Off(c.location, c.value, "3", "41", "", "Y"), c.result);
        EXPECT_EQ(column("ShutdownGame"), c.stored);
        EXPECT_EQ(column("ShutdownGame", "EAST"), "N");
        // An empty expected text stands for no line at all, which is not the same as a list
        // holding one empty line.
        EXPECT_EQ(PrintRecorder::lines(), c.printed.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.printed});
        // Stops the test on a wrong count, because the field reads below need exactly one row.
        ASSERT_EQ(auditRows(), c.result == 0 ? 1 : 0);
        if (c.result == 0) {
            platform::Recordset audit = lastAudit();
            // The first two characters of the printed line are the audit type, so "WD|41|..." must
            // match a row of type WD.
            EXPECT_EQ(audit.field("Trans_Type").text(), c.printed.substr(0, 2));
            EXPECT_EQ(audit.field("TerminalNum").integer(), 3);
            EXPECT_EQ(audit.field("logid").integer(), 41);
            EXPECT_EQ(audit.field("T_stamp_date").text().size(), 10u); // ISO YYYY-MM-DD
            EXPECT_EQ(audit.field("t_stamp_time").text().size(), 8u);  // HH:MM:SS
        }
    }
}

// Between a day end's end of day and its close-out the location is still in the ended business
// day: wagering switched on then would make the day end's run again end a second day.
TEST_F(ConfigOptions, WageringStaysOffWhileADayEndIsUnfinished)
{
    // The counter stands at 42 while the step row below carries day 41: the end of day has moved
    // the location on, but the steps still belong to the day just ended.
    db.exec("UPDATE keno_game_config SET ShutdownGame = 'Y', TransLogNum = 42 WHERE GameLocation = 'MAIN'");
    db.exec("INSERT INTO keno_day_end_step (GameLocation, DayNumber, Step, Answer) VALUES ('MAIN', 41, 'EndOfDay', "
            "'0')");
    // -3 is the refusal for an unfinished day end, apart from the -1 for a bad value. Nothing is
    // written or audited, and that is checked before the EAST call below adds its own audit row.
    EXPECT_EQ(store.Game_On_Off("MAIN", "N", "3", "41", "", "Y"), -3);
    EXPECT_EQ(column("ShutdownGame"), "Y");
    EXPECT_EQ(auditRows(), 0);
    // EAST already has wagering on, yet the call counts as done: setting the value that is stored
    // is no error.
    EXPECT_EQ(store.Game_On_Off("EAST", "N", "3", "41", "", "Y"), 0); // another location's day is its own

    // The EndOfDay row stays in place; it is the CleanTrans row for the same day that lifts the
    // refusal.
    db.exec("INSERT INTO keno_day_end_step (GameLocation, DayNumber, Step, Answer) VALUES ('MAIN', 41, "
            "'CleanTrans', '0')");
    EXPECT_EQ(store.Game_On_Off("MAIN", "N", "3", "41", "", "Y"), 0);
    EXPECT_EQ(column("ShutdownGame"), "N");
}

// Fixes the meaning of -2 for all three saving methods: the change is stored but has no audit row.
// A caller must not take it for a save that did not happen. The print follows the audit, so it is
// left out too.
TEST_F(ConfigOptions, AFailedAuditRowKeepsTheChangeAndPrintsNothing)
{
    db.exec("DROP TABLE keno_trans_log");
    EXPECT_EQ(store.Game_On_Off("MAIN", "Y", "3", "41", "", "N"), -2);
    EXPECT_EQ(column("ShutdownGame"), "Y");
    OptionsSave save;
    EXPECT_EQ(save.run(store), -2);
    EXPECT_EQ(column("CasinoName"), "Lucky Star");
    // The third argument ends up in AutoStart, hence the 7 looked for below.
    EXPECT_EQ(store.update_ConfigOptions_Game_Manager("5", "6", "7", "1", "MAIN", "3", "41", "N", ""), -2);
    EXPECT_EQ(column("AutoStart"), "7");
    EXPECT_TRUE(PrintRecorder::lines().empty());
}

TEST_F(ConfigOptions, UpdateConfigOptionsSavesEveryOptionOfTheLocationOnly)
{
    OptionsSave save;
    // Quotes and a statement inside the name must be stored letter for letter. Were the text run
    // as SQL, the rows read below would be gone.
    save[22] = "O'Brien's \"Keno\"; DELETE FROM keno_game_config";
    ASSERT_EQ(save.run(store), 0);
    // The last three expected values, 45, 7 and N, come from the fixture's row and not from the
    // save; they show that the update leaves alone the columns the screen does not offer. The
    // others are the texts of OptionsSave under their column names.
    const struct {
        const char *column;
        std::string expected;
    } stored[] = {
        {"MinWinGMApproval", "1500"}, {"MinGameTimeOpen", "300"},  {"LatePayLimit", "30"},
        {"MaxWinSatelite", "600"},    {"MaxAggregateWinAmount", "50000"}, {"FiscalYearStartMonth", "7"},
        {"CasinoName", save[22]},     {"WhereDrawTicketPrinted", "5"},    {"GameStartTime", "08:00"},
        {"GameFinishTime", "02:00"},  {"Permutation_Active", "Y"},        {"GamesNotArchived", "10"},
        {"Inkrolling", "N"},          {"BallDrawDelaySecs", "4.5"},       {"OffSiteArchive", "N"},
        {"DaysBeforeArchive", "45"},  {"TransLogNum", "7"},               {"ShutdownGame", "N"},
    };
    for (const auto &s : stored) {
        SCOPED_TRACE(s.column);
        EXPECT_EQ(column(s.column), s.expected);
    }
    EXPECT_EQ(column("CasinoName", "EAST"), "East");
}

// The audit rows say what a save changed, one option a row with its value before and after, so
// that the Exceptions report shows a limit lowered; a save that changes nothing says so.
TEST_F(ConfigOptions, UpdateConfigOptionsAuditsEachChangeWithItsOldAndNewValue)
{
    // The first save only sets the state to compare with. Its own audit rows and prints are thrown
    // away, so what follows belongs to the second save.
    OptionsSave save;
    ASSERT_EQ(save.run(store), 0);
    db.exec("DELETE FROM keno_trans_log");
    PrintRecorder::lines().clear();

    save[1] = "10";          // the approval limit, 1500 before
    save[15] = "50";         // Max Wager, 100 before
    save[17] = "999.00";     // the same number written otherwise: no change
    save[22] = "Lucky Star 2";
    save[25] = "8:00";       // 08:00 written otherwise: the same time, no change
    save[26] = "3:00";
    save[38] = "";           // a number emptied
    ASSERT_EQ(save.run(store), 0);
    // Seven edits give five notes, in the order of the parameters: 1, 15, 22, 26 and 38.
    // Parameters 17 and 25 are missing because 999.00 equals 999 and 8:00 equals 08:00. Numbers
    // stand bare, texts and times in quotes as typed, and an emptied value reads "nothing".
    const std::vector<std::string> notes{
        "Min Win Game Manager Approval changed from 1500 to 10.",
        "Max Wager changed from 100 to 50.",
        "Casino Name changed from \"Lucky Star\" to \"Lucky Star 2\".",
        "Game Finish Time changed from \"02:00\" to \"3:00\".",
        "Seconds Ball Draw Delayed changed from 4.5 to nothing.",
    };
    platform::Recordset rows = db.query("SELECT Trans_Type, notes FROM keno_trans_log");
    std::vector<std::string> stored;
    std::vector<std::string> printed;
    for (; !rows.eof(); rows.MoveNext()) {
        EXPECT_EQ(rows.field("Trans_Type").text(), "UC");
        stored.push_back(rows.field("notes").text());
    }
    for (const std::string &note : notes)
        printed.push_back("UC|41|3|MAIN|N|" + note);
    // Printed lines are compared in order, unlike the stored rows, because the recorder keeps them
    // as they came.
    EXPECT_EQ(PrintRecorder::lines(), printed);
    std::vector<std::string> sorted = notes;
    std::sort(sorted.begin(), sorted.end());
    std::sort(stored.begin(), stored.end()); // rows written in one second have no order of their own
    EXPECT_EQ(stored, sorted);

    // The same texts once more now match the row, the emptied number included, so one row says
    // that nothing changed.
    db.exec("DELETE FROM keno_trans_log");
    ASSERT_EQ(save.run(store), 0);
    EXPECT_EQ(lastAudit().field("notes").text(), "Configuration Options saved without a change.");
    EXPECT_EQ(auditRows(), 1);
}

// One bad text refuses the whole save with -1. Were the other 38 values written anyway, the row
// would hold a mix of old and new options.
TEST_F(ConfigOptions, UpdateConfigOptionsRefusesWhatCannotBeStoredAndWritesNothing)
{
    // Each case spoils one parameter. A single blank counts as empty, and a number may have
    // neither an exponent nor a thousands comma: "1e3" and "1,000" are refused although both could
    // be read as 1000.
    const struct {
        std::size_t parameter;
        std::string value;
    } cases[] = {
        {1, ""},            // approval limit: every payment reads it
        {14, " "},          // satellite limit
        {9, ""},            // late-pay days
        {31, ""},           // late-pay rule
        {4, "30 seconds"},  // not a number
        {15, "1e3"},
        {16, "1,000"},
        {23, "5 OR 1=1"},
        {34, "WEST"},       // no row for the location
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.parameter) + "=[" + c.value + "]");
        // Made anew for each case, so that the -1 has only this case's parameter as its cause.
        OptionsSave save;
        save[c.parameter] = c.value;
        EXPECT_EQ(save.run(store), -1);
        EXPECT_EQ(column("CasinoName"), "Old");
        EXPECT_EQ(auditRows(), 0);
        EXPECT_TRUE(PrintRecorder::lines().empty());
    }
}

// An emptied option that may be missing becomes NULL, not 0, which would read as a real setting.
// Parameters 1, 9, 14 and 31 are refused instead when they are empty.
TEST_F(ConfigOptions, UpdateConfigOptionsStoresAnEmptyOptionalNumberAsNoValue)
{
    OptionsSave save;
    save[11] = "";
    save[38] = "";
    ASSERT_EQ(save.run(store), 0);
    EXPECT_TRUE(db.scalar("SELECT MinGamesOnMulti FROM keno_game_config WHERE GameLocation = 'MAIN'").isNull());
    EXPECT_TRUE(db.scalar("SELECT BallDrawDelaySecs FROM keno_game_config WHERE GameLocation = 'MAIN'").isNull());
}

// The ball draw source comes from two places: AutoGame 1 means the blower, and without it the rng
// of the location's master station decides, 1 for random numbers, anything else for manual draw.
// The note names the new source and the one before.
TEST_F(ConfigOptions, AutomationSaveRecordsWhichBallDrawSourceResults)
{
    // Example: stored 1, given 2 and a master rng of 1 gives "RNG (was Auto Blower)" and stores 2;
    // with a master rng of 0 or empty it is Manual. A stored 0 and a given 2 both mean no blower,
    // so 0 stays. A location without a master row counts as Manual before a switch to the blower.
    const struct {
        const char *name;
        std::string stored, blower, masterRng; // masterRng "-": no master station row at all
        std::string note, kept;
    } cases[] = {
        {"unchanged", "1", "1", "-", "Auto Blower did not Change.", "1"},
        {"unchanged without blower", "2", "2", "1", "Auto Blower did not Change.", "2"},
        // A new site's 0 is no blower: saving no blower keeps it.
        {"a new site's value kept", "0", "2", "0", "Auto Blower did not Change.", "0"},
        {"to random numbers", "1", "2", "1", "Ball Draw Source = RNG (was Auto Blower)", "2"},
        {"to manual draw", "1", "2", "0", "Ball Draw Source = Manual (was Auto Blower)", "2"},
        {"to manual draw, rng empty", "1", "2", "", "Ball Draw Source = Manual (was Auto Blower)", "2"},
        {"back to the blower", "2", "1", "1", "Ball Draw Source = Auto Blower (was RNG)", "1"},
        {"a new site's to the blower", "0", "1", "0", "Ball Draw Source = Auto Blower (was Manual)", "1"},
        {"from no value", "", "1", "-", "Ball Draw Source = Auto Blower (was Manual)", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintRecorder::lines().clear();
        db.exec("DELETE FROM keno_trans_log");
        db.exec("DELETE FROM keno_terminal_config");
        // No master row and a master row with an empty rng are different cases, so "-" skips the
        // insert while "" stores an empty text.
        if (c.masterRng != "-")
            db.exec("INSERT INTO keno_terminal_config (TerminalType, GameLocation, rng) VALUES ('M', 'MAIN', ?)",
                    {c.masterRng});
        // A default Variant binds as no value; the other stored texts go in as numbers.
        db.exec("UPDATE keno_game_config SET AutoGame = ? WHERE GameLocation = 'MAIN'",
                {c.stored.empty() ? platform::Variant() : platform::Variant(std::stoll(c.stored))});
        // Three different numbers, so that a mix-up between the clear, close and start columns
        // would show in the joined text below.
        ASSERT_EQ(store.update_ConfigOptions_Game_Manager("30", "0", "45", c.blower, "MAIN", "3", "41", "Y", ""), 0);
        EXPECT_EQ(column("AutoGame"), c.kept);
        EXPECT_EQ(column("AutoBoardClear") + "/" + column("AutoClose") + "/" + column("AutoStart"), "30/0/45");
        EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"UC|41|3|MAIN|Y|" + c.note});
        EXPECT_EQ(lastAudit().field("notes").text(), c.note);
    }
}

// Tells the refusals apart: -3 for no row of the location, -4 for more than one, -1 for a text
// that is no number. A missing master station raises an error instead of giving a code.
TEST_F(ConfigOptions, AutomationSaveWritesNothingWithoutExactlyOneRowOrAMasterStation)
{
    EXPECT_EQ(store.update_ConfigOptions_Game_Manager("1", "1", "1", "1", "WEST", "3", "41", "N", ""), -3);
    // A second EAST row beside the fixture's makes the location ambiguous.
    db.exec("INSERT INTO keno_game_config (GameLocation, AutoGame) VALUES ('EAST', 1)");
    EXPECT_EQ(store.update_ConfigOptions_Game_Manager("1", "1", "1", "1", "EAST", "3", "41", "N", ""), -4);
    EXPECT_EQ(store.update_ConfigOptions_Game_Manager("1", "x", "1", "1", "MAIN", "3", "41", "N", ""), -1);
    try {
        // AutoGame is 1 and the call asks for 2, so the master's rng would have to name the new
        // source, and the fixture has no station at all.
        store.update_ConfigOptions_Game_Manager("1", "1", "1", "2", "MAIN", "3", "41", "N", "");
        FAIL() << "switching to no blower without a master station was accepted";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsConfigOptions.update_ConfigOptions_Game_Manager");
        EXPECT_NE(error.description().find("master station"), std::string::npos);
    }
    // Looks at MAIN after its two refused calls: the blower setting is the fixture's and the times
    // were never filled in.
    EXPECT_EQ(column("AutoGame"), "1");
    EXPECT_EQ(column("AutoBoardClear"), "");
    EXPECT_EQ(auditRows(), 0);
    EXPECT_TRUE(PrintRecorder::lines().empty());
}

TEST_F(ConfigOptions, WageringAvailabilityIsSetWithoutAuditOrPrinter)
{
    PrintRecorder::uninstall(); // it never creates the log printing server
    EXPECT_EQ(store.update_ConfigOptions_Wagering_Availability("Y", "MAIN"), 0);
    // WEST has no row, and still the result is 0: an update that matches nothing is no failure
    // here, whereas Game_On_Off answers -1 in that case.
    EXPECT_EQ(store.update_ConfigOptions_Wagering_Availability("Y", "WEST"), 0);
    EXPECT_EQ(column("WageringAvailability"), "Y");
    EXPECT_EQ(column("WageringAvailability", "EAST"), "");
    EXPECT_EQ(auditRows(), 0);
    db.exec("DROP TABLE keno_game_config");
    // With the table gone the statement itself fails, and that is what -1 stands for.
    EXPECT_EQ(store.update_ConfigOptions_Wagering_Availability("Y", "MAIN"), -1);
}

// A location without a row gives an empty recordset; only a failing database raises an error, with
// the method's name as its source.
TEST_F(ConfigOptions, FindReadsEveryColumnOfTheTrimmedLocation)
{
    platform::Recordset found = store.find_ConfigOptions("  MAIN ");
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(found.field("CasinoName").text(), "Old");
    EXPECT_TRUE(found.hasColumn("TransLogNum"));
    EXPECT_EQ(store.find_ConfigOptions("WEST").RecordCount(), 0);
    db.exec("DROP TABLE keno_game_config");
    try {
        store.find_ConfigOptions("MAIN");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsConfigOptions.find_ConfigOptions");
    }
}

TEST_F(ConfigOptions, ALogPrinterHostThatIsDownStopsEveryChangeBeforeItIsWritten)
{
    // Nothing listens on a port just found free, so the connection to this host fails.
    const std::string host = "127.0.0.1:" + std::to_string(testsupport::freeTcpPort());
    // Gives back the source of the error raised, or a fixed text when there was none, so that one
    // comparison covers both. That text is built as a std::string because both returns must deduce
    // the same type.
    const auto raisedFrom = [](auto &&call) {
        try {
            call();
        } catch (const platform::ComError &error) {
            return error.source();
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(raisedFrom([&] { store.Game_On_Off("MAIN", "Y", "3", "41", host, "N"); }),
              "clsConfigOptions.Game_On_Off");
    OptionsSave save;
    save[37] = host;
    EXPECT_EQ(raisedFrom([&] { save.run(store); }), "clsConfigOptions.Update_ConfigOptions");
    EXPECT_EQ(raisedFrom([&] {
                  store.update_ConfigOptions_Game_Manager("5", "5", "5", "1", "MAIN", "3", "41", "N", host);
              }),
              "clsConfigOptions.update_ConfigOptions_Game_Manager");
    // All three columns still hold their first values: the printer is connected before the write,
    // unlike an audit row that fails after it.
    EXPECT_EQ(column("ShutdownGame"), "N");
    EXPECT_EQ(column("CasinoName"), "Old");
    EXPECT_EQ(column("AutoStart"), "");
    EXPECT_EQ(auditRows(), 0);
}

} // namespace
