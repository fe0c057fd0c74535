#include "GameLock.h"

#include "DataSource.h"
#include "KenoHome.h"
#include "modINIRdWr.h"

#include <component/CallJournal.h>

#include <cstdlib>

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

int boundaryWaitSetting()
{
    const std::string text = ReadIniValue(iniFile().string(), "General", "BoundaryWaitSeconds", "60");
    char *end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && seconds > 0 && seconds <= 3600 ? static_cast<int>(seconds) : 60;
}

void holdForBoundary(ADOUtility &ado, const std::string &location)
{
    if (ado.dialect() != Dialect::PostgreSQL)
        return;
    // The wait is bounded, and then says who holds the location: a session left behind must not stop
    // it without a word. The bound is the transaction's until the lock is had.
    const int waitSeconds = boundaryWaitSetting();
    ado.OpenClientRecordSet("select set_config('lock_timeout', ?, true)", {std::to_string(waitSeconds) + "s"});
    const BoundStatement lock = boundaryLock(location);
    // On the caller's transaction, with the database's own words: a station's data access would
    // tell the lock's timeout as a network fault.
    ADOUtility raw(Deliverable::Quillmark);
    raw.DSN(ado.DSN());
    try {
        raw.OpenClientRecordSet(lock.text, lock.params);
    } catch (const platform::ComError &error) {
        if (error.description().find("lock timeout") == std::string::npos)
            throw;
        std::string holders;
        try {
            const platform::Recordset rs = DatabaseConnection::open(resolveDataSource(ado.DSN()))
                                               ->query("select a.pid::text, coalesce(host(a.client_addr), 'this machine') as Addr, "
                                                       "a.application_name as App, a.state as State, "
                                                       "to_char(a.xact_start, 'YYYY-MM-DD HH24:MI:SS') as Since "
                                                       "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                                                       "where l.locktype = 'advisory' and l.granted and l.objsubid = 1 and "
                                                       "l.objid::bigint = (" + kLockOfLocation +
                                                       " & 4294967295) and a.pid <> pg_backend_pid() "
                                                       "order by a.xact_start",
                                                       {location});
            for (const auto &row : rs.rows())
                holders += (holders.empty() ? "" : "; ") + std::string("process ") + row.at(0).text() + " from " +
                           row.at(1).text() + (row.at(2).text().empty() ? "" : " (" + row.at(2).text() + ")") + ", " +
                           row.at(3).text() + " since " + row.at(4).text();
        } catch (const platform::ComError &) {
            holders = "it could not be told who";
        }
        throw platform::ComError(error.number(), error.source(),
                                 "The location " + location + " is held by a call under way that did not end within " +
                                     std::to_string(waitSeconds) + " seconds: " +
                                     (holders.empty() ? "it ended meanwhile; try again" : holders) +
                                     ". Nothing was done. A session left behind ends by itself within the site's bound "
                                     "(IdleInTransactionSeconds of the data source); try again then.");
    }
    ado.OpenClientRecordSet("select set_config('lock_timeout', '0', true)");
}

} // namespace core
