#include <core/FileIdentity.h>

#include <sys/stat.h>

namespace core {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

} // namespace core
