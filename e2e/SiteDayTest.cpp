// A day at a site made by kenosetup and served by kenohost, driven through the stations' own code:
// the master station's ball-draw console (in this process) runs the games on its clock and draws
// them, the pay calculation in kenohost verifies each, two writer stations of their own and the
// master station's writer form sell and settle tickets, a display board of its own shows the
// balls, and the day ends through the day-end server and the archive step. The database alone
// must then balance.
#include "DayEnd.h"
#include "DisplayBoardProcess.h"
#include "SiteBalances.h"
#include "SiteStations.h"
#include "SiteUnderTest.h"
#include "WriterStationProcess.h"

#include <balldraw/ConsoleDevices.h>
#include <balldraw/ConsoleState.h>
#include <balldraw/WriterLink.h>
#include <balldraw/frmAutomateGame.h>
#include <balldraw/frmBallDraw.h>
#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <composition/NumberGrid.h>
#include <core/data/ADOUtility.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/KeypadRules.h>
#include <core/screens/StartUp.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <engine/EngineSettings.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using e2e::kLocation;
using e2e::joined;

// The notes the day end printed into the day's files for lines that no row of the day's log stood
// for, one a line.
std::string dayEndNotes(const std::filesystem::path &siteFolder)
{
    std::string notes;
    for (const auto &entry : std::filesystem::directory_iterator(siteFolder / "translog")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        for (std::string line; std::getline(file, line);)
            if (line.find(" did not happen: ") != std::string::npos || line.find(" was not sold: ") != std::string::npos)
                notes += line.substr(0, line.find_last_not_of("\r") + 1) + "\n";
    }
    return notes;
}

// The console's notice after a game with a win over the location's limit for watching the video.
constexpr const char *kBigWinNotice = "Winner greater than 1500 .  Video must be observed and paperwork completed.";

// What a writer saw of one sale and of one settlement.
struct Sale {
    bool sold = false;
    std::string serial;
    std::string message; // the boxes shown, one a line
};
struct Answer {
    std::string paidMessage; // the writer's paid line ("Ticket wins = $42", "Ticket has been voided." ...)
    std::string message;     // the boxes shown, one a line
};

// A writer station as the day uses it: what a writer does at the station's screen. The day is
// written against this alone, so the stations may be this process's writer form or station
// programs of their own.
class WriterStation {
public:
    virtual ~WriterStation() = default;
    // groups: empty for a straight ticket, else the group of each number (a way ticket); each way
    // is played at the price the writer form offers it.
    virtual Sale sell(const std::vector<int> &numbers, int games = 1, const std::vector<int> &groups = {}) = 0;
    virtual Answer pay(const std::string &serial) = 0;
    virtual Answer voidTicket(const std::string &serial) = 0;
};

