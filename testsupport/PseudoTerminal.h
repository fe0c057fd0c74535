#pragma once

// A serial device for tests: a pseudo-terminal pair. The program under test opens device() as its
// port; the test plays the device (ball blower, keno board, VCR deck) on the other end, byte for
// byte.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128] = {};
        if (::ptsname_r(m_fd, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        m_device = name;
        // Raw on the device's side as well, so that what the test writes arrives unchanged even
        // before the program has opened its end.
        const int peer = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (peer >= 0) {
            termios mode{};
            ::tcgetattr(peer, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(peer, TCSANOW, &mode);
            ::close(peer);
        }
    }
    ~PseudoTerminal() { vanish(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The path the program opens as its serial port.
    const std::string &device() const { return m_device; }

    // The device sends.
    void send(const std::string &bytes)
    {
        if (::write(m_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("pseudo-terminal write failed");
    }

    // What the program has written so far and the device has not yet taken, after waiting up to
    // wait for at least count bytes.
    std::string take(std::size_t count = 0, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n > 0) {
                    m_taken.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (m_taken.size() >= count || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::string out;
        out.swap(m_taken);
        return out;
    }

    // The device goes away (its cable pulled): the program's end reads and writes nothing more.
    void vanish()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    std::string m_device;
    std::string m_taken;
};

} // namespace testsupport
