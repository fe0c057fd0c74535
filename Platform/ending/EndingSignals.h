#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// The requests to end that reach a program from outside its windows: a shutdown or a service stop
// (SIGTERM), the end of its session or terminal (SIGHUP), Ctrl+C (SIGINT). Instead of ending the
// program where it stands, each is handed to the program in its event loop, as a window's message
// would be, so that it can end the way it ends by its own menus. The signal handler itself only
// writes the signal's number into a pipe whose reading end the event loop watches.
//
// Such a request cannot be refused, and nobody may be there to answer the program: a board PC has
// no one at it, and a service manager or a session's logout waits a few seconds only. So from the
// signal on the program does not wait for anyone (see endingFromOutside): a box or modal form
// answers itself and shows nothing, a wait of the program's returns, a call to a component host
// that waits for its answer is cut short and fails as if the host were unreachable. Once the
// program's own callback has run in the event loop (a box's loop, where one was open), every event
// loop that runs is left, the main one included, and runEventLoop enters none any more. A program
// that has not ended kEndingGrace after the signal (stuck where nothing can reach it) is ended by
// the signal itself, after a line in the system log.
//
// One per process, made on the thread whose event loop is to hear the signals (the GUI thread);
// while it lives, the three signals no longer end the program by themselves. Its end gives them back
// their default action, and the program's waits and calls their patience.
class EndingSignals {
public:
    // received: what the program does on its way out (a writer's log-out row); it runs on the GUI
    // thread, once for each signal, and must not wait for a person. lastCalls: what the program
    // still tells a component host before its remote calls are given up (a writer's log-out), run
    // once at the first signal on a thread of its own, beside the GUI thread, for at most
    // kLastCallsWait; its calls still waiting then are given up with the rest.
    explicit EndingSignals(std::function<void(int signal)> received = {}, std::function<void()> lastCalls = {});
    ~EndingSignals();
    EndingSignals(const EndingSignals &) = delete;
    EndingSignals &operator=(const EndingSignals &) = delete;

    static constexpr std::chrono::milliseconds kEndingGrace{3000};
    static constexpr std::chrono::milliseconds kLastCallsWait{1000};

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether a signal has asked the program to end (while an EndingSignals lives).
bool endingFromOutside();

// The program's main event loop, as QCoreApplication::exec runs it; returns 0 at once where a signal
// came while the program was starting (a box of its start-up was open), since the loop's own exec
// would forget that every loop was told to end.
int runEventLoop();

} // namespace platform
