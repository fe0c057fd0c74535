/*
 * Drives the manager console's day-end menu actions and its unclaimed-ticket form, and checks what
 * reaches the day-end server, which boxes appear and which reports are asked for. The server is a
 * fake: a test puts its answers in FakePurgewell::answers() by member name and reads the calls
 * back from FakePurgewell::calls(). Replies to message boxes are queued in the script before an
 * action is triggered, and a box with no queued reply takes its default button. Report steps land
 * in a recorder that the DayEnd fixture registers with the console and takes away again. Two
 * tables of cases cover the outcomes of End of Day, End of Shift and Start of Day, and the single
 * tests after them cover arguments, questions, reprinting, the call timeout and taking a mark
 * back.
 */
#include "ConsoleFixture.h"

#include <DayEndOperations.h>
#include <frmUnclaimedTickets.h>

#include <core/screens/WriterGlobals.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>

namespace {

using gamemanager::frmGameManager;
using Lines = std::vector<std::string>;

// The report steps as the day-end operations ask for them.
class RecordedReports : public gamemanager::DayEndReports {
public:
    // Grows across all the actions of one test, in the order the reports were asked for, so a test
    // that triggers several actions sees their steps together.
    Lines steps;
    void PrintShiftReports(const Context &c) override { record("shift", c); }
    void PrintEndOfDayReports(const Context &c) override { record("end of day", c); }
    void PrintMonthlySummary(const Context &c) override { record("monthly", c); }
    void PrintUnclaimedWins(const Context &c) override { record("unclaimed", c); }

private:
    // Joins the step and its context with single spaces: "end of day Y 20260312 4" is log printing
    // on, date of record 2026-03-12, transaction log number 4. An empty date leaves two spaces
    // together, as in "shift Y  0".
    void record(const std::string &step, const Context &c)
    {
        steps.push_back(step + " " + c.inkrolling + " " + c.dateOfRecord + " " + std::to_string(c.transLogNum));
    }
};

// Sets up a site with closed games and a manager's session, ready for a day end. The expected
// texts in the cases below are built from the values seeded here, so a change to one of them
// changes those texts too.
class DayEnd : public ConsoleFixture {
protected:
    void SetUp() override
    {
        // The base goes first: the statements below need the database and ids it provides.
        ConsoleFixture::SetUp();
        // The console is handed the address of a member of this fixture, so TearDown has to take
        // it back before the fixture is destroyed.
        frmGameManager::setDayEndReports(&reports);
        // This number is the trailing 4 in the recorded steps.
        db.exec("UPDATE keno_game_config SET TransLogNum = 4");
        // Two closed games: the older one is the date of record.
        for (const char *day : {"2026-03-13", "2026-03-12"})
            db.exec("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, t_stamp_time) "
                    "VALUES (1, ?, 'CG', 'MAIN', '23:00:00')",
                    {std::string(day)});
        // "P" is production: the report server passed is "rep" and the log-out is written before
        // the cleaning. Under "D" the server is the one named on the next line, and tickets are
        // not archived even when the off-site archive is "Y".
        core::g_strEnvironment = "P";
        core::g_strDevReportsServer = "devrep";
        core::g_strOffSiteArchive = "N";
        // Agrees with the older of the two closed games. Cases that leave this date alone are
        // checked against it, and a completed cleaning or a started day moves it to 2026-03-14.
        core::g_dtOldestCloseDate = "2026-03-12";
        // Opens the session for the manager, whose id then appears in the server calls as the
        // acting manager. The log-out row carries the writer's id instead.
        core::beginConsoleSession(std::to_string(manager), 100);
    }
    void TearDown() override
    {
        // Unregisters the recorder while it still exists; left in place, the pointer would dangle
        // in the next test.
        frmGameManager::setDayEndReports(nullptr);
        ConsoleFixture::TearDown();
    }

