/*
 * Runs the operator's ball draw console: it builds the window, loads the location's game settings
 * and open game, connects the display boards and starts the countdown. The form registry at the
 * end keeps one console in a slot, creates it, runs Form_Load and then shows it, or drops it when
 * the load asks for that. Form_Load either resumes an unfinished draw or starts the clock for the
 * open game. State is shared through m_s, the core globals and the global board socket, which
 * Form_Load creates and Form_Unload releases. An old console must therefore be unloaded before a
 * new one loads.
 */
#include "frmBallDraw.h"

#include "ClickQueue.h"
#include "ConsoleTexts.h"
#include "GameClock.h"
#include "GameQueries.h"
#include "StationCommands.h"
#include "WriterLink.h"

#include <engine/EngineSettings.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/KenoCodes.h>
#include <core/screens/KeypadGlobals.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <core/rules/DayEndNotice.h>
#include <core/screens/FormRegistry.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <syslog.h>

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cctype>

namespace balldraw {

namespace {

// Any non-zero number counts as true, so a stored -1 and a stored 1 read alike.
bool flag(const platform::Recordset &rs, const char *column) { return vb::CInt(rs.field(column)) != 0; }

} // namespace

std::string location() { return vb::Trim(core::g_strGameLocation); }

// The result is 16 bits wide, so the terminal number has to fit that range.
std::int16_t terminalNumber() { return vb::CInt(vb::Val(vb::Trim(core::g_strTerminalNum))); }

// The global range wins when it is set; otherwise the range that Form_Load took from the game
// configuration is used.
int gameRange()
{
    return core::g_intGameRange > 0 ? core::g_intGameRange : consoleState().m_intGameRange;
}

frmBallDraw::frmBallDraw(QWidget *parent)
    : QMainWindow(parent)
    , m_s(consoleState())
    , m_comm1(std::make_unique<platform::SerialPort>())
    , m_comm2(std::make_unique<platform::SerialPort>())
{
    setObjectName("frmBallDraw");
    setWindowTitle("Ball Draw");
    buildControls();
    // The devices are handed this console, so its controls and both ports must exist by now. The
    // signal is connected last because its handler goes straight through m_devices.
    m_devices = createConsoleDevices(*this);
    connect(m_comm1.get(), &platform::SerialPort::received, this, [this] { m_devices->MSComm1_OnComm(); });
}

// Covers a console that is destroyed without having been unloaded; after an earlier Form_Unload
// nothing is done twice.
frmBallDraw::~frmBallDraw()
{
    if (!m_unloaded)
        Form_Unload();
}

// Creates and wires every control, but starts no timer: the intervals are set here and the timers
// are started elsewhere. The widgets have Qt parents, which delete them with the window.
void frmBallDraw::buildControls()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    setStyleSheet("QWidget { font-size: 14pt; } QPushButton { min-height: 48px; }");

    auto button = [central](const char *caption) { return new QPushButton(caption, central); };
    cmdWriter = button("Writer Station");
    cmdAuto = button("Auto Ball Draw");
    cmdClear = button("Clear Board");
    cmdCloseGame = button("Close Game");
    cmdConnect = button("Connect");
    Command1 = button("Command1");
    Command2 = button("Command2");
    // The hidden buttons are still connected below, so a click made from code reaches their
    // handlers.
    for (QPushButton *hidden : {cmdClear, cmdConnect, Command1, Command2})
        hidden->setVisible(false);
    lblGameStatus = new QLabel("Game Status", central);
    Label1 = new QLabel("Ball Count:", central);
    lblBallCount = new QLabel("0", central);
    lblGameNumber = new QLabel("Game #", central);
    lblGame = new QLabel("0", central);
    lblTime = new QLabel("00:00", central);
    lblTime->setStyleSheet("font-size: 28pt; font-weight: bold;");

    auto *drawRow = new QHBoxLayout;
    drawRow->setSpacing(4);
    for (int i = 0; i < 20; ++i) {
        lblBall[i] = new QLabel("", central);
        lblBall[i]->setFixedSize(36, 36);
        lblBall[i]->setAlignment(Qt::AlignCenter);
        lblBall[i]->setStyleSheet("border: 1px solid gray; font-size: 14pt;");
        drawRow->addWidget(lblBall[i]);
        // The clock goes in after the tenth label (i = 9), leaving ten drawn balls on each side of
        // it.
        if (i == 9)
            drawRow->addWidget(lblTime);
    }

