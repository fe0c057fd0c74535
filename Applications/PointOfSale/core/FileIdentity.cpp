#include <core/FileIdentity.h>

#include <sys/stat.h>
#include <time.h>

namespace core {

bool FileIdentity::settled() const
{
    // Well above the coarsest tick a file system stamps with (10 ms); a time in the future (a clock
    // set back) counts as recent too.
    constexpr long long kSettledAfterNs = 100'000'000;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000LL
        + (now.tv_nsec - modified.tv_nsec);
    return age >= kSettledAfterNs;
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

} // namespace core
