#include <core/FileIdentity.h>

#include <sys/stat.h>
#include <time.h>

namespace core {

bool FileIdentity::settled() const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A time in the future (a clock set back) counts as recent too.
    return now.tv_sec - modified.tv_sec > 1
        || (now.tv_sec - modified.tv_sec == 1 && now.tv_nsec >= modified.tv_nsec);
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

} // namespace core