    // Balls 1-40 above balls 41-80, a wider gap between the halves.
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < 80; ++i) {
        // Indexes run from 0 and captions from 1: index 0 is ball 1. The click handler is given
        // the index, not the ball number.
        cmdBall[i] = new QPushButton(QString::fromStdString(" " + std::to_string(i + 1)), central);
        cmdBall[i]->setFixedSize(62, 62);
        const int row = i / 10;
        // Ball 40 (i = 39) is in row 3. Ball 41 (i = 40) works out as row 4 and is moved to row 5,
        // so grid row 4 stays empty and forms the gap.
        grid->addWidget(cmdBall[i], row < 4 ? row : row + 1, i % 10);
        connect(cmdBall[i], &QPushButton::clicked, this, [this, i] { cmdBall_Click(i); });
        setBallColor(i, kButtonFace);
    }
    grid->setRowMinimumHeight(4, 20);

    auto *panel = new QVBoxLayout;
    panel->addWidget(lblGameNumber);
    panel->addWidget(lblGame);
    panel->addWidget(Label1);
    panel->addWidget(lblBallCount);
    panel->addWidget(lblGameStatus);
    panel->addStretch(1);
    panel->addWidget(cmdAuto);
    panel->addWidget(cmdCloseGame);
    panel->addWidget(cmdWriter);

    auto *body = new QHBoxLayout;
    body->addLayout(grid);
    body->addLayout(panel);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(drawRow);
    layout->addLayout(body);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    tmrClearBoard = new QTimer(this);
    tmrClearBoard->setInterval(10000);
    tmrLastBall = new QTimer(this);
    tmrLastBall->setInterval(5000);
    tmrCloseGame = new QTimer(this);
    tmrCloseGame->setInterval(1000);
    tmrClear = new QTimer(this);
    tmrClear->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmBallDraw::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmBallDraw::Timer2_Timer);
    connect(tmrClearBoard, &QTimer::timeout, this, &frmBallDraw::tmrClearBoard_Timer);
    connect(tmrLastBall, &QTimer::timeout, this, &frmBallDraw::tmrLastBall_Timer);
    connect(tmrCloseGame, &QTimer::timeout, this, &frmBallDraw::tmrCloseGame_Timer);
    connect(tmrClear, &QTimer::timeout, this, &frmBallDraw::tmrClear_Timer);

    connect(cmdWriter, &QPushButton::clicked, this, &frmBallDraw::cmdWriter_Click);
    connect(cmdAuto, &QPushButton::clicked, this, &frmBallDraw::cmdAuto_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmBallDraw::cmdClear_Click);
    connect(cmdCloseGame, &QPushButton::clicked, this, &frmBallDraw::cmdCloseGame_Click);
    connect(cmdConnect, &QPushButton::clicked, this, &frmBallDraw::cmdConnect_Click);
    connect(Command1, &QPushButton::clicked, this, &frmBallDraw::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmBallDraw::Command2_Click);

    mnuEditBallDraw = menuBar()->addMenu("&Admin");
    mnuEditLastBallDraw = mnuEditBallDraw->addAction("EditLastBallDraw");
    mnuStartBallBlower = mnuEditBallDraw->addAction("StartBallBlower");
    mnuDisplayLastGame = mnuEditBallDraw->addAction("DisplayLastGame");
    mnuEnableScreen = mnuEditBallDraw->addAction("EnableScreen");
    mnuAdminb1 = mnuEditBallDraw->addAction("b1");
    mnuAdminb2 = mnuEditBallDraw->addAction("b2");
    mnuAdminb3 = mnuEditBallDraw->addAction("b3");
    mnuAdminb4 = mnuEditBallDraw->addAction("b4");
    for (QAction *spacer : {mnuAdminb1, mnuAdminb2, mnuAdminb3})
        spacer->setVisible(false);
    connect(mnuEditLastBallDraw, &QAction::triggered, this, &frmBallDraw::mnuEditLastBallDraw_Click);
    connect(mnuStartBallBlower, &QAction::triggered, this, &frmBallDraw::mnuStartBallBlower_Click);
    connect(mnuDisplayLastGame, &QAction::triggered, this, &frmBallDraw::mnuDisplayLastGame_Click);
    connect(mnuEnableScreen, &QAction::triggered, this, &frmBallDraw::mnuEnableScreen_Click);
}