// The boxes shown by the scripted screen, one a line.
std::string shown(const platform::ScriptedUi &ui)
{
    std::string text;
    for (const std::string &line : ui.texts())
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::vector<int> ballsOf(const std::string &draw)
{
    std::vector<int> balls;
    std::stringstream in(draw);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            balls.push_back(std::stoi(part));
    return balls;
}

// A writer station of its own: the station program on a terminal of its own, its user logged on
// through the log-on form.
class ProcessStation : public WriterStation {
public:
    ProcessStation(int terminal, std::string user, std::string password)
        : m_process(terminal, user, password), m_user(std::move(user)), m_password(std::move(password))
    {
    }
    bool loggedOn() const { return m_process.loggedOn(); }
    const std::string &logOnMessage() const { return m_process.logOnMessage(); }

    // Each way at the price the writer form offers it: a dollar, fifty cents once a ticket plays
    // two ways or more (the location's least ways for that price).
    Sale sell(const std::vector<int> &numbers, int games, const std::vector<int> &groups) override
    {
        const e2e::StationSale sale = m_process.sell(numbers, groups.empty() ? 100 : 50, games, groups);
        return {sale.sold, sale.serial, sale.message};
    }
    Answer pay(const std::string &serial) override { return answer(m_process.pay(serial)); }
    Answer voidTicket(const std::string &serial) override { return answer(m_process.voidTicket(serial)); }
    // The station's user is a manager: approves the win at the game manager's console, then pays it.
    Answer payWithApproval(const std::string &serial)
    {
        return answer(m_process.payWithApproval(serial, m_user, m_password));
    }

private:
    static Answer answer(const e2e::StationAnswer &station) { return {station.detail, station.message}; }
    e2e::WriterStationProcess m_process;
    std::string m_user;
    std::string m_password;
};

class SiteDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        balldraw::consoleState() = balldraw::ConsoleState{};
        engine::stationSettings() = engine::StationSettings{};
        core::clearFormsForTests();
        core::setEndProgramHandlerForTests([this] { ++m_programEnds; });
        // The console's waits and the game clock pass on clocks of the test's own. The waits pass
        // ten times faster than they say: the pause between balls is there for the board to show
        // each ball, and a tenth of it is what the board takes.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
            m_tick += std::max<std::int64_t>(ms, 1);
        });
        std::tm noon{};
        noon.tm_year = 126;
        noon.tm_mon = 11;
        noon.tm_mday = 12;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        m_now = platform::Clock::from_time_t(std::mktime(&noon));
        platform::setNowSourceForTests([this] { return m_now; });
        site = std::make_unique<e2e::SiteUnderTest>();
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        m_adminId = site->adminId;
        m_adminPassword = site->adminPassword;
        ASSERT_FALSE(m_adminId.empty()) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        // The site archives off site, so its day end takes the archive step too.
        ASSERT_EQ(e2e::archiveOffSite(site->folder()), "");
        // The display board listens before the first board message starts the relay.
        board = std::make_unique<e2e::DisplayBoardProcess>(site->folder(), site->hostName);
        ASSERT_TRUE(board->running()) << board->problem() << "\n" << board->output();
        ui.onModal([this](QDialog &dialog) { return answerModal(dialog); });
    }
    void TearDown() override
    {
        balldraw::unloadBallDrawConsole();
        balldraw::setConsoleDevicesFactory({});
        balldraw::setWriterLink({});
        core::frmCalculator::setDefaultInstance(nullptr);
        core::setLogOnForm(nullptr);
        core::clearFormsForTests();
        engine::setEngineUi({});
        engine::g_oSocket.reset();
        spokewire::closePool();
        board.reset();
        site.reset();
        platform::setNowSourceForTests({});
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
    }

    static platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
    {
        return e2e::scalar(sql, params);
    }

    // The master station as drawhall starts it on this machine: its row, settings and desktop
    // configuration read at start-up, the site's administrator logged on. Its server calls go to
    // the site's kenohost.
    void startMasterStation()
    {
        core::startup::LoadDesktopConfig();
        long rows = 0;
        core::startup::readStationRow(rows);
        ASSERT_EQ(rows, 1);
        core::startup::readIniSettings();
        // The row names the site's kenohost: a master station reaches its servers from start-up on.
        ASSERT_EQ(core::g_strMTSServer, site->hostName);
        // The administrator logs on at the log-on form, which has the host check the password: the
        // servers take money only from the writer the host checked at the station.
        core::g_intLogonPurpose = 0;
        m_logOn.txtId->setText(QString::fromStdString(m_adminId));
        m_logOn.txtPassword->setText(QString::fromStdString(m_adminPassword));
        m_logOn.cmdEnter_Click();
        ASSERT_EQ(core::g_strLogId, m_adminId) << shown(ui);
        ASSERT_EQ(core::g_intSecurityLevel, 400);
        core::g_fBallDrawRestart = 0;
        core::setLogOnForm(&m_logOn);
        core::frmCalculator::setDefaultInstance(&m_keypad);
        spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
        balldraw::registerBallDrawForms();
        // No blower and no outside keno board at this site: the console's stand-in devices.
        balldraw::setConsoleDevicesFactory({});
        balldraw::WriterLink link;
        link.showWriter = [this] { writer.Show(); };
        balldraw::setWriterLink(link);
        writer.Form_Load();
    }

    // The location's automation as a game manager sets it: a game starts by itself once its time
    // is up, and the board clears 30 seconds into each countdown.
    void automateTheGames()
    {
        balldraw::frmAutomateGame automation;
        automation.Form_Load();
        automation.chkAutoStartGame->setChecked(true);
        automation.txtAutoStartGame->setText("300");
        automation.chkAutoBoardClear->setChecked(true);
        automation.txtAutoBoardClear->setText("30");
        automation.chkAutoBlower->setChecked(false);
        automation.cmdModify->click();
    }

    // The modal screens of the day: the keypad takes the entries waiting for it; the log-on form
    // takes the site administrator's id and password.
    int answerModal(QDialog &dialog)
    {
        if (&dialog == &m_keypad) {
            m_keypad.show();
            while (!m_keypadEntries.empty()) {
                m_keypad.txtInput->setText(QString::fromStdString(m_keypadEntries.front()));
                m_keypadEntries.pop_front();
                m_keypad.cmdEnter_Click();
            }
            m_keypad.hide();
            return 0;
        }
        if (&dialog == &m_logOn) {
            ++m_authorisations;
            m_logOn.txtId->setText(QString::fromStdString(m_adminId));
            m_logOn.txtPassword->setText(QString::fromStdString(m_adminPassword));
            m_logOn.cmdEnter_Click();
            return 0;
        }
        return 0;
    }
    void typeOnKeypad(const std::string &entry) { m_keypadEntries.push_back(entry); }

    balldraw::frmBallDraw &console()
    {
        balldraw::frmBallDraw *shown = balldraw::ballDrawConsole();
        if (!shown)
            throw std::runtime_error("the ball-draw console is not loaded");
        return *shown;
    }
    // The wins the pay calculation left on a ticket ("terminal sequence"), in dollars.
    double winsOf(const std::string &serial)
    {
        const auto blank = serial.find(' ');
        return vb::CDbl(scalar("SELECT COALESCE(SUM(ValueOfTicket), 0) FROM keno_child WHERE TerminalNum = ? AND "
                               "SeqNumber = ?",
                               {std::stol(serial.substr(0, blank)), std::stol(serial.substr(blank + 1))}));
    }
    std::int64_t openGame()
    {
        return scalar("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'").integer();
    }
    std::string drawOf(std::int64_t game)
    {
        return scalar("SELECT BallDrawString FROM keno_ball_draw WHERE absGameNumber = ?", {long(game)}).text();
    }
    long rows(const char *code, std::int64_t game)
    {
        return long(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = ? AND absGameNumber = ?",
                           {std::string(code), long(game)})
                        .integer());
    }

    // The console's timers run on the test's clock: they never fire by themselves (an hour apart),
    // and runOutTheClock ticks each that is running when its time on the test clock comes.
    void takeOverTheConsoleTimers()
    {
        for (QTimer *timer :
             {console().Timer1, console().Timer2, console().tmrClearBoard, console().tmrLastBall, console().tmrCloseGame,
              console().tmrClear})
            timer->setInterval(std::chrono::hours(1));
    }
    // A game's countdown on the console's clock, five seconds a step: the clock's ticks (the board
    // clear 30 seconds in, its page changes), the clear's resends every ten seconds and the last
    // ball's every five. At its end the clock closes the game, which the console then draws
    // (random-number stations) and has verified.
    void runOutTheClock()
    {
        boardCatchesUp();
        waitForTheNextSecond();
        const platform::TimePoint start = m_now;
        for (int second = 5; second <= 305; second += 5) {
            m_now = start + std::chrono::seconds(second);
            m_tick += 5000; // the countdown runs on the steady tick
            if (console().tmrLastBall->isActive())
                console().tmrLastBall_Timer();
            if (second % 10 == 0 && console().tmrClearBoard->isActive())
                console().tmrClearBoard_Timer();
            if (console().Timer1->isActive())
                console().Timer1_Timer();
            // The clock's board clear comes in steps a second apart.
            for (int step = 0; step < 10 && console().tmrClear->isActive(); ++step) {
                platform::sleepMs(1000);
                console().tmrClear_Timer();
            }
            // The close at 00:00 comes in steps a second apart.
            for (int step = 0; step < 10 && console().tmrCloseGame->isActive(); ++step) {
                m_tick += 1000;
                console().tmrCloseGame_Timer();
            }
        }
        m_lastStamp = std::time(nullptr);
        if (core::g_strRng == "1")
            m_ballsForTheBoard += 20;
    }
    // The board shows each ball at its own pace and under the game number it has last been told:
    // before the console tells it another, it has shown every ball sent so far.
    void boardCatchesUp() { board->ballsShown(m_ballsForTheBoard); }
    // kenohost stamps the rows of a close, a verification and a day end to the second of its own
    // clock, and takes rows of one second for one event (a second close within the second of the
    // last is refused). Games at a site lie minutes apart; here the next step waits for the next
    // second.
    void waitForTheNextSecond() const
    {
        while (std::time(nullptr) <= m_lastStamp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The in-process station: this process's writer form, its buttons and its keypad.
    class FormStation : public WriterStation {
    public:
        explicit FormStation(SiteDayTest &day) : m_day(day) {}
        Sale sell(const std::vector<int> &numbers, int games, const std::vector<int> &groups) override
        {
            m_day.ui.clear();
            // A new ticket starts on a clear screen: a failed sale leaves its ticket on it.
            m_day.writer.cmdClearScreen->click();
            if (games != 1) {
                m_day.typeOnKeypad(std::to_string(games));
                core::frmCalculator::Ask(core::kModeNumberOfGames, "Enter Number of Games");
            }
            const std::string before = core::g_strLastTicketNumber;
            if (groups.empty()) {
                click(numbers);
            } else {
                for (const int group : std::set<int>(groups.begin(), groups.end())) {
                    std::vector<int> members;
                    for (std::size_t i = 0; i < numbers.size(); ++i)
                        if (groups[i] == group)
                            members.push_back(numbers[i]);
                    click(members);
                    m_day.writer.cmdGroup->click();
                }
            }
            m_day.writer.cmdPrint->click();
            Sale sale;
            sale.message = shown(m_day.ui);
            sale.sold = sale.message.empty() && core::g_strLastTicketNumber != before;
            if (sale.sold)
                sale.serial = core::g_strLastTicketNumber;
            if (games != 1) {
                m_day.typeOnKeypad("1");
                core::frmCalculator::Ask(core::kModeNumberOfGames, "Enter Number of Games");
            }
            return sale;
        }
        Answer pay(const std::string &serial) override
        {
            m_day.ui.clear();
            m_day.typeOnKeypad(serial);
            m_day.writer.cmdPay->click();
            return answer();
        }
        Answer voidTicket(const std::string &serial) override
        {
            m_day.ui.clear();
            m_day.typeOnKeypad(serial);
            m_day.writer.cmdVoid->click();
            return answer();
        }

    private:
        void click(const std::vector<int> &numbers)
        {
            for (const int number : numbers)
                m_day.writer.numberGrid()->cmdNums[std::size_t(number - 1)]->click();
        }
        Answer answer()
        {
            return {m_day.writer.lblPaidMessage->text().toStdString(), shown(m_day.ui)};
        }
        SiteDayTest &m_day;
    };

    // The day at the site; with killHostMidDay, kenohost is killed while a writer waits for a sale
    // and started again.
    void runTheDay(bool killHostMidDay);

    std::unique_ptr<e2e::SiteUnderTest> site;
    std::unique_ptr<e2e::DisplayBoardProcess> board;
    platform::ScriptedUi ui;
    std::atomic<std::int64_t> m_tick{1'000'000};
    platform::TimePoint m_now;
    std::string m_adminId;
    std::string m_adminPassword;
    int m_programEnds = 0;
    std::time_t m_lastStamp = 0;
    std::size_t m_ballsForTheBoard = 0; // every ball the board was sent so far, each time it was sent
    int m_authorisations = 0;
    core::frmMainMenu m_logOn;
    writer::frmWriter writer;
    writer::WriterKeypadActions m_keypadActions{writer};
    core::frmCalculator m_keypad{m_keypadActions};
    std::deque<std::string> m_keypadEntries;
};

void SiteDayTest::runTheDay(bool killHostMidDay)
{
    // Both kinds of site play the demo games: one unit a way, pay tables for 1 to 10 spots.
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_pay_table WHERE WagerType = 'SK'").integer(), 65);
    ASSERT_NO_FATAL_FAILURE(startMasterStation());
    // The start-up's one notice: the writer is asked to confirm the station's date and time. The
    // writer form listens for board messages at its own address, beside the display board.
    ASSERT_EQ(ui.texts().size(), 1u) << shown(ui);
    EXPECT_EQ(ui.texts()[0].rfind("System Date and Time is", 0), 0u) << shown(ui);
    ui.clear();
    automateTheGames();
    ui.clear();
    writer.cmdBallDraw->click();
    ASSERT_TRUE(ui.texts().empty()) << shown(ui);
    ASSERT_NE(balldraw::ballDrawConsole(), nullptr);
    takeOverTheConsoleTimers();

    // Two writer stations of their own: a writer's, and a game manager's who approves big wins.
    // The master station's writer form sells too.
    const int annTerminal = e2e::addTerminal(m_adminPassword);
    const int megTerminal = e2e::addTerminal(m_adminPassword);
    const std::string annId = e2e::addPerson("ann", "1357", 200);
    const std::string megId = e2e::addPerson("meg", "975310", 300);
    ProcessStation ann(annTerminal, annId, "1357");
    ProcessStation meg(megTerminal, megId, "975310");
    ASSERT_TRUE(ann.loggedOn()) << ann.logOnMessage();
    ASSERT_TRUE(meg.loggedOn()) << meg.logOnMessage();
    FormStation master(*this);

    std::vector<std::string> sold;
    int failedSales = 0;
    const auto sell = [&](WriterStation &station, const std::vector<int> &numbers, int games = 1,
                          const std::vector<int> &groups = {}) {
        const Sale sale = station.sell(numbers, games, groups);
        EXPECT_TRUE(sale.sold) << sale.message;
        if (sale.sold)
            sold.push_back(sale.serial);
        return sale.serial;
    };

    // Game 1: a straight ticket, a way ticket (two groups of two: two 2-spot ways and a 4-spot way),
    // a ticket for three games, and a ticket voided before its game closes.
    const std::int64_t first = openGame();
    ASSERT_GT(first, 0);
    const std::string straight = sell(ann, {4, 9, 33});
    const std::string wayTicket = sell(meg, {41, 42, 43, 44}, 1, {1, 1, 2, 2});
    const std::string multiGame = sell(ann, {10, 20}, 3);
    const std::string voided = sell(master, {80});
    const Answer voiding = master.voidTicket(voided);
    EXPECT_TRUE(voiding.message.empty()) << voiding.message;
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'VT'").integer(), 1);
    sold.erase(std::find(sold.begin(), sold.end(), voided));
    runOutTheClock();
    EXPECT_TRUE(ui.texts().empty()) << shown(ui);

    // Game 2: drawn as game 1 was.
    ASSERT_EQ(openGame(), first + 1);
    const std::string fourSpot = sell(meg, {5, 15, 25, 35});
    if (killHostMidDay) {
        // The host stops answering while it has a sale in hand, and is killed: the writer is told
        // the sale failed. Started again, it serves the rest of the day.
        site->host->freeze();
        std::thread killer([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            site->host->kill();
        });
        const Sale failed = ann.sell({6, 16, 26, 36}, 1, {});
        killer.join();
        EXPECT_FALSE(failed.sold) << failed.serial;
        EXPECT_NE(failed.message.find("The server did not answer"), std::string::npos) << failed.message;
        ++failedSales;
        ASSERT_TRUE(site->startHost());
        sell(ann, {6, 16, 26, 36});
    }
    runOutTheClock();
    EXPECT_TRUE(ui.texts().empty()) << shown(ui);

    // Game 3, drawn by hand: its winners are known before the draw.
    const std::int64_t handGame = openGame();
    ASSERT_EQ(handGame, first + 2);
    const std::string bigWin = sell(ann, {1, 2, 3, 4, 5, 6}); // 6 of 6: $1,600, over the approval limit
    const std::string paidAtOnce = sell(ann, {7, 8, 9});      // 3 of 3: $42
    const std::string paidLate = sell(master, {11, 12});      // 2 of 2: $12
    const std::string editedOut = sell(meg, {13});            // wins until the edit takes 13 out
    const std::string editedIn = sell(meg, {50});             // wins once the edit puts 50 in
    // Three ways at fifty cents a way: 6 + 6 + 60.
    const std::string ways = sell(meg, {1, 2, 3, 4}, 1, {1, 1, 2, 2});
    const std::vector<int> handDraw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 21, 22, 23, 24, 25, 26, 27, 28};
    core::g_strRng = "2"; // the station's draw is the operator's for this game
    runOutTheClock();
    EXPECT_TRUE(ui.texts().empty()) << shown(ui);
    // The VCR program records the draw from here on.
    ASSERT_EQ(core::ADOUtility().ExecuteSQL("UPDATE keno_vcr SET VCRIsOn = 'Y' WHERE GameLocation = ?",
                                            {std::string(kLocation)}),
              0);
    const int authorisationsBefore = m_authorisations;
    for (const int ball : handDraw)
        console().cmdBall[std::size_t(ball - 1)]->click();
    m_ballsForTheBoard += handDraw.size();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kBigWinNotice});
    ui.clear();
    EXPECT_EQ(m_authorisations, authorisationsBefore + 1); // the operator's draw is verified under a log-on
    EXPECT_EQ(ballsOf(drawOf(handGame)), handDraw);
    EXPECT_EQ(rows("VG", handGame), 1);
    EXPECT_DOUBLE_EQ(winsOf(editedOut), 3);
    EXPECT_DOUBLE_EQ(winsOf(editedIn), 0);

    // The draw is edited: ball 13 was misread, 50 was drawn. The recalculation moves the win.
    boardCatchesUp();
    ui.answer(platform::vbNo); // no further ball to edit
    console().mnuEditLastBallDraw->trigger();
    console().cmdBall[12]->click();
    console().cmdBall[49]->click();
    m_ballsForTheBoard += handDraw.size() + 1; // the draw shown again, then the new ball
    ASSERT_FALSE(ui.texts().empty());
    EXPECT_EQ(ui.texts().front(), "You are currently editing a ball draw.  Do you need to edit another ball?");
    EXPECT_EQ(ui.texts().back(), kBigWinNotice);
    ui.clear();
    std::vector<int> editedDraw = handDraw;
    std::replace(editedDraw.begin(), editedDraw.end(), 13, 50);
    EXPECT_EQ(ballsOf(drawOf(handGame)), editedDraw);
    EXPECT_EQ(rows("EG", handGame), 1);
    EXPECT_DOUBLE_EQ(winsOf(editedOut), 0);
    EXPECT_DOUBLE_EQ(winsOf(editedIn), 3);
    core::g_strRng = "1";

    // Paid at once, or told it did not win; the big win is refused the writer and paid at the
    // manager's station once she approved it there.
    EXPECT_EQ(ann.pay(paidAtOnce).paidMessage, "Ticket wins = $42");
    EXPECT_EQ(ann.pay(editedIn).paidMessage, "Ticket wins = $3");
    EXPECT_EQ(meg.pay(ways).paidMessage, "Ticket wins = $72");
    const Answer lost = meg.pay(editedOut);
    EXPECT_EQ(lost.paidMessage.rfind("Ticket wins", 0), std::string::npos) << lost.paidMessage;
    const Answer refused = ann.pay(bigWin);
    EXPECT_EQ(refused.paidMessage, "Ticket is a winner.  Ticket Value = 1600") << refused.message;
    const Answer approved = meg.payWithApproval(bigWin);
    EXPECT_EQ(approved.paidMessage, "Ticket wins = $1600") << approved.message;

    // Games 4 and 5, then the late payment of game 3's last winner.
    for (int game = 4; game <= 5; ++game) {
        SCOPED_TRACE(game);
        ASSERT_EQ(openGame(), first + game - 1);
        ui.clear();
        runOutTheClock();
        EXPECT_TRUE(ui.texts().empty()) << shown(ui);
    }
    EXPECT_EQ(master.pay(paidLate).paidMessage, "Ticket wins = $12");

    // The tickets of the random games are paid for what the pay calculation found, if anything.
    for (const std::string &serial : {straight, wayTicket, multiGame, fourSpot}) {
        SCOPED_TRACE(serial);
        const double wins = winsOf(serial);
        const Answer answer = ann.pay(serial);
        if (wins > 0)
            EXPECT_EQ(answer.paidMessage, "Ticket wins = $" + vb::Trim(vb::Str(wins))) << answer.message;
        else
            EXPECT_EQ(answer.paidMessage.rfind("Ticket wins", 0), std::string::npos) << answer.paidMessage;
    }

    // Every game of the day drawn once with 20 different balls, verified once, and shown on the
    // board ball by ball in the order drawn (the edited game as the edit left it).
    const std::int64_t range = scalar("SELECT GameRange FROM keno_game_config").integer();
    std::map<int, std::vector<int>> drawn;
    for (std::int64_t game = first; game < first + 5; ++game) {
        SCOPED_TRACE(game);
        const auto balls = ballsOf(drawOf(game));
        EXPECT_EQ(balls.size(), 20u);
        EXPECT_EQ(std::set<int>(balls.begin(), balls.end()).size(), 20u);
        EXPECT_EQ(rows("VG", game), 1);
        drawn[int(game % (range + 1))] = balls;
    }
    std::map<int, std::vector<int>> shownOnBoard = board->ballsShown(m_ballsForTheBoard);
    // The edit shows the edited game's draw again, its new ball in place of the one taken out: the
    // board showed the draw as entered, then the new ball.
    const int handShown = int(handGame % (range + 1));
    std::vector<int> firstShown;
    for (const int ball : shownOnBoard[handShown])
        if (std::find(firstShown.begin(), firstShown.end(), ball) == firstShown.end())
            firstShown.push_back(ball);
    std::vector<int> handThenEdit = handDraw;
    handThenEdit.push_back(50);
    EXPECT_EQ(firstShown, handThenEdit) << board->output();
    shownOnBoard.erase(handShown);
    drawn.erase(handShown);
    shownOnBoard.erase(0); // nothing is shown before the first game's number
    EXPECT_EQ(shownOnBoard, drawn) << board->output();

    // What the writers saw is what the site kept: every ticket seen sold is there, and a sale seen
    // failed left nothing behind (the voided ticket stays, marked void).
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent").integer(), long(sold.size()) + 1);
    for (const std::string &serial : sold) {
        const auto blank = serial.find(' ');
        EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent WHERE TerminalNum = ? AND SeqNumber = ?",
                         {std::stol(serial.substr(0, blank)), std::stol(serial.substr(blank + 1))})
                      .integer(),
                  1)
            << serial;
    }
    EXPECT_EQ(failedSales, killHostMidDay ? 1 : 0);
    EXPECT_EQ(joined(e2e::checkBalances()), "") << "before the day end";

    // The day ends through the day-end server and the archive step, and still balances.
    waitForTheNextSecond();
    e2e::DayEndCaller administrator;
    administrator.managerLogId = m_adminId;
    administrator.managerPassword = m_adminPassword;
    EXPECT_EQ(e2e::endTheDay(site->hostName, site->folder(), administrator), "");
    EXPECT_EQ(joined(e2e::checkBalances()), "") << "after the day end";
    // Every line the day's servers printed stands for a row of the day's log: a day without a
    // fault leaves nothing for the day end to name.
    if (!killHostMidDay) {
        EXPECT_EQ(dayEndNotes(site->folder()), "");
    }
    EXPECT_EQ(m_programEnds, 0);
}

