#pragma once

#include <core/rules/ServerLogOn.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kenohost {

// The people the host checked, station by station: the writer whose log-on it verified there, until
// the log-off or the station's next log-on, and the manager whose password it verified there, for
// one call in that manager's name within the grant's life, or, at the console, until the console
// closes. The sessions and the consoles' grants are kept in a file of the host's, so that a host
// started again (after a crash, an upgrade, or a call it died in) knows them still: the writer's
// stations sell on, and a call sent again after a lost answer passes as the first did.
class PeopleSessions : public core::LogOnKeeper {
public:
    // file: where the sessions are kept (read at once; empty: in memory only).
    explicit PeopleSessions(std::int64_t oneCallGrantMs, std::filesystem::path file = {});

    std::int64_t waitSecondsBeforeCheck(const std::string &logId) override;
    void checked(const std::string &logId, bool matched) override;
    void writerLoggedOn(long station, const std::string &logId, int level, const std::string &location) override;
    void writerLoggedOff(long station, const std::string &logId) override;
    void managerLoggedOn(long station, const std::string &managerId, int level, bool untilClosed,
                         const std::string &location) override;
    void managerLoggedOff(long station) override;
    void dayEnded(long station, const std::string &location) override;

    struct Person {
        std::string logId;
        int level = 0;
        std::string location; // the game location the password was checked for
    };
    // The writer logged on at the station through this host; none: nobody.
    std::optional<Person> writerAt(long station);
    // Whether that manager, of minLevel or above, may act at the station for this call: logged on
    // there, or holding the console's grant, or one call's within its life, which the call uses up.
    // call: the member and its arguments as one text, so that the same call sent again (its answer
    // was lost) passes within the life as the first did.
    bool managerMayAct(long station, const std::string &managerId, int minLevel, const std::string &call);
    // Whether a manager of minLevel or above holds the station: logged on there, or holding the
    // console's grant. For a call that names no manager and acts for the console's.
    bool managerHolds(long station, int minLevel);
    // The game location of the station's sessions (its writer's, else its console's); none: nobody
    // is logged on there.
    std::optional<std::string> locationAt(long station);

private:
    struct Grant {
        Person manager;
        std::int64_t untilMs = 0;
        std::optional<std::string> usedBy; // the call that used it
    };
    struct StationGrants {
        std::optional<Person> console; // the manager of the open console
        std::optional<Grant> oneCall;
    };
    struct Failures {
        int count = 0;
        std::int64_t lastMs = 0;
    };

    void load();
    void save(); // with m_mutex held

    std::int64_t m_oneCallGrantMs;
    std::filesystem::path m_file;
    std::mutex m_mutex;
    std::map<long, Person> m_writers;
    std::map<long, StationGrants> m_grants;
    std::map<std::string, Failures> m_failures;
};

} // namespace kenohost
