#include "LogOutput.h"

#include <component/ComError.h>
#include <spool/Spool.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace inkroll {

namespace {

// The numbers and texts callers have always received for these faults.
[[noreturn]] void raiseFileError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throw platform::ComError(76, "AppendFile", "Path not found");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        throw platform::ComError(75, "AppendFile", "Path/File access error");
    case ENOSPC:
    case EDQUOT:
        throw platform::ComError(61, "AppendFile", "Disk full");
    case ENAMETOOLONG:
        throw platform::ComError(52, "AppendFile", "Bad file name or number");
    default:
        throw platform::ComError(57, "AppendFile", "Device I/O error");
    }
}

constexpr mode_t kNewFileMode = 0640;

std::mutex g_eventLogMutex;
std::function<void(const std::string &)> g_eventLogSink;

} // namespace

AppendFile::AppendFile(const std::string &path)
    : m_path(path)
{
    // A new daily file is readable by the site's group (managers, the printer's driver) and nobody
    // else, whatever the umask: its mode is set outright once the file is ours.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (m_fd >= 0 && ::fchmod(m_fd, kNewFileMode) != 0) {
        const int error = errno;
        ::close(m_fd);
        ::unlink(path.c_str());
        raiseFileError(error);
    }
    if (m_fd < 0 && errno == EEXIST)
        m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fd < 0)
        raiseFileError(errno);
}

AppendFile::~AppendFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock as well
}

void AppendFile::append(std::string_view bytes)
{
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            raiseFileError(errno);
    }
    int failure = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::flock(m_fd, LOCK_UN);
    if (failure)
        raiseFileError(failure);
}

std::string logPrinterQueue()
{
    static const std::string kLogPrinter = "Inkroller";
    if (platform::queueExists(kLogPrinter))
        return kLogPrinter;
    const std::string fallback = platform::defaultPrinter();
    if (!fallback.empty() && platform::queueExists(fallback))
        return fallback;
    throw platform::ComError(68, "logPrinterQueue", "Device unavailable");
}

void printOnLogPrinter(const std::string &queue, std::string_view bytes, const std::string &title)
{
    const platform::SpoolResult result = platform::PrintRaw(queue, bytes, title);
    switch (result.status) {
    case platform::SpoolStatus::Accepted:
        return;
    case platform::SpoolStatus::NoSuchQueue:
        throw platform::ComError(68, "printOnLogPrinter", "Device unavailable");
    case platform::SpoolStatus::Failed:
        break;
    }
    throw platform::ComError(57, "printOnLogPrinter",
                             "Device I/O error" + (result.message.empty() ? "" : " (" + queue + ": " + result.message + ")"));
}

void writeEventLog(const std::string &text)
{
    std::lock_guard lock(g_eventLogMutex);
    if (g_eventLogSink)
        g_eventLogSink(text);
    else
        ::syslog(LOG_USER | LOG_ERR, "Inkroll: %s", text.c_str());
}

void setEventLogForTests(std::function<void(const std::string &)> sink)
{
    std::lock_guard lock(g_eventLogMutex);
    g_eventLogSink = std::move(sink);
}

} // namespace inkroll
