#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Loopback addresses to open connections from, each as many times as asked: 127.0.0.1 is the
// stations' own, the others are counted from 127.0.0.2 on.
std::vector<std::string> loopbackSources(int addresses, int each, bool stationsOwn = false);

// Raises this process's open-file limit to what the strangers' sockets and the stations' beside
// them take; whether it is that high now.
bool roomForStrangers();

// Connections from loopback addresses that never send a byte, as a stranger without the key opens
// them, one from each source given. Each one the host closes is opened again after the time given
// (a tenth of a second, or at once), so that the host has as many of them as it lets in for as
// long as they run.
class Strangers {
public:
    Strangers(int port, const std::vector<std::string> &sources,
              std::chrono::milliseconds reopenAfter = std::chrono::milliseconds(100));
    ~Strangers() { stop(); }
    Strangers(const Strangers &) = delete;
    Strangers &operator=(const Strangers &) = delete;

    void stop();
    int ended() const { return m_ended; }           // connections the host closed or refused
    int firstEnded() const { return m_firstEnded; } // of those opened at the start

private:
    struct Slot {
        std::string source;
        int fd;
        std::chrono::steady_clock::time_point reopen;
        bool first = true;
    };

    void open(Slot &slot);
    void run();

    const int m_port;
    const std::chrono::milliseconds m_reopenAfter;
    std::vector<Slot> m_slots;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_ended{0};
    std::atomic<int> m_firstEnded{0};
    std::thread m_thread;
};

} // namespace testsupport
