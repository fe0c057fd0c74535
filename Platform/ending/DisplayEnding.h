#pragma once

#include <functional>
#include <memory>

namespace platform {

// The ends that reach a program through its display rather than through its windows' own close:
// the X window of its last window on the screen destroyed by another client (a kiosk tool, a
// window manager in trouble, `xdotool windowclose`), and the connection to the display lost (the X
// server ended). Neither leaves the program a screen to go on with, and the window system sends it
// no close; each is handed to the program as a signal is, so that it ends by its Exit road.
//
// The window's end is heard in the event loop. The display's loss is heard where the X11 platform
// says so, just before it ends the process itself (exit): the callback runs there, on the GUI
// thread with every object alive, and must do only what needs no screen (the log-out row).
// One per process, made on the GUI thread; on a platform other than X11 it hears nothing.
class DisplayEnding {
public:
    DisplayEnding(std::function<void()> lastWindowGone, std::function<void()> displayLost);
    ~DisplayEnding();
    DisplayEnding(const DisplayEnding &) = delete;
    DisplayEnding &operator=(const DisplayEnding &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