    std::string boss() const { return std::to_string(manager); }
    // Counts over the whole log, so a second log-out in the same run shows up as 2 and fails the
    // check for exactly one.
    long logOuts() { return db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'LO'").integer(); }

    RecordedReports reports;
};

// Both questions are compared letter for letter, double spaces included. EndOfDayRun uses them to
// leave these two boxes out of its messages, so a changed wording there would show up as an
// unexpected message.
const std::string kLogPrinting = "Do you need the reports sent to the Log Printer?  If this is  a standalone station, "
                                 "you may not need reports sent to the Log Printer.";
const std::string kClean = "End of Day Reporting Completed Successfully.  Did your report print correctly.  If so, "
                           "you should empty the transaction log.  Do you want to empty the transaction log.  If the  "
                           "transaction log is emptied the Monthly Summary report will be generated.";

// One End of Day run: the settings and answers that go in, then what must come out.
struct EndOfDayCase {
    const char *name;
    const char *environment;
    const char *offSiteArchive;
    // A member with no entry succeeds. A number is the server's return code, and the words "no
    // report", "clock" and "raise" select the other outcomes.
    std::map<std::string, std::string> answers; // the day-end server's, by member
    // Used up in the order the boxes appear, so a reply to a box in between must stand at its
    // place: {Yes, vbOK, Yes} answers log printing, the notice about the PDF, then the cleaning. A
    // list that is too short leaves the remaining boxes to their default.
    std::vector<platform::MsgBoxResult> replies; // to Log Printing? and Clean Transaction Log?
    Lines calls;                                 // members called, in order
    Lines messages;                              // boxes other than the two questions
    // Three entries mean the cleaning went through, since the monthly and unclaimed reports follow
    // it. The check of the oldest close date relies on that count.
    Lines steps;                                 // report steps
    // Kept apart from the end of the program because a cleaning that fails in production has
    // already logged out, yet the console stays open.
    bool loggedOut;
    bool ends;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in a failure instead
// of the bytes of the struct.
void PrintTo(const EndOfDayCase &c, std::ostream *os)
{
    *os << c.name;
}

class EndOfDayRun : public DayEnd, public ::testing::WithParamInterface<EndOfDayCase> {};

TEST_P(EndOfDayRun, CallsPrintsAndEndsAsTheAnswersSay)
{
    const EndOfDayCase &c = GetParam();
    // Replaces the fixture's settings, so it has to come before the menu action is triggered.
    core::g_strEnvironment = c.environment;
    core::g_strOffSiteArchive = c.offSiteArchive;
    FakePurgewell::answers() = c.answers;
    for (const auto reply : c.replies)
        script.answer(reply);
    console().mnuReportsEndOfDay->trigger();

    // Keeps the member name up to the first space: "CleanTrans 3|..." becomes "CleanTrans". The
    // arguments are checked in a test of their own.
    Lines members;
    for (const std::string &call : FakePurgewell::calls())
        members.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(members, c.calls);
    Lines messages;
    for (const auto &box : script.boxes())
        if (box.text != kLogPrinting && box.text != kClean)
            messages.push_back(box.text);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(reports.steps, c.steps);
    EXPECT_EQ(logOuts(), c.loggedOut ? 1 : 0);
    EXPECT_EQ(ends, c.ends ? 1 : 0);
    // The form is unloaded exactly when the program ends; after a refusal or failure the manager
    // still has the console.
    EXPECT_EQ(frmGameManager::loaded() == nullptr, c.ends);
    // The date moves on only after all three report steps. A day ended without the cleaning keeps
    // the old date, as does a failed cleaning.
    EXPECT_EQ(core::g_dtOldestCloseDate, c.steps.size() == 3 ? "2026-03-14" : "2026-03-12");
}

const platform::MsgBoxResult Yes = platform::vbYes, No = platform::vbNo;
// The step for log printing answered Yes: the fixture's date of record without its dashes, then
// its log number. Cases answering No spell out their own text with "N".
const std::string kPrinted = "end of day Y 20260312 4";
const std::string kClockQuestion =
    kClockInDoubt + "  Check the system date and time.  End the day under this clock anyway?";

// The rows fix the order of a run: EndOfDay, the day's report, the cleaning question,
// V2_CleanTickets where tickets are archived, the log-out, CleanTrans, then the last two reports.
// A failure stops the run at its step. That is why TicketArchiveFailed has no log-out while
// CleaningFailed has one, and why a failed EndOfDay prints nothing. A code the console does not
// list, such as -9, stops the run without a box.
INSTANTIATE_TEST_SUITE_P(
    Answers, EndOfDayRun,
    ::testing::Values(
        EndOfDayCase{"CleanedInProduction", "P", "N", {}, {Yes, Yes}, {"EndOfDay", "CleanTrans"}, {kCleanedAlone},
                     {kPrinted, "monthly Y 20260312 4", "unclaimed Y 20260312 4"}, true, true},
        EndOfDayCase{"CleanedWithTheTicketArchive", "P", "Y", {}, {No, Yes}, {"EndOfDay", "V2_CleanTickets", "CleanTrans"},
                     {kCleaned}, {"end of day N 20260312 4", "monthly N 20260312 4", "unclaimed N 20260312 4"}, true, true},
        // Every road that ends the program writes the log-out, once: before the cleaning in
        // production, as the program ends otherwise.
        EndOfDayCase{"CleanedInDevelopmentWithoutArchive", "D", "Y", {}, {Yes, Yes}, {"EndOfDay", "CleanTrans"},
                     {kCleaned}, {kPrinted, "monthly Y 20260312 4", "unclaimed Y 20260312 4"}, true, true},
        EndOfDayCase{"NotCleanedEndsTheProgram", "P", "N", {}, {Yes, No}, {"EndOfDay"}, {}, {kPrinted}, true, true},
        // Enter on the question that empties the log answers No.
        EndOfDayCase{"NotCleanedByDefault", "P", "N", {}, {Yes}, {"EndOfDay"}, {}, {kPrinted}, true, true},
        // The day ended but its PDF was not made: the manager is told which, and the day end goes on.
        EndOfDayCase{"DaysPdfNotMade", "P", "N", {{"EndOfDay", "no report"}}, {Yes, platform::vbOK, Yes},
                     {"EndOfDay", "CleanTrans"},
                     {kReportNotMade, kCleanedAlone}, {kPrinted, "monthly Y 20260312 4", "unclaimed Y 20260312 4"}, true,
                     true},
        // The server doubts its clock: the manager, told why, ends the day under it or leaves it.
        EndOfDayCase{"ClockConfirmedByTheManager", "P", "N", {{"EndOfDay", "clock"}}, {Yes, Yes, Yes},
                     {"EndOfDay", "EndOfDay", "CleanTrans"}, {kClockQuestion, kCleanedAlone},
                     {kPrinted, "monthly Y 20260312 4", "unclaimed Y 20260312 4"}, true, true},
        EndOfDayCase{"ClockNotConfirmed", "P", "N", {{"EndOfDay", "clock"}}, {Yes}, {"EndOfDay"}, {kClockQuestion},
                     {}, false, false},
        EndOfDayCase{"RollUpFailed", "P", "N", {{"EndOfDay", "-1"}}, {Yes}, {"EndOfDay"},
                     {"BuildKeno_RolledUp_dailywagers failed."}, {}, false, false},
        EndOfDayCase{"ShutdownFailed", "P", "N", {{"EndOfDay", "-3"}}, {Yes}, {"EndOfDay"},
                     {"Game Shutdown Failed.  Cannot run end of day."}, {}, false, false},
        EndOfDayCase{"UnlistedEndOfDayAnswer", "P", "N", {{"EndOfDay", "-9"}}, {Yes}, {"EndOfDay"}, {}, {}, false, false},
        EndOfDayCase{"EndOfDayRaised", "P", "N", {{"EndOfDay", "raise"}}, {Yes}, {"EndOfDay"},
                     {"-2147467259 Appears the network is down."}, {}, false, false},
        EndOfDayCase{"TicketArchiveFailed", "P", "Y", {{"V2_CleanTickets", "-5"}}, {Yes, Yes},
                     {"EndOfDay", "V2_CleanTickets"},
                     {"Insert into keno_parent_archive failed.   Please write this message down and call the system "
                      "administrator  in the morning."},
                     {kPrinted}, false, false},
        EndOfDayCase{"TicketArchiveWorkTableNotEmptied", "P", "Y", {{"V2_CleanTickets", "-17"}}, {Yes, Yes},
                     {"EndOfDay", "V2_CleanTickets"},
                     {"Delete of keno_ways_played_temp records failed.   Please write this message down and call the "
                      "system administrator  in the morning."},
                     {kPrinted}, false, false},
        EndOfDayCase{"CleaningFailed", "P", "N", {{"CleanTrans", "-12"}}, {Yes, Yes}, {"EndOfDay", "CleanTrans"},
                     {"Transaction counts not equal between trans log and archived trans log."}, {kPrinted}, true, false},
        EndOfDayCase{"CleaningRaised", "P", "N", {{"CleanTrans", "raise"}}, {Yes, Yes}, {"EndOfDay", "CleanTrans"},
                     {"-2147467259 Appears the network is down."}, {kPrinted}, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DayEnd, EndOfDayPassesTheActingManagerAndTheReportServers)
{
    script.answer(platform::vbYes);
    script.answer(platform::vbYes);
    console().mnuReportsEndOfDay->trigger();
    // The fields are the station, the acting manager, the report server, the log-printing answer
    // and the location. CleanTrans has no log-printing field.
    EXPECT_EQ(FakePurgewell::calls(), (Lines{"EndOfDay 3|" + boss() + "|rep|Y|MAIN", "CleanTrans 3|" + boss() + "|rep|MAIN"}));
    // The log-out is the one of the user who started the program.
    EXPECT_EQ(db.scalar("SELECT logid FROM keno_trans_log WHERE Trans_Type = 'LO'").integer(), writer);

    // Calls pile up across runs, so the first run's two must go before the second is compared.
    FakePurgewell::calls().clear();
    core::g_strEnvironment = "D";
    script.answer(platform::vbNo);
    script.answer(platform::vbYes);
    // Asks the fixture for the console again because the first run ended the program and unloaded
    // its form.
    console().mnuReportsEndOfDay->trigger();
    EXPECT_EQ(FakePurgewell::calls(),
              (Lines{"EndOfDay 3|" + boss() + "|devrep|N|MAIN", "CleanTrans 3|" + boss() + "|devrep|MAIN"}));
}

// A game open with live tickets on it: the manager is asked first, with the game and its tickets
// named as printed, through which game the last of them plays and what ending the day does to
// them, and No ends nothing. Tickets settled, of another location or of other games are not its.
TEST_F(DayEnd, EndOfDayWithAnOpenGameHoldingLiveTicketsAsksFirst)
{
    db.exec("UPDATE keno_game_config SET GameRange = 999");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameNumber, GameLocation, GameStatus) VALUES (1004, 4, "
            "'MAIN', 'O')");
    // The first three rows count. Ticket 0001 13 starts at 1002 and plays five games, 1002 to
    // 1006, so it covers the open game 1004. The other three each fail on one point: a settled
    // status, a single game 1003 that lies before the open one, and another location.
    const struct {
        long terminal, sequence, first, games;
        const char *status, *location;
    } tickets[] = {{1, 12, 1004, 1, nullptr, "MAIN"},    {1, 13, 1002, 5, nullptr, "MAIN"},
                   {1002, 4, 1004, 1, nullptr, "MAIN"},  {1002, 5, 1004, 1, "V", "MAIN"},
                   {1002, 6, 1003, 1, nullptr, "MAIN"},  {1003, 7, 1004, 1, nullptr, "EAST"}};
    // A null status becomes an empty Variant, which marks the ticket as live; an empty string
    // would be a different value.
    for (const auto &t : tickets)
        db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, absGameNumber, NumberOfGames, "
                "status) VALUES (?, ?, ?, ?, ?, ?)",
                {t.terminal, t.sequence, std::string(t.location), t.first, t.games,
                 t.status ? platform::Variant(std::string(t.status)) : platform::Variant()});
    // Game 6 comes from ticket 0001 13: its last game is 1002 + 5 - 1 = 1006, two after the open
    // game 1004, which prints as 4. Terminals are padded to four digits, sequence numbers are not.
    const std::string question =
        "Game 4 is open with 3 live tickets on it: 0001 12, 0001 13, 1002 4.  The last of them plays through game "
        "6.  To settle them today, answer No, let the games through game 6 close and be drawn and verified on the "
        "ball-draw console, then run the End of Day again.  Ending the day now keeps them live: each is settled as "
        "its games are drawn and verified after the day end.  End the day with the game open?";
    script.answer(Yes);
    script.answer(No);
    console().mnuReportsEndOfDay->trigger();
    EXPECT_EQ(script.texts(), (Lines{kLogPrinting, question}));
    EXPECT_TRUE(FakePurgewell::calls().empty());
    EXPECT_EQ(ends, 0);

    // Enter answers No; Yes goes on with the day end.
    script.clear();
    // A single reply, for log printing; the open-game question is left to its default button.
    script.answer(Yes);
    console().mnuReportsEndOfDay->trigger();
    EXPECT_TRUE(FakePurgewell::calls().empty());
    script.clear();
    // The third reply declines the cleaning, so EndOfDay is the one call made.
    for (const auto reply : {Yes, Yes, No})
        script.answer(reply);
    console().mnuReportsEndOfDay->trigger();
    EXPECT_EQ(script.texts(), (Lines{kLogPrinting, question, kClean}));
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(FakePurgewell::calls().size(), 1u);
    EXPECT_EQ(FakePurgewell::calls()[0].rfind("EndOfDay ", 0), 0u);
}

// Tickets of the open game alone: the game to wait for is that one; a ticket of several games
// whose last game lies past the end of the game range is named by the number its ticket prints.
TEST_F(DayEnd, TheOpenGameQuestionNamesTheGameToWaitFor)
{
    // The open game 16 prints as 4 and the range ends at 5. One game ends on the open game itself,
    // so no later game is named. Four games run from 16 to 19 and print as 4, 5, 1, 2, so the
    // question names game 2.
    const struct {
        const char *name;
        long games;
        std::string question;
    } cases[] = {
        {"the open game alone", 1,
         "Game 4 is open with 1 live ticket on it: 0007 3.  To settle it today, answer No, let game 4 close and be "
         "drawn and verified on the ball-draw console, then run the End of Day again.  Ending the day now keeps it "
         "live: each is settled as its games are drawn and verified after the day end.  End the day with the game "
         "open?"},
        {"past the end of the range", 4,
         "Game 4 is open with 1 live ticket on it: 0007 3.  It plays through game 2.  To settle it today, answer "
         "No, let the games through game 2 close and be drawn and verified on the ball-draw console, then run the "
         "End of Day again.  Ending the day now keeps it live: each is settled as its games are drawn and verified "
         "after the day end.  End the day with the game open?"},
    };
    db.exec("UPDATE keno_game_config SET GameRange = 5");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameNumber, GameLocation, GameStatus) VALUES (16, 4, 'MAIN', "
            "'O')");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one ticket per round; the previous round's would otherwise be counted as well.
        db.exec("DELETE FROM keno_parent");
        db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, absGameNumber, NumberOfGames) "
                "VALUES (7, 3, 'MAIN', 16, ?)",
                {c.games});
        script.clear();
        script.answer(Yes);
        // No leaves the console open, so the next round can trigger the same menu again.
        script.answer(No);
        console().mnuReportsEndOfDay->trigger();
        EXPECT_EQ(script.texts(), (Lines{kLogPrinting, c.question}));
        EXPECT_TRUE(FakePurgewell::calls().empty());
    }
}

