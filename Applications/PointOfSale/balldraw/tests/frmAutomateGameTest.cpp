/*
 * Drives the automation settings form against a test database and checks where each edit ends up.
 * The fixture gives the console's globals and the keno_game_config row the same values, loads the
 * form, and answers every log-on box by script. A test then sets the controls, clicks cmdModify
 * and compares four results: the message boxes, the stored row, the globals and the printed audit
 * lines. A refused or failed save has to leave the globals as they were, so most tests check both
 * sides.
 */
#include <balldraw/frmAutomateGame.h>

#include <administration/tests/PrintRecorder.h>
#include <core/rules/ServerLogOn.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/frmMainMenu.h>
#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>

#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using balldraw::frmAutomateGame;

// Members are destroyed in reverse order, so the database, declared first, outlives the scripted
// boxes and the log-on form. The tested form is a plain pointer that TearDown has to delete.
class frmAutomateGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the assignments below, which it would otherwise wipe.
        core::resetGlobals();
        core::setEndProgramHandlerForTests([this] { ended = true; });
        core::g_strGameLocation = "A1";
        core::g_strTerminalNum = "5";
        core::g_strLogId = "41";
        core::g_strRng = "1";
        core::g_strAutoGame = "2";
        core::g_intAutoStart = 300;
        core::g_intAutoBoardClear = 60;
        PrintRecorder::install();
        // This limit works both ways: a board clear may not exceed 300 seconds, and an automatic
        // start may not be below it.
        core::g_intMinGameTimeOpen = 300;
        // The port written here is the one named in the question about comm port 3.
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\r\nBallBlowerPort=3\r\n";
        // AutoClose 0 is what loads as an unchecked box; AutoGame 2 loads as no blower.
        db.exec("INSERT INTO keno_game_config (GameLocation, AutoStart, AutoClose, AutoBoardClear, AutoGame, "
                "MinGameTimeOpen, ShutdownGame) VALUES ('A1', 300, 0, 60, 2, 300, 'N')");
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation, rng) "
                "VALUES (5, '127.0.0.2', 'M', 'A', 'A1', '1')");
        // Switching the blower asks for an administrator's password on the log-on form: answered here
        // as approve says, by administrator 40.
        core::setLogOnForm(&logon);
        // The box is answered from inside the click that opens it. The purpose and the text to
        // approve are copied at that moment, and the globals then carry administrator 40, distinct
        // from the console's own user 41, so an audit line shows whose name was used.
        ui.onModal([this](QDialog &) {
            purposes.push_back(core::g_intLogonPurpose);
            shown.push_back(core::g_strApprovedAct);
            core::g_fAuthorized = approve;
            core::g_strAuthLogId = "40";
            core::g_intAuthSecurityLevel = 400;
            return approve ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        // The form is loaded last because Form_Load reads the rows and globals set above.
        form = new frmAutomateGame;
        form->Form_Load();
    }
    void TearDown() override
    {
        // The form goes first, while the log-on form, the recorder and the globals it was set up
        // with are still in place.
        delete form;
        core::setLogOnForm(nullptr);
        PrintRecorder::uninstall();
        core::resetWriterGlobals();
        core::resetGlobals();
    }

    // The name is joined into the SQL as it stands, so pass only a literal column name. Every
    // value comes back as text, which is why numbers are compared as strings.
    std::string column(const char *name)
    {
        return vb::CStr(db.scalar(std::string("SELECT ") + name + " FROM keno_game_config WHERE GameLocation = 'A1'"));
    }
    // Only fills the controls; nothing is checked or stored until cmdModify is clicked. The
    // automatic close is not a parameter and keeps what the form loaded.
    void enter(bool clear, const char *clearSeconds, bool start, const char *startSeconds, bool blower)
    {
        form->chkAutoBoardClear->setChecked(clear);
        form->txtAutoBoardClear->setText(clearSeconds);
        form->chkAutoStartGame->setChecked(start);
        form->txtAutoStartGame->setText(startSeconds);
        form->chkAutoBlower->setChecked(blower);
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    core::frmMainMenu logon;
    // Read at each log-on, so a test can still change it after SetUp.
    bool approve = true;
    std::vector<int> purposes; // of the log-ons asked for
    std::vector<std::string> shown; // what each log-on box showed to be approved
    frmAutomateGame *form = nullptr;
    bool ended = false;
};

TEST_F(frmAutomateGameTest, LoadShowsTheLocationsSettings)
{
    EXPECT_EQ(form->txtAutoStartGame->text().toStdString(), "300");
    EXPECT_EQ(form->txtAutoBoardClear->text().toStdString(), "60");
    EXPECT_TRUE(form->chkAutoStartGame->isChecked());
    EXPECT_TRUE(form->chkAutoBoardClear->isChecked());
    EXPECT_FALSE(form->chkAutoCloseBoard->isChecked());
    EXPECT_FALSE(form->chkAutoBlower->isChecked());
    // The form is never shown, so isVisible() would be false for every control; isVisibleTo(form)
    // tells whether this one would appear with it.
    EXPECT_FALSE(form->txtAutoCloseBoard->isVisibleTo(form));

    // Without a row the load of a second form reports it in a message box, and that is the only
    // box.
    db.exec("DELETE FROM keno_game_config");
    frmAutomateGame other;
    other.Form_Load();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"No records found"});
}

