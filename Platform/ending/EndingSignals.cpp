#include <ending/EndingSignals.h>

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <liveness/Liveness.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipes' ends the handler writes to; read only by the handler.
int g_loopEnd = -1;  // to the event loop
int g_watchEnd = -1; // to the watch thread
// The first signal that came; 0: none. Set by the handler, so a lock-free atomic.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    const char number = static_cast<char>(signal);
    // A full pipe already holds requests enough; the byte may be lost.
    [[maybe_unused]] const ssize_t toLoop = ::write(g_loopEnd, &number, 1);
    [[maybe_unused]] const ssize_t toWatch = ::write(g_watchEnd, &number, 1);
    errno = saved;
}

// Waits until the descriptor is readable or the wait is over (-1: no end); whether it is readable.
bool readable(int fd, int waitMs)
{
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, waitMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

struct EndingSignals::Impl {
    int loop[2] = {-1, -1};  // read, write
    int watch[2] = {-1, -1}; // read, write
    int done[2] = {-1, -1};  // read, write: the program's end has come by itself
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void(int)> received;
    std::function<void()> lastCalls;
    std::thread watcher;

    // The watch thread: what holds the program away from its event loop is cut at the first
    // signal, and a program still there after the grace is ended by the signal itself.
    void watchForTheEnd()
    {
        pollfd fds[] = {{done[0], POLLIN, 0}, {watch[0], POLLIN, 0}};
        int ready;
        do
            ready = ::poll(fds, 2, -1);
        while (ready < 0 && errno == EINTR);
        if (ready < 0 || (fds[0].revents & POLLIN))
            return;
        const auto signalled = std::chrono::steady_clock::now();
        cutWaits(true);
        sayLastWords();
        abandonRemoteCalls(true);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            EndingSignals::kEndingGrace - (std::chrono::steady_clock::now() - signalled));
        if (readable(done[0], static_cast<int>(std::max<std::int64_t>(left.count(), 0))))
            return;
        endBySignal(g_signal.load());
    }

    // The program's last calls go out before its calls are given up, on a thread of their own, since
    // the program's own thread may be held by a call that waits for its host; past their wait they
    // are given up with the rest.
    void sayLastWords()
    {
        if (!lastCalls)
            return;
        std::mutex mutex;
        std::condition_variable said;
        bool finished = false;
        std::thread speaker([&] {
            try {
                lastCalls();
            } catch (const std::exception &error) {
                syslog(LOG_ERR, "%s: the last calls before the end failed: %s", program_invocation_short_name,
                       error.what());
            }
            std::lock_guard lock(mutex);
            finished = true;
            said.notify_one();
        });
        {
            std::unique_lock lock(mutex);
            said.wait_for(lock, EndingSignals::kLastCallsWait, [&] { return finished; });
        }
        abandonRemoteCalls(true);
        speaker.join();
    }

    // Nothing of the program can be waited for any more: the system log says it did not end by
    // itself, its liveness endpoint goes (no watchdog may take it for a program that hangs), and
    // the signal's default action ends it.
    [[noreturn]] static void endBySignal(int signal)
    {
        const char *name = program_invocation_short_name;
        syslog(LOG_ERR, "%s: still running %lld ms after signal %d; ended by the signal without its own end", name,
               static_cast<long long>(kEndingGrace.count()), signal);
        std::fprintf(stderr, "%s: still running %lld ms after signal %d; ended by the signal without its own end\n",
                     name, static_cast<long long>(kEndingGrace.count()), signal);
        const std::string endpoint = livenessEndpointPath(::getpid());
        if (!endpoint.empty())
            ::unlink(endpoint.c_str());
        std::signal(signal, SIG_DFL);
        ::kill(::getpid(), signal);
        ::_exit(128 + signal); // only where the signal did not end it
    }
};

EndingSignals::EndingSignals(std::function<void(int signal)> received, std::function<void()> lastCalls)
    : m_impl(std::make_unique<Impl>())
{
    if (g_loopEnd >= 0)
        throw std::logic_error("the ending signals are taken already");
    Impl &impl = *m_impl;
    const auto pair = [](int (&ends)[2]) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
            throw std::runtime_error("no pipe for the ending signals");
    };
    pair(impl.loop);
    pair(impl.watch);
    pair(impl.done);
    impl.received = std::move(received);
    impl.lastCalls = std::move(lastCalls);
    g_loopEnd = impl.loop[1];
    g_watchEnd = impl.watch[1];
    impl.notifier = std::make_unique<QSocketNotifier>(impl.loop[0], QSocketNotifier::Read);
    QObject::connect(impl.notifier.get(), &QSocketNotifier::activated, [&impl] {
        char numbers[16];
        ssize_t n;
        bool heard = false;
        while ((n = ::read(impl.loop[0], numbers, sizeof numbers)) > 0 || (n < 0 && errno == EINTR))
            for (ssize_t i = 0; i < n; ++i) {
                heard = true;
                if (impl.received)
                    impl.received(numbers[i]);
            }
        // Every loop that runs is left, a box's as well as the main one: a box that stayed up
        // would hold the program where it stands.
        if (heard)
            QCoreApplication::exit(0);
    });
    impl.watcher = std::thread([&impl] { impl.watchForTheEnd(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals)
        ::sigaction(signal, &action, nullptr);
}

EndingSignals::~EndingSignals()
{
    for (const int signal : kEndingSignals)
        std::signal(signal, SIG_DFL);
    const char end = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_impl->done[1], &end, 1);
    m_impl->watcher.join();
    m_impl->notifier.reset();
    g_loopEnd = -1;
    g_watchEnd = -1;
    g_signal = 0;
    cutWaits(false);
    abandonRemoteCalls(false);
    for (int (*ends)[2] : {&m_impl->loop, &m_impl->watch, &m_impl->done}) {
        ::close((*ends)[0]);
        ::close((*ends)[1]);
    }
}

bool endingFromOutside() { return g_signal.load() != 0; }

int runEventLoop()
{
    if (endingFromOutside()) {
        // What the signal asks of the program (its callback) runs before it goes.
        QCoreApplication::processEvents();
        return 0;
    }
    return QCoreApplication::exec();
}

} // namespace platform
