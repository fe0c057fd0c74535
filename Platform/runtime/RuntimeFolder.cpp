#include <runtime/RuntimeFolder.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

std::string userName()
{
    const uid_t uid = ::getuid();
    if (const passwd *entry = ::getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    return std::to_string(uid);
}

// The folder lies in a place every user may write to: it counts only when it is a real folder (not
// a link someone planted) that this user owns; the group and others lose any access they were given.
bool isPrivateFolder(const std::filesystem::path &folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

std::optional<std::filesystem::path> prepareRuntimeFolder()
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return std::filesystem::path(set);
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return std::nullopt;
    const std::filesystem::path folder = temporary / ("runtime-" + userName());
    ::mkdir(folder.c_str(), 0700); // an existing folder is judged below like a new one
    if (!isPrivateFolder(folder))
        return std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

} // namespace platform