TEST_F(frmAutomateGameTest, RefusedSecondsSaveNothingAndChangeNoSetting)
{
    // The first case fails on the clear time, 301 against 300. The other two pass it with 30 and
    // fail on the start time: 40000 is numeric, yet gets the same message as abc.
    const struct { const char *clear; const char *start; std::string message; } cases[] = {
        {"301", "300", "The Auto Clear time cannot be set to a value greater than the  minimum time between games.  "
                       "The minimum seconds between games is 300."},
        {"30", "abc", "The seconds related to Automatic Starting of the Game must be numeric and must greater than "
                      "or equal to zero."},
        {"30", "40000", "The seconds related to Automatic Starting of the Game must be numeric and must greater than "
                        "or equal to zero."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ui.clear();
        // The blower is ticked as well, so the single message expected also shows that the seconds
        // are checked before the comm port question and the log-on.
        enter(true, c.clear, true, c.start, true);
        form->cmdModify->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(column("AutoBoardClear"), "60");
        EXPECT_EQ(core::g_strAutoGame, "2");
        EXPECT_EQ(core::g_strRng, "1");
    }
}

TEST_F(frmAutomateGameTest, SaveStoresTheSettingsAndTheConsoleTakesThem)
{
    // Set after the form was loaded with its close box unchecked, so the 0 expected below comes
    // from the save and not from the starting values.
    core::g_intAutoClose = 45;
    db.exec("UPDATE keno_game_config SET AutoClose = 45");
    // 1e3 counts as numeric and is stored as 1000.
    enter(true, "120", true, "1e3", true);
    form->cmdModify->click();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Is the Automated Ball Blower plugged into comm port 3?",
                                                    "Configuration Options have been updated."}));
    EXPECT_EQ(column("AutoBoardClear") + "/" + column("AutoClose") + "/" + column("AutoStart") + "/" + column("AutoGame"),
              "120/0/1000/1");
    EXPECT_EQ(core::g_intAutoBoardClear, 120);
    EXPECT_EQ(core::g_intAutoClose, 0);
    EXPECT_EQ(core::g_intAutoStart, 1000);
    // With the blower on, the console holds AutoGame 1 and rng 2; both were different before the
    // save.
    EXPECT_EQ(core::g_strAutoGame, "1");
    EXPECT_EQ(core::g_strRng, "2");
    EXPECT_EQ(PrintRecorder::lines().size(), 1u);
    EXPECT_EQ(form->txtAutoStartGame->text().toStdString(), "1000") << "reloaded from the database";
    EXPECT_EQ(purposes, std::vector<int>{core::kAdministratorApprovalPurpose}) << "the blower switched on";
    EXPECT_EQ(shown, std::vector<std::string>{"location A1: the ball blower as the draw's source from off to on"});

    // The start time 0 is numeric but below 300, so the minimum is what refuses it.
    ui.clear();
    enter(false, "abc", true, "0", false); // unchecked: not looked at, saved as 0
    form->cmdModify->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The Auto Start time cannot be set to a value less than the  "
                                                   "minimum time between games.  The minimum seconds between games is 300."});
}

// A new site's AutoGame is 0: no blower, as the console and the pay calculation read it. The
// screen shows it so, saving it changes nothing, and a blower the manager says is not plugged in
// is not saved.
TEST_F(frmAutomateGameTest, ANewSiteHasNoBlowerAndKeepsItWithoutAnEdit)
{
    // The fixture's form has already loaded AutoGame 2, so a second form is needed to read the 0.
    db.exec("UPDATE keno_game_config SET AutoGame = 0");
    frmAutomateGame site;
    site.Form_Load();
    EXPECT_FALSE(site.chkAutoBlower->isChecked());
    site.cmdModify->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The settings are unchanged: nothing was saved."});
    EXPECT_EQ(column("AutoGame"), "0");
    EXPECT_TRUE(PrintRecorder::lines().empty());
    // An unchanged save does not pass the stored 0 on to the console, which keeps 2.
    EXPECT_EQ(core::g_strAutoGame, "2");
    EXPECT_EQ(core::g_strRng, "1");

    // A change of the seconds alone is saved, and says so; the blower keeps its stored value.
    ui.clear();
    site.txtAutoStartGame->setText("600");
    site.cmdModify->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Configuration Options have been updated."});
    EXPECT_EQ(column("AutoStart"), "600");
    EXPECT_EQ(column("AutoGame"), "0");
    // User 41 is named because no approval was asked for.
    EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"UC|41|5|A1|N|Auto Blower did not Change."});

    ui.clear();
    // The answer is queued before the click, since the question opens inside it.
    ui.answer(platform::vbNo);
    site.chkAutoBlower->setChecked(true);
    site.cmdModify->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Is the Automated Ball Blower plugged into comm port 3?"});
    EXPECT_EQ(column("AutoGame"), "0");
    EXPECT_EQ(PrintRecorder::lines().size(), 1u);
    EXPECT_EQ(core::g_strAutoGame, "2");
    EXPECT_EQ(core::g_strRng, "1");
}

