#pragma once

// Account passwords (the numeric codes typed on the keypad) are kept only as argon2id hash strings in
// keno_writer.password. Nothing here logs or returns a password.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The work of one hash. Sites set it in BallBoard.ini, section "Security", keys "PasswordOpsLimit" and
// "PasswordMemLimit" (bytes); a missing or unusable value gives the interactive cost (about 0.1 s).
struct PasswordCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};

PasswordCost passwordCost();

// The smallest cost the hash accepts, which tests use so a suite of log-ons stays fast.
PasswordCost minimumPasswordCost();

// Makes every later hash in this process use `cost` (tests pass minimumPasswordCost()); no value reads
// the setting again.
void setPasswordCostForTests(std::optional<PasswordCost> cost);

// A new salted argon2id hash string of `password`. Throws std::runtime_error when the hash cannot be
// made (not enough memory for the configured cost).
std::string hashPassword(std::string_view password);

// True when `hash` is an argon2id hash string of `password`. Anything else stored in the column
// (empty, a value from before hashing) is simply no match.
bool verifyPassword(std::string_view hash, std::string_view password);

} // namespace core
