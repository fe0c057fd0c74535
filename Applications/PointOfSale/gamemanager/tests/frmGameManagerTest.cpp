/*
 * Presses the buttons and menu items of the game manager console and checks what the press leaves
 * behind: message boxes, opened forms, printed lines, database rows and the global session state.
 * A test sets the globals and tables first, because the console works out its enabled buttons
 * while it loads. It then takes the form from console(), presses, and compares the recorded lists
 * whole, so an extra box or form fails as surely as a missing one. Tests that loop over cases
 * clear those records between rows, since the fixture's lists, the database and the core globals
 * are shared by the whole loop.
 */
#include "ConsoleFixture.h"

#include <QAction>

namespace {

using gamemanager::frmGameManager;

// The leading blank belongs to the expected text: a number that is not negative is written with a
// blank in its sign position, so 429 becomes " 429" before the description.
constexpr const char *kCannotCreate = " 429 ActiveX component can't create object";

class GameManagerConsole : public ConsoleFixture {
protected:
    // Reads the stored switch afresh on each call, so a check sees what the click wrote and not a
    // value the form holds. "Y" means wagering is shut down.
    std::string shutdownGame() { return db.scalar("SELECT ShutdownGame FROM keno_game_config").text(); }
    std::vector<std::string> forms() const { return shown; }
};

// The two conditions are independent. Level 300 on an "M" terminal gets the ball draw but no
// senior button, while 400 on a "W" terminal gets the senior buttons but no ball draw. Rows 399
// and 400 pin the boundary: 400 itself is enough.
TEST_F(GameManagerConsole, SeniorButtonsNeedLevel400AndBallDrawTheMasterStation)
{
    const struct {
        std::int16_t level;
        const char *type;
        bool senior;
        bool ballDraw;
    } cases[] = {{300, "M", false, true}, {399, "W", false, false}, {400, "W", true, false}, {500, "M", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + c.type);
        core::g_intSecurityLevel = c.level;
        core::g_strTerminalType = c.type;
        // A console still loaded from the row before would keep the enabled states of that row's
        // level and terminal type. Deleting it makes console() load a new one, and deleting a null
        // pointer does nothing.
        delete frmGameManager::loaded();
        frmGameManager &form = console();
        for (QPushButton *b : {form.cmdBallBlower, form.cmdGameConfig, form.cmdPayTables, form.cmdTerminalConfig})
            EXPECT_EQ(b->isEnabled(), c.senior) << b->objectName().toStdString();
        EXPECT_EQ(form.cmdBallDraw->isEnabled(), c.ballDraw);
        EXPECT_TRUE(form.cmdReports->isEnabled());
        // These four are hidden at each level tried here. Later tests still press some of them,
        // which works because click() in Qt is stopped by a disabled button, not by a hidden one.
        for (QPushButton *b : {form.Command1, form.cmdInitialBallDraw, form.cmdHandVoid, form.cmdHandPay})
            EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    }
}

TEST_F(GameManagerConsole, AScreenThisProgramDoesNotHoldIsNotOffered)
{
    // Both removals come before console(), as the buttons are enabled or disabled while the form
    // loads. What remains enabled below, wagering and Exit, needs no other screen to open.
    core::clearFormsForTests();
    core::frmCalculator::setDefaultInstance(nullptr);
    frmGameManager &form = console();
    EXPECT_FALSE(form.cmdFill->isEnabled());
    EXPECT_FALSE(form.cmdReports->isEnabled());
    EXPECT_FALSE(form.mnuWriterAdd->isEnabled());
    EXPECT_FALSE(form.cmdAuthorizeBigWins->isEnabled());
    EXPECT_TRUE(form.cmdEnableWagering->isEnabled());
    EXPECT_TRUE(form.cmdExit->isEnabled());
}

// Each row: the button, the expected messages, ShutdownGame afterwards, the audit row and the
// printed line, with the table broken that makes the switch fail where it does.
TEST_F(GameManagerConsole, WageringSwitchesUnderTheActingManager)
{
    const std::string id = std::to_string(manager);
    // The audit row and the printed line carry the same facts in a different order: the row has
    // the 3 before the manager's id, the printed line has it after. An empty shutdown means the
    // click must leave the column at its starting value.
    const struct {
        bool disable;
        const char *broken; // table renamed away before the click
        std::vector<std::string> boxes;
        const char *shutdown;
        std::string rows;
        std::vector<std::string> printed;
    } cases[] = {
        {true, "", {"Wagering has been shutdown"}, "Y", "WD|3|" + id + "|-|Wagering Disabled\n",
         {"WD|" + id + "|3|MAIN|N|Wagering Disabled"}},
        {false, "", {"Wagering has been enabled."}, "N", "EW|3|" + id + "|-|Wagering Enabled\n",
         {"EW|" + id + "|3|MAIN|N|Wagering Enabled"}},
        {true, "keno_game_config", {"Attempt to Shutdown Wagering Failed"}, "", "", {}},
        {false, "keno_game_config", {"Attempt to Enable Wagering Failed"}, "", "", {}},
        {true, "keno_trans_log", {"Wagering has been shutdown", "Write to transaction log failed."}, "Y", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.disable ? "disable " : "enable ") + c.broken);
        // Starts from the opposite of what the click should write, "N" before a disable and "Y"
        // before an enable, so that a click that writes nothing cannot pass as a success.
        db.exec("UPDATE keno_game_config SET ShutdownGame = ?", {std::string(c.disable ? "N" : "Y")});
        db.exec("DELETE FROM keno_trans_log");
        FakePrint::lines().clear();
        script.clear();
        core::beginConsoleSession(id, 100);
        const std::string broken = c.broken;
        // The table is moved away after the resets above, which need it, and before the console is
        // built and clicked.
        if (!broken.empty())
            db.exec("ALTER TABLE " + broken + " RENAME TO moved_away");
        frmGameManager &form = console();
        (c.disable ? form.cmdDisableWagering : form.cmdEnableWagering)->click();
        // Must come before the checks, because shutdownGame() and transRows() read the very tables
        // that were renamed, and the next row needs them too.
        if (!broken.empty())
            db.exec("ALTER TABLE moved_away RENAME TO " + broken);
        EXPECT_EQ(texts(), c.boxes);
        // With keno_game_config broken, a disable starts at "N", fails and must still read "N".
        // With only keno_trans_log broken the switch has already gone to "Y" and stays there: a
        // failed log write does not undo it.
        EXPECT_EQ(shutdownGame(), *c.shutdown ? c.shutdown : (c.disable ? "N" : "Y"));
        EXPECT_EQ(sitetest::transRows(db), c.rows);
        EXPECT_EQ(FakePrint::lines(), c.printed);
        EXPECT_EQ(frmGameManager::loaded(), &form); // the console stays
    }
}

