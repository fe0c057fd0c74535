#include "frmKenoMain.h"

#include "BoardBox.h"
#include "BoardPictures.h"
#include "frmFinalBalls.h"
#include "frmNoRead.h"
#include "frmShowBall.h"

#include <Spokewire/BoardLink.h>
#include <Spokewire/LinkKey.h>
#include <core/KenoHome.h>
#include <core/LocalLink.h>
#include <core/StationAddress.h>
#include <core/SecondCopy.h>
#include <core/modINIRdWr.h>

#include <clock/Clock.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLockFile>
#include <QRandomGenerator>
#include <QScreen>

namespace ballboard {

namespace {

constexpr int kTwips = frmKenoMain::kTwipsPerPixel;

std::unique_ptr<QLockFile> takeInstanceLock()
{
    // One board per station folder: a second station folder on the machine is another station.
    const QString folder = QString::fromStdString(core::stationRuntimeFolder().string());
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/BALL_BOARD.lock"));
    lock->setStaleLockTime(0); // a lock left by a copy that died is taken over
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QLabel *bandLabel(QWidget *parent, const char *caption)
{
    return new QLabel(QString::fromLatin1(caption), parent);
}

// The board is designed for an 800 x 600 screen. The middle band holds, at 36 points, a four-digit
// game, "Editing Game" and "Balls Drawn: 20": more than one line of 800 pixels takes. So the game
// and its state stand one above the other on the left and the clock beside them, as on the
// post-game screen, and the two number panels give the band the height of two lines: each keeps
// its designed proportions, a little smaller, centred across the screen.
constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kBandHeight = 112;
constexpr int kPanelHeight = (kBoardHeight - kBandHeight) / 2;
constexpr double kPanelScale = double(kPanelHeight) / (3900 / kTwips);
constexpr int kPanelWidth = static_cast<int>(12015 / kTwips * kPanelScale + 0.5);
constexpr int kPanelLeft = (kBoardWidth - kPanelWidth) / 2;
constexpr int kBandColumn = (kBoardWidth - 2 * kPanelLeft) / 2;

// A rect of the designed panel, in twips, at the panel's scale.
QRect panelTwips(int left, int top, int width, int height)
{
    const auto px = [](int t) { return static_cast<int>(t / double(kTwips) * kPanelScale + 0.5); };
    return QRect(QPoint(px(left), px(top)), QPoint(px(left + width) - 1, px(top + height) - 1));
}

} // namespace

frmKenoMain::frmKenoMain(QWidget *parent)
    : QWidget(parent), picTop(new QWidget(this)), picBottom(new QWidget(this)),
      lblGame(bandLabel(this, "Game 123")), lblClosed(bandLabel(this, "CLOSED")), lblClock(bandLabel(this, "00:00")),
      Picture1(new QLabel(this)), tmrAnimationTimer(new QTimer(this)), tmrPostGameScreenStart(new QTimer(this)),
      tmrPostGameScreenShow(new QTimer(this)), m_layout(this, QSize(kBoardWidth, kBoardHeight))
{
    setWindowTitle(QStringLiteral("BALL_BOARD"));
    m_layout.place(picTop, QRect(kPanelLeft, 0, kPanelWidth, kPanelHeight));
    m_layout.place(picBottom, QRect(kPanelLeft, kBoardHeight - kPanelHeight, kPanelWidth, kPanelHeight));
    for (int n = 1; n <= 80; ++n) {
        const int column = (n - 1) % 10;
        const int row = ((n - 1) % 40) / 10;
        auto *cell = new QLabel(n <= 40 ? picTop : picBottom);
        m_layout.place(cell, panelTwips(1200 * column, 960 * row, 1215, 975));
        cell->setScaledContents(true);
        imgNumber[static_cast<std::size_t>(n)] = cell;
    }
    const int band = kPanelHeight;
    m_layout.place(lblGame, QRect(kPanelLeft, band, kBandColumn, kBandHeight / 2));
    m_layout.place(lblClosed, QRect(kPanelLeft, band + kBandHeight / 2, kBandColumn, kBandHeight / 2));
    m_layout.place(lblClock, QRect(kPanelLeft + kBandColumn, band, kBandColumn, kBandHeight));
    for (QLabel *label : {lblGame, lblClosed, lblClock})
        m_layout.setFont(label, QFont(QStringLiteral("Arial"), 36, QFont::Bold));
    m_layout.place(Picture1, panelTwips(3960, 120, 4265, 3525).translated(kPanelLeft, 0));
    resize(kBoardWidth, kBoardHeight);
    m_layout.apply(size());
    Picture1->setScaledContents(true);
    Picture1->hide();
    tmrAnimationTimer->setInterval(25);
    connect(tmrAnimationTimer, &QTimer::timeout, this, &frmKenoMain::tmrAnimationTimer_Timer);
    showBall = std::make_unique<frmShowBall>(Picture1);
    connect(tmrPostGameScreenStart, &QTimer::timeout, this, &frmKenoMain::tmrPostGameScreenStart_Timer);
    connect(tmrPostGameScreenShow, &QTimer::timeout, this, &frmKenoMain::tmrPostGameScreenShow_Timer);
    finalBalls = std::make_unique<frmFinalBalls>(lblGame);
    noRead = std::make_unique<frmNoRead>();
    options = std::make_unique<frmOptions>();
}

frmKenoMain::~frmKenoMain()
{
    // The interpreter and the link hold the data access and this screen: they go first.
    link.reset();
    interpreter.reset();
}

bool frmKenoMain::Form_Load()
{
    try {
        m_instanceLock = takeInstanceLock();
    } catch (const core::NoRuntimeFolder &error) {
        platform::MsgBox(error.what());
        return false;
    }
    if (!m_instanceLock) {
        refuseSecondCopy();
        return false;
    }
    LoadDesktopConfig(settings);
    LoadSettings(settings);
    showBall->setStepMs(static_cast<int>(settings.paced(frmShowBall::kStepMs)));
    PopulateGameConfiguration(settings);
    CheckDuplicateStation(settings);

    std::set<std::string> senders;
    try {
        senders = spokewire::siteSenderAddresses();
    } catch (const std::exception &error) {
        logLine(std::string("site senders not read, only this machine may send: ") + error.what());
    }
    std::optional<spokewire::LinkKey> linkKey;
    try {
        linkKey = spokewire::siteLinkKey();
    } catch (const std::exception &error) {
        logLine(std::string("site key not read: ") + error.what());
    }
    if (!linkKey)
        logLine("board link: BallBoard.ini names no SiteKey, board messages come by the local link only");
    link = std::make_unique<BoardLink>(
        [senders](const std::string &address) { return spokewire::isSiteSender(address, senders); }, linkKey,
        [this](const std::string &row) {
            logLine("board link: " + row);
            if (interpreter)
                interpreter->logRefused(row);
        });
    connect(link.get(), &BoardLink::textArrived, this, [this](const std::string &text, Road road) {
        if (interpreter)
            interpreter->receive(text, road);
    });
    connect(link.get(), &BoardLink::connectionAccepted, this, &frmKenoMain::ShowBoardState);
    link->connectLocalLink(QString::fromStdString(core::LocalLinkName("drawhall|LinkTopic", "txtDDE")));

    loadAnimationStrips();
    clsDataAccess startUpAccess(settings);
    applyTheme(startUpAccess);
    for (int i = 1; i <= 80; ++i)
        setNumberPicture(i, pictures.strPrimaryPictures[static_cast<std::size_t>(i)]);

    bool postGameScreen = false;
    if (const auto row = startUpAccess.GetFinalBallParams(); row && row->RecordCount() > 0) {
        const int column = row->columnIndex("PostGameScreenFlag");
        postGameScreen = column >= 0 && vb::Trim(vb::CStr(row->rows()[0][static_cast<std::size_t>(column)])) == "Y";
    }

    // The address of the board's own row, where the relays connect: a PC that holds another
    // receiver of the site's board messages (a writer station) gives each its own address.
    const std::string ini = core::iniFile().string();
    const std::string port = core::ReadIniValue(ini, "General", "BoardMessagePort", "2700");
    const std::string address = core::boardMessageAddress(settings.g_strIPAddress);
    if (!link->listen(static_cast<quint16>(vb::Val(port)), QString::fromStdString(address)))
        logLine("board link: cannot listen on " + (address.empty() ? std::string("port ") : address + " port ") +
                port + ", texts come by the local link only");

    oDataAccess = std::make_unique<clsDataAccess>(settings);
    interpreter = std::make_unique<BoardInterpreter>(settings, pictures, *this, *oDataAccess);
    showBall->Form_Load("");
    showBall->show();
    showBall->hide();

    intAnimationFrame = 0;
    interpreter->state = BoardState{};
    interpreter->state.fPostGameScreen = postGameScreen;
    // A board started during a game shows that game's number before any text comes: the relay's
    // catch-up brings the clock and the balls, and may name a game already drawn. A game being
    // drawn is shown closed with its balls so far from the first frame: the catch-up then finds
    // nothing left to show, and the board never says Open over a game that no longer sells.
    interpreter->startAtGame(oDataAccess->currentGameNumber(), oDataAccess->lastCompletedGameNumber());
    if (const auto draw = oDataAccess->drawUnderWay())
        interpreter->showDrawUnderWay(*draw);
    else
        interpreter->showState();
    // A board started after its location's day ended (a PC rebooted overnight) says so, as the
    // running boards were told, until the next day's clock comes: never a game open with no time.
    if (oDataAccess->dayEnded())
        interpreter->gameClock(kDayEndedCaption);

    interpreter->state.fVexaBoard = startUpAccess.getVexastatus();
    if (interpreter->state.fVexaBoard)
        vexa.open(settings.strVexaPortValue.find('/') != std::string::npos ? settings.strVexaPortValue
                                                                          : std::to_string(settings.intVexaPort));

    if (settings.g_intNumOfMonitors == 2) {
        const auto screens = QGuiApplication::screens();
        if (screens.size() > 1)
            move(screens[1]->geometry().topLeft());
        else
            move(12085 / kTwips, y());
    }
    return true;
}

// A players' screen has nobody at it to answer the refusal's box: it closes by itself after a
// while, and the system log and the board's log say why this copy ended.
void frmKenoMain::refuseSecondCopy()
{
    const int seconds = core::secondCopySeconds();
    const std::string told = core::secondCopyNotice(seconds);
    logLine(told);
    clsDataAccess::logUnattended(terminalLocation(), "REFUSED", told);
    platform::MsgBoxClosingAfter(std::chrono::seconds(seconds), told);
}

void frmKenoMain::loadAnimationStrips()
{
    m_strips.clear();
    const int strips = std::min<int>(settings.intAnimeCount, kMaxAnimeStrips);
    for (int k = 0; k < strips; ++k) {
        std::vector<QPixmap> frames;
        try {
            const int count = vb::CInt(vb::Val(settings.strFrameCount.at(static_cast<std::size_t>(k))));
            for (int i = 0; i < count; ++i) {
                const std::string file = settings.strAnimePath.at(static_cast<std::size_t>(k)) + std::to_string(i + 1) +
                                         settings.strAnimeFileType.at(static_cast<std::size_t>(k));
                const auto frame = loadPicture(file);
                frames.push_back(frame ? *frame : QPixmap());
            }
        } catch (const std::exception &) {
            // A strip whose list entries are missing stays as far as it was loaded.
        }
        m_strips.push_back(std::move(frames));
    }
}

void frmKenoMain::applyTheme(clsDataAccess &access)
{
    std::string primaryGroup, secondaryGroup;
    if (const auto theme = access.getActiveOptions(); theme && theme->RecordCount() > 0) {
        const auto &row = theme->rows()[0];
        const auto value = [&](const char *name) -> platform::Variant {
            const int at = theme->columnIndex(name);
            return at < 0 ? platform::Variant() : row[static_cast<std::size_t>(at)];
        };
        try {
            const QColor colour = themeColour(vb::CLng(value("ScrollBk")));
            for (QWidget *widget : {picTop, picBottom, static_cast<QWidget *>(this)})
                paintBackground(widget, colour);
            // The captions are written in what stands out from the theme's ground, dark or light.
            for (QLabel *label : {lblGame, lblClosed, lblClock})
                paintCaption(label, colour);
        } catch (const std::exception &) {
            // No colour: the designed one stays.
        }
        primaryGroup = vb::Trim(vb::CStr(value("PGroupID")));
        secondaryGroup = vb::Trim(vb::CStr(value("SgroupID")));
    }
    pictures = PictureTables::fromThemeList(access.GetTheme(primaryGroup, secondaryGroup));
}

void frmKenoMain::Form_KeyPress(int &keyAscii)
{
    if (keyAscii >= '0' && keyAscii <= '9')
        keyAscii = 0;
    else if (keyAscii == 'c')
        close();
}

void frmKenoMain::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() != 1) {
        QWidget::keyPressEvent(event);
        return;
    }
    int key = text.at(0).unicode();
    Form_KeyPress(key);
}

