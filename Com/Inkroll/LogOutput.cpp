#include "LogOutput.h"

#include <component/ComError.h>
#include <spool/Spool.h>
#include <spool/SiteFile.h>

#include <atomic>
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
    case EFBIG:
        throw platform::ComError(61, "AppendFile", "Disk full");
    case ENAMETOOLONG:
        throw platform::ComError(52, "AppendFile", "Bad file name or number");
    default:
        throw platform::ComError(57, "AppendFile", "Device I/O error");
    }
}

std::atomic<bool> g_spaceLimited{false};
std::mutex g_freeSpaceMutex;
std::optional<std::size_t> g_freeSpace;

// One write, as the disk (or the test's stand-in for it) takes it.
ssize_t writeSome(int fd, std::string_view bytes)
{
    if (!g_spaceLimited.load(std::memory_order_relaxed))
        return ::write(fd, bytes.data(), bytes.size());
    std::lock_guard lock(g_freeSpaceMutex);
    if (g_freeSpace) {
        if (*g_freeSpace == 0) {
            errno = ENOSPC;
            return -1;
        }
        bytes = bytes.substr(0, *g_freeSpace);
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0 && g_freeSpace)
        *g_freeSpace -= static_cast<std::size_t>(written);
    return written;
}

std::mutex g_eventLogMutex;
std::function<void(const std::string &)> g_eventLogSink;

} // namespace

AppendFile::AppendFile(const std::string &path)
    : m_path(path)
{
    // Read as well: whether the file ends inside a line.
    m_fd = platform::openSiteFile(path, O_RDWR | O_APPEND);
    if (m_fd < 0 && errno == EACCES)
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
    // Under the lock the end of the file is where this text begins, and nobody else appends.
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        const int error = errno;
        ::flock(m_fd, LOCK_UN);
        raiseFileError(error);
    }
    const off_t start = info.st_size;
    std::string text;
    char last = '\n';
    if (start > 0 && ::pread(m_fd, &last, 1, start - 1) != 1)
        last = '\n'; // unreadable: take it as whole rather than fail the line
    if (last != '\n') {
        text = std::string("\r\n").append(bytes);
        bytes = text;
    }
    int failure = 0;
    while (!bytes.empty()) {
        const ssize_t written = writeSome(m_fd, bytes);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        if (written == 0) {
            failure = ENOSPC;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // What part of the text did reach the file is taken back: a torn line would have no amount or
    // ticket number, and the next writer's line would run on from it.
    if (failure && ::ftruncate(m_fd, start) != 0)
        failure = EIO;
    ::flock(m_fd, LOCK_UN);
    if (failure == EFBIG)
        platform::tellFileSizeLimitReached(m_path);
    if (failure == ENOSPC || failure == EDQUOT)
        platform::tellDiskFull(m_path, failure);
    if (failure)
        raiseFileError(failure);
    platform::tellFileWrittenAgain(m_path);
}

void setFreeSpaceForTests(std::optional<std::size_t> room)
{
    std::lock_guard lock(g_freeSpaceMutex);
    g_freeSpace = room;
    g_spaceLimited = room.has_value();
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
