#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace core {

// What tells one version of a file from the next without reading it: a file copied over another
// changes its modification time (and usually its size), a file moved over another its inode. Kept
// with what was read from a file, it says with one stat whether that is still the file's content.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }

    // Whether the identity will show the file's next change. File systems stamp modification
    // times from a coarse clock, so a second write within the same few milliseconds can leave size,
    // time and inode as they were: what was read from a file changed within the last tenth of a
    // second is not kept, but read again next time.
    bool settled() const;
};

// None when the file cannot be found.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path);

} // namespace core
