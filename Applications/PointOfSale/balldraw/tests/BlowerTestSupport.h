#pragma once

// A ball blower on a pseudo-terminal for the blower tests: replies as the device sends them, and a
// wait that lets the console's event loop run.

#include <balldraw/BlowerCommands.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <chrono>
#include <functional>
#include <string>

namespace blowertest {

// The 24-byte reply for a position, with the balls of the positions so far (index = position).
inline std::string reply(int position, const std::array<int, 21> &balls, int byte2 = 0)
{
    std::string r(24, '\0');
    r[0] = static_cast<char>(balldraw::kBlowerStart);
    r[1] = static_cast<char>(byte2);
    r[2] = static_cast<char>(position);
    for (int k = 1; k <= 20; ++k)
        r[static_cast<std::size_t>(2 + k)] = static_cast<char>(k <= position ? balls[static_cast<std::size_t>(k)] : 0);
    r[23] = static_cast<char>(balldraw::kBlowerEnd);
    return r;
}

// Balls 1 to 20 drawn as 3, 6, 9 ... 60 (position k holds 3k).
inline std::array<int, 21> plainDraw()
{
    std::array<int, 21> balls{};
    for (int k = 1; k <= 20; ++k)
        balls[static_cast<std::size_t>(k)] = 3 * k;
    return balls;
}

inline std::string command(char letter)
{
    return {static_cast<char>(0xEA), letter, static_cast<char>(0xEF)};
}

inline std::string ack(int position)
{
    return balldraw::blowerAcknowledgement(position);
}

inline bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Lets events run for a while (for "nothing happens" checks).
inline void settle(int ms = 100)
{
    waitFor([] { return false; }, ms);
}

} // namespace blowertest