TEST_F(GameManagerConsole, WithoutALogPrinterWageringShowsTheErrorAndChangesNothing)
{
    // The print class goes missing before the click, so creating the printer object fails. The
    // switch must still read "N" with no audit row, which means a failure there leaves neither
    // half of the work behind.
    platform::unregisterClass("Inkroll.clsPrint");
    console().cmdDisableWagering->click();
    EXPECT_EQ(texts(), std::vector<std::string>{kCannotCreate});
    EXPECT_EQ(shutdownGame(), "N");
    EXPECT_EQ(sitetest::transRows(db), "");
}

// The cash dialogs and Writer / Add hide the console, every other screen unloads it.
TEST_F(GameManagerConsole, TargetsHideOrUnloadTheConsole)
{
    // Level 400 is needed for the Terminal row, since click() on a disabled button would open
    // nothing.
    core::g_intSecurityLevel = 400;
    const struct {
        const char *name;
        std::function<void(frmGameManager &)> press;
        const char *form;
        // True when the console must stay loaded but invisible, false when opening the target must
        // unload it.
        bool hidden;
    } cases[] = {
        {"Fills", [](frmGameManager &f) { f.cmdFill->click(); }, "frmFill", true},
        {"Coupons", [](frmGameManager &f) { f.cmdCoupons->click(); }, "frmCoupon", true},
        {"Check", [](frmGameManager &f) { f.cmdWriteCheck->click(); }, "frmChecks", true},
        {"Writer/Add", [](frmGameManager &f) { f.mnuWriterAdd->trigger(); }, "frmWriterModifications", true},
        {"Automate", [](frmGameManager &f) { f.cmdAutomateGame->click(); }, "frmAutomateGame", false},
        {"Marquis", [](frmGameManager &f) { f.cmdMarquis->click(); }, "frmMarquis", false},
        {"Reports", [](frmGameManager &f) { f.cmdReports->click(); }, "frmReports", false},
        {"Create Writers", [](frmGameManager &f) { f.cmdWriterCreate->click(); }, "frmWriterModifications", false},
        {"Terminal", [](frmGameManager &f) { f.cmdTerminalConfig->click(); }, "frmTerminal", false},
        {"Ball Draw", [](frmGameManager &f) { f.cmdBallDraw->click(); }, "frmBallDraw", false},
        {"Hand Pay", [](frmGameManager &f) { f.cmdHandPay->click(); }, "frmHandPayOrVoid", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        frmGameManager &form = console();
        c.press(form);
        EXPECT_EQ(forms(), std::vector<std::string>{c.form});
        if (c.hidden) {
            EXPECT_EQ(frmGameManager::loaded(), &form);
            EXPECT_FALSE(form.isVisible());
            // Back through Game Manager: the same console, Form_Load not run again.
            core::g_intSecurityLevel = 300;
            // Asks for the console at level 300 while the hidden one was loaded at 400. Pay Tables
            // still being enabled proves the old form came back, as a newly loaded one would have
            // disabled it.
            core::ShowGameManager();
            EXPECT_EQ(frmGameManager::loaded(), &form);
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(form.cmdPayTables->isEnabled());
            // Back to 400 so that a console loaded for a later row has its senior buttons enabled.
            core::g_intSecurityLevel = 400;
        } else {
            EXPECT_EQ(frmGameManager::loaded(), nullptr);
        }
        // No event loop runs between rows, so forms waiting for deferred deletion are deleted here
        // and do not pile up into the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(core::g_fBallDrawShown);
    EXPECT_EQ(core::g_strHandPayOrVoid, "HP");
}

TEST_F(GameManagerConsole, ButtonsAndMenuItemsWithoutAnActionDoNothing)
{
    frmGameManager &form = console();
    form.cmdSendMessage->click();
    form.cmdLogWriterOff->click();
    for (QAction *item : {form.mnuWriterPassword, form.mnuWriterEdit, form.mnuWriterDelete,
                          form.mnuReportsAllDrawerReports, form.mnuReportsDrawerReports, form.mnuReportsTicketDetails})
        item->trigger();
    // Nothing may open, no box may appear, and the console must remain both loaded and visible.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(frmGameManager::loaded(), &form);
    EXPECT_TRUE(form.isVisible());
}

// Pay Tables, Game Configuration and Wager Types need a level-400 log-on; the ball blower panel
// opens without unloading the console. The screen records under the administrator who logged on for
// it, and the console, back again, under its own manager.
TEST_F(GameManagerConsole, SecuredScreensOpenOnlyAfterTheLogOnOfTheirLevel)
{
    const std::string consoleManager = std::to_string(manager);
    core::g_intSecurityLevel = 400;
    const struct {
        const char *name;
        std::function<void(frmGameManager &)> press;
        const char *form;
        bool unloads;
    } cases[] = {
        {"Pay Tables", [](frmGameManager &f) { f.cmdPayTables->click(); }, "frmPayTableGrid", true},
        {"Game Configuration", [](frmGameManager &f) { f.cmdGameConfig->click(); }, "frmConfigOptions", true},
        {"Wager Types", [](frmGameManager &f) { f.cmdWagerTypes->click(); }, "frmWagerType", true},
        {"Ball Blower", [](frmGameManager &f) { f.cmdBallBlower->click(); }, "frmBallBlower", false},
    };
    // Each row presses the same button twice: first with a log-on below the required level, which
    // must leave the console as it was, then with a sufficient one, which must open the screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        script.clear();
        core::beginConsoleSession(consoleManager, 100);
        frmGameManager &refusedAt = console();
        // The log-on is prepared before the press, because the press itself asks for it.
        logOnAs(manager);
        c.press(refusedAt);
        EXPECT_EQ(texts().size(), 1u); // the log-on form's own refusal
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(frmGameManager::loaded(), &refusedAt);
        // Purpose and authorization must be back at rest after a refusal and, further down, after
        // a success too. Otherwise one log-on could carry over to the next secured screen.
        EXPECT_EQ(core::g_intLogonPurpose, 0);
        EXPECT_FALSE(core::g_fAuthorized);

        script.clear();
        logOnAs(senior);
        c.press(refusedAt);
        EXPECT_TRUE(texts().empty());
        EXPECT_EQ(forms(), std::vector<std::string>{c.form});
        // From here the form is looked up through loaded() and no longer through refusedAt, whose
        // form is closed in the three rows that unload.
        EXPECT_EQ(frmGameManager::loaded() == nullptr, c.unloads);
        EXPECT_EQ(core::g_intLogonPurpose, 0);
        EXPECT_FALSE(core::g_fAuthorized);
        if (c.unloads) {
            EXPECT_EQ(core::screenAdministratorId(), std::to_string(senior));
        }
        // Empties the log and reopens wagering, so the disable below must produce exactly one row.
        // That row has to name the console's manager and not the senior who logged on for the
        // screen.
        db.exec("DELETE FROM keno_trans_log");
        db.exec("UPDATE keno_game_config SET ShutdownGame = 'N'");
        console().cmdDisableWagering->click();
        EXPECT_EQ(sitetest::transRows(db), "WD|3|" + consoleManager + "|-|Wagering Disabled\n");
        core::endConsoleSession();
        // Set again once the session has ended, because the next row's console must load at 400
        // for its buttons to accept the press.
        core::g_intSecurityLevel = 400;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Authorize Win asks the ticket first: the approval's box then shows that ticket's win, and the
// password typed there approves it alone.
TEST_F(GameManagerConsole, AuthorizeWinAsksForTheTicketBeforeTheApproval)
{
    frmGameManager &form = console();
    // The click gets as far as the keypad and stops there. The ticket prompt is the only one
    // recorded, and the console stays loaded behind it.
    form.cmdAuthorizeBigWins->click();
    EXPECT_EQ(keypadPrompts, std::vector<std::string>{"Enter Serial Number of Ticket to be Authorized"});
    EXPECT_EQ(core::g_dblCalcMode, 34);
    EXPECT_EQ(core::g_intLogonPurpose, 0) << "no log-on before the ticket";
    EXPECT_FALSE(core::g_fAuthorized);
    EXPECT_EQ(frmGameManager::loaded(), &form);
}

// From the writer station's menu: the manager's log-on opens the console under that manager;
// Writer Station closes the session and gives the starting user's level back.
TEST_F(GameManagerConsole, TheConsoleSessionRunsFromTheManagerLogOnToWriterStation)
{
    // Follows the level through a whole session: 100 at the start, still 100 after the refused
    // log-on, 400 under the senior manager, and 100 again after Writer Station.
    core::g_intSecurityLevel = 100;
    logOnAs(writer, "1111");
    core::OpenGameManager();
    EXPECT_EQ(frmGameManager::loaded(), nullptr); // level 100 is refused
    EXPECT_FALSE(core::consoleSessionOpen());

    logOnAs(senior);
    core::OpenGameManager();
    // An assertion that ends the test, since the lines below dereference loaded().
    ASSERT_NE(frmGameManager::loaded(), nullptr);
    EXPECT_EQ(core::actingManagerId(), std::to_string(senior));
    EXPECT_EQ(core::g_intSecurityLevel, 400);
    EXPECT_TRUE(frmGameManager::loaded()->cmdPayTables->isEnabled());

    frmGameManager::loaded()->cmdWriterStation->click();
    EXPECT_EQ(frmGameManager::loaded(), nullptr);
    EXPECT_EQ(writerShown, 1);
    EXPECT_FALSE(core::consoleSessionOpen());
    // With no session open, the acting manager is the writer who was there at the start.
    EXPECT_EQ(core::actingManagerId(), std::to_string(writer));
    EXPECT_EQ(core::g_intSecurityLevel, 100);
}

TEST_F(GameManagerConsole, ExitLogsTheStartingUserOutAndEndsTheProgram)
{
    // Places the writer on terminal 3, so that the later check for 0 shows the log-out really
    // released it.
    db.exec("UPDATE keno_writer SET TerminalNum = 3 WHERE LogId = ?", {writer});
    // The session runs under the senior manager, yet the "LO" row must carry the writer's id: Exit
    // logs out the starting user, not the acting manager.
    core::beginConsoleSession(std::to_string(senior), 100);
    console().cmdExit->click();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(frmGameManager::loaded(), nullptr);
    EXPECT_EQ(sitetest::transRows(db), "LO|3|" + std::to_string(writer) + "|2|-\n");
    EXPECT_EQ(sitetest::terminalOf(db, writer), 0);
}

TEST_F(GameManagerConsole, ExitWithoutAShiftRowShowsItsMessageAndStays)
{
    // Without a shift row the log-out cannot be completed, so the program must not end and the
    // console must stay open for the operator.
    db.exec("DELETE FROM keno_shift");
    frmGameManager &form = console();
    form.cmdExit->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"There is no record in the keno_shift table."});
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(frmGameManager::loaded(), &form);
}

TEST_F(GameManagerConsole, InitializeBallDrawLeavesOneClosedGameOne)
{
    // Two draws at MAIN and one at OTHER. The click must replace games 7 and 8 with a single game
    // 1 on terminal 1 and leave game 9 alone, which shows the delete is limited to the location.
    db.exec("INSERT INTO keno_ball_draw (GameNumber, TerminalNum, GameLocation, GameStatus) VALUES "
            "(7, 2, 'MAIN', 'O'), (8, 2, 'MAIN', 'V'), (9, 2, 'OTHER', 'O')");
    console().cmdInitialBallDraw->click();
    EXPECT_TRUE(texts().empty());
    auto rows = db.query("SELECT GameNumber, TerminalNum, GameStatus, t_stamp_start FROM keno_ball_draw "
                         "WHERE GameLocation = 'MAIN'");
    // Stops the test unless exactly one row is left, as the field checks below read that row.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.field("GameNumber").integer(), 1);
    EXPECT_EQ(rows.field("TerminalNum").integer(), 1);
    EXPECT_EQ(rows.field("GameStatus").text(), "C");
    EXPECT_EQ(rows.field("t_stamp_start").text().size(), 10u);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ball_draw WHERE GameLocation = 'OTHER'").integer(), 1);
}

// The delete and the insert stand or fall together: an insert the database refuses shows the
// database's text, and the location's draws stay as they stood.
TEST_F(GameManagerConsole, InitializeBallDrawWhoseInsertIsRefusedShowsWhyAndLeavesTheDraws)
{
    db.exec("INSERT INTO keno_ball_draw (GameNumber, TerminalNum, GameLocation, GameStatus) VALUES "
            "(7, 2, 'MAIN', 'V'), (8, 2, 'MAIN', 'O')");
    // The trigger is created after the two draws are seeded, or it would refuse them as well.
    // PostgreSQL needs a separate function for it, whose body is a quoted literal and so doubles
    // its inner quotes; the other branch raises the error within the trigger.
    if (db.isPostgreSQL()) {
        db.exec("CREATE FUNCTION refuse_new_game() RETURNS trigger LANGUAGE plpgsql AS "
                "'BEGIN RAISE EXCEPTION ''no new game now''; END'");
        db.exec("CREATE TRIGGER refuse_new_game BEFORE INSERT ON keno_ball_draw FOR EACH ROW "
                "EXECUTE FUNCTION refuse_new_game()");
    } else {
        db.exec("CREATE TRIGGER refuse_new_game BEFORE INSERT ON keno_ball_draw "
                "BEGIN SELECT RAISE(ABORT, 'no new game now'); END");
    }
    frmGameManager &form = console();
    form.cmdInitialBallDraw->click();
    ASSERT_EQ(texts().size(), 1u);
    // Searches for the text instead of comparing it whole, because a database may put words of its
    // own around the raised message.
    EXPECT_NE(texts()[0].find("no new game now"), std::string::npos) << texts()[0];
    // Both games must still be counted. If the delete had been committed before the refused
    // insert, the count would be 0 and not 2.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ball_draw WHERE GameLocation = 'MAIN' AND GameNumber IN (7, 8)")
                  .integer(),
              2);
    EXPECT_EQ(frmGameManager::loaded(), &form);
}

TEST_F(GameManagerConsole, TheMonthlySummaryButtonCallsTheDayEndServerUnderTheActingManager)
{
    core::beginConsoleSession(std::to_string(manager), 100);
    console().Command1->click();
    EXPECT_EQ(FakePurgewell::calls(),
              std::vector<std::string>{"MonthlySummary 3|" + std::to_string(manager) + "|rep|Y|MAIN"});
    // Removed only after the first click has reached the server. The whole list of boxes is
    // compared at the end, so it also shows that the successful click raised none.
    platform::unregisterClass("Purgewell.clsPurgewell");
    console().Command1->click();
    EXPECT_EQ(texts(), std::vector<std::string>{kCannotCreate});
}

} // namespace
