#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

// The access rights of the files the system writes for its site: daily transaction files and their
// PDFs, print jobs, reports, the servers' logs. The site's group (managers, the printer's driver)
// reads them and nobody else, whatever the umask of the program that writes them.
namespace platform {

inline constexpr mode_t kSiteFileMode = 0640;

// Opens a file of the site for writing with these open(2) flags (O_WRONLY or O_RDWR, O_APPEND,
// O_TRUNC; O_CLOEXEC is added). A file it creates gets the site's rights outright; a file that is
// there keeps the rights it has. The descriptor, or -1 with errno set.
int openSiteFile(const std::string &path, int flags);

// For a writer that writes through a stream: makes the file, when it is missing, as openSiteFile
// does, so that the stream opened next finds the site's rights. False with errno set when it cannot.
bool prepareSiteFile(const std::string &path);

// A file that reaches the process's file size limit (prlimit --fsize, ulimit -f) ends the process
// with SIGXFSZ unless the signal is ignored; ignored, the write fails with EFBIG, which the writers
// of site files take as the full disk it stands for: the line cut back, "Disk full" answered, the
// program serving on. Each program that writes site files calls this first; the programs it starts
// inherit it.
void takeFileSizeLimitAsFullDisk();

// Tells, on stderr (the program's log) and in the system log, that the file at path reached the
// process's file size limit, naming the limit: the caller only hears "Disk full", and a disk with
// room to spare would send the technician looking in the wrong place. Once per file in a run.
void tellFileSizeLimitReached(const std::string &path);

// Tells, on stderr (the program's log) and in the system log, that the disk of the file at path is
// full (why: the error number): the callers only hear "Disk full", perhaps hundreds of times a
// minute, and the technician reads the log. Once for each time the disk fills: again only after
// tellFileWrittenAgain for the file.
void tellDiskFull(const std::string &path, int why);
// A line reached the file: the next time its disk is full is told again. Cheap while nothing is
// told.
void tellFileWrittenAgain(const std::string &path);

// Writes text as the whole of file, so that a file there under that name is whole after a crash or
// a power cut: into file.partial first (with the access rights mode), flushed to the disk, renamed
// into place, then its folder flushed so that the name is kept too. For the records a program must
// find again at its next start. A failure leaves no file of it and tells the file it met and why.
struct FileWriteFailure {
    std::string path;
    std::string why;
};
std::optional<FileWriteFailure> writeFileWhole(const std::string &file, const std::string &text, mode_t mode);

// Gives an open file the site's rights (a file the caller made some other way, such as mkstemp).
bool giveSiteMode(int fd);

} // namespace platform
