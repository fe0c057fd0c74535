#include "PeopleSessions.h"

#include <core/KenoCodes.h>
#include <core/security/Security.h>

#include <clock/Clock.h>
#include <commandline/CommandLine.h>
#include <spool/SiteFile.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace kenohost {

namespace {

constexpr const char *kVersionLine = "V ";
// What the file keeps of an Admin Shell in the fields of a person: it is nobody's account, and of
// no location.
constexpr const char *kShellId = "shell";
constexpr const char *kShellLocation = "-";

// A log id as one text however it was typed ("030" and "30" are one account).
std::string canonical(const std::string &id)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (id.empty() || error != std::errc() || end != id.data() + id.size())
        return id;
    return std::to_string(value);
}

// A location as the file keeps it, on its line: a line end in it could not make a line of its own.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
}

constexpr std::int64_t kMsPerSecond = 1000;

// The waits the host remembers: an id whose last wrong password is this old is forgotten (its wait,
// at most half a minute, is long over), and never more ids than this, the oldest going first, so
// that ids guessed at random cannot fill the host's memory.
constexpr std::int64_t kForgetWaitAfterMs = 15 * 60 * kMsPerSecond;
constexpr std::size_t kWaitsRemembered = 4096;

} // namespace

PeopleSessions::PeopleSessions(std::int64_t oneCallGrantMs, std::filesystem::path file, Limits limits)
    : m_oneCallGrantMs(oneCallGrantMs), m_file(std::move(file)), m_limits(limits)
{
    load();
}

// First the version that wrote it, "V version"; then one line a session: "W station logid level
// t=started/seen location" a writer's, "C station managerid level t=started/seen location" a
// console's, "S ..." an administrator's screen's, "A station shell 0 t=started/seen -" an open Admin
// Shell's, the times in seconds since the epoch; the location is the rest of the line. The host
// counts a session's times on the steady clock, which a change of the wall clock does not move: the
// file keeps them on the wall clock only to carry them across a restart, and a line whose times are
// ahead of the wall clock (written under a clock set back since) is not taken. A line
// without one was kept before sessions had their place: it is not taken, and its writer logs on
// again. Sessions another version wrote are not taken at all: a version that does not keep them (an
// older one run in between, a downgrade) lets people log on and off at the stations without this
// file hearing of it.
void PeopleSessions::load()
{
    if (m_file.empty())
        return;
    std::ifstream in(m_file);
    std::string line;
    if (!std::getline(in, line) || line != kVersionLine + platform::programVersion())
        return;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long station = 0;
        std::string id;
        int level = 0;
        std::string location;
        if (!(fields >> kind >> station >> id >> level) || !std::getline(fields >> std::ws, location) ||
            location.empty())
            continue;
        std::int64_t started = 0;
        std::int64_t seen = 0;
        std::istringstream times(location.rfind("t=", 0) == 0 ? location.substr(2) : std::string());
        char slash = 0;
        if (!(times >> started >> slash >> seen) || slash != '/' || !std::getline(times >> std::ws, location) ||
            location.empty())
            continue;
        const std::int64_t wall = nowSeconds();
        if (started > seen || seen > wall)
            continue;
        const std::int64_t tick = platform::tickMs();
        const Person person{canonical(id), level, location, tick - (wall - started) * kMsPerSecond,
                            tick - (wall - seen) * kMsPerSecond, tick - (wall - seen) * kMsPerSecond};
        if (kind == "W")
            m_writers[station] = person;
        else if (kind == "C")
            m_grants[station].console = person;
        else if (kind == "S")
            m_grants[station].screen = person;
        else if (kind == "A")
            m_shells[station] = person;
    }
}

void PeopleSessions::save()
{
    if (m_file.empty())
        return;
    std::ostringstream text;
    text << kVersionLine << platform::programVersion() << '\n';
    const std::int64_t wall = nowSeconds();
    const std::int64_t tick = platform::tickMs();
    const auto onWall = [&](std::int64_t ms) { return wall - (tick - ms) / kMsPerSecond; };
    const auto line = [&](const char *kind, long station, Person &person) {
        text << kind << ' ' << station << ' ' << person.logId << ' ' << person.level << " t=" << onWall(person.startedMs)
             << '/' << onWall(person.seenMs) << ' ' << oneLine(person.location) << '\n';
        person.keptSeenMs = person.seenMs;
    };
    for (auto &[station, writer] : m_writers)
        line("W", station, writer);
    for (auto &[station, grants] : m_grants) {
        if (grants.console)
            line("C", station, *grants.console);
        if (grants.screen)
            line("S", station, *grants.screen);
    }
    for (auto &[station, shell] : m_shells)
        line("A", station, shell);
    std::filesystem::create_directories(m_file.parent_path());
    // Whole or not at all, and the host's own (0600) whatever the umask: whoever could write it could
    // give a station any session at the host's next start. A partial file left behind keeps its rights
    // when opened again, so it goes first.
    const std::string partial = m_file.string() + ".partial";
    ::unlink(partial.c_str());
    if (const auto failure = platform::writeFileWhole(m_file.string(), text.str(), 0600))
        throw std::runtime_error("the log-ons could not be kept in " + failure->path + ": " + failure->why);
}

