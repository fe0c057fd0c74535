/*
 * Drives the day-end work of clsPurgewell against a test database: closing a location's day,
 * archiving old ball draws and rolling up wagers. The report engine is replaced by one that writes
 * its calls to a log, so a test can check the report as well as the rows that moved between the
 * live and archive tables. Outcomes come back in different ways: EndOfDay returns a code as text,
 * Archive returns true or throws, and the roll-up shows a message.
 */
#include "ConsoleFixture.h"

#include <clsPurgewell.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace {

using Lines = std::vector<std::string>;

// The engine is handed over to its user as a unique_ptr, so it shares ownership of the log, which
// the test can still read once the engine is gone.
class RecordingEngine : public reports::ReportEngine {
public:
    explicit RecordingEngine(std::shared_ptr<Lines> log) : m_log(std::move(log)) {}
    void OpenReport(const std::string &path) override { m_log->push_back("open " + path); }
    void SetParameter(int position, const platform::Variant &value, int type) override
    {
        m_log->push_back("parameter " + std::to_string(position) + " " + vb::CStr(value) + " " + std::to_string(type));
    }
    // Calls with empty bodies leave no log entry, so a test comparing the log does not notice
    // them.
    void SetParameterText(int, const std::string &) override {}
    void SetOption(int, long) override {}
    void SetExportFile(const std::string &) override {}
    void PrintOut(const std::string &printer) override { m_log->push_back("print [" + printer + "]"); }
    void ExportPdf() override {}

private:
    std::shared_ptr<Lines> m_log;
};

class MainDayEnd : public ConsoleFixture {
protected:
    // The factory reads log only when it is called. That matters because log is declared after
    // purgewell and is initialised later.
    gamemanager::clsPurgewell purgewell{[this] { return std::make_unique<RecordingEngine>(log); }};
    std::shared_ptr<Lines> log = std::make_shared<Lines>();

    long count(const std::string &sql) { return static_cast<long>(db.scalar(sql).integer()); }
};

TEST_F(MainDayEnd, EndOfDayPrintsThenMovesOnlyItsLocationsDayIntoTheArchive)
{
    for (const auto &[location, day, code] : {std::tuple{"MAIN", "2026-03-12", "CG"}, {"MAIN", "2026-03-13", "CT"},
                                              {"EAST", "2026-03-11", "CT"}})
        db.exec("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, amount) "
                "VALUES (1, ?, ?, ?, 5)",
                {std::string(day), std::string(code), std::string(location)});
    // Both MAIN rows, stamped 12 and 13 March, and the new end-of-day row are filed under 12
    // March, which makes three archived rows; EAST's older row stays in the live log.
    EXPECT_EQ(purgewell.EndOfDay("3", "7", "rep", "MAIN"), "0");
    EXPECT_EQ(*log, (Lines{"open \\\\rep\\keno$\\reportsprod\\SpotActionReport.rpt", "parameter 1 MAIN 12", "print []"}));
    // The end-of-day row went first, so it is part of the archived day.
    EXPECT_EQ(count("SELECT count(*) FROM keno_archived_trans WHERE GameLocation = 'MAIN' "
                    "AND trans_date_of_record = '2026-03-12'"),
              3);
    EXPECT_EQ(count("SELECT count(*) FROM keno_archived_trans WHERE Trans_Type = 'ED' AND logid = 7 AND shift = 2"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE GameLocation = 'MAIN'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE GameLocation = 'EAST'"), 1);
}

TEST_F(MainDayEnd, EndOfDayStopsAtItsCodes)
{
    sitetest::addShift(db, 3);
    // The shift rows decide these two codes: one shift too many gives -2, none gives -3. Both stop
    // before the report is opened and before an end-of-day row is written.
    EXPECT_EQ(purgewell.EndOfDay("3", "7", "rep", "MAIN"), "-2");
    db.exec("DELETE FROM keno_shift");
    EXPECT_EQ(purgewell.EndOfDay("3", "7", "rep", "MAIN"), "-3");
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log"), 0);

    // A copy the archive refuses: the log keeps the day, the end-of-day row included.
    sitetest::addShift(db, 1);
    db.exec("DROP TABLE keno_archived_trans");
    EXPECT_EQ(purgewell.EndOfDay("3", "7", "rep", "MAIN"), "-6");
    // The log was empty before this call, so the single row comes from it.
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'ED'"), 1);
}

TEST_F(MainDayEnd, ArchiveKeepsTheNewestGamesAndMovesTheRest)
{
    db.exec("UPDATE keno_game_config SET GamesNotArchived = 2");
    for (int game = 1; game <= 5; ++game)
        db.exec("INSERT INTO keno_ball_draw (GameNumber, TerminalNum, GameLocation, absGameNumber, BallDrawString) "
                "VALUES (?, 1, 'MAIN', ?, '1,2,3')",
                {game, game});
    // With 5 as the newest game and a setting of 2, games 1 and 2 move and 3, 4 and 5 stay.
    EXPECT_TRUE(purgewell.Archive("MAIN"));
    EXPECT_EQ(count("SELECT count(*) FROM keno_ball_draw_hist WHERE absGameNumber IN (1, 2)"), 2);
    EXPECT_EQ(count("SELECT min(absGameNumber) FROM keno_ball_draw"), 3);

    EXPECT_TRUE(purgewell.Archive("EAST")); // no configuration row: nothing to do
    db.exec("INSERT INTO keno_game_config (GameLocation, GamesNotArchived) VALUES ('EAST', 2)");
    // Caught by hand so that the error's source can be checked too; the ADD_FAILURE line is
    // reached only if nothing was thrown.
    try {
        purgewell.Archive("EAST");
        ADD_FAILURE() << "a location without ball draws was archived";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsPurgewell.Archive");
    }
    // Still the two games from MAIN: the failed call added nothing.
    EXPECT_EQ(count("SELECT count(*) FROM keno_ball_draw_hist"), 2);
}

TEST_F(MainDayEnd, TheRollUpShowsItsOutcomeAndTheProgramGoesOn)
{
    purgewell.RollUpDailyWagers();
    EXPECT_EQ(script.texts(), Lines{"Total Sales Not greater than zero."});
    // The counter stays at zero, so the message did not end the program.
    EXPECT_EQ(ends, 0);
}

} // namespace
