#include <Quillmark/tests/QuillmarkFixture.h>

#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <core/rules/DrawerLines.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/PasswordHash.h>
#include <component/ComponentRegistry.h>
#include <spool/Spool.h>
#include <testsupport/FakeCalculation.h>
#include <testsupport/ScreenText.h>
#include <ui/MsgBox.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QApplication>

#include <fstream>
#include <functional>
#include <ostream>
#include <utility>

namespace {

// The writer station of terminal 12 at A1 on the ticket server in this process, with its keypad.
class WriterSettlementTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([this] { ++endRequests; });
        core::g_strGameLocation = kLocation;
        core::g_strTerminalNum = "0012";
        core::g_strLogId = "5";
        core::g_strTerminalType = "W";
        core::g_strPrinterParameter = "E";
        core::g_fUseHostName = true;
        core::g_fEnableScreen = true;
        m_db.exec("update keno_terminal_config set HostName = ?, DefaultKenoType = 'BI', vexaBoard = 'N', "
                  "TopTenWinnersDisplay = 'N', AllowWriterDrawerReports = '1' where TerminalNum = 12",
                  {core::GetMachineName()});
        m_db.exec("update keno_wager_type set Description = 'BIG', "
                  "ProgressiveFlag = 'N', BaseUOM = 1");
        m_db.exec("update keno_game_config set OffSiteArchive = 'N', BallsDrawnPerGame = 20, MinWaysFifty = 50, "
                  "MinWaysQuarter = 100, MinWaysDime = 200, NumOfVoidsGenerated = 1, NumOfPaidsGenerated = 1, "
                  "CasinoName = 'Lucky Star', MinWinGMVideo = 5000, MinGameTimeOpen = 300, "
                  "WhereDrawTicketPrinted = 2");
        std::filesystem::create_directories(m_home / "spool" / "TicketPrinter");
        // No board-message port and no pole display: tests run side by side, and the station's
        // defaults name a shared port and the machine's first serial device.
        std::ofstream(m_home / "BallBoard.ini") << "[General]\nBoardMessagePort=0\n"
                                                   "CustomerDisplayPort=/dev/no-pole-display\n";
        writer.Form_Load();
        ui.clear();
        core::frmCalculator::setDefaultInstance(&keypad);
    }
    void TearDown() override
    {
        core::frmCalculator::setDefaultInstance(nullptr);
        core::clearFormsForTests();
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        QuillmarkTest::TearDown();
    }

    std::string soldTicket(int games, long long absGame = 10)
    {
        openGame(absGame);
        return "0012 " + sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, games));
    }
    void settle(const std::string &serial, double won, const char *status = "F")
    {
        const long long seq = std::stoll(serial.substr(5));
        m_db.exec("update keno_child set ValueOfTicket = ? where SeqNumber = ? and NumOfNums = 3", {won, seq});
        if (status)
            m_db.exec("update keno_parent set status = ? where SeqNumber = ?", {status, seq});
    }
    // The keypad, shown by a button, takes each serial in turn and is then closed.
    void typeOnKeypad(std::vector<std::string> serials)
    {
        ui.onModal([this, serials](QDialog &) {
            // Up, the keypad stays for the next serial instead of showing itself again.
            keypad.show();
            for (const std::string &serial : serials) {
                keypad.txtInput->setText(QString::fromStdString(serial));
                keypad.cmdEnter_Click();
            }
            keypad.hide();
            return 0;
        });
    }
    std::size_t jobsPrinted(const char *queue = "TicketPrinter")
    {
        std::size_t jobs = 0;
        for (const auto &entry : std::filesystem::directory_iterator(m_home / "spool" / queue))
            jobs += entry.path().extension() == ".prn";
        return jobs;
    }
    static std::string text(const QLabel *label) { return label->text().toStdString(); }
    static std::string text(const QLineEdit *field) { return field->text().toStdString(); }

    platform::ScriptedUi ui;
    writer::frmWriter writer;
    writer::WriterKeypadActions actions{writer};
    core::frmCalculator keypad{actions};
    int endRequests = 0;
};