// The color is remembered as a number beside the style sheet. Only the drawn color paints a
// background; any other value gives the plain button. An index out of range throws at the first
// line, before a button is touched.
void frmBallDraw::setBallColor(int index, long color)
{
    m_ballColor.at(static_cast<std::size_t>(index)) = color;
    cmdBall[index]->setStyleSheet(color == kDrawnColor ? "background-color: rgb(255, 0, 0); font-size: 18pt;"
                                                       : "font-size: 18pt;");
}

// The contents and the menu are disabled, not the window itself.
void frmBallDraw::setFormEnabled(bool enabled)
{
    centralWidget()->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void frmBallDraw::setBusyPointer(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmBallDraw::showError(const platform::ComError &error, const std::string &title)
{
    platform::MsgBox(signedText(error.number()) + " " + error.description(), platform::vbOKOnly, title);
}

// Called for failures caught as std::exception. One that is really a ComError keeps its own number
// and description; the rest have no number and are shown under 5.
void frmBallDraw::showError(const std::exception &error, const std::string &title)
{
    if (const auto *com = dynamic_cast<const platform::ComError *>(&error))
        return showError(*com, title);
    platform::MsgBox(signedText(5) + " " + error.what(), platform::vbOKOnly, title);
}

// There is no socket before Form_Load creates it or after Form_Unload releases it. That case is
// raised as an error rather than followed as a null pointer, so callers must be ready to catch it.
void frmBallDraw::sendBoard(const std::string &message)
{
    if (!engine::g_oSocket)
        throw platform::ComError(91, "frmBallDraw", "Object variable or With block variable not set");
    engine::g_oSocket->SendData(message);
}

// Starting a QTimer that already runs restarts its interval, so enabling gives both timers a fresh
// full second.
void frmBallDraw::setClockTimers(bool enabled)
{
    for (QTimer *timer : {Timer1, Timer2}) {
        if (enabled)
            timer->start();
        else
            timer->stop();
    }
}

void frmBallDraw::startTheClock()
{
    // A game whose sale stopped when its time ran out (the console started again, or connected
    // again, before its close) sells again for the clock that starts now. The server keeps the
    // clock's end and stops the sale there itself: the console's own stop may come late.
    std::string failure;
    // Worked out once and given to both the server and the console, so that both count the same
    // length.
    const int seconds = countdownSeconds(core::g_intAutoStart, core::g_intMinGameTimeOpen);
    // A failure here is logged and the console's clock starts all the same.
    if (!startGameClock(location(), seconds, failure))
        syslog(LOG_ERR, "drawhall: the open game was not set to sell again for its new clock: %s", failure.c_str());
    startClock(m_s, platform::tickMs(), seconds, core::g_intAutoBoardClear);
}

// --- start-up, unload and navigation

void frmBallDraw::Form_Load()
{
    // These two flags decide the end of the load. Without success the operator is logged out; with
    // unload the registry drops the console after this method returns. The body is a lambda so
    // that its early returns still pass through those closing steps.
    bool success = false;
    bool unload = false;
    m_unloaded = false;
    try {
        [&] {
            m_s.m_fFirstClearAfterLoad = false;
            m_s.m_fClearSent = m_s.m_fPg1Sent = m_s.m_fPg2Sent = false;
            m_s.m_fSkipFirstPg1 = true;
            m_s.m_intLastBallResends = 0;
            m_s.m_fMidnightShift = false;
            m_s.m_fBoardClearedByClock = false;

            // The second port is opened before success is set, so an error thrown here ends in a
            // logout, not in a console without its board.
            if (vb::Trim(core::g_strVexaBoard) == "Y") {
                platform::MsgBox("Is the Vexa Keno Board plugged into comm port " + signedText(core::g_intVexaPort) + "?");
                MSComm2().setCommPort(core::g_intVexaPort);
                MSComm2().setSettings("9600,N,8,1");
                MSComm2().setPortOpen(true);
            }
            core::g_fNoReadPending = false;
            m_s.m_lngBlowerDrawNumber = 0;

            const std::string ini = core::iniFile().string();
            core::g_strBallDrawDebugPath = core::siteFolderSetting("BallDrawDebugPath", "debug");
            std::string debug = vb::Trim(core::ReadIniValue(ini, "General", "BallDrawDebug", "false"));
            for (char &c : debug)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // "TRUE", "true" and "1" turn debugging on; "false" and "0" leave it off.
            core::g_fBallDrawDebug = debug == "true" || (vb::Val(debug) != 0);
            core::g_intMemoryCheckPercentage =
                vb::CInt(vb::Val(core::ReadIniValue(ini, "General", "MemoryCheckPercentage", "0")));

            m_s.m_intSegmentCode = {63, 6, 91, 79, 102, 109, 124, 7, 127, 103, 0};
            m_s.m_fConsoleLoaded = false;
            m_s.m_fVerifyLogonRequired = false;
            core::g_intRngSequenceStart = 1;

            // What the engine takes from this station, and how it speaks to the operator.
            engine::StationSettings &settings = engine::stationSettings();
            settings.ballDrawDebug = core::g_fBallDrawDebug;
            settings.ballDrawDebugPath = core::g_strBallDrawDebugPath;
            settings.useHostName = core::g_fUseHostName;
            settings.standalone = core::g_strStandalone;
            settings.numOfMonitors = core::g_intNumOfMonitors;
            // The server name is looked up at each call, not copied, so a later change of the
            // global is seen. The same holds for the recorder object created below.
            settings.server = [] { return core::g_strMTSServer; };
            if (writerLink().receive)
                settings.localLink = writerLink().receive; // else the link the writer station set stays
            engine::setEngineUi({[](const std::string &text) { platform::MsgBox(text); }, [] { core::EndProgram(); }});

            // This variable has the same name as the namespace. Names before :: are looked up
            // among namespaces and types only, so engine::g_oSocket below still means the
            // namespace.
            engine::clsMain engine;
            m_oVCR = std::make_unique<core::clsVCR>(core::Deliverable::drawhall, [] { return core::g_strMTSServer; });
            engine::g_oSocket = std::make_shared<engine::clsSocket>();
            // From here on an exception is shown but does not log the operator out; only a failed
            // recorder update sets this back to false.
            success = true;

            platform::Recordset config = engine.PopulateGameConfig(location());
            // Without exactly one row the settings already held stay in force. If they give no
            // balls per game, the check further down stops the load.
            if (config.eof() || config.RecordCount() != 1) {
                platform::MsgBox(std::string("pubPopulateGameConfig must return one and only one row.")
                                 + "  Check game configuration for this location.");
            } else {
                core::g_intAutoStart = vb::CInt(config.field("AutoStart"));
                core::g_intAutoClose = vb::CInt(config.field("AutoClose"));
                core::g_intAutoBoardClear = vb::CInt(config.field("AutoBoardClear"));
                m_s.m_intBallsDrawnPerGame = vb::CInt(config.field("BallsDrawnPerGame"));
                m_s.m_intGameRange = vb::CInt(config.field("GameRange"));
                // Held as the Automate Game screen saves it: a new site's 0 is no blower, as 2 is.
                core::g_strAutoGame = core::blowerDraws(vb::CStr(config.field("AutoGame"))) ? "1" : "2";
                // A blower location cannot also draw at random: later tests for "1" in g_strRng
                // must fail here, or the start-up would take the random path.
                if (core::g_strAutoGame == "1")
                    core::g_strRng = "2";
                settings.ballsDrawnPerGame = m_s.m_intBallsDrawnPerGame;
            }
            // Also catches a missing configuration row when no earlier value is held.
            if (m_s.m_intBallsDrawnPerGame == 0)
                throw platform::ComError(5, "frmBallDraw.Form_Load",
                                         "The game configuration of this location gives no balls per game.");

            // Read before SetParam rewrites this state: the saved ball count and draw string are
            // needed below to carry an unfinished draw over.
            const platform::Recordset row = engine.GetParam(location());
            const std::int64_t rowGame = vb::CLng(row.field("intGameNumber"));
            const int rowRange = vb::CInt(row.field("intGameRange"));

            const platform::Recordset open = engine.GetGameInfo(location());
            std::int64_t a = 0;
            // With two open games there is no telling which one to draw, so the console is not
            // kept.
            if (open.RecordCount() > 1) {
                platform::MsgBox("There is more than one game open for this location.  Contact your Game Manager. ");
                unload = true;
                return;
            }
            if (open.RecordCount() == 1) {
                a = vb::CLng(open.field("absGameNumber"));
            } else {
                // With no game open, one is inserted and its absolute number comes back; the two
                // negative values checked below are failures, not game numbers.
                a = engine.pubInsertBallDrawString(terminalNumber(), location());
                if (a == -999) {
                    platform::MsgBox(std::string("Game already open for suggested next game.  Cannot have two games open. ")
                                     + "  Try to restart game again.  Should the error repeat itself, contact the "
                                     + " system administrator.");
                    unload = true;
                    return;
                }
                if (a == -1) {
                    platform::MsgBox(std::string("There is no game open for this location. ")
                                     + " An attempt was made to open a game but failed. "
                                     + " Contact System Administrator. ");
                    return;
                }
            }

            // Shown numbers are remainders by range + 1, and absolute numbers with remainder 0 are
            // skipped. With a range of 999, game 1001 shows as 1; the one before it is 999, since
            // 1000 would show as 0. Game 1002 simply follows 1001.
            const std::int64_t r = a % (m_s.m_intGameRange + 1);
            const std::int64_t previous = r == 1 ? a - 2 : a - 1;
            // A game before the open one that was never played (a new site's first start) has no
            // draw to complete: taken as unverified, its missing draw would go into the open game.
            m_s.m_fLastGameVerified = !gameExists(previous, location())
                || engine.CheckGameVerification(core::g_strGameLocation, static_cast<std::int32_t>(previous));
            platform::processEvents();

            const bool verified = m_s.m_fLastGameVerified;
            // When the previous game is verified, the state is emptied and points at the open
            // game. When it is not, the state keeps the saved balls and points at the previous
            // game, so that its draw can be finished. Flags are stored as -1 and 0.
            engine.SetParam(flag(row, "fEdit") ? -1 : 0, m_s.m_fReset ? -1 : 0,
                            verified ? 0 : vb::CInt(row.field("intBallCount")),
                            verified ? std::string() : vb::CStr(row.field("strBallDrawString")),
                            vb::CInt(row.field("intSelected")), vb::CInt(row.field("intMinGameTime")), 0,
                            platform::Variant(0), static_cast<std::int32_t>(verified ? a : previous), 1,
                            core::g_strGameLocation, std::to_string(terminalNumber()), core::g_strLogId,
                            m_s.m_intBallsDrawnPerGame, m_s.m_intGameRange);

            // The controls and timers are held off while the load decides between resuming a draw
            // and opening the sale; a tick during a message box could otherwise act on a
            // half-loaded game.
            cmdClear->setEnabled(false);
            DisableAll();
            setClockTimers(false);
            // The console's own count only: the server's end of sale is set when the open game's
            // clock starts for the players (below, or at the resumed draw's verification). Set
            // now, it would stop the sale while a resumed draw holds the clock.
            startClock(m_s, platform::tickMs(), countdownSeconds(core::g_intAutoStart, core::g_intMinGameTimeOpen),
                       core::g_intAutoBoardClear);

            lblGame->setText(QString::number(rowGame % (m_s.m_intGameRange + 1)));
            m_s.m_intBallCount = 0;
            for (int i = 0; i < 80; ++i)
                cmdBall[i]->setText(QString::fromStdString(" " + std::to_string(i + 1)));
            m_s.emptyClickQueue();
            m_s.m_intEditedBall = 0;

            // The sockets are connected under the game's shown number, so the saved absolute
            // number is reduced first: 1001 with a range of 999 connects as game 1.
            const auto connectAndClear = [&] {
                engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(rowGame % (rowRange + 1)),
                                                  core::g_strGameLocation);
                clearAtLoad();
            };
            const bool randomStation = core::g_strRng == "1" && core::g_strAutoGame != "1";
            if (!verified) {
                m_s.m_fFirstClearAfterLoad = true;
                // After a restart from Command2_Click the flag is 1 and this part is skipped: the
                // boards are neither reconnected here nor cleared, and the recorder status is left
                // as it was.
                if (core::g_fBallDrawRestart == 0) {
                    connectAndClear();
                    if (!randomStation && !m_oVCR->updateVCRShouldBeOnStatus("Y", core::g_strGameLocation)) {
                        platform::MsgBox(kVcrUpdateFailed);
                        success = false;
                        return;
                    }
                }
                ResumeOpenGame();
                // Resuming can end the program; the remaining steps must then not run, and the
                // closing check does not log out a second time.
                if (core::programEnding())
                    return;
                // A draw the start-up finished (a random draw, a blower draw taken up) was verified,
                // and its verification started the clock for the next game: it runs on. A draw
                // still to be finished starts the clock at its verification.
                setClockTimers(core::g_strRng == "1"
                               || engine.CheckGameVerification(core::g_strGameLocation,
                                                               static_cast<std::int32_t>(previous)));
            } else {
                connectAndClear();
                // The boards say the game is open once the clear is done: it sells from then on.
                startTheClock();
            }

            if (core::g_intNumOfMonitors == 2)
                move(0, 805); // the second screen
            else
                setWindowState(windowState() | Qt::WindowMaximized);

            // Edits are for operator-clicked draws only: the blower and the random draw verify
            // what they drew themselves. Its click still asks for an administrator.
            mnuEditLastBallDraw->setEnabled(core::g_strAutoGame == "2" && core::g_strRng != "1");
            m_s.m_fEditing = false;
            m_s.m_fConsoleLoaded = true;
            // Left at 1, the flag would make the registry unload this running console the next
            // time it is shown, and the next load would skip the connect and clear.
            core::g_fBallDrawRestart = 0;
        }();
    } catch (const std::exception &error) {
        showError(error);
    }
    if (!success && !core::programEnding())
        LogoutAndEnd();
    // Only noted here: the console cannot be destroyed inside its own load. The registry reads the
    // flag once Form_Load has returned.
    if (unload)
        m_unloadRequested = true;
    // Runs on every way out of the load, so Close Game starts disabled even after a failure.
    cmdCloseGame->setEnabled(false);
}

// Reached from the registry, the logout, unloadBallDrawConsole and the destructor, so a second
// call returns at once. Timers stop first, so that no tick finds the recorder or socket gone.
// Exceptions from the socket and ports are swallowed because one leaving the destructor would end
// the program, and one failing port must not keep the other open.
void frmBallDraw::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    setClockTimers(false);
    tmrClearBoard->stop();
    tmrLastBall->stop();
    tmrCloseGame->stop();
    m_closeStep = 0;
    cancelClear();
    try {
        if (engine::g_oSocket)
            engine::g_oSocket->Disconnect();
    } catch (...) {
    }
    m_oVCR.reset();
    engine::g_oSocket.reset();
    for (platform::SerialPort *port : {m_comm1.get(), m_comm2.get()}) {
        try {
            if (port->portOpen())
                port->setPortOpen(false);
        } catch (...) {
        }
    }
}

