// CreateObject: which kind of object a ProgID and server name make (ComObjects_p.h), and the
// program's settings for reaching the hosts. The client's transport is in ClientTransport.cpp, the
// settling of a call whose answer was lost in CallSettling.cpp, the texts a station shows in
// StationTexts.cpp, the site's server list in SiteServerList.cpp.

#include <component/CreateObject.h>

#include <component/ClientTransport_p.h>
#include <component/ComObjects_p.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/SiteServerList_p.h>
#include <component/StationTexts_p.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex g_settingsMutex;
ComponentSettings g_settings;

std::mutex g_machineServedMutex;
std::function<std::shared_ptr<ComObject>(const std::string &)> g_machineServed;

std::shared_ptr<ComObject> machineServedObject(const std::string &progId)
{
    std::function<std::shared_ptr<ComObject>(const std::string &)> find;
    {
        std::lock_guard lock(g_machineServedMutex);
        find = g_machineServed;
    }
    return find ? find(progId) : nullptr;
}

} // namespace

void setComponentSettings(ComponentSettings settings)
{
    {
        std::lock_guard lock(g_settingsMutex);
        g_settings = std::move(settings);
    }
    client::clearConnectionPool(); // connections made with the old timeouts
}

std::chrono::milliseconds reuseWithin(std::chrono::milliseconds hostIdle)
{
    return hostIdle - std::min(hostIdle / 4, std::chrono::milliseconds(1000));
}

ComponentSettings componentSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void setMachineServedObjects(std::function<std::shared_ptr<ComObject>(const std::string &progId)> find)
{
    std::lock_guard lock(g_machineServedMutex);
    g_machineServed = std::move(find);
}

std::shared_ptr<ComObject> CreateObject(const std::string &progId, const std::string &serverName)
{
    const auto colon = serverName.rfind(':');
    if (colon != std::string::npos) {
        const std::string portText = serverName.substr(colon + 1);
        int port = 0;
        for (const char c : portText) {
            if (c < '0' || c > '9' || port > 65535)
                throw client::unavailable(progId);
            port = port * 10 + (c - '0');
        }
        if (portText.empty() || port == 0 || port > 65535)
            throw client::unavailable(progId);
        const std::string host = serverName.substr(0, colon);
        if (!client::siteServerAllows(host, port))
            throw client::unavailable(progId);
        if (servedInThisProcess(host, port))
            return std::make_shared<client::OwnHostObject>(progId);
        return std::make_shared<client::RemoteObject>(progId, host, port);
    }
    if (isThisMachine(serverName)) {
        // A class its own program serves for the whole machine is reached there, not made here.
        if (auto served = machineServedObject(progId))
            return served;
        return std::make_shared<client::LocalObject>(findClass(progId));
    }
    const int port = componentSettings().port;
    if (!client::siteServerAllows(serverName, port))
        throw client::unavailable(progId);
    if (servedInThisProcess(serverName, port))
        return std::make_shared<client::OwnHostObject>(progId);
    return std::make_shared<client::RemoteObject>(progId, serverName, port);
}

std::shared_ptr<ComObject> CreateObjectChecked(const std::string &progId, const std::string &serverName)
{
    auto object = CreateObject(progId, serverName);
    if (dynamic_cast<client::OwnHostObject *>(object.get())) {
        findClass(progId); // 429, as the host would answer, for a class it does not serve
        return object;
    }
    if (!dynamic_cast<client::RemoteObject *>(object.get()))
        return object;
    // No member has an empty name: a host that serves the class answers 438 without running
    // anything; one that does not answers 429 and one that is down cannot answer at all (462).
    try {
        object->call("", {});
    } catch (const ComError &error) {
        if (error.number() != 438)
            throw;
    }
    return object;
}

} // namespace platform
