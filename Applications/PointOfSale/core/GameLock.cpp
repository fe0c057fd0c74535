#include "GameLock.h"

#include <component/CallJournal.h>

namespace core {

namespace {

// The lock's key: the location name's 64-bit hash, seeded with "KENO" in ASCII. A location has no
// number of its own to key it by, and a 32-bit hash of the name (the two-number form's second
// number) made locations of one site meet: L7629 and L32769 waited for each other's closes. Two
// names meet here only where their 64-bit hashes agree (for a site of a hundred locations, odds
// below one in 10^15), and then they only wait for each other: no row is ever wrong.
const std::string kLockOfLocation = "(hashtextextended(?, 1262833231))";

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
    if (ado.dialect() == Dialect::PostgreSQL) {
        const BoundStatement lock = moneyCallLock(location);
        ado.OpenClientRecordSet(lock.text, lock.params);
    }
    // Once the call holds its place among the location's calls and before it prints or takes a
    // number: a call settled "not kept" while it waited for the lock then does nothing.
    platform::claimCallIdentity();
}

void holdForBoundary(ADOUtility &ado, const std::string &location)
{
    if (ado.dialect() != Dialect::PostgreSQL)
        return;
    const BoundStatement lock = boundaryLock(location);
    ado.OpenClientRecordSet(lock.text, lock.params);
}

} // namespace core
