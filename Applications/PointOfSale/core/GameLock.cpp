#include "GameLock.h"

namespace core {

namespace {

// The lock's class among the server's advisory locks (the two-number form), "KENO" in ASCII; the
// second number is the location's. Two locations whose names hash alike only wait for each other.
const std::string kLockOfLocation = "(1262833231, hashtext(?))";

} // namespace

BoundStatement gameSaleLock(const std::string &location)
{
    return {"select pg_advisory_xact_lock_shared" + kLockOfLocation, {location}};
}

BoundStatement gameCloseLock(const std::string &location)
{
    return {"select pg_advisory_xact_lock" + kLockOfLocation, {location}};
}

} // namespace core
