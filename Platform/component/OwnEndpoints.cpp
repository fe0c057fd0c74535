// The host's own endpoints: the hosts of this process that serve their own calls in it, and whether
// a name and port a caller gives reach one of them.

#include <component/OwnEndpoints_p.h>

#include <component/ThisMachine.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform::host {

namespace {

// The hosts of this process that serve their own calls in it, by the address and port they listen on.
struct OwnEndpoint {
    const ComponentHost *host = nullptr;
    std::string address;
    int port = 0;
};
std::mutex g_ownEndpointsMutex;
std::vector<OwnEndpoint> g_ownEndpoints;

bool listensOnEveryAddress(const std::string &address)
{
    return address.empty() || address == "0.0.0.0" || address == "::";
}

// An address written as digits, in binary with its family; nothing for a name.
std::optional<std::pair<int, std::string>> numericAddress(const std::string &text)
{
    unsigned char bytes[sizeof(in6_addr)] = {};
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return std::pair<int, std::string>{AF_INET, std::string(reinterpret_cast<char *>(bytes), sizeof(in_addr))};
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1)
        return std::pair<int, std::string>{AF_INET6, std::string(reinterpret_cast<char *>(bytes), sizeof(in6_addr))};
    return std::nullopt;
}

// Whether an address written as digits is one of this machine's: a loopback address or one of its
// interfaces'.
bool isAddressOfThisMachine(const std::string &text)
{
    const auto wanted = numericAddress(text);
    if (!wanted)
        return false;
    if (wanted->first == AF_INET && static_cast<unsigned char>(wanted->second[0]) == 127)
        return true;
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *entry = interfaces; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != wanted->first)
            continue;
        if (wanted->first == AF_INET) {
            const auto &address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr;
            found = std::string(reinterpret_cast<const char *>(&address), sizeof address) == wanted->second;
        } else {
            const auto &address = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr)->sin6_addr;
            found = std::string(reinterpret_cast<const char *>(&address), sizeof address) == wanted->second;
        }
    }
    ::freeifaddrs(interfaces);
    return found;
}

// Whether a caller that names host reaches a socket listening on address (on the same port).
bool reachesListeningAddress(const std::string &host, const std::string &address)
{
    if (host.empty())
        return false;
    if (listensOnEveryAddress(address))
        return isThisMachine(host) || isAddressOfThisMachine(host);
    if (strcasecmp(host.c_str(), address.c_str()) == 0)
        return true;
    const auto named = numericAddress(host);
    if (named && named == numericAddress(address))
        return true;
    return address == "127.0.0.1" && strcasecmp(host.c_str(), "localhost") == 0;
}

} // namespace

void addOwnEndpoint(const ComponentHost *host, const std::string &address, int port)
{
    std::lock_guard lock(g_ownEndpointsMutex);
    g_ownEndpoints.push_back({host, address, port});
}

void removeOwnEndpoint(const ComponentHost *host)
{
    std::lock_guard lock(g_ownEndpointsMutex);
    std::erase_if(g_ownEndpoints, [host](const OwnEndpoint &endpoint) { return endpoint.host == host; });
}

} // namespace platform::host

namespace platform {

bool servedInThisProcess(const std::string &host, int port)
{
    std::vector<std::string> addresses;
    {
        std::lock_guard lock(host::g_ownEndpointsMutex);
        for (const host::OwnEndpoint &endpoint : host::g_ownEndpoints)
            if (endpoint.port == port)
                addresses.push_back(endpoint.address);
    }
    return std::any_of(addresses.begin(), addresses.end(),
                       [&host](const std::string &address) { return host::reachesListeningAddress(host, address); });
}

} // namespace platform