// The blower switched off: the station's own source draws from then on, the one the audit line
// names and the game's verification records, not the operator's clicks left from the blower.
TEST_F(frmAutomateGameTest, TheBlowerSwitchedOffGivesTheDrawToTheSourceItsLineNames)
{
    const struct { const char *stationRng; const char *line; const char *console; } cases[] = {
        {"1", "Ball Draw Source = RNG (was Auto Blower)", "1"},
        {"0", "Ball Draw Source = Manual (was Auto Blower)", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stationRng);
        // A fresh recorder for each case, so that the comparison sees one line and not the
        // previous case's too.
        PrintRecorder::uninstall();
        PrintRecorder::install();
        db.exec("UPDATE keno_game_config SET AutoGame = 1");
        db.exec("UPDATE keno_terminal_config SET rng = ?", {std::string(c.stationRng)});
        // The console starts as one whose blower draws, 1 and 2, so both globals have to change.
        core::g_strAutoGame = "1";
        core::g_strRng = "2";
        frmAutomateGame site;
        site.Form_Load();
        // If the box were not checked, unchecking it would be no change and the rest would prove
        // nothing.
        ASSERT_TRUE(site.chkAutoBlower->isChecked());
        site.chkAutoBlower->setChecked(false);
        site.cmdModify->click();
        EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{std::string("UC|40|5|A1|N|") + c.line})
            << "in the name of the administrator who approved it";
        EXPECT_EQ(core::g_strAutoGame, "2");
        EXPECT_EQ(core::g_strRng, c.console);
    }
}

// The blower switched changes the location's draw source: without the administrator's password
// typed for it nothing is saved; a save that keeps the source asks for none, under the console's
// manager.
TEST_F(frmAutomateGameTest, SwitchingTheBlowerAsksForAnAdministratorsPasswordAndWithoutItSavesNothing)
{
    approve = false;
    enter(true, "120", true, "600", true);
    form->cmdModify->click();
    EXPECT_EQ(purposes, std::vector<int>{core::kAdministratorApprovalPurpose});
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Is the Automated Ball Blower plugged into comm port 3?"});
    // The clear time of 120 is dropped too: a refused approval stops the whole save, not just the
    // blower's part.
    EXPECT_EQ(column("AutoGame") + "/" + column("AutoBoardClear"), "2/60");
    EXPECT_EQ(core::g_strAutoGame, "2");
    EXPECT_TRUE(PrintRecorder::lines().empty());

    purposes.clear();
    ui.clear();
    // Approval is still refused here, so the save can succeed only if no log-on is asked for.
    enter(true, "120", true, "600", false);
    form->cmdModify->click();
    EXPECT_TRUE(purposes.empty());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Configuration Options have been updated."});
    EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"UC|41|5|A1|N|Auto Blower did not Change."});
}

TEST_F(frmAutomateGameTest, FailedSaveLeavesTheConsoleSettingsAsTheyWere)
{
    // The row disappears after the load, so the save finds nothing to update. The last message is
    // the one a load without a row gives.
    db.exec("DELETE FROM keno_game_config");
    enter(true, "120", true, "600", true);
    form->cmdModify->click();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Is the Automated Ball Blower plugged into comm port 3?",
                                                    "No records for game found in database.", "No records found"}));
    EXPECT_EQ(core::g_intAutoStart, 300);
    EXPECT_EQ(core::g_intAutoBoardClear, 60);
    EXPECT_EQ(core::g_strAutoGame, "2");
    EXPECT_EQ(core::g_strRng, "1");
}

TEST_F(frmAutomateGameTest, ExitLogsOutOrSaysWhyNot)
{
    // The first click finds no shift row and must not end the program; the same click after the
    // insert does.
    form->cmdExit->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"There is no record in the keno_shift table."});
    EXPECT_FALSE(ended);
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 2)");
    form->cmdExit->click();
    EXPECT_TRUE(ended);
}

TEST_F(frmAutomateGameTest, NavigationShowsTheOtherScreen)
{
    bool managerShown = false, writerShown = false;
    core::registerForm("frmGameManager", [&] { managerShown = true; });
    core::setWriterStationHandler([&] { writerShown = true; });
    form->cmdGameManager->click();
    form->cmdWriterStation->click();
    EXPECT_TRUE(managerShown);
    EXPECT_TRUE(writerShown);
    // Both handlers hold references to this test's local flags and have to be removed before those
    // go out of scope.
    core::clearFormsForTests();
    core::setWriterStationHandler({});
}

} // namespace
