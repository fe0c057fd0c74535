#include <ending/EndingSignals.h>

#include <clock/Clock.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// The event loop's application, as a program's main makes it.
class TestApplication {
public:
    TestApplication() : m_app(m_argc, m_argv) {}

private:
    int m_argc = 1;
    char m_name[13] = "ending_tests";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
};

// Runs the event loop until the expected number of signals came or a second has passed.
void runUntilHeard(const std::vector<int> &heard, std::size_t expected)
{
    QElapsedTimer waited;
    waited.start();
    while (heard.size() < expected && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Each signal is heard in the event loop, not in its handler, in the order the signals came, and
// none of them ends the program.
TEST(EndingSignals, EachIsHeardInTheEventLoopInTheOrderTheyCame)
{
    TestApplication app;
    std::vector<int> heard;
    platform::EndingSignals ending([&heard](int signal) { heard.push_back(signal); });
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
        ASSERT_EQ(std::raise(signal), 0);
    EXPECT_TRUE(heard.empty()); // nothing yet: the handler only noted them
    runUntilHeard(heard, 4);
    EXPECT_EQ(heard, (std::vector<int>{SIGTERM, SIGHUP, SIGINT, SIGTERM}));
}

// A signal that comes while a box of the program's start-up waits for an answer (a loop of its own,
// before the main one) leaves that loop once the program's callback ran there, has the program's
// waits return at once, and keeps the main loop from being entered at all: its own exec would
// forget that every loop was told to end, and the program would stay for ever. Once the ending
// signals are gone, the waits wait again.
TEST(EndingSignals, ASignalLeavesTheBoxItFindsAndTheProgramEntersNoLoopAfterIt)
{
    TestApplication app;
    {
        std::vector<int> heard;
        platform::EndingSignals ending([&heard](int signal) { heard.push_back(signal); });
        EXPECT_FALSE(platform::endingFromOutside());
        QObject timers; // none outlives the test
        QEventLoop box;
        QTimer::singleShot(0, &timers, [] { std::raise(SIGHUP); });
        QTimer::singleShot(5000, &box, [&box] { box.exit(7); }); // nobody answers it
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(box.exec(), 0);
        EXPECT_LT(waited.elapsed(), 2000);
        EXPECT_EQ(heard, std::vector<int>{SIGHUP});
        EXPECT_TRUE(platform::endingFromOutside());

        QTimer::singleShot(2000, &timers, [] { QCoreApplication::exit(9); }); // a loop entered would end here
        waited.restart();
        EXPECT_EQ(platform::runEventLoop(), 0);
        EXPECT_LT(waited.elapsed(), 1000);

        for (int slice = 0; slice < 100 && !platform::waitsCut(); ++slice)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(platform::waitsCut());
        waited.restart();
        platform::sleepMs(5000);
        EXPECT_LT(waited.elapsed(), 1000);
    }
    EXPECT_FALSE(platform::endingFromOutside());
    EXPECT_FALSE(platform::waitsCut());
}

// A program that does not come back to its event loop (stuck in a wait nothing can cut short) is
// ended by the signal itself once the grace is over, and says so.
void stuckAfterTheSignal()
{
    TestApplication app;
    platform::EndingSignals ending;
    std::raise(SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(0);
}

TEST(EndingSignalsDeathTest, AProgramStuckAfterTheSignalIsEndedByItAfterTheGrace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EXIT(stuckAfterTheSignal(), testing::KilledBySignal(SIGTERM), "still running 3000 ms after signal 15");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
}

void heardThenGone()
{
    TestApplication app;
    {
        platform::EndingSignals ending([](int) {});
    }
    std::raise(SIGTERM);
    std::_Exit(0);
}

// Once it is gone a signal ends the program again, as it did before.
TEST(EndingSignalsDeathTest, TheirEndGivesTheSignalsTheirDefaultActionBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(heardThenGone(), testing::KilledBySignal(SIGTERM), "");
}

} // namespace