std::int64_t PeopleSessions::waitSecondsBeforeCheck(const std::string &logId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(canonical(logId));
    if (found == m_failures.end())
        return 0;
    // The same growing wait as a station's own log-on form, but answered at once: a worker of the
    // host is not held asleep by somebody guessing.
    const std::int64_t readyMs = found->second.lastMs + core::PasswordAttempts::delayMsAfter(found->second.count);
    const std::int64_t leftMs = readyMs - platform::tickMs();
    return leftMs > 0 ? (leftMs + 999) / 1000 : 0;
}

void PeopleSessions::checked(const std::string &logId, bool matched)
{
    std::lock_guard lock(m_mutex);
    if (matched) {
        m_failures.erase(canonical(logId));
        return;
    }
    const std::int64_t now = platform::tickMs();
    const std::string id = canonical(logId);
    if (m_failures.size() >= kWaitsRemembered && !m_failures.contains(id)) {
        std::erase_if(m_failures, [&](const auto &failures) { return now - failures.second.lastMs > kForgetWaitAfterMs; });
        if (m_failures.size() >= kWaitsRemembered)
            m_failures.erase(std::min_element(m_failures.begin(), m_failures.end(), [](const auto &a, const auto &b) {
                return a.second.lastMs < b.second.lastMs;
            }));
    }
    Failures &failures = m_failures[id];
    ++failures.count;
    failures.lastMs = now;
}

void PeopleSessions::writerLoggedOn(long station, const std::string &logId, int level, const std::string &location)
{
    std::lock_guard lock(m_mutex);
    // A station serves one writer at a time: the next log-on there replaces the last, and whatever
    // manager the last one called stays behind with it.
    const std::int64_t now = platform::tickMs();
    m_writers[station] = Person{canonical(logId), level, location, now, now, 0};
    m_grants.erase(station);
    save();
}

void PeopleSessions::writerLoggedOff(long station, const std::string &logId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_writers.find(station);
    if (found != m_writers.end() && found->second.logId == canonical(logId))
        m_writers.erase(found);
    m_grants.erase(station);
    // A manager who logs off has left the site's consoles too, wherever they were opened.
    endGrantsOf(canonical(logId));
    save();
}

void PeopleSessions::lockedOut(const std::string &logId)
{
    std::lock_guard lock(m_mutex);
    const std::string id = canonical(logId);
    // A locked account acts nowhere from the moment of its lockout: not at a station it is logged
    // on at, not at a console it opened, not by an approval it typed.
    std::erase_if(m_writers, [&](const auto &writer) { return writer.second.logId == id; });
    endGrantsOf(id);
    save();
}

void PeopleSessions::endGrantsOf(const std::string &id)
{
    for (auto &[station, grants] : m_grants) {
        if (grants.console && grants.console->logId == id)
            grants.console.reset();
        if (grants.screen && grants.screen->logId == id)
            grants.screen.reset();
        if (grants.oneCall && grants.oneCall->manager.logId == id)
            grants.oneCall.reset();
    }
}

void PeopleSessions::managerLoggedOn(long station, const std::string &managerId, int level, core::ManagerGrant grant,
                                     const std::string &location, const std::string &act)
{
    std::lock_guard lock(m_mutex);
    StationGrants &grants = m_grants[station];
    const std::int64_t now = platform::tickMs();
    if (grant == core::ManagerGrant::Console) {
        grants.console = Person{canonical(managerId), level, location, now, now, 0};
        save();
    } else if (grant == core::ManagerGrant::AdministratorScreen) {
        grants.screen = Person{canonical(managerId), level, location, now, now, 0};
        save();
    } else
        grants.oneCall = Grant{Person{canonical(managerId), level, location}, grant, act,
                               platform::tickMs() + m_oneCallGrantMs, std::nullopt};
}

void PeopleSessions::adminShellOpened(long station)
{
    std::lock_guard lock(m_mutex);
    const std::int64_t now = platform::tickMs();
    m_shells[station] = Person{kShellId, 0, kShellLocation, now, now, 0};
    save();
}

void PeopleSessions::adminShellClosed(long station)
{
    std::lock_guard lock(m_mutex);
    if (m_shells.erase(station) > 0)
        save();
}

bool PeopleSessions::adminShellOpen(long station)
{
    std::lock_guard lock(m_mutex);
    return liveShell(station) != nullptr;
}

PeopleSessions::Person *PeopleSessions::liveShell(long station)
{
    const auto found = m_shells.find(station);
    if (found == m_shells.end())
        return nullptr;
    Person &shell = found->second;
    if (!live(shell, m_limits.adminIdle, m_limits.adminLife)) {
        m_shells.erase(found);
        save();
        return nullptr;
    }
    return &shell;
}

