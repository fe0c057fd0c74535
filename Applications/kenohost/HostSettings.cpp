#include "HostSettings.h"

#include <core/modINIRdWr.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace kenohost {

namespace {

constexpr const char *kSection = "Components";

std::string trimmed(const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string read(const std::filesystem::path &iniFile, const char *key, const std::string &defaultValue)
{
    return trimmed(core::ReadIniValue(iniFile.string(), kSection, key, defaultValue));
}

unsigned long long number(const std::filesystem::path &iniFile, const char *key, unsigned long long defaultValue,
                          unsigned long long lowest, unsigned long long highest)
{
    const std::string text = read(iniFile, key, std::to_string(defaultValue));
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        throw std::runtime_error(iniFile.string() + " [" + kSection + "] " + key + " must be a whole number from " +
                                 std::to_string(lowest) + " to " + std::to_string(highest) + ", not \"" + text +
                                 "\"");
    return value;
}

} // namespace

HostSettings readHostSettings(const std::filesystem::path &iniFile)
{
    // A folder no site was set up in has no settings at all: say how to make them, not what they lack.
    std::error_code error;
    if (!std::filesystem::exists(iniFile, error))
        throw std::runtime_error(iniFile.string() + " is missing: kenosetup --home " +
                                 iniFile.parent_path().string() +
                                 " sets up a site in that folder (kenosetup --help); KENO_HOME names the site folder");
    HostSettings settings;
    settings.address = read(iniFile, "Address", settings.address);
    settings.port = static_cast<int>(number(iniFile, "Port", settings.port, 0, 65535));
    settings.maxRequestBytes = number(iniFile, "MaxRequestBytes", settings.maxRequestBytes, 1024, 1ull << 30);
    settings.workers = static_cast<int>(number(iniFile, "Workers", settings.workers, 1, 1024));
    settings.queueLength = number(iniFile, "QueueLength", settings.queueLength, 0, 100000);
    settings.requestTimeoutMs = static_cast<long long>(
        number(iniFile, "RequestTimeoutMs", settings.requestTimeoutMs, 100, 600000));
    settings.idleTimeoutMs = static_cast<long long>(
        number(iniFile, "IdleTimeoutMs", settings.idleTimeoutMs, 100, 3600000));
    settings.maxConnections = number(iniFile, "MaxConnections", settings.maxConnections, 1, 100000);
    settings.maxConnectionsPerPeer =
        number(iniFile, "MaxConnectionsPerPeer", settings.maxConnectionsPerPeer, 1, 100000);
    settings.keyTimeoutMs =
        static_cast<long long>(number(iniFile, "KeyTimeoutMs", settings.keyTimeoutMs, 100, 600000));
    // Strangers may hold these places only; the others are kept for connections that showed the key.
    settings.maxKeylessConnections = number(iniFile, "MaxKeylessConnections",
                                            std::max<std::size_t>(settings.maxConnections / 4, 1), 1,
                                            std::max<std::size_t>(settings.maxConnections - 1, 1));
    settings.strangerLogLinesPerMinute =
        number(iniFile, "StrangerLogLinesPerMinute", settings.strangerLogLinesPerMinute, 0, 100000);
    settings.connectTimeoutMs = static_cast<long long>(
        number(iniFile, "ConnectTimeoutMs", settings.connectTimeoutMs, 100, 600000));
    settings.serverCallTimeoutMs = static_cast<long long>(
        number(iniFile, "ServerCallTimeoutMs", settings.serverCallTimeoutMs, 100, 600000));
    settings.siteKey = read(iniFile, "SiteKey", "");
    if (settings.siteKey.empty())
        throw std::runtime_error(iniFile.string() + " [" + kSection +
                                 "] has no SiteKey; the component host serves no one without the site's key");
    return settings;
}

} // namespace kenohost
