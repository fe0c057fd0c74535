#pragma once

#include <component/CallJournal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace core {

// The site database's journal of identified calls (table keno_call_outcome): each call is looked up
// before its member runs, and writes its answer (with the member, its arguments' digest and the
// station) in its own transaction before the commit, on the connection its work uses; a
// question about a call runs in a transaction of its own, marks a call that has not stood by then as
// not kept, and waits for a call still committing (up to waitSeconds on PostgreSQL; SQLite's busy
// wait on its file).
// The setting CommitCheckSeconds (General, 30; 1 to 3599): how long a call whose commit lost its link
// asks the database whether its work stands, by its journal row or by the ticket server's own rows.
std::chrono::milliseconds commitCheckSetting();

class CallOutcomes : public platform::CallJournal {
public:
    explicit CallOutcomes(std::string dsn = "FILEDSN=KENO.DSN", int waitSeconds = 5);

    void ready() override;
    std::optional<platform::JournalEntry> held(const std::string &callId) override;
    void keep(const platform::JournalledCall &call, const std::string &answer) override;
    bool kept(const platform::JournalledCall &call, const std::string &answer) override;
    std::chrono::milliseconds commitCheckTime() const override { return commitCheckSetting(); }
    platform::wire::SettledCall settle(const std::string &callId, const std::string &station) override;

    // Where the lines about the journal's table go (kenohost: its log); a line repeated within a
    // minute is left out, since every identified call looks again while the table cannot be used.
    void setLog(std::function<void(const std::string &line)> log);

    // Looks at the table now, whatever was found before (kenohost's start and its daily checks): makes
    // it where it is missing and adds the columns a table made by an older release lacks. False, with
    // a line in the log naming the cause and who must mend it, when it cannot be used; it is then
    // looked at again at the next identified call.
    bool checkTable();

    // Deletes what was kept more than two days ago: a station asks about a call within minutes.
    void forgetOld();

    // On PostgreSQL, whether the site's account may end its own database server processes, which a
    // call whose commit lost its link needs to be settled at once (pg_terminate_backend on a
    // process of its own account, opened for the purpose). The concern, naming the grant that mends
    // it; empty where it may, or on SQLite. Raises ComError when the database cannot be reached.
    std::optional<std::string> backendEndingConcern() const;

private:
    struct Unusable; // why the table cannot be used: the log's line and the station's part of it
    void prepareTable();
    void logOnce(const std::string &line);

    std::string m_dsn;
    int m_waitSeconds;
    std::atomic<bool> m_ready{false};
    std::mutex m_checkMutex; // one look at the table at a time
    std::mutex m_logMutex;
    std::function<void(const std::string &)> m_log;
    std::string m_lastLine;
    std::chrono::steady_clock::time_point m_lastLogged{};
};

} // namespace core