void PeopleSessions::dayEnded(long station, const std::string &location)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_writers, [&](const auto &writer) { return writer.second.location == location; });
    std::erase_if(m_grants, [&](const auto &grants) {
        if (grants.first == station)
            return false;
        const StationGrants &held = grants.second;
        return (held.console && held.console->location == location) ||
               (held.screen && held.screen->location == location) ||
               (held.oneCall && held.oneCall->manager.location == location);
    });
    save();
}

std::optional<std::string> PeopleSessions::locationAt(long station)
{
    std::lock_guard lock(m_mutex);
    if (const Person *writer = liveWriter(station))
        return writer->location;
    if (const Person *console = liveConsole(station))
        return console->location;
    return std::nullopt;
}

bool PeopleSessions::live(Person &person, std::int64_t idle, std::int64_t life)
{
    const std::int64_t now = platform::tickMs();
    if (now - person.seenMs > idle * kMsPerSecond || now - person.startedMs > life * kMsPerSecond)
        return false;
    person.seenMs = now;
    if (person.seenMs - person.keptSeenMs >= idle * kMsPerSecond / 4)
        save();
    return true;
}

PeopleSessions::Person *PeopleSessions::liveWriter(long station)
{
    const auto found = m_writers.find(station);
    if (found == m_writers.end())
        return nullptr;
    Person &writer = found->second;
    if (!live(writer, m_limits.writerIdle, m_limits.writerLife)) {
        // Whatever manager it called ends with it, as at its log-off.
        m_writers.erase(found);
        m_grants.erase(station);
        save();
        return nullptr;
    }
    return &writer;
}

PeopleSessions::Person *PeopleSessions::liveConsole(long station, std::optional<Person> StationGrants::*which)
{
    const auto found = m_grants.find(station);
    if (found == m_grants.end() || !(found->second.*which))
        return nullptr;
    Person &console = *(found->second.*which);
    if (!live(console, m_limits.consoleIdle, m_limits.consoleLife)) {
        (found->second.*which).reset();
        save();
        return nullptr;
    }
    return &console;
}

void PeopleSessions::setLog(std::function<void(const std::string &line)> log)
{
    std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

void PeopleSessions::refused(const std::string &what)
{
    std::function<void(const std::string &)> log;
    {
        std::lock_guard lock(m_mutex);
        log = m_log;
    }
    if (log)
        log("refused " + what);
}

void PeopleSessions::managerLoggedOff(long station)
{
    std::lock_guard lock(m_mutex);
    m_grants.erase(station);
    save();
}

std::optional<PeopleSessions::Person> PeopleSessions::writerAt(long station)
{
    std::lock_guard lock(m_mutex);
    if (const Person *writer = liveWriter(station))
        return *writer;
    return std::nullopt;
}

bool PeopleSessions::managerMayAct(long station, const std::string &managerId, int minLevel,
                                   const std::optional<Approval> &approval)
{
    const std::string id = canonical(managerId);
    const auto is = [&](const Person &person) { return person.logId == id && person.level >= minLevel; };
    // An approval passes only on the grant typed for it: neither the console nor a log-on at the
    // station stands in for the password typed on the box that showed the act.
    const bool freshOnly = approval.has_value();
    std::lock_guard lock(m_mutex);
    if (const Person *writer = liveWriter(station); !freshOnly && writer && is(*writer))
        return true;
    if (const Person *console = liveConsole(station); !freshOnly && console && is(*console))
        return true;
    // An administrator's screen (the pay tables, the configuration) passes what only an
    // administrator may do: none of the console's own work, no approval.
    if (const Person *screen = liveConsole(station, &StationGrants::screen);
        !freshOnly && minLevel >= core::kLevelAdministrator && screen && is(*screen))
        return true;
    const auto found = m_grants.find(station);
    if (found == m_grants.end())
        return false;
    StationGrants &grants = found->second;
    // An approval passes only the act it was typed for: the manager approved that ticket's void or
    // big win, that change, and nothing the station sends in its place.
    if (!approval || !grants.oneCall || grants.oneCall->kind != approval->kind || !is(grants.oneCall->manager) ||
        approval->act.empty() || grants.oneCall->act != approval->act)
        return false;
    Grant &grant = *grants.oneCall;
    if (platform::tickMs() > grant.untilMs) {
        grants.oneCall.reset();
        return false;
    }
    if (grant.usedBy)
        return !approval->callId.empty() && grant.usedBy->callId == approval->callId &&
               grant.usedBy->call == approval->call;
    grant.usedBy = approval;
    return true;
}

bool PeopleSessions::managerHolds(long station, int minLevel)
{
    std::lock_guard lock(m_mutex);
    if (const Person *writer = liveWriter(station); writer && writer->level >= minLevel)
        return true;
    const Person *console = liveConsole(station);
    return console && console->level >= minLevel;
}

} // namespace kenohost