// A payment and a void through the buttons and the keypad: the account, the counts and the
// message, the paid receipt queued and the void receipt printed.
TEST_F(WriterSettlementTest, PayAndVoidThroughTheKeypad)
{
    const std::string winner = soldTicket(1);
    const std::string toVoid = soldTicket(2, 11);
    settle(winner, 25);
    openGame(11);

    typeOnKeypad({winner});
    writer.cmdPay->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{});
    EXPECT_EQ(text(writer.lblPaidMessage), "Ticket wins = $25");
    EXPECT_EQ(text(writer.txtPaid), "-25");
    EXPECT_EQ(text(writer.txtTotal), "-25");
    EXPECT_EQ(text(writer.lblPaid), "Paid: Count =  1");
    EXPECT_EQ(text(writer.lblTotal), "Customer Wins");
    EXPECT_EQ(writer.m_strPoleDisplay, "Ticket wins = $25 Total Wins:  25");
    ASSERT_EQ(writer.m_PaidReceipts.size(), 1u);
    EXPECT_TRUE(writer.cmdPay->isEnabled());

    typeOnKeypad({toVoid});
    writer.cmdVoid->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{});
    EXPECT_EQ(text(writer.txtVoid), "-8");
    EXPECT_EQ(text(writer.txtTotal), "-33");
    EXPECT_EQ(text(writer.lblVoid), "Void: Count =  1");
    EXPECT_EQ(jobsPrinted(), 1u);
}

// A void of a ticket writer 6 sold, through the Void button: the box says a manager must approve,
// the log-on form for an approval comes up, and the manager's log-on there voids the ticket under
// that manager, whose log-on is recorded as an approval's.
TEST_F(WriterSettlementTest, AVoidOfAnotherWritersTicketTakesTheManagersLogOnInTheApprovalForm)
{
    core::registerStationLogOn();
    core::setPasswordCostForTests(core::minimumPasswordCost());
    struct Served {
        ~Served()
        {
            core::setPasswordCostForTests(std::nullopt);
            platform::unregisterClass("Keno.StationLogOn");
        }
    } served;
    m_db.exec("update keno_writer set password = ? where LogId = 30", {core::hashPassword("303030")});
    const std::string serial = soldTicket(1);
    m_db.exec("update keno_parent set LogId = 6 where SeqNumber = ?", {std::stoll(serial.substr(5))});
    std::vector<std::string> shown;
    ui.onModal([&](QDialog &dialog) {
        if (auto *logOn = dynamic_cast<core::frmMainMenu *>(&dialog)) {
            shown.push_back("log-on " + std::to_string(core::g_intLogonPurpose));
            logOn->txtId->setText("30");
            logOn->txtPassword->setText("303030");
            logOn->cmdEnter_Click();
            return 0;
        }
        shown.push_back("keypad");
        keypad.show();
        keypad.txtInput->setText(QString::fromStdString(serial));
        keypad.cmdEnter_Click();
        keypad.hide();
        return 0;
    });
    writer.cmdVoid->click();
    EXPECT_EQ(shown, (std::vector<std::string>{"keypad", "log-on 3"}));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"This ticket was sold by another writer. A game manager must "
                                                   "approve its void."});
    EXPECT_EQ(text(writer.txtVoid), "-4");
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'VT' and logid = 5 and "
                    "notes = 'Ticket of writer 6, void approved by manager 30'"),
              1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'LW' and logid = 30"), 1);
    // The approval is the void's alone: nothing of it is left for the station's next request.
    EXPECT_EQ(core::g_strAuthLogId, "");
    EXPECT_FALSE(core::g_fAuthorized);
    EXPECT_EQ(core::g_intLogonPurpose, 0);
}

