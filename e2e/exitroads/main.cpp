// e2e_exit_roads: the station program drawhall, made as its main makes it, walked along one road a
// person takes to leave it, and then ended as drawhall ends: the event loop is left, the station
// ends, main returns and the process exits. The road is the first argument; the station logs on
// with the log id and password that follow. It runs on the site KENO_HOME names, on the screen Qt
// is given (offscreen in the tests), and answers every message box with its default button. On the
// road "signal" it says "logged on, waiting to be ended" on standard error and waits for a signal
// from outside (a minute at most), on "signal-in-box" the same with a message box up, on
// "signal-in-call" the same in a call to the site's component host once the test stopped it; on "window-gone" it also names the writer station's X window
// ("writer window N"), for the test to destroy from outside.
//
// The roads "modal-console", "modal-writer" and "screen-place" run on a real X display with a window
// manager and no scripted answers: each modal form or message the station shows must come up on the
// screen, in front and with the focus, and is answered by real key presses (xdotool), as a person at
// the station would.
//
//   e2e_exit_roads ROAD LOGID PASSWORD
//
// Exit code 0: the road was walked and the program ended through it; 3: a step of the road could
// not be taken (the reason on standard error); 2: usage.
#include <drawhall/StationProgram.h>

#include <balldraw/frmBallDraw.h>
#include <core/screens/Globals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/TouchPad.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <core/KenoHome.h>
#include <gamemanager/frmDrawerReport.h>
#include <gamemanager/frmGameManager.h>
#include <reports/frmReports.h>
#include <writer/BoardMessagePort.h>
#include <writer/frmWriter.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <runtime/RuntimeFolder.h>
#include <ui/MsgBox.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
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
#include <cstdlib>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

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

// ---- The real screen ----

xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the X server shows the window (mapped, and its parents too).
bool viewable(const QWidget &window)
{
    xcb_connection_t *x = xConnection();
    if (!x || !window.internalWinId())
        return false;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        x, xcb_get_window_attributes(x, static_cast<xcb_window_t>(window.internalWinId())), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

// Whether the X server sends the keyboard to the window.
bool hasTheFocus(const QWidget &window)
{
    xcb_connection_t *x = xConnection();
    if (!x || !window.internalWinId())
        return false;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    const bool focused = reply && reply->focus == static_cast<xcb_window_t>(window.internalWinId());
    std::free(reply);
    return focused;
}

// Whether the program itself has taken the focus the X server gave the window. Qt hands each key
// to the window it last saw the focus come to, not to the window the X server sent it to: keys typed
// after the server moved the focus and before the program read that news go to the window before,
// which the modal form blocks, and are lost.
bool takenTheFocus(const QWidget &window)
{
    return window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle();
}

// Whether the window stands on the screen where the program believes it stands: a window the window
// manager has just placed may not have told the program yet, and a tap then misses.
bool placed(const QWidget &window)
{
    xcb_connection_t *x = xConnection();
    if (!x || !window.internalWinId())
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, static_cast<xcb_window_t>(window.internalWinId()), root, 0, 0), nullptr);
    const QPoint believed = window.mapToGlobal(QPoint(0, 0));
    const bool same = reply && reply->dst_x == believed.x() && reply->dst_y == believed.y();
    std::free(reply);
    return same;
}

// Whether the window manager names the window as the active one, the one that takes the next tap.
bool activeWindowIs(const QWidget &window)
{
    xcb_connection_t *x = xConnection();
    if (!x || !window.internalWinId())
        return false;
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool active = property && xcb_get_property_value_length(property) == sizeof(xcb_window_t)
        && *static_cast<const xcb_window_t *>(xcb_get_property_value(property))
            == static_cast<xcb_window_t>(window.internalWinId());
    std::free(atom);
    std::free(property);
    return active;
}

// Where the screen shows the window: its place and its size.
QRect shownGeometry(const QWidget &window)
{
    xcb_connection_t *x = xConnection();
    if (!x || !window.internalWinId())
        return {};
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_translate_coordinates_reply_t *place =
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr);
    const QRect shown = place && size ? QRect(place->dst_x, place->dst_y, size->width, size->height) : QRect();
    std::free(place);
    std::free(size);
    return shown;
}

std::string text(const QRect &r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + ","
        + std::to_string(r.y());
}

