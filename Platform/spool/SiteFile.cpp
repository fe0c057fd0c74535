#include <spool/SiteFile.h>

#include <cerrno>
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

bool giveSiteMode(int fd)
{
    return ::fchmod(fd, kSiteFileMode) == 0;
}

int openSiteFile(const std::string &path, int flags)
{
    // Found, which a file appended to line by line (the day's file) is at every line but its day's
    // first: one open.
    const int plain = (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC;
    if (const int found = ::open(path.c_str(), plain); found >= 0 || errno != ENOENT)
        return found;
    // Made here: only a file this call made is given the rights, set once it is ours (the mode
    // open takes is narrowed by the umask). One made by another meanwhile is found after all.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, kSiteFileMode);
    if (fd >= 0) {
        if (!giveSiteMode(fd)) {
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

} // namespace platform
