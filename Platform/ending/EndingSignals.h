#pragma once

#include <functional>
#include <memory>

namespace platform {

// The requests to end that reach a program from outside its windows: a shutdown or a service stop
// (SIGTERM), the end of its session or terminal (SIGHUP), Ctrl+C (SIGINT). Instead of ending the
// program where it stands, each is handed to the program in its event loop, as a window's message
// would be, so that it can end the way it ends by its own menus. The signal handler itself only
// writes the signal's number into a pipe whose reading end the event loop watches.
//
// One per process, made on the thread whose event loop is to hear the signals (the GUI thread);
// while it lives, the three signals no longer end the program by themselves. Its end gives them back
// their default action.
class EndingSignals {
public:
    explicit EndingSignals(std::function<void(int signal)> received);
    ~EndingSignals();
    EndingSignals(const EndingSignals &) = delete;
    EndingSignals &operator=(const EndingSignals &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
