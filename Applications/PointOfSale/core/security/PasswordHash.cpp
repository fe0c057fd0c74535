/*
 * Makes and checks the password hash strings through libsodium. Making a hash starts the library,
 * asks passwordCost for the two limits and lets the library choose the salt and build the text.
 * Checking needs no cost setting, because the limits and the salt stand inside the stored text; a
 * changed setting therefore leaves older hashes usable. The one shared piece of state is the cost
 * override, guarded by its mutex.
 */
#include "PasswordHash.h"

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <sodium.h>

#include <charconv>
#include <mutex>
#include <stdexcept>

namespace core {
namespace {

std::mutex g_costMutex;
std::optional<PasswordCost> g_costForTests;

void initSodium()
{
    // A failed start is remembered too: each later call throws again without another try.
    static const int result = sodium_init();   // thread-safe once; 1 means it was already done
    if (result < 0)
        throw std::runtime_error("the password hash library could not start");
}

// A whole number of the setting within [min, max], or nothing.
std::optional<unsigned long long> settingWithin(const char *key, unsigned long long min,
                                                unsigned long long max)
{
    const std::string text = ReadIniValue(iniFile().string(), "Security", key, "");
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops early, "-1" and " 12" do not parse, and a
    // value too large for the type gives an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

PasswordCost passwordCost()
{
    {
        // The lock covers only the copy of the override and is let go before the settings are
        // read.
        const std::lock_guard lock(g_costMutex);
        if (g_costForTests)
            return *g_costForTests;
    }
    PasswordCost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    // Each limit falls back by itself, so an unusable memory value leaves a good PasswordOpsLimit
    // in force.
    if (const auto ops = settingWithin("PasswordOpsLimit", crypto_pwhash_OPSLIMIT_MIN,
                                       crypto_pwhash_OPSLIMIT_MAX))
        cost.opsLimit = *ops;
    if (const auto mem = settingWithin("PasswordMemLimit", crypto_pwhash_MEMLIMIT_MIN,
                                       crypto_pwhash_MEMLIMIT_MAX))
        cost.memLimit = static_cast<std::size_t>(*mem);
    return cost;
}

PasswordCost minimumPasswordCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void setPasswordCostForTests(std::optional<PasswordCost> cost)
{
    const std::lock_guard lock(g_costMutex);
    g_costForTests = cost;
}

std::string hashPassword(std::string_view password)
{
    initSodium();
    const PasswordCost cost = passwordCost();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("not enough memory to hash a password at the configured cost");
    return hash;
}

bool verifyPassword(std::string_view hash, std::string_view password)
{
    initSodium();
    // The library reads the hash as a terminated string of bounded length: hand it only such a copy.
    constexpr std::string_view kPrefix = "$argon2id$";
    // The library's size counts the closing zero byte, so a text of that full length cannot fit. A
    // zero byte inside would end the copy early, and something shorter than the stored value would
    // be checked.
    if (hash.size() >= crypto_pwhash_STRBYTES || hash.substr(0, kPrefix.size()) != kPrefix
        || hash.find('\0') != std::string_view::npos)
        return false;
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

} // namespace core