// After 23:30 with yesterday's games still in the log, the ticket buttons refuse before the keypad.
TEST_F(WriterSettlementTest, TheEndOfDayCheckRefusesTheTicketButtons)
{
    m_db.exec("update keno_game_config set GameFinishTime = '11:59'");
    writer.Form_Load();
    core::g_dtOldestCloseDate = "2026-12-11";
    ui.clear();
    for (QPushButton *button : {writer.cmdPay, writer.cmdVoid, writer.cmdRecallTicket, writer.cmdReplay}) {
        button->click();
    }
    EXPECT_EQ(ui.texts(), std::vector<std::string>(4, "Transactions were found in Keno_Trans_Log.  An End of Day report "
                                                      "must be run for yesterday."));
    EXPECT_TRUE(ui.modals().empty());
}

// The scanner's "-" starts the replay and payment of what the field holds and empties it; the same
// ticket scanned again is refused.
TEST_F(WriterSettlementTest, TheReplayScannerField)
{
    const std::string serial = soldTicket(1);
    settle(serial, 25);
    openGame(11);
    for (int scan = 0; scan < 2; ++scan) {
        writer.txtReplayTicket->setText(QString::fromStdString(serial));
        int key = '-';
        writer.txtReplayTicket_KeyPress(key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(text(writer.txtReplayTicket), "");
    }
    EXPECT_EQ(text(writer.lblPaidMessage), "The ticket scanned has already been replayed.");
    EXPECT_EQ(text(writer.lblVend), "Vend: Count =  1");
    EXPECT_EQ(text(writer.lblPaid), "Paid: Count =  1");
    int other = '7';
    writer.txtReplayTicket_KeyPress(other);
    EXPECT_EQ(other, '7');
}

// A bar-code scanner types into the field that has the focus: after Clear Total that is the replay
// field, so the scanned serial and its "-" reach it as keystrokes.
TEST_F(WriterSettlementTest, TheScannerTypesIntoTheFocusedReplayField)
{
    const std::string serial = soldTicket(1);
    settle(serial, 25);
    openGame(11);
    writer.show();
    writer.activateWindow();
    for (int i = 0; i < 200 && !writer.isActiveWindow(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(writer.isActiveWindow());
    writer.cmdClearTotal->click();
    ASSERT_EQ(QApplication::focusWidget(), writer.txtReplayTicket);
    for (const char c : serial + "-") {
        const int key = c == '-' ? Qt::Key_Minus : c == ' ' ? Qt::Key_Space : Qt::Key_0 + (c - '0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(text(writer.txtReplayTicket), "");
    EXPECT_EQ(text(writer.lblPaid), "Paid: Count =  1");
}

TEST_F(WriterSettlementTest, TheDrawerReportAsksAndHandsItsLinesToTheDialog)
{
    std::vector<std::vector<core::DrawerLine>> shown;
    core::registerForm("frmDrawerReport", [&shown] { shown.push_back(core::g_drawerReportLines); });
    soldTicket(1);
    ui.answer(platform::vbYes);
    writer.cmdDrawerReport->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(core::g_fDrawerReportByWriter, 1);
    ASSERT_EQ(shown[0].size(), 3u);
    EXPECT_EQ(shown[0][0].name, "Write");
    EXPECT_EQ(shown[0][0].cents, 400);
    EXPECT_EQ(ui.boxes()[0].title, "Drawer Report");

    // The archive of a day without rows, then a station without the permission.
    core::registerForm("frmDrawerReportDate", [] { core::g_strDrawerReportDate = "2026-12-01"; });
    ui.clear();
    writer.mnuAdministrationArchiveDrawerReport->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"DrawerReport: Could not find Drawer report info   for writer 5."});
    m_db.exec("update keno_terminal_config set AllowWriterDrawerReports = '0'");
    writer.Form_Load();
    ui.clear();
    writer.cmdDrawerReport->click();
    writer.mnuAdministrationArchiveDrawerReport->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>(2, "Drawer reports not allowed at this terminal."));
    EXPECT_EQ(shown.size(), 1u);
}

// The previous game's ball draw: refused in the clock's last ten seconds, else the keypad is
// offered the game before the open one.
TEST_F(WriterSettlementTest, TheBallDrawMenuChecksTheClockThenOffersThePreviousGame)
{
    writer.lblClock->setText("00:09");
    writer.mnuPrevGamesInfoBallDraw->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Cannot generate a ball draw under a minute to game time."});
    EXPECT_TRUE(ui.modals().empty());

    m_db.exec("insert into KENO_BDRAWPARAM2 (GameLocation, gamestatus) values ('A1', 1)");
    writer.lblClock->setText("00:10");
    ui.clear();
    writer.mnuPrevGamesInfoBallDraw->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{
                              "There is a game in progress.  Cannot generate a ball draw, while a game is in progress."});

    m_db.exec("update KENO_BDRAWPARAM2 set gamestatus = 0");
    ui.clear();
    std::string offered;
    ui.onModal([&](QDialog &) {
        offered = keypad.txtInput->text().toStdString();
        return 0;
    });
    writer.mnuPrevGamesInfoBallDraw->trigger();
    EXPECT_EQ(offered, "9");
    EXPECT_EQ(core::g_dblCalcMode, 24);
}

TEST_F(WriterSettlementTest, EvaluateShowsTheCalculationsAnswer)
{
    testsupport::registerFakeCalculation();
    testsupport::FakeCalculation::reset();
    writer.cmdEvaluateTickets_Click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"0"});
    testsupport::FakeCalculation::failure() = 5;
    ui.clear();
    writer.cmdEvaluateTickets_Click();
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].rfind(" 5 GAME VERIFICATION FAILED.", 0), 0u) << ui.texts()[0];
    platform::unregisterClass("Winreckon.clsWinreckon");
}

