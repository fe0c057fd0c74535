#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kenohost {

// What the component host reads from BallBoard.ini, section "Components".
struct HostSettings {
    std::string address = "127.0.0.1";
    int port = 7470;
    std::string siteKey;
    std::size_t maxRequestBytes = 4u << 20;
};

// Throws std::runtime_error with a message for the operator when SiteKey is missing or empty or a
// number is not one; the message never contains the key.
HostSettings readHostSettings(const std::filesystem::path &iniFile);

} // namespace kenohost
