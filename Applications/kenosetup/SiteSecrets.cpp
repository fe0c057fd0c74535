/*
 * Builds random decimal and hex text for a new site's secrets from libsodium's generator.
 */
#include "SiteSecrets.h"

#include <sodium.h>

#include <vector>

namespace kenosetup {

std::string randomDigits(int count)
{
    std::string digits(1, static_cast<char>('1' + randombytes_uniform(9)));   // no leading zero
    // The first digit is already there, so a count below 1 still gives one digit.
    while (static_cast<int>(digits.size()) < count)
        digits += static_cast<char>('0' + randombytes_uniform(10));
    return digits;
}

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 characters, and pop_back leaves
    // 64.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

} // namespace kenosetup
