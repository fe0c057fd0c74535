/*
 * Routes boxes and log lines through two replaceable handlers; a box without its handler goes
 * through logLine, so a log handler receives it instead of syslog.
 */
#include "BoardBox.h"

#include <syslog.h>

namespace ballboard {

namespace {
BoxHandler &handler()
{
    // Built on first use, so a handler can be set even during static initialisation.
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

namespace {
LogHandler &logHandler()
{
    static LogHandler current;
    return current;
}
} // namespace

void setLogHandler(LogHandler h) { logHandler() = std::move(h); }

void logLine(const std::string &text)
{
    // An empty handler tests false, so setting {} brings syslog back.
    if (logHandler())
        logHandler()(text);
    else
        syslog(LOG_WARNING, "BALL_BOARD: %s", text.c_str());
}

} // namespace ballboard
