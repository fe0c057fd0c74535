#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kenosetup {

// The passwords a new site starts with: shown to the operator once, stored only as hashes.
struct Secrets {
    std::int64_t adminLogId = 0;
    std::int64_t masterTerminal = 0; // the location's master station's number
    std::string adminPassword;
    std::string shellPassword;
};

// Random values come from the operating system's generator (libsodium reads getrandom), once
// sodium_init() has run.
std::string randomDigits(int count);        // no leading zero
std::string randomHex(std::size_t bytes);   // two lower-case hex digits a byte

} // namespace kenosetup
