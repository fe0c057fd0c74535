#include "GameLock.h"

namespace core {

namespace {

// The lock's class among the server's advisory locks (the two-number form), "KENO" in ASCII; the
// second number is the location's. Two locations whose names hash alike only wait for each other.
const std::string kLockOfLocation = "(1262833231, hashtext(?))";

} // namespace

BoundStatement moneyCallLock(const std::string &location)
{
    return {"select pg_advisory_xact_lock_shared" + kLockOfLocation, {location}};
}

BoundStatement boundaryLock(const std::string &location)
{
    return {"select pg_advisory_xact_lock" + kLockOfLocation, {location}};
}

void holdForMoneyCall(ADOUtility &ado, const std::string &location)
{
    if (ado.dialect() != Dialect::PostgreSQL)
        return;
    const BoundStatement lock = moneyCallLock(location);
    ado.OpenClientRecordSet(lock.text, lock.params);
}

void holdForBoundary(ADOUtility &ado, const std::string &location)
{
    if (ado.dialect() != Dialect::PostgreSQL)
        return;
    const BoundStatement lock = boundaryLock(location);
    ado.OpenClientRecordSet(lock.text, lock.params);
}

} // namespace core
