#include "SiteFolders.h"

#include "DisplayPictures.h"
#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"


#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// The site's folders belong to this account alone (0700), or, when the station users of the site
// share them through a group, may be entered and read by that group (0750). The group's folders
// also pass the group on to every file made in them (set-group-id), so that the daily transaction
// files and print jobs (0640) are the group's to read. A folder is made closed and only then
// opened to its mode, so no umask leaves a moment in which others could write to it.
class SiteFolders {
public:
    explicit SiteFolders(const std::string &groupName)
    {
        if (groupName.empty())
            return;
        const struct group *entry = ::getgrnam(groupName.c_str());
        if (!entry)
            throw SetupError("there is no group " + groupName);
        m_group = entry->gr_gid;
        m_mode = S_ISGID | 0750;
    }

    void make(const fs::path &folder, SetupTrail &trail) const
    {
        if (::mkdir(folder.c_str(), 0700) == 0)
            trail.made(folder);
        else if (errno != EEXIST)
            throw SetupError("cannot create the folder " + folder.string());
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw SetupError(folder.string() + " is not a folder");
        if (m_group && ::chown(folder.c_str(), static_cast<uid_t>(-1), *m_group) != 0)
            throw SetupError("cannot give " + folder.string() + " to the station users' group");
        if (::chmod(folder.c_str(), m_mode) != 0)
            throw SetupError("cannot set the access rights of " + folder.string());
    }

private:
    std::optional<gid_t> m_group;
    mode_t m_mode = 0700;
};

} // namespace

void makeSiteFolders(const Options &options, SetupTrail &trail)
{
    std::vector<fs::path> missing;
    for (fs::path parent = options.home.parent_path(); !parent.empty() && !fs::exists(parent);
         parent = parent.parent_path())
        missing.push_back(parent);
    // The parents are made 0755 whatever the umask: one that others could write to would let them
    // rename the site folder and put one of their own in its place.
    for (auto parent = missing.rbegin(); parent != missing.rend(); ++parent) {
        if (::mkdir(parent->c_str(), 0700) != 0)
            throw SetupError("cannot create the folder " + parent->string());
        trail.made(*parent);
        if (::chmod(parent->c_str(), 0755) != 0)
            throw SetupError("cannot set the access rights of " + parent->string());
    }
    const SiteFolders folders(options.group);
    folders.make(options.home, trail);
    for (const char *folder : {"dsn", "spool", "spool/TicketPrinter", "spool/Inkroller", "debug", "translog",
                               "archive", "reports", "bat"})
        folders.make(options.home / folder, trail);
    // The display board shows the game from its first start: its pictures, where it reads them by default.
    writeDisplayPictures(options.home / "display", [&](const fs::path &folder) { folders.make(folder, trail); }, trail);
}

} // namespace kenosetup