// The day: games open on the console's clock and close when their time is up; the console draws
// them with the operating system's generator, one by hand entry, and the pay calculation in
// kenohost verifies each. Straight, way and multi-game tickets are sold at the writer; a ticket is
// voided, the hand-entered draw is edited and recalculated, and the winners are paid: one at once,
// one needing a manager's approval, one late, after later games have run.
TEST_F(SiteDayTest, ADayOfGamesDrawnByTheConsoleAndSettledAtTheWriter)
{
    runTheDay(false);
}

// The same day with kenohost killed once in the middle of it, as a power cut or a crash would.
TEST_F(SiteDayTest, TheDayHoldsWhenKenohostIsKilledMidDay)
{
    runTheDay(true);
}

// The console's timers as they run on a site, on the test's clock: each fires once its interval has
// passed, also inside the waits of another handler, and inside its own handler once that handler
// stopped and started it again (a timer started afresh is a new timer to the event loop).
class ConsoleTimers {
public:
    ConsoleTimers(balldraw::frmBallDraw &console, platform::TimePoint &now) : m_now(now)
    {
        m_timers = {{"Timer1", console.Timer1, [&console] { console.Timer1_Timer(); }, 1},
                    {"Timer2", console.Timer2, [&console] { console.Timer2_Timer(); }, 1},
                    {"tmrClearBoard", console.tmrClearBoard, [&console] { console.tmrClearBoard_Timer(); }, 10},
                    {"tmrLastBall", console.tmrLastBall, [&console] { console.tmrLastBall_Timer(); }, 5},
                    {"tmrCloseGame", console.tmrCloseGame, [&console] { console.tmrCloseGame_Timer(); }, 1},
                    {"tmrClear", console.tmrClear, [&console] { console.tmrClear_Timer(); }, 1}};
    }
    void fireThoseDue()
    {
        for (Timer &t : m_timers) {
            if (!t.timer->isActive()) {
                t.startedAs = -1;
                continue;
            }
            const int id = t.timer->timerId();
            if (id != t.startedAs) {
                t.startedAs = id;
                t.due = m_now + std::chrono::seconds(t.seconds);
                continue;
            }
            if (m_now < t.due || t.runningAs == id)
                continue;
            t.due = m_now + std::chrono::seconds(t.seconds);
            const int outer = std::exchange(t.runningAs, id);
            // A handler's error that reached the event loop would end the program.
            try {
                t.fire();
            } catch (const std::exception &error) {
                ADD_FAILURE() << t.name << ": " << error.what();
            }
            t.runningAs = outer;
        }
    }

private:
    struct Timer {
        const char *name;
        QTimer *timer;
        std::function<void()> fire;
        int seconds;
        int startedAs = -1;
        int runningAs = -1;
        platform::TimePoint due{};
    };
    platform::TimePoint &m_now;
    std::vector<Timer> m_timers;
};