// Shows the order of the two refusals. The station type is checked after the log-printing
// question, while the missing closed game is found before it: the second run, still on a "W"
// station, shows that one box and nothing else.
TEST_F(DayEnd, EndOfDayRefusesWithoutAClosedGameAndOffTheMasterStation)
{
    core::g_strTerminalType = "W";
    script.answer(platform::vbYes);
    console().mnuReportsEndOfDay->trigger();
    EXPECT_EQ(script.texts(), (Lines{kLogPrinting, "End of Day reports can only be run from a master station."}));

    script.clear();
    db.exec("DELETE FROM keno_trans_log");
    console().mnuReportsEndOfDay->trigger();
    EXPECT_EQ(script.texts(), Lines{"There is not a closed game in the database.  End of Day reporting cannot be "
                                    "executed without a closed game. "});
    EXPECT_TRUE(FakePurgewell::calls().empty());
    EXPECT_EQ(ends, 0);
}

// One End of Shift or Start of Day run. Unlike the End of Day cases, the boxes listed here include
// the log-printing question.
struct OperationCase {
    const char *name;
    // Selects both the menu action triggered and the server member that gets the answer:
    // EndOfShift when true, StartDay when false.
    bool shift; // else Start of Day
    const char *terminalType;
    const char *answer;
    std::vector<platform::MsgBoxResult> replies;
    Lines boxes;
    Lines steps;
    const char *oldestClose;
};

