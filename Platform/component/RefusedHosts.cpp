#include <component/RefusedHosts.h>

#include <clock/Clock.h>

#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// The case a host was last refused for.
struct HostRefusal {
    std::string caseKey;
    // The texts calls failed with for it, newest last: one case gives another text each minute the
    // clock reading in it moves on. A few are kept, enough for the boxes of calls just refused.
    std::vector<std::string> texts;
    bool boxShown = false;
    std::string shownAt; // HH:MM on this machine's clock, when its box was shown
};

constexpr std::size_t kRefusalTextsKept = 8;

std::mutex g_refusalsMutex;
std::map<std::string, HostRefusal> g_refused; // by host:port
std::function<void(const std::string &)> g_repeatNotice;

// "HH:MM" of the local clock: when a refusal's reason was shown.
std::string clockMinute()
{
    return localDateTimeText().substr(11, 5);
}

} // namespace

void tellHostRefused(const std::string &hostPort, const std::string &caseKey, const std::string &text)
{
    {
        std::lock_guard lock(g_refusalsMutex);
        auto found = g_refused.find(hostPort);
        if (found != g_refused.end() && found->second.caseKey == caseKey) {
            auto &texts = found->second.texts;
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
                if (texts.size() >= kRefusalTextsKept)
                    texts.erase(texts.begin());
                texts.push_back(text);
            }
            return;
        }
        g_refused[hostPort] = HostRefusal{caseKey, {text}, false, {}};
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    syslog(LOG_WARNING, "%s", text.c_str());
}

void noteHostAnswered(const std::string &hostPort)
{
    std::lock_guard lock(g_refusalsMutex);
    g_refused.erase(hostPort);
}

bool refusalShownBefore(const std::string &boxText)
{
    std::string line;
    std::function<void(const std::string &)> notice;
    {
        std::lock_guard lock(g_refusalsMutex);
        for (auto &[hostPort, refusal] : g_refused) {
            const bool carried = std::any_of(refusal.texts.begin(), refusal.texts.end(), [&](const std::string &text) {
                return boxText.find(text) != std::string::npos;
            });
            if (!carried)
                continue;
            if (!refusal.boxShown) {
                refusal.boxShown = true;
                refusal.shownAt = clockMinute();
                return false;
            }
            line = refusalRepeatLine(refusal.shownAt);
            notice = g_repeatNotice;
            break;
        }
    }
    if (line.empty())
        return false;
    if (notice)
        notice(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

void setRefusalRepeatNotice(std::function<void(const std::string &line)> notice)
{
    std::lock_guard lock(g_refusalsMutex);
    g_repeatNotice = std::move(notice);
}

std::string refusalRepeatLine(const std::string &shownAt)
{
    return "Server refused: reason shown at " + shownAt + ", in the system log.";
}

} // namespace platform
