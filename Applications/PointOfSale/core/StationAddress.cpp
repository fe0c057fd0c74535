/*
 * Settles which IPv4 address this PC goes by and which one it listens on. A value in the settings
 * file wins; otherwise the system's interface list is read afresh. A failed interface lookup ends
 * in a fallback value, not an error.
 */
#include "StationAddress.h"

#include "KenoHome.h"
#include "modINIRdWr.h"

#include <vb/Conversions.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace core {
namespace {

std::string firstInterfaceAddress()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (const ifaddrs *entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come first.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            found = text;
    }
    // The loop stops through found instead of returning, so the list is always freed here.
    freeifaddrs(list);
    return found;
}

} // namespace

std::string stationAddress()
{
    const std::string configured = ReadIniValue(iniFile().string(), "General", "StationAddress", "");
    if (!configured.empty())
        return configured;
    const std::string found = firstInterfaceAddress();
    return found.empty() ? "127.0.0.1" : found;
}

bool isAddressOfThisMachine(const std::string &address)
{
    in_addr wanted{};
    if (inet_pton(AF_INET, address.c_str(), &wanted) != 1)
        return false;
    if ((ntohl(wanted.s_addr) >> 24) == 127)
        return true; // the whole 127/8 network answers on the loopback interface
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // Both sides are in network order, so they compare unconverted. Unlike
        // firstInterfaceAddress, an interface that is down counts too.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr == wanted.s_addr;
    }
    freeifaddrs(list);
    return found;
}

std::string boardMessageAddress(const std::string &rowAddress)
{
    const std::string configured = vb::Trim(ReadIniValue(iniFile().string(), "General", "BoardMessageAddress", ""));
    if (!configured.empty())
        return configured;
    const std::string row = vb::Trim(rowAddress);
    // An empty or malformed row fails inet_pton and so also gives the empty answer.
    return isAddressOfThisMachine(row) ? row : std::string();
}

} // namespace core
