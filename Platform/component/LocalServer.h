#pragma once

#include <component/CreateObject.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Classes served by a program of this machine rather than created in the caller's process: one
// process per machine holds the objects (and whatever they share) for every caller of the machine,
// and is started when the first caller finds none running.
//
// Each object is one connection to the program's local socket: the connection is made when the
// object is created and closed when the caller lets it go, which releases the object there. On the
// connection every line is one JSON text: first {"create": progid}, then one call of the component
// wire per line, each answered by one answer line. Only processes of the same user may connect.

// The folder of the local sockets: $XDG_RUNTIME_DIR/keno, else /tmp/keno-<uid>; tests may set
// their own (empty: the default again).
void setLocalServerDirectory(const std::string &directory);
std::string localServerSocketPath(const std::string &progId);

// CreateObject(progId) with no server name (or this machine's) then reaches the program instead of
// creating the object in this process; programPath is started, with args, when none answers.
void registerLocalServer(const std::string &progId, const std::string &programPath,
                         std::vector<std::string> args = {});
void unregisterLocalServer(const std::string &progId);

// The object, when progId is registered as a local server's; null otherwise. Raises ComError 429
// when the program cannot be reached or started.
std::shared_ptr<ComObject> createLocalServerObject(const std::string &progId);

// The serving side: serves the in-process registered classes named by progIds on their sockets, one
// call at a time, until stop() or, with an idle timeout, until no caller has held a connection for
// that long. A server that ends takes its sockets away at once, so that callers start a new one
// rather than reach one that is going; it holds its lock until it is destroyed.
class LocalServer {
public:
    explicit LocalServer(std::vector<std::string> progIds);
    ~LocalServer(); // waits for the calls still running
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    // Takes the lock and the sockets; false when another process serves them already (one process
    // per socket folder) or a socket cannot be made.
    bool listen();
    // Serves (listening first when listen() was not called) until the end; false at once when
    // listen() fails.
    bool run();
    // Ends run() promptly; from any thread (not from a signal handler).
    void stop();
    // Zero: never. May be changed while run() serves.
    void setIdleTimeout(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
