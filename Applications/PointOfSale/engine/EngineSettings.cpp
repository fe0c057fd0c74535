#include <engine/EngineSettings.h>

#include <core/rules/SiteClock.h>

#include <syslog.h>

#include <ctime>
#include <mutex>

namespace engine {

namespace {

std::mutex g_uiMutex;
EngineUi g_ui;

} // namespace

StationSettings &stationSettings()
{
    static StationSettings settings;
    return settings;
}

void setEngineUi(EngineUi ui)
{
    std::lock_guard lock(g_uiMutex);
    g_ui = std::move(ui);
}

void showMessage(const std::string &text)
{
    std::function<void(const std::string &)> message;
    {
        std::lock_guard lock(g_uiMutex);
        message = g_ui.message;
    }
    if (message)
        message(text);
    else
        syslog(LOG_WARNING, "%s", text.c_str());
}

void endProgram()
{
    std::function<void()> end;
    {
        std::lock_guard lock(g_uiMutex);
        end = g_ui.endProgram;
    }
    if (end)
        end();
}

// The game's lines are stamped by the site's clock, as the server stamps the sales of the game.
std::string currentTimeText()
{
    return core::siteNowText("%H:%M:%S");
}

} // namespace engine
