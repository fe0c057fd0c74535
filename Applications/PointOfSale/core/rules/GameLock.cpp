#include "GameLock.h"

#include <core/data/DataSource.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <component/CallJournal.h>

#include <algorithm>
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

namespace {

// A count of seconds of BallBoard.ini, 1 to 3600; fallback for anything else.
int boundedSetting(const char *section, const char *key, long fallback)
{
    const std::string text = ReadIniValue(iniFile().string(), section, key, "");
    char *end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && seconds > 0 && seconds <= 3600 ? static_cast<int>(seconds)
                                                                                  : static_cast<int>(fallback);
}

// Who holds the location's lock besides this session, oldest first, on a connection of its own: a
// transaction whose lock wait ran out is doomed and answers nothing more. Only this database's: the
// lock is the database's, and another site's database on the same server has locations of its own.
// waitingToo: the sessions that wait for it as well (a boundary queued behind a session left behind
// holds up every money call after it).
std::string holdersOf(const std::string &dsn, const std::string &location, bool waitingToo)
{
    std::string holders;
    try {
        const platform::Recordset rs =
            DatabaseConnection::open(resolveDataSource(dsn))
                ->query("select a.pid::text, coalesce(host(a.client_addr), 'this machine') as Addr, "
                        "a.application_name as App, a.state as State, "
                        "to_char(a.xact_start, 'YYYY-MM-DD HH24:MI:SS') as Since, "
                        "case when l.granted then 1 else 0 end as Granted, l.mode as Mode "
                        "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                        "where l.locktype = 'advisory' and l.objsubid = 1 and "
                        "l.database = (select oid from pg_database where datname = current_database()) and "
                        "l.objid::bigint = (" + kLockOfLocation + " & 4294967295) and a.pid <> pg_backend_pid() "
                        "and (l.granted or ? = 1) "
                        "order by l.granted desc, a.xact_start",
                        {location, waitingToo ? 1 : 0});
        for (const auto &row : rs.rows()) {
            const bool granted = row.at(5).integer() == 1;
            holders += (holders.empty() ? "" : "; ") + std::string("process ") + row.at(0).text() + " from " +
                       row.at(1).text() + (row.at(2).text().empty() ? "" : " (" + row.at(2).text() + ")") + ", " +
                       row.at(3).text() + " since " + row.at(4).text();
            if (!granted)
                holders += row.at(6).text() == "ExclusiveLock" ? ", waiting to hold it alone (a close, an end of shift "
                                                                  "or a day end)"
                                                                : ", waiting for it";
        }
    } catch (const platform::ComError &error) {
        holders = "it could not be told who (" + error.description() + ")";
    }
    return holders;
}

} // namespace

int moneyCallLockWaitSeconds()
{
    const int answerWait = boundedSetting("Components", "AnswerWaitSeconds", 30);
    return std::max(1, std::min(boundedSetting("General", "CallLockWaitSeconds", 20), answerWait - 5));
}

BoundStatement moneyCallLockWithinBound(const std::string &location)
{
    // One statement rather than two: a sale's round trip carries a dozen, and each costs the server
    // its own handling. The lock's row is made from the bound's, which the server does not merge
    // into it (set_config is volatile), so the bound is set before the lock is waited for.
    return {"select pg_advisory_xact_lock_shared" + kLockOfLocation +
                " from (select set_config('lock_timeout', ?, true) as LockTimeout) bound",
            {location, std::to_string(moneyCallLockWaitSeconds()) + "s"}};
}

bool isLockTimeout(const platform::ComError &error)
{
    return error.description().find("lock timeout") != std::string::npos;
}

platform::ComError locationHeldForMoneyCall(const std::string &dsn, const std::string &location)
{
    const std::string holders = holdersOf(dsn, location, true);
    return platform::ComError(kLocationHeld, "GameLock",
                              "The location " + location + " is held by " +
                                  (holders.empty() ? "a call that let it go meanwhile" : holders) +
                                  ", and the call did not get it within " + std::to_string(moneyCallLockWaitSeconds()) +
                                  " seconds, so nothing of it was done: try again in a moment. A session left "
                                  "behind ends by itself within the site's bound (IdleInTransactionSeconds of the "
                                  "data source).");
}

void holdForMoneyCall(ADOUtility &ado, const std::string &location)
{
    if (ado.dialect() == Dialect::PostgreSQL) {
        // On the caller's transaction, with the database's own words, as for a boundary below.
        ADOUtility raw(Deliverable::Quillmark);
        raw.DSN(ado.DSN());
        const BoundStatement lock = moneyCallLockWithinBound(location);
        try {
            raw.OpenClientRecordSet(lock.text, lock.params);
        } catch (const platform::ComError &error) {
            if (!isLockTimeout(error))
                throw;
            throw locationHeldForMoneyCall(ado.DSN(), location);
        }
    }
    // Once the call holds its place among the location's calls and before it prints or takes a
    // number: a call settled "not kept" while it waited for the lock then does nothing.
    platform::claimCallIdentity();
}

void holdForBoundary(ADOUtility &ado, const std::string &location)
{
    // A day-end step whose answer may be lost carries an identity as a money call does: it claims
    // it once it holds the location, so a question about it waits for its end.
    if (ado.dialect() != Dialect::PostgreSQL) {
        platform::claimCallIdentity();
        return;
    }
    // The wait is bounded, and then says who holds the location: a session left behind must not stop
    // it without a word. The bound is the transaction's until the lock is had.
    const int waitSeconds = boundedSetting("General", "BoundaryWaitSeconds", 60);
    ado.OpenClientRecordSet("select set_config('lock_timeout', ?, true)", {std::to_string(waitSeconds) + "s"});
    const BoundStatement lock = boundaryLock(location);
    // On the caller's transaction, with the database's own words: a station's data access would
    // tell the lock's timeout as a network fault.
    ADOUtility raw(Deliverable::Quillmark);
    raw.DSN(ado.DSN());
    try {
        raw.OpenClientRecordSet(lock.text, lock.params);
    } catch (const platform::ComError &error) {
        if (!isLockTimeout(error))
            throw;
        const std::string holders = holdersOf(ado.DSN(), location, false);
        throw platform::ComError(error.number(), error.source(),
                                 "The location " + location + " is held by a call under way that did not end within " +
                                     std::to_string(waitSeconds) + " seconds: " +
                                     (holders.empty() ? "it ended meanwhile; try again" : holders) +
                                     ". Nothing was done. A session left behind ends by itself within the site's bound "
                                     "(IdleInTransactionSeconds of the data source); try again then.");
    }
    ado.OpenClientRecordSet("select set_config('lock_timeout', '0', true)");
    platform::claimCallIdentity();
}

} // namespace core
