/*
 * Creates and replaces files with set access rights, and tells the technician when a write meets a
 * limit. prepareSiteFile goes through openSiteFile, while writeFileWhole works on its own through
 * a partial file and a rename. The telling functions remember the paths already told, so a failure
 * met at every write gives one message. tellDiskFull and tellFileWrittenAgain share one such set:
 * the first adds a path, the second takes it out.
 */
#include <spool/SiteFile.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace platform {

std::optional<FileWriteFailure> writeFileWhole(const std::string &file, const std::string &text, mode_t mode)
{
    const std::string partial = file + ".partial";
    // O_TRUNC empties a partial file left by a run that ended midway, so old bytes cannot trail
    // the new text.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return FileWriteFailure{partial, std::strerror(errno)};
    const auto failed = [&](const std::string &path) {
        // Taken before close and unlink, either of which may change errno.
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(partial.c_str());
        return FileWriteFailure{path, why};
    };
    std::size_t written = 0;
    // write may take less than it is given: of 10 bytes it may take 6, and the next turn offers
    // the 4 from offset 6. An empty text skips the loop and gives an empty file.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(partial);
        written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a power cut could leave the final name on contents that never
    // reached the disk.
    if (::fsync(fd) != 0)
        return failed(partial);
    ::close(fd);
    if (::rename(partial.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(partial.c_str());
        return FileWriteFailure{file, why};
    }
    // The name itself is on the disk only once its folder is.
    const std::string folderPath = file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/') + 1);
    // folderPath keeps its last slash, so that a file "/a" gives "/" and not an empty path.
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

bool giveSiteMode(int fd)
{
    return ::fchmod(fd, kSiteFileMode) == 0;
}

int openSiteFile(const std::string &path, int flags)
{
    // Found, which a file appended to line by line (the day's file) is at every line but its day's
    // first: one open.
    const int plain = (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC;
    // Only a missing file goes on to be created; any other error is the caller's answer.
    if (const int found = ::open(path.c_str(), plain); found >= 0 || errno != ENOENT)
        return found;
    // Made here: only a file this call made is given the rights, set once it is ours (the mode
    // open takes is narrowed by the umask). One made by another meanwhile is found after all.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, kSiteFileMode);
    if (fd >= 0) {
        if (!giveSiteMode(fd)) {
            // The caller reads errno, so the fchmod error is put back after the clean-up.
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = error;
            return -1;
        }
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    return ::open(path.c_str(), plain);
}

bool prepareSiteFile(const std::string &path)
{
    const int fd = openSiteFile(path, O_WRONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void takeFileSizeLimitAsFullDisk()
{
    // An ignored signal stays ignored across execve, where a handler would be reset.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tellFileSizeLimitReached(const std::string &path)
{
    static std::mutex toldMutex;
    static std::set<std::string> told;
    {
        std::lock_guard lock(toldMutex);
        if (!told.insert(path).second)
            return;
    }
    rlimit limit{};
    const std::string size = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? std::to_string(limit.rlim_cur) + " bytes"
                                 : "this program has";
    const std::string line = path + " reached the file size limit of " + size +
                             " (prlimit --fsize, ulimit -f, LimitFSIZE= of a service): the calls that write to it "
                             "are answered 61 \"Disk full\" and their lines are not written; raise or lift the "
                             "limit, or start the next day's file";
    std::fprintf(stderr, "%s\n", line.c_str());
    ::syslog(LOG_ERR, "%s", line.c_str());
}

namespace {

std::mutex g_fullDiskMutex;
std::set<std::string> g_fullDiskTold;
// Says whether g_fullDiskTold holds a path. It changes only under the mutex but is read without
// it, which spares the usual write the lock.
std::atomic<bool> g_anyFullDiskTold{false};

} // namespace

void tellDiskFull(const std::string &path, int why)
{
    {
        std::lock_guard lock(g_fullDiskMutex);
        if (!g_fullDiskTold.insert(path).second)
            return;
        g_anyFullDiskTold.store(true);
    }
    const std::string line = path + ": the disk is full (" + std::strerror(why) + "): the calls that write to it are "
                             "answered 61 \"Disk full\" and their lines are not written; make room on the disk "
                             "(df -h names it)";
    std::fprintf(stderr, "%s\n", line.c_str());
    ::syslog(LOG_ERR, "%s", line.c_str());
}

void tellFileWrittenAgain(const std::string &path)
{
    if (!g_anyFullDiskTold.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(g_fullDiskMutex);
    g_fullDiskTold.erase(path);
    // Stays true while another file is still told: with a and b in the set, erasing a leaves b.
    g_anyFullDiskTold.store(!g_fullDiskTold.empty());
}

} // namespace platform
