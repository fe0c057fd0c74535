#include <spool/SiteFile.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace platform
