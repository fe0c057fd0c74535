#include <ending/EndingSignals.h>

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_writeEnd = -1; // the pipe's end the handler writes to; read only by the handler

void onSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // A full pipe already holds requests enough; the byte may be lost.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

} // namespace

struct EndingSignals::Impl {
    int ends[2] = {-1, -1}; // read, write
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void(int)> received;
};

EndingSignals::EndingSignals(std::function<void(int signal)> received) : m_impl(std::make_unique<Impl>())
{
    if (g_writeEnd >= 0)
        throw std::logic_error("the ending signals are taken already");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_impl->ends) != 0)
        throw std::runtime_error("no pipe for the ending signals");
    m_impl->received = std::move(received);
    g_writeEnd = m_impl->ends[1];
    m_impl->notifier = std::make_unique<QSocketNotifier>(m_impl->ends[0], QSocketNotifier::Read);
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, [impl = m_impl.get()] {
        char numbers[16];
        ssize_t n;
        while ((n = ::read(impl->ends[0], numbers, sizeof numbers)) > 0 || (n < 0 && errno == EINTR))
            for (ssize_t i = 0; i < n; ++i)
                impl->received(numbers[i]);
    });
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
    m_impl->notifier.reset();
    g_writeEnd = -1;
    ::close(m_impl->ends[0]);
    ::close(m_impl->ends[1]);
}

} // namespace platform
