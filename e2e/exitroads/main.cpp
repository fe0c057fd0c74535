// e2e_exit_roads: the station program drawhall, made as its main makes it, walked along one road a
// person takes to leave it, and then ended as drawhall ends: the event loop is left, the station
// ends, main returns and the process exits. The road is the first argument; the station logs on
// with the log id and password that follow. It runs on the site KENO_HOME names, on the screen Qt
// is given (offscreen in the tests), and answers every message box with its default button. On the
// road "signal" it says "logged on, waiting to be ended" on standard error and waits for a signal
// from outside (a minute at most).
//
//   e2e_exit_roads ROAD LOGID PASSWORD
//
// Exit code 0: the road was walked and the program ended through it; 3: a step of the road could
// not be taken (the reason on standard error); 2: usage.
#include <drawhall/StationProgram.h>

#include <balldraw/frmBallDraw.h>
#include <core/Globals.h>
#include <core/TouchPad.h>
#include <core/frmMainMenu.h>
#include <gamemanager/frmGameManager.h>
#include <reports/frmReports.h>
#include <writer/BoardMessagePort.h>
#include <writer/frmWriter.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <runtime/RuntimeFolder.h>
#include <ui/MsgBox.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// The engine's pauses between board messages are for people watching a board; none watch here, so
// a pause moves the station's clock of ticks on instead of taking time.
std::atomic<std::int64_t> g_tick{1'000'000};

struct RoadBlocked : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lets the program run (its timers, its sockets, its clock) until the condition holds or the wait
// is over; whether it held.
bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (core::programEnding() || std::chrono::steady_clock::now() >= deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The relay program serving this site, from the process id it keeps beside its socket; 0 when none.
pid_t relayProcess()
{
    std::ifstream file(spokewire::relayPidFile());
    pid_t pid = 0;
    return file >> pid ? pid : 0;
}

// Whether the process has ended (a detached one may linger unreaped as a zombie).
bool ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return stat >> id >> name >> state && state == "Z";
}

void typeOnLogOn(core::frmMainMenu &form, const std::string &id, const std::string &password)
{
    const auto tap = [](QLineEdit *box) {
        // A finger on the box: the form learns which box its pad types into from the focus it gets.
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box, &focus);
    };
    const auto type = [&form](const std::string &text) {
        for (const char c : text)
            if (c >= '0' && c <= '9')
                form.touchPad->cmdNumPad[std::size_t(c - '0')]->click();
    };
    tap(form.txtId);
    form.touchPad->cmdClear->click();
    type(id);
    tap(form.txtPassword);
    form.touchPad->cmdClear->click();
    type(password);
    form.cmdEnter->click();
}

class Walker {
public:
    Walker(drawhall::StationProgram &station, platform::ScriptedUi &ui, std::string id, std::string password)
        : m_station(station), m_ui(ui), m_id(std::move(id)), m_password(std::move(password))
    {
        // A form that asks for a log-on (the game manager's console) gets the same person's.
        m_ui.onModal([this](QDialog &dialog) {
            if (auto *logOn = dynamic_cast<core::frmMainMenu *>(&dialog)) {
                typeOnLogOn(*logOn, m_id, m_password);
                return int(QDialog::Accepted);
            }
            std::fprintf(stderr, "e2e_exit_roads: a form nobody was there for: %s\n",
                         dialog.objectName().toStdString().c_str());
            return int(QDialog::Rejected);
        });
    }

