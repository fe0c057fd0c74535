#include <component/RefusedHosts.h>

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
};

constexpr std::size_t kRefusalTextsKept = 8;

std::mutex g_refusalsMutex;
std::map<std::string, HostRefusal> g_refused; // by host:port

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
        g_refused[hostPort] = HostRefusal{caseKey, {text}, false};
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
    std::lock_guard lock(g_refusalsMutex);
    for (auto &[hostPort, refusal] : g_refused) {
        for (const auto &text : refusal.texts) {
            if (boxText.find(text) == std::string::npos)
                continue;
            if (refusal.boxShown)
                return true;
            refusal.boxShown = true;
            return false;
        }
    }
    return false;
}

} // namespace platform