void frmKenoMain::resizeEvent(QResizeEvent *event)
{
    m_layout.apply(size());
    QWidget::resizeEvent(event);
}

void frmKenoMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmKenoMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (link)
        link->closeListener();
    showBall->close();
    options->close();
    finalBalls->close();
    noRead->close();
    interpreter.reset(); // it uses the data access
    oDataAccess.reset();
}

void frmKenoMain::ShowBoardState()
{
    if (!interpreter)
        return;
    const BoardState &s = interpreter->state;
    const QString game = QStringLiteral("Game ") + QString::fromStdString(s.strGameNumber);
    // The count as the board stands: a redraw (a connection that came back) never takes it back to
    // 0 under the balls of a draw.
    const auto countLabel = [this, &s] {
        lblClock->setText(QStringLiteral("Balls Drawn: %1").arg(s.g_intBallsDrawn));
        lblClock->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_layout.setPointSize(lblClock, 33);
    };
    if (s.fOpen) {
        lblGame->setText(game);
        lblClosed->hide();
        lblClosed->setText(QStringLiteral("Open"));
        finalBallsForm().hide();
    }
    if (s.fClosed) {
        lblClosed->setText(QStringLiteral("Closed"));
        lblClosed->show();
        lblGame->setText(game);
        countLabel();
    }
    if (s.fEditing) {
        lblClosed->setText(QStringLiteral("Editing Game"));
        lblClosed->show();
        lblGame->setText(game);
        countLabel();
    }
    if (s.fResults) {
        lblGame->setText(game);
        lblClosed->setText(QStringLiteral("Results"));
        lblClosed->show();
        lblClock->setText(QStringLiteral("00:00"));
        lblClock->setAlignment(Qt::AlignCenter);
        m_layout.setPointSize(lblClock, 33);
    }
}

