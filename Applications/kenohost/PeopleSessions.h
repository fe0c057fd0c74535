#pragma once

#include <core/rules/ServerLogOn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kenohost {

// How long a session lasts, in seconds: idle, since the last call that used it; life, since its
// log-on.
struct SessionLimits {
    std::int64_t writerIdle = 2 * 60 * 60;
    std::int64_t writerLife = 16 * 60 * 60;
    std::int64_t consoleIdle = 30 * 60;
    std::int64_t consoleLife = 8 * 60 * 60;
    std::int64_t adminIdle = 15 * 60;
    std::int64_t adminLife = 4 * 60 * 60;
};

// The people the host checked, station by station: the writer whose log-on it verified there, until
// the log-off or the station's next log-on, and the manager whose password it verified there, for
// the one approval the manager typed it for within the grant's life, or, at the console (or an
// administrator's screen), until the console closes, the manager logs off anywhere or the account is
// locked out; and the Admin Shell opened there with the site's password, until it is quit. A
// writer's session, a console and an Admin Shell end too once idle for longer than the site allows,
// or older than their life (counted on the steady clock, and never renewed by a call), whatever the
// station sends: a station left logged on, or one that never
// closes its console or its Admin Shell, holds nobody's rights for good. The sessions and the consoles'
// grants are kept in a file of the host's, with their times, so that a host started again (after a
// crash, an upgrade, or a call it died in) knows them still and ends them when it would have: the
// writer's stations sell on, and a call sent again after a lost answer passes as the first did.
class PeopleSessions : public core::LogOnKeeper {
public:
    using Limits = SessionLimits;
    // file: where the sessions are kept (read at once; empty: in memory only).
    explicit PeopleSessions(std::int64_t oneCallGrantMs, std::filesystem::path file = {}, Limits limits = {});

    std::int64_t waitSecondsBeforeCheck(const std::string &logId) override;
    void checked(const std::string &logId, bool matched) override;
    void writerLoggedOn(long station, const std::string &logId, int level, const std::string &location) override;
    void writerLoggedOff(long station, const std::string &logId) override;
    void managerLoggedOn(long station, const std::string &managerId, int level, core::ManagerGrant grant,
                         const std::string &location, const std::string &act) override;
    void managerLoggedOff(long station) override;
    void lockedOut(const std::string &logId) override;
    void dayEnded(long station, const std::string &location) override;
    void refused(const std::string &what) override;
    void adminShellOpened(long station) override;
    void adminShellClosed(long station) override;
    bool adminShellOpen(long station) override;
    // Where refusals no row records are told (the host's log); unset: nowhere.
    void setLog(std::function<void(const std::string &line)> log);

    struct Person {
        std::string logId;
        int level = 0;
        std::string location; // the game location the password was checked for
        // On the steady clock (platform::tickMs), which a change of the wall clock does not move.
        std::int64_t startedMs = 0; // the log-on
        std::int64_t seenMs = 0;    // the last call that used the session
        std::int64_t keptSeenMs = 0; // seenMs as the file holds it
    };
    // The writer logged on at the station through this host; none: nobody.
    std::optional<Person> writerAt(long station);
    // A call that an approval's grant may pass: its identity (empty: it carries none), the member
    // with its arguments as one text, the kind of grant it needs (a manager's approval of a ticket's
    // void or big win, or an administrator's approval of a change of the master, a station's kind or
    // the draw's source), and what it does, as the approval box shows it (ApprovedAct.h; empty: the
    // call does nothing an approval could have been typed for).
    struct Approval {
        std::string callId;
        std::string call;
        core::ManagerGrant kind = core::ManagerGrant::Approval;
        std::string act;
    };
    // Whether that manager, of minLevel or above, may act at the station for this call: logged on
    // there, or holding the console's grant; an approval (a call that names one) only on the grant of
    // an approval log-on of its kind within its life, typed for exactly the act the call does: neither
    // the console nor a log-on at the station stands in for it. The grant is spent by the first
    // approval it passes: afterwards it passes only that call sent again under its own identity (its
    // answer was lost), never another call, nor the same text under another identity or none.
    bool managerMayAct(long station, const std::string &managerId, int minLevel,
                       const std::optional<Approval> &approval);
    // Whether a manager of minLevel or above holds the station: logged on there, or holding the
    // console's grant. For a call that names no manager and acts for the console's.
    bool managerHolds(long station, int minLevel);
    // The game location of the station's sessions (its writer's, else its console's); none: nobody
    // is logged on there.
    std::optional<std::string> locationAt(long station);

private:
    struct Grant {
        Person manager;
        core::ManagerGrant kind = core::ManagerGrant::Approval;
        std::string act; // what the manager was shown and approved
        std::int64_t untilMs = 0;
        std::optional<Approval> usedBy; // the approval that spent it
    };
    struct StationGrants {
        std::optional<Person> console; // the manager of the open console
        std::optional<Person> screen;  // the administrator of an open administrator's screen
        std::optional<Grant> oneCall;
    };
    struct Failures {
        int count = 0;
        std::int64_t lastMs = 0;
    };

    void load();
    void save(); // with m_mutex held
    // The station's writer and console while within their limits, each used by the call now; one
    // past them ends here. With m_mutex held.
    Person *liveWriter(long station);
    Person *liveConsole(long station, std::optional<Person> StationGrants::*which = &StationGrants::console);
    // Ends every console, screen and approval the manager holds, at whichever station. With m_mutex
    // held.
    void endGrantsOf(const std::string &id);
    Person *liveShell(long station);
    // Whether the person is within the limits now; a live one is marked used, and the file is
    // written again once the mark it holds is a quarter of the idle limit old.
    bool live(Person &person, std::int64_t idle, std::int64_t life);

    std::int64_t m_oneCallGrantMs;
    std::filesystem::path m_file;
    Limits m_limits;
    std::function<void(const std::string &line)> m_log;
    std::mutex m_mutex;
    std::map<long, Person> m_writers;
    std::map<long, StationGrants> m_grants;
    std::map<long, Person> m_shells; // the stations' open Admin Shells
    std::map<std::string, Failures> m_failures;
};

} // namespace kenohost