TEST_F(WriterSettlementTest, ARollUpThatSucceedsEndsTheProgramWithoutALogOut)
{
    m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount) "
              "select TerminalNum, SeqNumber, 'CT', GameLocation, 4 from keno_parent");
    soldTicket(1);
    writer.cmdRollUpWagers_Click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Build of Keno_RolledUp_DailyWagers successful"});
    EXPECT_EQ(endRequests, 1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'LO'"), 0);
}

// Both printer languages' reset jobs reach the ticket printer; the DataMax one is also printed on
// the default printer ("prn") and waits nine seconds first.
TEST_F(WriterSettlementTest, PrinterResetJobs)
{
    std::filesystem::create_directories(m_home / "spool" / "Prn");
    platform::setDefaultPrinter("Prn");
    std::int64_t slept = 0;
    platform::setTickSourceForTests([&slept] { return slept; });
    platform::setSleeperForTests([&slept](std::int64_t ms) { slept += ms; });

    writer.mnuHardwareResetPrinter->trigger();
    writer.mnuHardwareResetPrinterMemory->trigger();
    EXPECT_EQ(jobsPrinted(), 2u);
    EXPECT_EQ(jobsPrinted("Prn"), 0u);
    EXPECT_EQ(slept, 0);

    core::g_strPrinterParameter = "D";
    writer.mnuHardwareResetPrinter->trigger();
    writer.mnuHardwareResetPrinterMemory->trigger();
    EXPECT_EQ(jobsPrinted(), 3u);
    EXPECT_EQ(jobsPrinted("Prn"), 1u);
    EXPECT_EQ(slept, 9000);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{});
    platform::setSleeperForTests({});
    platform::setTickSourceForTests({});
    platform::setDefaultPrinter("");
}

// The keypad stays up for the next ticket after Pay, Void and Replay: it stands where what the
// last ticket found reads whole (the message line, the counts and the drawer boxes), on the
// station's screen and on a larger one, and on the form's screen, not off it.
struct KeypadScreen {
    const char *name;
    QSize size;
};

void PrintTo(const KeypadScreen &screen, std::ostream *out) { *out << screen.name; }

