/*
 * Decides whether a host and port may be called, by asking a list function that the program sets.
 * setSiteServers stores the function and siteServerAllows checks against it, both through one
 * shared instance. A hit in the names kept from the last reading needs no call of the function; a
 * miss runs it again and replaces them.
 */
#include <component/SiteServerList_p.h>

#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::client {

namespace {

// The site's servers as the program was told them, asked for again when a name is not among them.
class SiteServerList {
public:
    void set(std::function<std::vector<std::string>()> list)
    {
        std::lock_guard lock(m_mutex);
        m_list = std::move(list);
        m_known.clear();
        m_read = false;
    }

    bool allows(const std::string &host, int port)
    {
        const std::string wanted = lowerCase(host) + ":" + std::to_string(port);
        std::function<std::vector<std::string>()> list;
        {
            std::lock_guard lock(m_mutex);
            if (!m_list)
                return true;
            if (m_read && std::find(m_known.begin(), m_known.end(), wanted) != m_known.end())
                return true;
            // Copied so that the function runs with the mutex free: a slow one holds up no other
            // check, and one that itself calls setSiteServers does not deadlock.
            list = m_list;
        }
        std::vector<std::string> names;
        try {
            names = list();
        } catch (const std::exception &) {
            return false; // a list that cannot be read admits no one
        }
        std::vector<std::string> known;
        for (const auto &name : names) {
            // A name without a port takes the port from the settings: with 5000 there, "Alpha" is
            // kept as "alpha:5000", while "Beta:6000" becomes "beta:6000".
            const auto colon = name.rfind(':');
            known.push_back(lowerCase(colon == std::string::npos ? name + ":" + std::to_string(componentSettings().port)
                                                              : name));
        }
        const bool found = std::find(known.begin(), known.end(), wanted) != known.end();
        std::lock_guard lock(m_mutex);
        m_known = std::move(known);
        m_read = true;
        return found;
    }

private:
    std::mutex m_mutex;
    std::function<std::vector<std::string>()> m_list;
    std::vector<std::string> m_known; // "host:port", lower case
    bool m_read = false;
};

SiteServerList &siteServers()
{
    static SiteServerList instance;
    return instance;
}

} // namespace

bool siteServerAllows(const std::string &host, int port)
{
    return siteServers().allows(host, port);
}

} // namespace platform::client

namespace platform {

void setSiteServers(std::function<std::vector<std::string>()> list)
{
    client::siteServers().set(std::move(list));
}

} // namespace platform