// Whether a window manager has taken the screen (it names its check window on the root).
bool windowManagerRuns()
{
    xcb_connection_t *x = xConnection();
    if (!x)
        return false;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = property && xcb_get_property_value_length(property) > 0;
    std::free(atom);
    std::free(property);
    return runs;
}

// Real key presses, to whichever window has the focus.
void pressKeys(const std::vector<std::string> &keys)
{
    QStringList arguments;
    for (const std::string &key : keys)
        arguments << QString::fromStdString(key);
    QProcess::execute("xdotool", arguments);
}

// Fingers on the widgets, one after the other, where the screen shows them.
std::vector<std::string> taps(const std::vector<QWidget *> &widgets)
{
    std::vector<std::string> input;
    for (const QWidget *widget : widgets) {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        input.insert(input.end(), {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }
    return input;
}

std::function<std::vector<std::string>(QWidget &)> keys(std::vector<std::string> keys)
{
    return [keys](QWidget &) { return keys; };
}

class Walker {
public:
    Walker(drawhall::StationProgram &station, platform::ScriptedUi *ui, std::string id, std::string password)
        : m_station(station), m_ui(ui), m_id(std::move(id)), m_password(std::move(password))
    {
        if (!m_ui)
            return;
        // A form that asks for a log-on (the game manager's console) gets the same person's.
        m_ui->onModal([this](QDialog &dialog) {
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
        // On the real screen the writer station's start asks whether the machine's date is right.
        if (!m_ui)
            answerInFront<QMessageBox>("the question about the date", keys({"key", "Return"}));
        typeOnLogOn(m_station.logOn(), m_id, m_password);
        if (!m_ui)
            answered("the log-on");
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
    // The same with a box up, answered by nobody: its loop is where the signal finds the program.
    void waitForTheEndInABox()
    {
        QMessageBox box(QMessageBox::Question, "drawhall", "Print the ticket again?",
                        QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(0, &box, [] {
            std::fprintf(stderr, "e2e_exit_roads: logged on, waiting to be ended\n");
            std::fflush(stderr);
        });
        QTimer::singleShot(60000, &box, [&box] { box.done(QMessageBox::Yes); });
        box.exec();
        if (!core::programEnding())
            throw RoadBlocked("nothing ended the program while its box was up");
    }
    // The same while a call waits for the site's component host, which the test stops (SIGSTOP)
    // once asked to, and tells so by the file "host-stopped" of the site folder.
    void waitForTheEndInACall()
    {
        std::fprintf(stderr, "e2e_exit_roads: logged on, stop the host\n");
        std::fflush(stderr);
        if (!runUntil([] { return std::filesystem::exists(core::kenoHome() / "host-stopped"); },
                      std::chrono::seconds(60)))
            throw RoadBlocked("the host was not stopped");
        const std::string host = "127.0.0.1:" + std::to_string(platform::componentSettings().port);
        std::fprintf(stderr, "e2e_exit_roads: logged on, waiting to be ended in a call to %s\n", host.c_str());
        std::fflush(stderr);
        try {
            // A round trip that runs nothing on the host: whether it serves the ticket server.
            platform::CreateObjectChecked("Quillmark.clsTicketCreate", host);
            throw RoadBlocked("the stopped host answered");
        } catch (const platform::ComError &) {
            // Cut short: the program goes back to its event loop, where the signal is heard.
        }
        runUntil([] { return false; }, std::chrono::seconds(10));
        if (!core::programEnding())
            throw RoadBlocked("nothing ended the program after its call");
    }
    // The modal form of this kind that is to come up: it must be on the screen, in front and with
    // the focus within a few seconds, and is then answered with the keys. Scheduled before the press
    // that shows it, since the press returns only when the form is answered.
    template <class Form>
    void answerInFront(const std::string &what, std::function<std::vector<std::string>(Form &)> input)
    {
        m_answers.push_back({what, [input](QWidget &w) { return input(dynamic_cast<Form &>(w)); },
                             [](QWidget *w) { return dynamic_cast<Form *>(w) != nullptr; }});
        if (m_answers.size() == 1) {
            m_answerSince = std::chrono::steady_clock::now();
            QTimer::singleShot(0, [this] { answerNext(); });
        }
    }
    // What went wrong with the answers since the last call, then the answers waited for.
    void answered(const std::string &after)
    {
        runUntil([this] { return m_answers.empty(); }, std::chrono::seconds(10));
        if (!m_answers.empty() && m_answerFailure.empty())
            m_answerFailure = m_answers.front().what + " never came";
        m_answers.clear();
        if (!m_answerFailure.empty())
            throw RoadBlocked(after + ": " + std::exchange(m_answerFailure, {}) + boxes());
    }
    // The log-on of this road's person, by finger: the id box, the id, the password box, the
    // password, Enter.
    std::function<std::vector<std::string>(core::frmMainMenu &)> logOnTaps() const
    {
        return [id = m_id, password = m_password](core::frmMainMenu &form) {
            std::vector<QWidget *> widgets{form.txtId};
            for (const char c : id)
                widgets.push_back(form.touchPad->cmdNumPad[std::size_t(c - '0')]);
            widgets.push_back(form.txtPassword);
            for (const char c : password)
                widgets.push_back(form.touchPad->cmdNumPad[std::size_t(c - '0')]);
            widgets.push_back(form.cmdEnter);
            return taps(widgets);
        };
    }
    // Once a form or box is gone, the window it came from is the active one again, with the focus.
    void inFrontAgain(QWidget &window, const std::string &what, const std::string &after)
    {
        if (!runUntil([&window] { return activeWindowIs(window) && hasTheFocus(window); }, std::chrono::seconds(5)))
            throw RoadBlocked(after + ": " + what + " is not the active window again" + boxes());
    }
    void modalConsole(int times);
    void writerKeepsItsPlace();
    void modalWriter(int times);
    // Names the writer station's X window and waits for the end, which something outside brings.
    void windowGone()
    {
        std::fprintf(stderr, "e2e_exit_roads: writer window %llu\n",
                     static_cast<unsigned long long>(m_station.writer().winId()));
        waitForTheEnd();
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
        if (m_ui)
            for (const std::string &text : m_ui->texts())
                shown += " [" + text + "]";
        return shown;
    }

    struct Answer {
        std::string what;
        std::function<std::vector<std::string>(QWidget &)> input;
        std::function<bool(QWidget *)> isIt;
    };
    // Looks for the next form without holding the event loop: the form before must be free to
    // end its own modal loop, and the next one to start.
    void answerNext()
    {
        if (m_answers.empty())
            return;
        const Answer &next = m_answers.front();
        QWidget *form = QApplication::activeModalWidget();
        const bool isIt = form && next.isIt(form);
        if (isIt && form->isVisible() && viewable(*form) && hasTheFocus(*form) && takenTheFocus(*form) &&
            placed(*form)) {
            pressKeys(next.input(*form));
            // A form that the input did not reach would hold the road for ever. The log-on is one
            // form shown again for every secured button: only this showing is judged, not a later
            // one that is being answered when the time runs out.
            const int showing = ++m_showingsAnswered;
            QTimer::singleShot(15000, form, [this, form, showing, what = next.what] {
                if (showing == m_showingsAnswered && form->isVisible() && QApplication::activeModalWidget() == form) {
                    m_answerFailure = what + " did not take the input";
                    form->hide();
                }
            });
            m_answers.erase(m_answers.begin());
            m_answerSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - m_answerSince > std::chrono::seconds(5)) {
            if (!isIt)
                m_answerFailure = next.what + " did not come up";
            else
                m_answerFailure = next.what + (viewable(*form) ? " came up without the focus" : " is not on the screen");
            m_answers.clear();
            // The form that holds the input is taken down from here, so that the road can end.
            if (isIt)
                form->hide();
            return;
        }
        if (!m_answers.empty())
            QTimer::singleShot(20, [this] { answerNext(); });
    }

    drawhall::StationProgram &m_station;
    platform::ScriptedUi *m_ui; // none on the real screen
    std::vector<Answer> m_answers;
    std::chrono::steady_clock::time_point m_answerSince;
    std::string m_answerFailure;
    int m_showingsAnswered = 0;
    std::string m_id;
    std::string m_password;
};

// Each secured button of the console, pressed many times: its log-on comes up in front with the
// focus and takes the keys every time. The first time the log-on is given by finger and opens what the
// button guards (a screen a log-on opened is put away again, and the console comes back from the
// writer station's Administration > GameManager, which asks for a log-on of its own); every later
// time the Escape key answers it, which leaves the console as it was and in front again, so that the
// many showings cost little more than the log-on itself.
void Walker::modalConsole(int times)
{
    using Console = gamemanager::frmGameManager;
    const std::vector<std::pair<const char *, QPushButton *Console::*>> secured = {
        {"Wager Types", &Console::cmdWagerTypes},
        {"Pay Tables", &Console::cmdPayTables},
        {"Game Configuration", &Console::cmdGameConfig},
        {"Authorize Win", &Console::cmdAuthorizeBigWins},
    };
    for (int run = 1; run <= times; ++run) {
        for (const auto &[what, button] : secured) {
            const std::string step = "run " + std::to_string(run) + ", " + what;
            Console *console = Console::loaded();
            if (!console || !console->isVisible()) {
                answerInFront<core::frmMainMenu>("the log-on of Administration > GameManager", logOnTaps());
                m_station.writer().mnuAdministrationGameManager->trigger();
                answered(step + ", Administration > GameManager");
                console = Console::loaded();
                if (!console || !console->isVisible())
                    throw RoadBlocked(step + ": the console did not open" + boxes());
            }
            // Authorize Win asks the ticket's serial first, and the approval's log-on only for one.
            const bool serialFirst = button == &Console::cmdAuthorizeBigWins;
            const auto hideKeypad = [](core::frmCalculator &pad) { return taps({pad.cmdHide}); };
            if (run > 1) {
                if (serialFirst)
                    answerInFront<core::frmCalculator>("the keypad of Authorize Win", hideKeypad);
                else
                    answerInFront<core::frmMainMenu>(std::string("the log-on of ") + what, keys({"key", "Escape"}));
                press(console->*button, what);
                answered(step);
                if (Console::loaded() != console || !console->isVisible())
                    throw RoadBlocked(step + ": the log-on answered by Escape did not leave the console" + boxes());
                inFrontAgain(*console, "the console", step);
                continue;
            }
            if (serialFirst)
                answerInFront<core::frmCalculator>("the keypad of Authorize Win", hideKeypad);
            else
                answerInFront<core::frmMainMenu>(std::string("the log-on of ") + what, logOnTaps());
            press(console->*button, what);
            answered(step);
            // What the log-on opened goes away; the writer station comes back when the console went.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible() && window != Console::loaded() && window != &m_station.writer())
                    window->hide();
            if (!Console::loaded() || !Console::loaded()->isVisible())
                core::ReturnToWriterStation();
        }
    }
}

// The writer station's own modal forms: the keypad of Pay, and the message of a ticket that is not
// there, each in front with the focus every time. Once they are gone the writer station is the active
// window again and takes the next tap, as it is after the log-on and its question about the date: each
// Pay is a finger on the button. The first run also closes a box shown straight from the writer
// station and the drawer report, a form of the game manager's, the next Pay's tap coming after each.
void Walker::modalWriter(int times)
{
    writer::frmWriter &writer = m_station.writer();
    inFrontAgain(writer, "the writer station", "the log-on and its question about the date");
    for (int run = 1; run <= times; ++run) {
        const std::string step = "run " + std::to_string(run);
        answerInFront<core::frmCalculator>("the keypad of Pay", [](core::frmCalculator &pad) {
            return taps({pad.cmdNumPad[9], pad.cmdNumPad[9], pad.cmdNumPad[9], pad.cmdNumPad[9], pad.cmdEnter});
        });
        answerInFront<QMessageBox>("the message about the ticket", keys({"key", "Return"}));
        answerInFront<core::frmCalculator>("the keypad for the next ticket",
                                           [](core::frmCalculator &pad) { return taps({pad.cmdHide}); });
        pressKeys(taps({writer.cmdPay}));
        answered(step + ", Pay");
        inFrontAgain(writer, "the writer station", step + ", after the keypad of Pay");
        if (run != 1)
            continue;
        answerInFront<QMessageBox>("the terminal number", keys({"key", "Return"}));
        writer.mnuHardwareTerminalNumber->trigger();
        answered(step + ", the terminal number");
        inFrontAgain(writer, "the writer station", step + ", after the box of the terminal number");
        answerInFront<QMessageBox>("the question of the drawer report",
                                   [](QMessageBox &box) { return taps({box.button(QMessageBox::No)}); });
        answerInFront<gamemanager::frmDrawerReport>(
            "the drawer report", [](gamemanager::frmDrawerReport &report) { return taps({report.cmdOK}); });
        press(writer.cmdDrawerReport, "the writer station's Drawer Report");
        answered(step + ", Drawer Report");
        inFrontAgain(writer, "the writer station", step + ", after the drawer report");
    }
}

// The writer station's window stands in one place, maximised on the station's screen, whichever
// screen was in front before it: after the log-on, after the ball-draw console and after the game
// manager's console.
void Walker::writerKeepsItsPlace()
{
    writer::frmWriter &writer = m_station.writer();
    // The window manager maps, places and maximises a window in steps: its place is the one it keeps.
    const auto settled = [&writer](const std::string &after) {
        QRect last;
        auto since = std::chrono::steady_clock::now();
        const bool still = runUntil(
            [&] {
                const QRect now = shownGeometry(writer);
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return viewable(writer) && placed(writer)
                    && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
            },
            std::chrono::seconds(10));
        if (!still)
            throw RoadBlocked("after " + after + " the writer station is not shown in one place");
        return last;
    };
    const QRect afterLogOn = settled("the log-on");
    ballDrawThenWriter();
    const QRect afterBallDraw = settled("the ball-draw console");
    answerInFront<core::frmMainMenu>("the log-on of Administration > GameManager", logOnTaps());
    writer.mnuAdministrationGameManager->trigger();
    answered("Administration > GameManager");
    gamemanager::frmGameManager *console = gamemanager::frmGameManager::loaded();
    if (!console || !console->isVisible())
        throw RoadBlocked("the game manager's console did not open" + boxes());
    press(console->cmdWriterStation, "the console's Writer Station");
    const QRect afterConsole = settled("the game manager's console");
    if (afterBallDraw != afterLogOn || afterConsole != afterLogOn)
        throw RoadBlocked("the writer station moved: " + text(afterLogOn) + " after the log-on, " + text(afterBallDraw)
                          + " after the ball-draw console, " + text(afterConsole) + " after the game manager's console");
    if (!writer.isMaximized())
        throw RoadBlocked("the writer station is not maximised on the station's screen: " + text(afterLogOn));
    writerExit();
}

using Road = std::function<void(Walker &)>;

// How often each secured button of the console is pressed: 20 times unless KENO_MODAL_RUNS says
// another number.
int modalRuns()
{
    const char *runs = std::getenv("KENO_MODAL_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 20;
}
// The writer's Pay keypad and its message, each shown 50 times.
constexpr int kWriterModalRuns = 50;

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
        {"signal-in-box", [](Walker &w) { w.waitForTheEndInABox(); }},
        {"signal-in-call", [](Walker &w) { w.waitForTheEndInACall(); }},
        {"window-gone", [](Walker &w) { w.windowGone(); }},
        {"modal-console",
         [](Walker &w) {
             w.modalConsole(modalRuns());
             w.press(w.writer().cmdExit, "the writer station's Exit");
         }},
        {"modal-writer",
         [](Walker &w) {
             w.modalWriter(kWriterModalRuns);
             w.writerExit();
         }},
        {"screen-place", [](Walker &w) { w.writerKeepsItsPlace(); }},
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
                             "close-writer|close-balldraw|signal|signal-in-box|signal-in-call|window-gone|relay-sigterm|relay-sigkill|modal-console|"
                             "modal-writer|screen-place LOGID PASSWORD\n");
        return 2;
    }
    const Road &road = roads().at(argv[1]);
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    platform::setTickSourceForTests([] { return g_tick.load(); });
    platform::setSleeperForTests([](std::int64_t ms) { g_tick += std::max<std::int64_t>(ms, 1); });
    // Made before the station, so a box its end shows is answered too. On the real screen every
    // box and modal form is shown and answered by keys.
    const bool realScreen = std::string(argv[1]).rfind("modal-", 0) == 0 || std::string(argv[1]).rfind("screen-", 0) == 0;
    std::optional<platform::ScriptedUi> ui;
    if (!realScreen)
        ui.emplace();
    drawhall::StationProgram station;
    if (!station.start()) {
        std::fprintf(stderr, "e2e_exit_roads: the station ended at its start-up\n");
        return 3;
    }
    if (realScreen && !runUntil(windowManagerRuns, std::chrono::seconds(10))) {
        std::fprintf(stderr, "e2e_exit_roads: no window manager on the screen\n");
        return 3;
    }
    Walker walker(station, ui ? &*ui : nullptr, argv[2], argv[3]);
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
