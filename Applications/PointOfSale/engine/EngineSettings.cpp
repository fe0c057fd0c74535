#include <engine/EngineSettings.h>

#include <clock/Clock.h>

#include <syslog.h>

#include <ctime>
#include <mutex>

namespace engine {

namespace {

std::mutex g_uiMutex;
EngineUi g_ui;

std::string localText(const char *pattern)
{
    const std::time_t seconds = platform::Clock::to_time_t(platform::now());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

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

std::string currentDateText()
{
    return localText("%Y-%m-%d");
}

std::string currentTimeText()
{
    return localText("%H:%M:%S");
}

} // namespace engine
