#include <ending/EndingSignals.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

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
    int argc = 1;
    char name[] = "ending_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<int> heard;
    platform::EndingSignals ending([&heard](int signal) { heard.push_back(signal); });
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
        ASSERT_EQ(std::raise(signal), 0);
    EXPECT_TRUE(heard.empty()); // nothing yet: the handler only noted them
    runUntilHeard(heard, 4);
    EXPECT_EQ(heard, (std::vector<int>{SIGTERM, SIGHUP, SIGINT, SIGTERM}));
}

void heardThenGone()
{
    int argc = 1;
    char name[] = "ending_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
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
