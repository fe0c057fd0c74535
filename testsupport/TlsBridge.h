#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A plain socket to a TLS server, for tests that speak HTTP byte by byte: what the test sends on
// the socket answered goes out over a TLS connection on `connected` (a connected TCP socket, which
// the bridge takes), and what the server sends comes back on it. The handshake is made first and
// verifies the server against the authority's certificate (PEM file) and its name; -1, with
// `connected` closed, when it fails. When either side ends, the other is ended too: the test sees
// the server close, and the server sees the test's end of stream.
int tlsBridge(int connected, const std::string &authorityFile, const std::string &serverName = "127.0.0.1");

// Forwards connections on a port of 127.0.0.1 to another port there and keeps every byte that
// passed either way, as a capture of the network would show them.
class RecordingProxy {
public:
    explicit RecordingProxy(int targetPort);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy &) = delete;
    RecordingProxy &operator=(const RecordingProxy &) = delete;

    int port() const { return m_port; }
    std::string recorded() const;

private:
    void serve();
    void record(const char *bytes, std::size_t size);

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::string m_recorded;
    std::thread m_thread;
};

} // namespace testsupport