// The console is hidden, not unloaded: timers that are running go on, and so does the game's
// countdown. Showing it again through the registry finds the same console.
void frmBallDraw::cmdWriter_Click()
{
    hide();
    core::g_fBallDrawShown = false;
    if (writerLink().showWriter)
        writerLink().showWriter();
    else
        core::ShowWriterStation();
}

// The console is unloaded only when the logout reports that it went through; otherwise it keeps
// its socket and timers.
void frmBallDraw::LogoutAndEnd()
{
    if (core::LogOutAndEnd())
        Form_Unload();
}

// Leaves the boards' current connection and joins again under the last verified game's shown
// number before sending, with a one-second wait after each of the two steps. The order matters:
// sent earlier, the message would go out under the game now open.
void frmBallDraw::mnuDisplayLastGame_Click()
{
    engine::g_oSocket->Disconnect();
    core::WaitSecs(1);
    const std::int64_t game = GetLastVerifiedGame();
    engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(displayedGame(game, core::g_intGameRange)),
                                      core::g_strGameLocation);
    core::WaitSecs(1);
    sendBoard("LB;~;20;~!");
}

void frmBallDraw::mnuEnableScreen_Click()
{
    EnableWriterAndAuto();
}

void frmBallDraw::mnuStartBallBlower_Click()
{
    m_devices->mnuStartBallBlower_Click();
}