    void logOn()
    {
        typeOnLogOn(m_station.logOn(), m_id, m_password);
        if (core::programEnding() || core::g_strLogId != m_id || !m_station.writer().isVisible())
            throw RoadBlocked("the log-on did not open the writer station" + boxes());
    }
    void writerExit() { press(m_station.writer().cmdExit, "the writer station's Exit"); }
    writer::frmWriter &writer() { return m_station.writer(); }
    gamemanager::frmGameManager &gameManager()
    {
        m_station.writer().mnuAdministrationGameManager->trigger();
        gamemanager::frmGameManager *console = gamemanager::frmGameManager::loaded();
        if (!console || !console->isVisible())
            throw RoadBlocked("the game manager's console did not open" + boxes());
        return *console;
    }
    void ballDrawThenWriter()
    {
        press(ballDraw().cmdWriter, "the ball-draw console's Writer Station");
        if (!m_station.writer().isVisible())
            throw RoadBlocked("the writer station did not come back" + boxes());
    }
    reports::frmReports &reportsScreen(gamemanager::frmGameManager &console)
    {
        press(console.cmdReports, "the console's Reports");
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *screen = qobject_cast<reports::frmReports *>(window); screen && screen->isVisible())
                return *screen;
        throw RoadBlocked("the reports screen did not open" + boxes());
    }
    // The ball-draw console's clock runs on behind the writer station while the site's relay is
    // ended by the signal: the program lives, and its board messages come back to the writer's own
    // listener through a relay started again, also past the console's clear resends (10 s apart).
    void relayEnded(int signal)
    {
        ballDrawThenWriter();
        writer::BoardMessagePort *port = m_station.writer().boardMessagePort();
        if (!port)
            throw RoadBlocked("the writer station does not listen for board messages");
        int arrived = 0;
        const QMetaObject::Connection counting =
            QObject::connect(port, &writer::BoardMessagePort::textArrived, [&arrived] { ++arrived; });
        const auto disconnect = [&counting] { QObject::disconnect(counting); };
        if (!runUntil([&arrived] { return arrived > 0; }, std::chrono::seconds(20))) {
            disconnect();
            throw RoadBlocked("no board message reached the writer station through the relay");
        }
        const pid_t relay = relayProcess();
        if (relay <= 0 || ::kill(relay, signal) != 0) {
            disconnect();
            throw RoadBlocked("no relay to end");
        }
        if (!runUntil([relay] { return ended(relay); }, std::chrono::seconds(5))) {
            disconnect();
            throw RoadBlocked("the relay did not end");
        }
        const auto since = std::chrono::steady_clock::now();
        arrived = 0;
        const bool cameBack = runUntil([&arrived] { return arrived > 0; }, std::chrono::seconds(20));
        runUntil([since] { return std::chrono::steady_clock::now() - since > std::chrono::seconds(21); },
                 std::chrono::seconds(22));
        disconnect();
        if (core::programEnding())
            throw RoadBlocked("the program ended while its relay was away" + boxes());
        if (!cameBack)
            throw RoadBlocked("no board message reached the writer station after the relay ended" + boxes());
        writerExit();
    }
    // The window manager's close of the window (its close button, Alt+F4), as the window system
    // delivers it to the program.
    void closeByWindowManager(QWidget &window, const char *what)
    {
        if (!window.isVisible() || !window.windowHandle())
            throw RoadBlocked(std::string(what) + " is not on the screen" + boxes());
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
    }
    balldraw::frmBallDraw &ballDraw()
    {
        press(m_station.writer().cmdBallDraw, "the writer station's Ball Draw");
        balldraw::frmBallDraw *console = balldraw::ballDrawConsole();
        if (!console || !console->isVisible())
            throw RoadBlocked("the ball-draw console did not open" + boxes());
        return *console;
    }
    // Says so on standard error and lets the program run until something from outside ends it.
    void waitForTheEnd()
    {
        std::fprintf(stderr, "e2e_exit_roads: logged on, waiting to be ended\n");
        std::fflush(stderr);
        runUntil([] { return false; }, std::chrono::seconds(60));
        if (!core::programEnding())
            throw RoadBlocked("nothing ended the program");
    }
    void press(QPushButton *button, const char *what)
    {
        if (!button->isEnabled())
            throw RoadBlocked(std::string(what) + " is not offered" + boxes());
        button->click();
    }

private:
    std::string boxes() const
    {
        std::string shown;
        for (const std::string &text : m_ui.texts())
            shown += " [" + text + "]";
        return shown;
    }

    drawhall::StationProgram &m_station;
    platform::ScriptedUi &m_ui;
    std::string m_id;
    std::string m_password;
};

using Road = std::function<void(Walker &)>;

const std::map<std::string, Road> &roads()
{
    static const std::map<std::string, Road> all = {
        {"writer", [](Walker &w) { w.writerExit(); }},
        {"gamemanager", [](Walker &w) { w.press(w.gameManager().cmdExit, "the console's Exit"); }},
        {"balldraw-writer",
         [](Walker &w) {
             w.ballDrawThenWriter();
             w.writerExit();
         }},
        {"balldraw-gamemanager",
         [](Walker &w) {
             w.ballDrawThenWriter();
             w.press(w.gameManager().cmdExit, "the console's Exit");
         }},
        {"close-writer", [](Walker &w) { w.closeByWindowManager(w.writer(), "the writer station"); }},
        {"close-balldraw", [](Walker &w) { w.closeByWindowManager(w.ballDraw(), "the ball-draw console"); }},
        {"signal", [](Walker &w) { w.waitForTheEnd(); }},
        {"relay-sigterm", [](Walker &w) { w.relayEnded(SIGTERM); }},
        {"relay-sigkill", [](Walker &w) { w.relayEnded(SIGKILL); }},
        {"reports",
         [](Walker &w) {
             reports::frmReports &screen = w.reportsScreen(w.gameManager());
             w.press(screen.cmdExit, "the reports screen's Exit");
         }},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || !roads().count(argv[1])) {
        std::fprintf(stderr, "usage: e2e_exit_roads writer|gamemanager|balldraw-writer|balldraw-gamemanager|reports|"
                             "close-writer|close-balldraw|signal|relay-sigterm|relay-sigkill LOGID PASSWORD\n");
        return 2;
    }
    const Road &road = roads().at(argv[1]);
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    platform::setTickSourceForTests([] { return g_tick.load(); });
    platform::setSleeperForTests([](std::int64_t ms) { g_tick += std::max<std::int64_t>(ms, 1); });
    // Made before the station, so a box its end shows is answered too.
    platform::ScriptedUi ui;
    drawhall::StationProgram station;
    if (!station.start()) {
        std::fprintf(stderr, "e2e_exit_roads: the station ended at its start-up\n");
        return 3;
    }
    Walker walker(station, ui, argv[2], argv[3]);
    int blocked = 0;
    QTimer::singleShot(0, [&] {
        try {
            walker.logOn();
            road(walker);
            if (!core::programEnding())
                throw RoadBlocked("the road did not end the program");
        } catch (const std::exception &error) {
            std::fprintf(stderr, "e2e_exit_roads: %s\n", error.what());
            blocked = 3;
            QCoreApplication::exit(blocked);
        }
    });
    const int code = app.exec();
    return blocked ? blocked : code;
}
