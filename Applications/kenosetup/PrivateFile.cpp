/*
 * Creates the file exclusively with mode 0600, writes the text in a loop and removes the file
 * again if a step after its creation fails.
 */
#include "PrivateFile.h"

#include "SetupError.h"

#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kenosetup {

void writePrivateFile(const std::filesystem::path &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SetupError("cannot create " + path.string());
    std::size_t written = 0;
    bool failed = ::fchmod(fd, 0600) != 0;
    // write may take fewer bytes than offered: if 4 of 10 go out, the next call starts at offset 4
    // with 6 left.
    while (!failed && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            failed = true;
        else
            written += static_cast<std::size_t>(n);
    }
    // close stands first so that it runs even after a failed write; its own error counts as a
    // failed write too.
    if (::close(fd) != 0 || failed) {
        ::unlink(path.c_str());
        throw SetupError("cannot write " + path.string());
    }
}

} // namespace kenosetup