void frmKenoMain::LoadFinalBallPictures()
{
    clsDataAccess access(settings);
    std::string game;
    const std::string draw = access.getFinalBallDraw(&game);
    if (draw.empty())
        return;
    // The strip is the last game's: it is labelled with that game, not the one the board sells.
    finalBallsForm().setResultsGame(game);
    std::vector<std::string> balls;
    for (std::size_t start = 0;;) {
        const std::size_t comma = draw.find(',', start);
        balls.push_back(draw.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    for (std::size_t i = 0; i < frmFinalBalls::kBoxes; ++i) {
        if (i >= balls.size())
            return;
        const std::string file = settings.strFinalPath + vb::Trim(balls[i]) + ".gif";
        const auto picture = ballPicture(file, BallUse::Final, ballOfPictureFile(file));
        if (!picture)
            return;
        finalBallsForm().Picture1[i]->setPixmap(*picture);
    }
}

void frmKenoMain::StartScreenMate()
{
    const std::string program = settings.strScreenMatePath + kScreenMateProgram;
    const platform::ProcessHandle started = platform::startDetached(program, {});
    if (started.empty()) {
        showBox(vb::Str(53LL) + " File not found: " + program);
        return;
    }
    m_screenMate = started;
}

void frmKenoMain::StopScreenMate()
{
    // Without a screen-mate there is nothing to stop, and an id of 0 would name the board's own
    // process group to the killer.
    if (m_screenMate.empty())
        return;
    const std::string killer = settings.strScreenMatePath + kKillerProgram;
    if (platform::startDetached(killer, {std::to_string(m_screenMate.pid())}).empty())
        showBox(vb::Str(53LL) + " File not found: " + killer);
}

namespace {

// A timer that has no interval is never armed: it would fire on every pass of the event loop.
void arm(QTimer *timer)
{
    if (timer->interval() > 0)
        timer->start();
}

} // namespace

void frmKenoMain::tmrPostGameScreenStart_Timer()
{
    LoadFinalBallPictures();
    // Shown as a modal screen: this handler goes on once something (the Open state) hides it.
    frmFinalBalls &screen = finalBallsForm();
    screen.show();
    while (screen.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    arm(tmrPostGameScreenShow);
    tmrPostGameScreenStart->stop();
}

void frmKenoMain::tmrPostGameScreenShow_Timer()
{
    finalBallsForm().hide();
    tmrPostGameScreenShow->stop();
}

void frmKenoMain::ShowLeftPosition() { platform::MsgBox(std::to_string(x() * kTwips)); }
void frmKenoMain::ShowTopPosition() { platform::MsgBox(std::to_string(y() * kTwips)); }

bool frmKenoMain::setNumberPicture(int number, const std::string &file)
{
    if (number < 1 || number > 80)
        return false;
    // The set the file belongs to at this number, for the ball drawn in its place when it is missing.
    const auto index = static_cast<std::size_t>(number);
    BallUse use = BallUse::Primary;
    if (file == pictures.strSecondaryPictures[index])
        use = BallUse::Secondary;
    else if (file == pictures.strLastPictures[index])
        use = BallUse::Last;
    else if (file == pictures.strXPictures[index])
        use = BallUse::X;
    const auto picture = ballPicture(file, use, number);
    if (!picture)
        return false;
    imgNumber[index]->setPixmap(*picture);
    return true;
}

bool frmKenoMain::setStripPicture(int slot, const std::string &file)
{
    const auto picture = ballPicture(file, BallUse::Final, ballOfPictureFile(file));
    if (!picture)
        return false;
    finalBallsForm().Picture1[static_cast<std::size_t>(slot)]->setPixmap(*picture);
    return true;
}

void frmKenoMain::setClockCaption(const std::string &caption) { lblClock->setText(QString::fromStdString(caption)); }

void frmKenoMain::setClockAlignment(ClockAlignment alignment)
{
    lblClock->setAlignment((alignment == ClockAlignment::Left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
}

void frmKenoMain::setFinalClockCaption(const std::string &caption)
{
    finalBallsForm().lblClock->setText(QString::fromStdString(caption));
}

void frmKenoMain::showNoRead(const std::string &ballNumber, const std::string &ordinal)
{
    noRead->lblBallNumberDisplay->setText(QString::fromStdString(ballNumber));
    noRead->lblMessage4->setText(QString::fromStdString(ordinal));
    noRead->show();
}

void frmKenoMain::hideNoRead() { noRead->hide(); }
void frmKenoMain::showFinalBalls() { finalBallsForm().show(); }
void frmKenoMain::hideFinalBalls() { finalBallsForm().hide(); }

frmFinalBalls &frmKenoMain::finalBallsForm()
{
    if (!finalBalls->isLoaded()) {
        clsDataAccess access(settings);
        finalBalls->Form_Load(access, settings.strTerminalLocation);
    }
    return *finalBalls;
}

bool frmKenoMain::loadFinalBallPictures()
{
    LoadFinalBallPictures(); // a failure ends the loading silently; the screen is shown all the same
    return true;
}

bool frmKenoMain::displayBall(const std::string &picture) { return showBall->DisplayImage(picture); }
void frmKenoMain::hideBall() { showBall->hide(); }

void frmKenoMain::animateBall(const std::string &picture)
{
    m_animatedBall = picture;
    tmrAnimationTimer->start();
    letEventsRun();
    while (tmrAnimationTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void frmKenoMain::tmrAnimationTimer_Timer()
{
    if (intAnimationFrame == 0)
        intAnimationStrip = QRandomGenerator::global()->bounded(std::max<int>(settings.intAnimeCount, 1)) + 1;
    const auto strip = static_cast<std::size_t>(intAnimationStrip - 1);
    if (strip < m_strips.size() && static_cast<std::size_t>(intAnimationFrame) < m_strips[strip].size()) {
        Picture1->show();
        Picture1->setPixmap(m_strips[strip][static_cast<std::size_t>(intAnimationFrame)]);
        letEventsRun();
    }
    ++intAnimationFrame;
    bool done = true;
    try {
        done = intAnimationFrame > vb::CInt(vb::Val(settings.strFrameCount.at(strip))) - 1;
    } catch (const std::exception &) {
        // A strip without a frame count ends after its first frame.
    }
    if (done) {
        tmrAnimationTimer->stop();
        Picture1->hide();
        displayBall(m_animatedBall); // a ball that does not show ends the run all the same
        intAnimationFrame = 0;
    }
}

void frmKenoMain::sendKeyboardFrame(const std::string &frame) { vexa.SendKBToSerialBoard(frame); }

void frmKenoMain::letEventsRun() { platform::processEvents(); }

} // namespace ballboard