std::string shown(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

class KeypadBesideTheResults : public WriterSettlementTest, public ::testing::WithParamInterface<KeypadScreen> {
protected:
    // What the reader cannot see while the keypad is up, one line per fault.
    std::vector<std::string> unreadResults()
    {
        std::vector<std::string> faults;
        const QRect pad = keypad.frameGeometry();
        const QRect form = writer.frameGeometry();
        if (!keypad.isVisible())
            faults.push_back("the keypad is not up");
        if (!form.contains(pad))
            faults.push_back("the keypad, " + shown(pad) + ", stands off the form, " + shown(form));
        const std::pair<const char *, const QWidget *> results[] = {
            {"lblPaidMessage", writer.lblPaidMessage}, {"lblTotal", writer.lblTotal}, {"txtTotal", writer.txtTotal},
            {"txtPaid", writer.txtPaid},   {"txtVoid", writer.txtVoid},   {"txtVend", writer.txtVend},
            {"lblVend", writer.lblVend},   {"lblPaid", writer.lblPaid},   {"lblVoid", writer.lblVoid}};
        for (const auto &[name, result] : results) {
            const QRect where(result->mapToGlobal(QPoint(0, 0)), result->size());
            if (where.intersects(pad))
                faults.push_back(std::string(name) + ", " + shown(where) + ", is under the keypad, " + shown(pad));
        }
        for (const std::string &fault : testsupport::screenTextFaults(writer, "frmWriter"))
            if (fault.find("lblPaidMessage") != std::string::npos)
                faults.push_back(fault);
        // Made narrower to stand there, the keypad still shows its own captions whole.
        for (const std::string &fault : testsupport::screenTextFaults(keypad, "frmCalculator"))
            faults.push_back(fault);
        return faults;
    }
    // Presses the button; the keypad takes the serial and, still up, is looked at before it closes.
    std::vector<std::string> afterEnter(QPushButton *button, const std::string &serial)
    {
        std::vector<std::string> faults{"the keypad was not shown"};
        ui.onModal([&](QDialog &) {
            keypad.show();
            keypad.txtInput->setText(QString::fromStdString(serial));
            keypad.cmdEnter_Click();
            QApplication::processEvents();
            faults = unreadResults();
            keypad.hide();
            return 0;
        });
        button->click();
        return faults;
    }
};

TEST_P(KeypadBesideTheResults, AfterPayVoidAndReplay)
{
    const std::string winner = soldTicket(1);
    const std::string loser = soldTicket(1);
    const std::string replayed = soldTicket(1);
    settle(winner, 25);
    settle(loser, 0);
    settle(replayed, 25);
    const std::string toVoid = soldTicket(2, 11);
    // The station's screen is the size of the case: the form fills it as it fills a maximised one.
    writer.setWindowState(Qt::WindowNoState);
    writer.setGeometry(QRect(QPoint(0, 0), GetParam().size));
    writer.show();
    QApplication::processEvents();

    struct Step {
        const char *what;
        QPushButton *button;
        std::string serial;
        std::function<std::string()> result;
        std::string expected;
    };
    const Step steps[] = {
        {"pay of a winner", writer.cmdPay, winner, [this] { return text(writer.lblPaidMessage); }, "Ticket wins = $25"},
        {"pay of a non-winner", writer.cmdPay, loser, [this] { return text(writer.lblPaidMessage); },
         "Ticket not a winner."},
        {"void", writer.cmdVoid, toVoid, [this] { return text(writer.lblVoid); }, "Void: Count =  1"},
        {"replay", writer.cmdReplay, replayed, [this] { return text(writer.lblPaidMessage); }, "Ticket wins = $25"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(afterEnter(step.button, step.serial), std::vector<std::string>{});
        EXPECT_EQ(step.result(), step.expected);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{});
        ui.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, KeypadBesideTheResults,
                         ::testing::Values(KeypadScreen{"Station1024x768", testsupport::kStationScreen},
                                           KeypadScreen{"Larger1152x864", QSize(1152, 864)}),
                         [](const ::testing::TestParamInfo<KeypadScreen> &info) { return info.param.name; });

} // namespace
