#pragma once

#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace core {
class frmCalculator;
class frmMainMenu;
} // namespace core
namespace platform {
class DisplayEnding;
class EndingSignals;
class LivenessEndpoint;
} // namespace platform
namespace reports {
class frmReports;
}
namespace writer {
class frmWriter;
class WriterKeypadActions;
} // namespace writer

namespace drawhall {

class ProgramKeypadActions;

// The station program: its forms, and what its subsystems are told about them, made in the order
// the program needs them. It ends everything the program made, in a known order, while the
// application still lives: the windows the subsystems keep for the whole program (the ball-draw
// console first, which lets go of the relay and its serial ports), then what points at this
// program's forms, then the pooled database connections. Nothing of it is left to the end of the
// process, where objects go in an order no one chose and other libraries may already be gone.
//
// The program ends by its Exit road (the writer's log-out row, then the end) also when it is asked to
// from outside: the window manager closing its last window on the screen, another X client destroying
// that window, the display's connection lost, and a shutdown, a service stop or the session's end
// (SIGTERM, SIGHUP, SIGINT), which it hears in its event loop.
class StationProgram {
public:
    StationProgram(); // a QApplication must exist
    ~StationProgram();
    StationProgram(const StationProgram &) = delete;
    StationProgram &operator=(const StationProgram &) = delete;

    // The station's start-up on the log-on form, which it then shows; false when the program ended
    // there (another instance runs, no station row, the operator gave up).
    bool start();

    writer::frmWriter &writer() { return *m_writer; }
    core::frmMainMenu &logOn() { return *m_logOn; }

private:
    void endByWindowClose();
    void endBySignal(int signal);
    void endByDisplayLost();
    bool writeLogOutUnasked(const char *cause);
    void logOutBeforeTheEnd();

    std::mutex m_unaskedLogOut;
    std::optional<bool> m_unaskedLogOutWritten; // tried, and whether it was written

    std::unique_ptr<platform::EndingSignals> m_endingSignals;
    std::unique_ptr<platform::DisplayEnding> m_displayEnding;
    std::unique_ptr<QObject> m_windowCloses; // the window manager's closes, watched program-wide
    std::unique_ptr<platform::LivenessEndpoint> m_liveness;
    std::unique_ptr<writer::frmWriter> m_writer;
    std::unique_ptr<writer::WriterKeypadActions> m_writerActions;
    std::unique_ptr<ProgramKeypadActions> m_keypadActions;
    std::unique_ptr<core::frmCalculator> m_keypad;
    std::unique_ptr<reports::frmReports> m_reportsScreen; // one shared instance, loaded again when closed
    std::unique_ptr<core::frmMainMenu> m_logOn;
};

} // namespace drawhall