// Three whole games run by the master station's console on its own clock, on a site whose boards
// clear as the next game's clock starts (a new site's AutoBoardClear): each game opens, sells,
// closes at 00:00, is drawn by random numbers and verified, and the next one opens. The display
// board, a process of its own, gets only the console's texts. After every text it showed each ball
// under the game it was drawn for and in its place in the draw, showed balls one by one only while
// a closed game was drawn (never while a game sold or its results stood), and went from game to
// game and from open to closed to results in order, never back to a game it had left.
// After every running clock the board showed the game on sale open under its number, or the last
// game's draw or results under the last game's own number.
TEST_F(SiteDayTest, TheBoardShowsEachOfThreeGamesUnderItsOwnNumberInOrder)
{
    // The board and the console both run four times their usual pace: the board falls behind the
    // console as it does at its usual pace, and the board's part of the day takes a quarter of the time.
    constexpr int kPace = 4;
    ASSERT_TRUE(board->restartAtPace(100 / kPace)) << board->problem() << "\n" << board->output();
    // Each game sells for two minutes, not a site's five: the clock's texts of a countdown (the
    // clear's announcement 45 seconds after the clear among them) all come within two minutes, and
    // the board shows a draw in less than one. The station reads the least selling time at its start.
    const std::string location(kLocation);
    ASSERT_EQ(core::ADOUtility().ExecuteSQL("UPDATE keno_game_config SET MinGameTimeOpen = 120 WHERE GameLocation = ?",
                                            {location}),
              0);
    ASSERT_NO_FATAL_FAILURE(startMasterStation());
    ui.clear();
    automateTheGames();
    ASSERT_EQ(core::ADOUtility().ExecuteSQL(
                  "UPDATE keno_game_config SET AutoBoardClear = 0, AutoStart = 120 WHERE GameLocation = ?", {location}),
              0);
    ui.clear();
    writer.cmdBallDraw->click();
    ASSERT_TRUE(ui.texts().empty()) << shown(ui);
    const std::int64_t first = openGame();
    ASSERT_GT(first, 0);
    ASSERT_EQ(core::g_strRng, "1");
    takeOverTheConsoleTimers();
    ConsoleTimers timers(console(), m_now);
    // A second of the console's waits passes in a twentieth of it at the board's usual pace: the
    // board keeps its own pace, so it is still showing a draw when the console has verified it and
    // cleared for the next game.
    platform::setSleeperForTests([this, &timers](std::int64_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / (20 * kPace)));
        m_tick += std::max<std::int64_t>(ms, 1);
        m_now += std::chrono::milliseconds(ms);
        timers.fireThoseDue();
    });
    const auto runFor = [](int seconds) {
        for (int s = 0; s < seconds; ++s)
            platform::sleepMs(1000);
    };
    // A game sells for minutes and a board shows a draw in about half a minute: at a site the board
    // has shown the last draw before the next game closes. Here the console's minutes pass in
    // seconds and the board's pace is the machine's, so ten seconds before each close the console
    // waits for the board as a site's minutes do; the clear, the repeats of the last draw and
    // the next game's clock still reach the board while it shows the draw.
    const auto ballsDrawn = [&] { return 20 * (rows("VG", first) + rows("VG", first + 1) + rows("VG", first + 2)); };
    for (int s = 0; s < 2000 && rows("VG", first + 2) == 0; ++s) {
        if (console().lblTime->text() == "00:10" && ballsDrawn() > 0)
            board->ballsShown(std::size_t(ballsDrawn()));
        runFor(1);
    }
    ASSERT_EQ(rows("VG", first + 2), 1) << shown(ui);
    // The repeats of the last draw and of the clear go on for half a minute into the next sale.
    runFor(40);
    EXPECT_TRUE(ui.texts().empty()) << shown(ui);
    board->ballsShown(60);

    const std::int64_t range = scalar("SELECT GameRange FROM keno_game_config").integer();
    std::map<int, std::vector<int>> drawn;
    for (std::int64_t game = first; game < first + 3; ++game)
        drawn[int(game % (range + 1))] = ballsOf(drawOf(game));
    const int next = int((first + 3) % (range + 1));
    // The texts that waited behind the last ball run once it is shown: the last game's results,
    // then the clear for the game on sale.
    const std::string nextOpen = "Game " + std::to_string(next) + " Open";
    const auto lastState = [this] {
        std::string state;
        for (const auto &[action, data] : board->log())
            if (action == "STATE")
                state = data;
        return state;
    };
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         lastState() != nextOpen && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    static const std::regex stateRow("Game ([0-9]*) (Open|Closed|Editing Game|Results)");
    static const std::regex ballRow("Game ([0-9]+) ball ([0-9]+): ([0-9]+)");
    static const std::regex runningClock("TM;([0-9]{2}:[0-9]{2});~;~!");
    static const std::regex closeText("GC;([0-9]+);([0-9]+);~!");
    const std::map<std::string, int> order = {{"Open", 0}, {"Closed", 1}, {"Results", 2}};
    int game = 0;
    std::string word;
    std::string lastText = "(none)";
    int onSale = int(first % (range + 1)); // the game the console sells, as its texts tell it
    int clocks = 0;
    std::map<int, std::vector<int>> shownOnBoard;
    std::map<int, std::set<std::string>> statesOf;
    const std::string log = board->output();
    for (const auto &[action, data] : board->log()) {
        std::smatch match;
        if (action == "RECEIVE") {
            lastText = data;
            if (std::regex_match(data, match, closeText))
                onSale = std::stoi(match[2].str());
            // A running clock is the game on sale's: the board shows it open under that game's
            // number, or still the last game's draw or results under the last game's own number,
            // never the clock under another game's number as if that game sold.
            if (std::regex_match(data, match, runningClock) && match[1].str() != "00:00" && game != 0) {
                ++clocks;
                if (word == "Open")
                    EXPECT_EQ(game, onSale) << data << " while the board showed game " << game << "\n" << log;
                else
                    EXPECT_LT(game, onSale) << data << " while the board showed game " << game << " " << word << "\n"
                                            << log;
            }
        } else if (action == "STATE") {
            ASSERT_TRUE(std::regex_match(data, match, stateRow)) << data << "\n" << log;
            // A board just started knows no game yet: it shows no ball until told one.
            if (match[1].length() == 0)
                continue;
            const int shows = std::stoi(match[1].str());
            ASSERT_TRUE(order.contains(match[2].str())) << data << " after " << lastText << "\n" << log;
            // Forward only: a later game, or a later state of the same game.
            if (game != 0) {
                EXPECT_GE(shows, game) << data << " after " << lastText << "\n" << log;
                if (shows == game) {
                    EXPECT_GE(order.at(match[2].str()), order.at(word)) << data << " after " << lastText << "\n" << log;
                }
            }
            game = shows;
            word = match[2].str();
            statesOf[game].insert(word);
        } else if (action == "SHOWN") {
            ASSERT_TRUE(std::regex_match(data, match, ballRow)) << data << "\n" << log;
            const int ballGame = std::stoi(match[1].str());
            const std::size_t position = std::stoul(match[2].str());
            const int ball = std::stoi(match[3].str());
            EXPECT_EQ(ballGame, game) << data << " while the board showed game " << game << "\n" << log;
            EXPECT_EQ(word, "Closed") << data << " after " << lastText << "\n" << log;
            ASSERT_TRUE(drawn.contains(ballGame)) << data << "\n" << log;
            ASSERT_GE(position, 1u);
            ASSERT_LE(position, 20u);
            EXPECT_EQ(ball, drawn[ballGame][position - 1]) << data << "\n" << log;
            shownOnBoard[ballGame].push_back(ball);
        }
    }
    EXPECT_EQ(shownOnBoard, drawn) << log;
    for (const auto &[number, balls] : drawn)
        EXPECT_EQ(statesOf[number], (std::set<std::string>{"Open", "Closed", "Results"})) << number << "\n" << log;
    EXPECT_EQ(game, next) << log;
    EXPECT_EQ(word, "Open") << log;
    EXPECT_EQ(onSale, next) << log;
    EXPECT_GT(clocks, 3 * 60) << log; // every game's countdown was seen
}

} // namespace
