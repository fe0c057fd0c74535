#pragma once

#include <core/data/DatabaseConnection.h>

#include <component/CallJournal.h>
#include <component/Recordset.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace core {

// The site database's journal of identified calls (table keno_call_outcome): each call claims its
// identity in its own transaction, on the connection its work uses, once it holds its location's lock,
// and writes its answer (with the member, its arguments' digest and the station's address) there
// before the commit; a question about a call runs in a transaction of its own, marks a call that has
// not stood by then as not kept, and waits for a call still running (up to waitSeconds on
// PostgreSQL; SQLite's busy wait on its file).
//
// The setting CallJournalDays (General, 30; 7 to 3650): how long a row is kept. A row goes only once
// it is older than that both by the site's clock and by the site's day ends (a row carries the day
// count, keno_game_config.TransLogNum, it was written on), so no clock step makes a row minutes old
// look old. The journal keeps the newest time and day it removed (its row "pruned-through"): a
// question about a call with no row is answered "not kept" only when nothing was removed or the
// call provably went on a later site day than the newest removed: the age the station's program
// counted on its steady clock puts the call after this process had already seen such a day (both
// steady clocks; no clock stamp proves it, since any clock may have stepped). Otherwise it is not
// known for good ("too old"), and nothing is written under the identity. So is one sent before the
// site database was last found brought back from a backup
// (keno_database_restore, less the site's clock tolerance), which the backup's database cannot
// account for ("restored"). A question that meets the call's transaction still standing is answered
// not known yet, with how long the station should keep asking (the data source's
// IdleInTransactionSeconds and a margin).
// The setting CommitCheckSeconds (General, 30; 1 to 3599): how long a call whose commit lost its link
// asks the database whether its work stands, by its journal row or by the ticket server's own rows.
std::chrono::milliseconds commitCheckSetting();
int journalDaysSetting();
inline constexpr int kLeastJournalDays = 7;

class CallOutcomes : public platform::CallJournal {
public:
    explicit CallOutcomes(std::string dsn = "FILEDSN=KENO.DSN", int waitSeconds = 5);

    void ready() override;
    std::optional<platform::JournalEntry> claim(const platform::JournalledCall &call) override;
    void keep(const platform::JournalledCall &call, const std::string &answer, bool claimed) override;
    bool kept(const platform::JournalledCall &call, const std::string &answer) override;
    std::chrono::milliseconds commitCheckTime() const override { return commitCheckSetting(); }
    platform::wire::SettledCall settle(const platform::wire::OutcomeQuestion &question,
                                       const std::string &station) override;
    std::optional<platform::JournalEntry> held(const std::string &callId) override;

    // The claim as a statement a caller sends with others in one round trip (after the location's
    // lock), and what its rows (claimed) mean: empty when the identity is the call's now, else what
    // the journal held under it.
    static BoundStatement claimStatement(const platform::JournalledCall &call);
    static std::optional<platform::JournalEntry> claimed(const platform::JournalledCall &call,
                                                         const platform::Recordset &inserted, const std::string &dsn);

    // Where the lines about the journal's table go (kenohost: its log); a line repeated within a
    // minute is left out, since every identified call looks again while the table cannot be used.
    void setLog(std::function<void(const std::string &line)> log);

    // Looks at the table now, whatever was found before (kenohost's start and its daily checks): makes
    // it where it is missing and adds the columns a table made by an older release lacks. False, with
    // a line in the log naming the cause and who must mend it, when it cannot be used; it is then
    // looked at again at the next identified call.
    bool checkTable();

    // Deletes the rows past the kept days (see CallJournalDays above).
    void forgetOld();

    // On PostgreSQL, whether the site's account may end its own database server processes, which a
    // call whose commit lost its link needs to be settled at once (pg_terminate_backend on a
    // process of its own account, opened for the purpose). The concern, naming the grant that mends
    // it; empty where it may, or on SQLite. Raises ComError when the database cannot be reached.
    std::optional<std::string> backendEndingConcern() const;

private:
    struct Unusable; // why the table cannot be used: the log's line and the station's part of it
    // How long a question may meet a call's transaction still standing: a session a host that died
    // left behind is ended within the data source's IdleInTransactionSeconds.
    std::chrono::seconds stillHeldBound() const;
    void prepareTable();
    void logOnce(const std::string &line);
    // The site's day count read now: noted with the steady moment it was first seen.
    void sawSiteDay(long long day);
    // Whether a call sent `age` ago by a steady clock went on a site day after prunedDay.
    bool sentAfterDay(long long prunedDay, std::chrono::milliseconds age);

    std::string m_dsn;
    int m_waitSeconds;
    std::atomic<bool> m_ready{false};
    std::mutex m_checkMutex; // one look at the table at a time
    std::mutex m_logMutex;
    std::function<void(const std::string &)> m_log;
    std::string m_lastLine;
    std::chrono::steady_clock::time_point m_lastLogged{};
    std::mutex m_daysMutex;
    std::map<long long, std::int64_t> m_daySeen; // site day -> platform::tickMs() it was first read at
};

} // namespace core
