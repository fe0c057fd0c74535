#include <runtime/RuntimeFolder.h>

#include <cstdint>
#include <cstdio>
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

// FNV-1a: a name that every program computes alike, whatever build made it (std::hash promises
// that only within one program). It only tells folders apart; access is kept by the folder modes.
std::uint64_t nameHash(const std::string &text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::filesystem::path ownFolderName(const std::filesystem::path &workingFolder)
{
    // One name for every spelling of the folder: relative or absolute, through a link, with or
    // without a closing "/".
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(workingFolder), error);
    if (error)
        folder = std::filesystem::absolute(workingFolder).lexically_normal();
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    char name[32];
    std::snprintf(name, sizeof name, "keno-%016llx", static_cast<unsigned long long>(nameHash(text)));
    return name;
}

// The user's runtime folder by name: the session's, else the one in the temporary folder.
std::optional<std::filesystem::path> namedRuntimeFolder()
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return std::filesystem::path(set);
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return std::nullopt;
    return temporary / ("runtime-" + userName());
}

} // namespace

std::optional<std::filesystem::path> runtimeFolderFor(const std::filesystem::path &workingFolder)
{
    const auto base = prepareRuntimeFolder();
    if (!base)
        return std::nullopt;
    const std::filesystem::path own = *base / ownFolderName(workingFolder);
    ::mkdir(own.c_str(), 0700);
    if (!isPrivateFolder(own))
        return std::nullopt;
    return own;
}

std::optional<std::filesystem::path> prepareRuntimeFolder()
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return std::filesystem::path(set);
    const auto named = namedRuntimeFolder();
    if (!named)
        return std::nullopt;
    const std::filesystem::path &folder = *named;
    ::mkdir(folder.c_str(), 0700); // an existing folder is judged below like a new one
    if (!isPrivateFolder(folder))
        return std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

std::string noRuntimeFolderMessage(const std::filesystem::path &workingFolder)
{
    const auto base = namedRuntimeFolder();
    if (!base)
        return "There is no temporary folder for the station's locks and local sockets. Set XDG_RUNTIME_DIR to a "
               "folder of this user's own.";
    std::filesystem::path taken = *base;
    struct stat info {};
    if (::lstat(base->c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        taken = *base / ownFolderName(workingFolder);
    return "The folder " + taken.string() + " for the station's locks and local sockets is not a folder of "
           "this user's own (another user, or a link, holds its name), so no program of the station is started. "
           "Set XDG_RUNTIME_DIR to a folder of this user's own (a desktop session sets it), or have an "
           "administrator remove " + taken.string() + ".";
}

} // namespace platform
