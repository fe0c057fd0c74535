#include "PeopleSessions.h"

#include <core/security/Security.h>

#include <clock/Clock.h>
#include <commandline/CommandLine.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace kenohost {

namespace {

constexpr const char *kVersionLine = "V ";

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

} // namespace

PeopleSessions::PeopleSessions(std::int64_t oneCallGrantMs, std::filesystem::path file)
    : m_oneCallGrantMs(oneCallGrantMs), m_file(std::move(file))
{
    load();
}

// First the version that wrote it, "V version"; then one line a session: "W station logid level
// location" a writer's, "C station managerid level location" a console's; the location is the rest
// of the line. A line without one was kept before sessions had their place: it is not taken, and its
// writer logs on again. Sessions another version wrote are not taken at all: a version that does not
// keep them (an older one run in between, a downgrade) lets people log on and off at the stations
// without this file hearing of it.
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
        if (kind == "W")
            m_writers[station] = Person{canonical(id), level, location};
        else if (kind == "C")
            m_grants[station].console = Person{canonical(id), level, location};
    }
}

void PeopleSessions::save()
{
    if (m_file.empty())
        return;
    // Written whole beside the file and renamed over it: a host killed while it writes leaves the
    // last whole set.
    const std::filesystem::path written = m_file.string() + ".new";
    std::filesystem::create_directories(m_file.parent_path());
    {
        std::ofstream out(written, std::ios::trunc);
        out << kVersionLine << platform::programVersion() << '\n';
        for (const auto &[station, writer] : m_writers)
            out << "W " << station << ' ' << writer.logId << ' ' << writer.level << ' ' << oneLine(writer.location)
                << '\n';
        for (const auto &[station, grants] : m_grants)
            if (grants.console)
                out << "C " << station << ' ' << grants.console->logId << ' ' << grants.console->level << ' '
                    << oneLine(grants.console->location) << '\n';
        out.flush();
        if (!out)
            throw std::runtime_error("the log-ons could not be kept in " + written.string());
    }
    std::filesystem::rename(written, m_file);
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
    Failures &failures = m_failures[canonical(logId)];
    ++failures.count;
    failures.lastMs = platform::tickMs();
}

void PeopleSessions::writerLoggedOn(long station, const std::string &logId, int level, const std::string &location)
{
    std::lock_guard lock(m_mutex);
    // A station serves one writer at a time: the next log-on there replaces the last, and whatever
    // manager the last one called stays behind with it.
    m_writers[station] = Person{canonical(logId), level, location};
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
    save();
}

void PeopleSessions::managerLoggedOn(long station, const std::string &managerId, int level, bool untilClosed,
                                     const std::string &location)
{
    std::lock_guard lock(m_mutex);
    StationGrants &grants = m_grants[station];
    if (untilClosed) {
        grants.console = Person{canonical(managerId), level, location};
        save();
    } else
        grants.oneCall =
            Grant{Person{canonical(managerId), level, location}, platform::tickMs() + m_oneCallGrantMs, std::nullopt};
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
               (held.oneCall && held.oneCall->manager.location == location);
    });
    save();
}

std::optional<std::string> PeopleSessions::locationAt(long station)
{
    std::lock_guard lock(m_mutex);
    if (const auto writer = m_writers.find(station); writer != m_writers.end())
        return writer->second.location;
    if (const auto grants = m_grants.find(station); grants != m_grants.end() && grants->second.console)
        return grants->second.console->location;
    return std::nullopt;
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
    const auto found = m_writers.find(station);
    if (found == m_writers.end())
        return std::nullopt;
    return found->second;
}

bool PeopleSessions::managerMayAct(long station, const std::string &managerId, int minLevel, const std::string &call)
{
    const std::string id = canonical(managerId);
    const auto is = [&](const std::optional<Person> &person) {
        return person && person->logId == id && person->level >= minLevel;
    };
    std::lock_guard lock(m_mutex);
    if (const auto writer = m_writers.find(station); writer != m_writers.end() && is(writer->second))
        return true;
    const auto found = m_grants.find(station);
    if (found == m_grants.end())
        return false;
    StationGrants &grants = found->second;
    if (is(grants.console))
        return true;
    if (!grants.oneCall || !is(grants.oneCall->manager))
        return false;
    Grant &grant = *grants.oneCall;
    if (platform::tickMs() > grant.untilMs) {
        grants.oneCall.reset();
        return false;
    }
    if (grant.usedBy)
        return *grant.usedBy == call;
    grant.usedBy = call;
    return true;
}

bool PeopleSessions::managerHolds(long station, int minLevel)
{
    std::lock_guard lock(m_mutex);
    if (const auto writer = m_writers.find(station); writer != m_writers.end() && writer->second.level >= minLevel)
        return true;
    const auto found = m_grants.find(station);
    return found != m_grants.end() && found->second.console && found->second.console->level >= minLevel;
}

} // namespace kenohost
