#include "BoardBox.h"

#include <syslog.h>

namespace ballboard {

namespace {
BoxHandler &handler()
{
    static BoxHandler current;
    return current;
}
} // namespace

void setBoxHandler(BoxHandler h) { handler() = std::move(h); }

void showBox(const std::string &text, const std::string &title)
{
    if (handler())
        handler()(text, title);
    else
        logLine((title.empty() ? std::string("BALL_BOARD") : title) + ": " + text);
}

void logLine(const std::string &text) { syslog(LOG_WARNING, "BALL_BOARD: %s", text.c_str()); }

} // namespace ballboard