void PrintTo(const OperationCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShiftAndStart : public DayEnd, public ::testing::WithParamInterface<OperationCase> {};

// Neither action may end the program, whatever the answer, so the end count and the loaded form
// are checked for every case.
TEST_P(ShiftAndStart, ShowTheAnswersMessageAndKeepTheConsole)
{
    const OperationCase &c = GetParam();
    core::g_strTerminalType = c.terminalType;
    FakePurgewell::answers()[c.shift ? "EndOfShift" : "StartDay"] = c.answer;
    for (const auto reply : c.replies)
        script.answer(reply);
    frmGameManager &form = console();
    (c.shift ? form.mnuReportsEndOfShift : form.mnuReportsStartOfDay)->trigger();
    EXPECT_EQ(script.texts(), c.boxes);
    EXPECT_EQ(reports.steps, c.steps);
    EXPECT_EQ(core::g_dtOldestCloseDate, c.oldestClose);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(frmGameManager::loaded(), &form);
}

// A shift's step carries no date of record and log number 0, although the database holds 4, hence
// "shift Y  0". Start of Day asks nothing first and moves the oldest close date only on answer 0.
// An unlisted code such as -99 shows no box and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShiftAndStart,
    ::testing::Values(
        OperationCase{"ShiftPrinted", true, "M", "0", {Yes}, {kLogPrinting, "End of Shift Reporting Completed Successfully."},
                      {"shift Y  0"}, "2026-03-12"},
        OperationCase{"ShiftWithoutLogPrinting", true, "M", "0", {No},
                      {kLogPrinting, "End of Shift Reporting Completed Successfully."}, {"shift N  0"}, "2026-03-12"},
        OperationCase{"ShiftDoubled", true, "M", "-2", {Yes}, {kLogPrinting, "More than one shift record in database"}, {},
                      "2026-03-12"},
        OperationCase{"ShiftOffTheMaster", true, "W", "0", {Yes},
                      {kLogPrinting, "End of Shift reports can only be run from a master station."}, {}, "2026-03-12"},
        OperationCase{"DayStarted", false, "M", "0", {}, {"Start of Day Successful."}, {}, "2026-03-14"},
        OperationCase{"StartTruncationFailed", false, "M", "-7", {}, {"Truncation of table keno_trans_log failed."}, {},
                      "2026-03-12"},
        OperationCase{"StartBeforeEndOfDay", false, "M", "-11", {}, {"An End of Day Report should be executed."}, {},
                      "2026-03-12"},
        OperationCase{"StartUnlisted", false, "M", "-99", {}, {}, {}, "2026-03-12"},
        OperationCase{"StartOffTheMaster", false, "W", "0", {},
                      {"Start of Day reports can only be run from a master station."}, {}, "2026-03-12"}),
    [](const auto &info) { return std::string(info.param.name); });