// Reconnects under the game number held in the saved state and, unless a close is under way,
// starts a full new countdown.
void frmBallDraw::cmdConnect_Click()
{
    try {
        const platform::Recordset row = engine::clsMain().GetParam(location());
        engine::g_oSocket->ConnectSockets(
            static_cast<std::int32_t>(vb::CLng(row.field("intGameNumber")) % (m_s.m_intGameRange + 1)), location());
        // A close under way (its steps after 00:00, or the close itself up to its draw) keeps the clock
        // and the buttons it set: the game's time ran out, so a new clock would sell it again after
        // its sale stopped, and Close Game or the clock would close it a second time.
        if (m_closeStep != 0 || m_closing)
            return;
        cmdClear->setEnabled(true);
        cmdCloseGame->setEnabled(false);
        lblGameStatus->setText("Connected");
        setClockTimers(true);
        startTheClock();
    } catch (const std::exception &error) {
        showError(error, "cmdConnect");
    }
}

void frmBallDraw::Command1_Click()
{
    try {
        MSComm2().setPortOpen(false);
    } catch (const platform::ComError &error) {
        // A port that was not open is already in the state wanted here, so that error is passed
        // over. Opening is tried whatever the close did.
        if (error.number() != platform::kSerialNotOpen)
            showError(error);
    }
    try {
        MSComm2().setPortOpen(true);
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmBallDraw::Command2_Click()
{
    try {
        // Must be set before ShowForm: the registry reads it to replace the loaded console instead
        // of just raising it, and the new load reads it to skip the connect and clear.
        core::g_fBallDrawRestart = 1;
        if (writerLink().reloadForRestart)
            writerLink().reloadForRestart();
        // The registry's show unloads this console and loads a fresh one, whose start-up resumes
        // the game where the engine state left it.
        core::ShowForm("frmBallDraw");
    } catch (const std::exception &error) {
        showError(error);
    }
}

// --- game queries

std::int64_t frmBallDraw::GetLastVerifiedGame()
{
    // The balldraw:: prefix is needed because the plain name would find this method itself. A
    // failure is shown to the operator, and the game number in the answer is returned either way.
    const GameAnswer answer = balldraw::GetLastVerifiedGame(core::g_strGameLocation);
    if (!answer.failure.empty())
        platform::MsgBox(answer.failure);
    return answer.game;
}

// Differs from GetLastVerifiedGame in one case: a failure that only says there is no such game is
// not shown. Other failures still are.
std::int64_t frmBallDraw::GetLastVerifiedGameQuietly()
{
    const GameAnswer answer = balldraw::GetLastVerifiedGame(core::g_strGameLocation);
    if (!answer.failure.empty() && !answer.none)
        platform::MsgBox(answer.failure);
    return answer.game;
}

// The same rule for closed games: silent when there is none, a message for any other failure.
std::int64_t frmBallDraw::GetLastClosedGameQuietly()
{
    const GameAnswer answer = balldraw::GetLastClosedGame(core::g_strGameLocation);
    if (!answer.failure.empty() && !answer.none)
        platform::MsgBox(answer.failure);
    return answer.game;
}

std::int64_t frmBallDraw::GetLastOpenedGame()
{
    const GameAnswer answer = balldraw::GetLastOpenedGame(core::g_strGameLocation);
    if (!answer.failure.empty())
        platform::MsgBox(answer.failure);
    return answer.game;
}

std::int64_t frmBallDraw::GetLastClosedGame()
{
    const GameAnswer answer = balldraw::GetLastClosedGame(core::g_strGameLocation);
    if (!answer.failure.empty())
        platform::MsgBox(answer.failure);
    return answer.game;
}

// Returns the draw from the answer even after showing a failure, so a caller learns of the failure
// only through the value.
std::string frmBallDraw::GetGameBallDrawString(std::int64_t absGameNumber)
{
    const DrawAnswer answer = balldraw::GetGameBallDrawString(absGameNumber, core::g_strGameLocation);
    if (!answer.failure.empty())
        platform::MsgBox(answer.failure);
    return answer.draw;
}

void frmBallDraw::ShowVerificationFailure(const std::string &code)
{
    platform::MsgBox(verificationFailureMessage(code));
}

// --- registry

namespace {
// The pointer turns null by itself when the console is destroyed, so the functions below can test
// it without tracking deletions.
QPointer<frmBallDraw> &consoleSlot()
{
    static QPointer<frmBallDraw> slot;
    return slot;
}
} // namespace

frmBallDraw *ballDrawConsole()
{
    return consoleSlot().data();
}

// Deletes at once, unlike the registry, so it must not be called from one of the console's own
// handlers. With no console loaded it does nothing harmful.
void unloadBallDrawConsole()
{
    if (frmBallDraw *console = consoleSlot().data()) {
        console->Form_Unload();
        delete console;
    }
    consoleSlot() = nullptr;
}

// Stops every clock, drops a close or clear in progress and then sends the text, so that no later
// tick carries on with a game. The console stays loaded and its socket stays open. If the boards
// cannot be told, that is logged and the day's end goes on.
void frmBallDraw::DayEnded()
{
    setClockTimers(false);
    tmrClearBoard->stop();
    tmrLastBall->stop();
    tmrCloseGame->stop();
    m_closeStep = 0;
    cancelClear();
    try {
        sendBoard(kDayEndedText);
    } catch (const std::exception &error) {
        syslog(LOG_ERR, "drawhall: the boards were not told that the day ended: %s", error.what());
    }
}

namespace {

// Uses the console's connection when there is one. Otherwise a socket of its own is connected as
// game 0 for this one message and goes away at the end of the block.
void tellBoardsTheDayEnded()
{
    if (frmBallDraw *console = consoleSlot().data(); console && engine::g_oSocket) {
        console->DayEnded();
        return;
    }
    try {
        engine::clsSocket socket;
        socket.ConnectSockets(0, core::g_strGameLocation);
        socket.SendData(kDayEndedText);
    } catch (const std::exception &error) {
        syslog(LOG_ERR, "drawhall: the boards were not told that the day ended: %s", error.what());
    }
}

} // namespace

void registerBallDrawForms()
{
    core::setDayEndedNotice(tellBoardsTheDayEnded);
    core::registerForm("frmBallDraw", [] {
        QPointer<frmBallDraw> &slot = consoleSlot();
        // The old console is unloaded before the new one loads because the board socket is global:
        // done later, it would release the new console's socket. Its delayed destructor does not
        // unload again, since the flag is already set.
        if (slot && core::g_fBallDrawRestart == 1) {
            slot->Form_Unload();
            slot->hide();
            // A restart comes from a button on this same console, whose handler is still running,
            // so deletion waits for the event loop. Until then the pointer is not null, hence the
            // explicit reset; without it the old console would be shown again.
            slot->deleteLater();
            slot = nullptr;
        }
        if (!slot) {
            // Stored before Form_Load, so ballDrawConsole() already answers while the load is
            // still running. Closing the window does not delete it, and the next show finds it
            // with its state.
            slot = new frmBallDraw;
            slot->setAttribute(Qt::WA_DeleteOnClose, false);
            slot->Form_Load();
            // A load that gave up never gets shown: the console is unloaded and the operator goes
            // back to the writer station, unless the program is ending anyway.
            if (slot->unloadRequested() || core::programEnding()) {
                slot->Form_Unload();
                slot->deleteLater();
                slot = nullptr;
                if (!core::programEnding())
                    core::ShowWriterStation();
                return;
            }
        }
        // For a console that was already loaded this is all that happens: Form_Load does not run
        // again, so its clock and draw are undisturbed.
        slot->show();
        slot->raise();
        core::g_fBallDrawShown = true;
    });
}

} // namespace balldraw
