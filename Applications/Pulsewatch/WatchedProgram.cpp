/*
 * Finds, starts, watches and kills station programs through process handles. A started program
 * moves from m_started to m_watched only once searchStep sees its liveness endpoint, whereas
 * startBrowser sets m_watched itself. Until then the earlier program stays the watched one.
 * search() looks only for m_started, so start() has to come before it.
 */
#include "WatchedProgram.h"

#include <liveness/Liveness.h>

#include <csignal>
#include <filesystem>
#include <system_error>

namespace pulsewatch {

namespace {

// The file name of the program a process runs, as the system has it ("" when it cannot be read).
std::string programNameOf(long long pid)
{
    std::error_code error;
    std::string target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
    if (error)
        return {};
    // A program replaced on disk since it started (an update) runs on as the file it was.
    const std::string replaced = " (deleted)";
    // "/usr/bin/drawhall (deleted)" has 27 characters; cutting the 10 of the suffix leaves the
    // path, whose file name is drawhall. The size test comes first because the subtraction would
    // wrap around on a shorter target.
    if (target.size() > replaced.size() && target.compare(target.size() - replaced.size(), replaced.size(), replaced) == 0)
        target.resize(target.size() - replaced.size());
    return std::filesystem::path(target).filename().string();
}

} // namespace

platform::ProcessHandle runningCopyOf(const std::string &commandLine)
{
    const std::vector<std::string> words = platform::splitCommandLine(commandLine);
    if (words.empty())
        return {};
    const std::string program = std::filesystem::path(words.front()).filename().string();
    if (program.empty())
        return {};
    // Only file names are compared, so a copy in another folder counts as the same program. A
    // process may end between the listing and open(); its empty handle is skipped and the loop
    // goes on.
    for (const long long pid : platform::livenessEndpointProcesses())
        if (programNameOf(pid) == program)
            if (platform::ProcessHandle running = platform::ProcessHandle::open(pid); !running.empty())
                return running;
    return {};
}

platform::ProcessHandle startUnlessRunning(const std::string &commandLine)
{
    if (platform::ProcessHandle running = runningCopyOf(commandLine); !running.empty())
        return running;
    return platform::startCommandLine(commandLine);
}

WatchedProgram::WatchedProgram(QObject *parent) : QObject(parent)
{
    m_search.setInterval(250);
    connect(&m_search, &QTimer::timeout, this, &WatchedProgram::searchStep);
}

void WatchedProgram::setSearchTimings(int intervalMs, int limitMs)
{
    m_search.setInterval(intervalMs);
    m_searchLimitMs = limitMs;
}

bool WatchedProgram::start(const std::string &commandLine)
{
    platform::ProcessHandle started = startUnlessRunning(commandLine);
    if (started.empty())
        return false;
    // Set only after a successful start, so a failed one leaves the earlier program for search()
    // to find.
    m_started = started;
    return true;
}

void WatchedProgram::search()
{
    // Ends a search still under way, so that the new one gets its full time limit and its own
    // timer.
    m_search.stop();
    if (m_started.empty())
        return;
    m_searchClock.start();
    searchStep();
}

void WatchedProgram::searchStep()
{
    // Asked before the end and time tests, so an endpoint that appears by the last step still
    // counts.
    if (platform::livenessEndpointListening(m_started.pid())) {
        m_search.stop();
        m_watched = m_started;
        m_watchingBrowser = false;
        return;
    }
    // A program that ended before showing its screen will never show it.
    if (!m_started.isRunning() || m_searchClock.elapsed() >= m_searchLimitMs) {
        m_search.stop();
        return;
    }
    // The first step comes straight from search() with the timer stopped; later ones come from the
    // repeating timer, which needs no restart.
    if (!m_search.isActive())
        m_search.start();
}

bool WatchedProgram::startBrowser(const std::string &command, const std::string &page)
{
    releaseBrowser();
    std::vector<std::string> words = platform::splitCommandLine(command);
    if (words.empty())
        return false;
    const std::string program = words.front();
    words.erase(words.begin());
    // Added after the split, so a page with blanks stays one argument.
    words.push_back(page);
    m_browser = platform::startDetached(program, words);
    if (m_browser.empty())
        return false;
    // A search left running could find its program later and take the watch away from the browser.
    m_search.stop();
    m_watched = m_browser;
    m_watchingBrowser = true;
    return true;
}

// The tests run from cheap to slow and stop at the first that decides: an ended process is never
// probed, a browser needs only to run, and waiting for a server is asked only after the probe has
// failed.
bool WatchedProgram::responding() const
{
    if (!m_watched.isRunning())
        return false;
    // A station that waits for its server, and shows the writer so, is busy, not hung.
    return m_watchingBrowser || platform::isResponding(m_watched.pid(), m_probeDeadlineMs) ||
           platform::isWaitingForServer(m_watched.pid());
}

void WatchedProgram::killWatched() const
{
    m_watched.signal(SIGKILL);
}

} // namespace pulsewatch
