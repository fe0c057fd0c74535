#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace platform {

// Whether a program's screen still answers. A watched program serves a local endpoint, named after
// its process id, in its station folder's own runtime folder (runtimeFolderFor KENO_HOME: the user's
// runtime folder's keno-<16 hex digits>, beside the station's locks and other sockets; the user's
// runtime folder itself, else /tmp, when there is none), from its GUI thread's event loop: a screen that hangs leaves its pings unanswered, one that has ended has no endpoint.
// A watchdog sends "ping" and expects "pong" within a deadline.

// Where the endpoint of that process lives, for the programs of the site folder KENO_HOME names: a
// watchdog finds the programs of its own station folder only.
std::string livenessEndpointPath(long long pid);

// Serves this process's endpoint on the event loop of the thread that creates it (create it on the
// GUI thread, from main). The endpoint goes away with the object.
class LivenessEndpoint : public QObject {
    Q_OBJECT
public:
    explicit LivenessEndpoint(QObject *parent = nullptr);
    ~LivenessEndpoint() override;

    // False when the endpoint could not be made (no runtime folder to write to).
    bool listen();

private:
    std::unique_ptr<QLocalServer> m_server;
};

// True when the process's endpoint takes a connection; nothing is waited for beyond that (a
// program that is still starting may not answer yet, but it is there).
bool livenessEndpointListening(long long pid);

// The ids of the processes whose endpoints in this station folder's runtime folder take a
// connection now: the programs of the station that run, whoever started them.
std::vector<long long> livenessEndpointProcesses();

// While the program's screen thread waits on purpose for a server, with the wait shown to the
// person at it (a station's money call), it is marked so: a watchdog then leaves it in front
// instead of taking the front over a screen that is busy, not hung. The mark is a file beside the
// endpoint; it goes when the wait ends, and counts only while the program's endpoint is there.
void markWaitingForServer(bool waiting);
bool isWaitingForServer(long long pid);

// True when the process's endpoint answers a ping within deadlineMs. No endpoint, a refused
// connection, silence and a wrong answer all count as not responding.
bool isResponding(long long pid, int deadlineMs = 1000);

} // namespace platform
