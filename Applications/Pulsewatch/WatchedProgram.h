#pragma once

#include <process/Process.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <string>

namespace pulsewatch {

// The process of this station (one whose liveness endpoint answers) that runs the program of the
// command line, the program told by its file's name; empty when none does.
platform::ProcessHandle runningCopyOf(const std::string &commandLine);

// Starts the command line unless runningCopyOf finds its program running; the handle on the
// running copy or the one started, empty when nothing started.
platform::ProcessHandle startUnlessRunning(const std::string &commandLine);

// The program the launcher watches, shared by the launcher and the Admin Shell: the last program
// started, the one being watched (whose screen the responding check asks), and the browser the
// Admin Shell opened. A started program is watched once its liveness endpoint is found; the search
// runs on the event loop, so the launcher stays usable while the program comes up.
class WatchedProgram : public QObject {
    Q_OBJECT
public:
    explicit WatchedProgram(QObject *parent = nullptr);

    // The id of the last program started by start(); 0 before the first.
    long long processId() const { return m_started.pid(); }
    // The id of the watched program; 0 while none is.
    long long watchedId() const { return m_watched.pid(); }
    bool watching() const { return !m_watched.empty(); }
    bool searching() const { return m_search.isActive(); }

    // Starts a command line; false when nothing started (processId() stays as it was). A program
    // of the command line that runs already on this station (its liveness endpoint answers: it
    // refuses a second copy of itself) is not started again: it is taken as the one started.
    bool start(const std::string &commandLine);
    // Looks for the endpoint of processId(): at once, then every search interval until the search
    // limit. Found, that program is watched; not found, the watched program stays as it was.
    void search();

    // Starts the browser on the page (the command split, the page its last argument) and watches it
    // at once: a browser serves no endpoint, so it counts as responding while its process runs.
    // The handle on an earlier browser is let go first (the browser itself goes on). False when no
    // browser started; the watched program then stays as it was.
    bool startBrowser(const std::string &command, const std::string &page);
    void releaseBrowser() { m_browser = {}; }

    // Whether the watched program answers within the probe deadline (false while none is watched).
    bool responding() const;
    // Ends the watched program (SIGKILL) through the handle taken when it was found: never another
    // process that has since been given its id. Nothing without one, or once it has ended.
    void killWatched() const;

    void setSearchTimings(int intervalMs, int limitMs);
    void setProbeDeadlineMs(int ms) { m_probeDeadlineMs = ms; }

private:
    void searchStep();

    platform::ProcessHandle m_started;
    platform::ProcessHandle m_watched;
    platform::ProcessHandle m_browser;
    bool m_watchingBrowser = false;
    QTimer m_search;
    QElapsedTimer m_searchClock;
    int m_searchLimitMs = 30000;
    int m_probeDeadlineMs = 1000;
};

} // namespace pulsewatch