// The first reprint comes before any day end and so has an empty date and number 0. The EndOfDay
// that follows fails and prints nothing, but its date and number stay with the console, and the
// second reprint uses them. Both reprints say "Y" even though log printing was answered No, and
// neither calls the server.
TEST_F(DayEnd, ReprintPrintsOnTheLogPrinterWithTheLastEndOfDaysNames)
{
    frmGameManager &form = console();
    form.mnuReportsReprintEndOfDay->trigger();
    FakePurgewell::answers()["EndOfDay"] = "-2"; // the date of record is kept all the same
    script.answer(platform::vbNo);
    form.mnuReportsEndOfDay->trigger();
    form.mnuReportsReprintEndOfDay->trigger();
    EXPECT_EQ(reports.steps, (Lines{"end of day Y  0", "end of day Y 20260312 4"}));
    EXPECT_TRUE(FakePurgewell::calls().size() == 1);
}

TEST_F(DayEnd, DayEndCallsWaitForTheirOwnSetting)
{
    // A missing, non-numeric or zero setting falls back to 30 minutes.
    const struct {
        const char *ini;
        long minutes;
    } cases[] = {{"", 30}, {"[Components]\nDayEndCallMinutes=45\n", 45}, {"[Components]\nDayEndCallMinutes=x\n", 30},
                 {"[Components]\nDayEndCallMinutes=0\n", 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(std::string("[General]\nStationAddress=") + kAddress + "\n" + c.ini);
        // The expected value changes from round to round within one process, so the timeout has to
        // be read from the file at each call; a value kept from the first round would fail the
        // second.
        EXPECT_EQ(gamemanager::dayEndCallTimeout(), std::chrono::minutes(c.minutes));
    }
}

// The location's unclaimed tickets are listed; the manager picks one marked in error and the
// day-end server takes its mark back under the manager's id.
TEST_F(DayEnd, AManagerTakesBackAnUnclaimedMarkFromTheList)
{
    // The one ticket the list should show. The next two differ from it in a single respect each:
    // status F at the same location, and status U at another location.
    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, status, unclaimed_date) "
            "VALUES (12, 101, 'MAIN', 'U', '2026-03-13 23:00:00')");
    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, status) VALUES (12, 102, 'MAIN', 'F')");
    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, status) VALUES (12, 103, 'B2', 'U')");
    gamemanager::frmUnclaimedTickets form;
    form.Form_Load();
    // Guards the item(0) below, which gives a null pointer on an empty list.
    ASSERT_EQ(form.lstTickets->count(), 1);
    EXPECT_EQ(form.lstTickets->item(0)->text().toStdString(), "0012 101    unclaimed 2026-03-13 23:00:00");
    form.lstTickets->setCurrentRow(0);
    // The server's refusal: -2 brings up the message that the ticket is not unclaimed, checked at
    // the end.
    FakePurgewell::answers()["TakeBackUnclaimed"] = "-2";
    // Answering No to the confirmation must stop before the server is called.
    script.answer(platform::vbNo);
    form.cmdTakeBack_Click();
    EXPECT_TRUE(FakePurgewell::calls().empty());
    script.answer(platform::vbYes);
    // Closes the box that reports the server's answer.
    script.answer(platform::vbOK);
    form.cmdTakeBack_Click();
    EXPECT_EQ(FakePurgewell::calls(), (Lines{"TakeBackUnclaimed 3|" + boss() + "|12|101|N|MAIN"}));
    // Boxes from both clicks add up: the confirmation answered No, the one answered Yes, then the
    // result, which is therefore at index 2.
    ASSERT_EQ(script.boxes().size(), 3u);
    EXPECT_EQ(script.boxes()[2].text, "Ticket 0012 101 is not unclaimed.  Nothing was changed.");
}

} // namespace
