#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where Inkroll's lines go: the daily transaction file, the log printer and, for its own trouble,
// the system log.
namespace inkroll {

// A file opened for appending for the length of one call. Several stations and servers append to
// the same daily file at once, from different processes: each append holds an exclusive lock on the
// file while it writes, so the text of one call lands whole and never between another's lines.
class AppendFile {
public:
    // Creates the file when missing, with the site's rights (platform::kSiteFileMode). Raises ComError 76 "Path not found" when the folder does not
    // exist, 75 "Path/File access error" when it may not be written, 57 "Device I/O error" otherwise.
    explicit AppendFile(const std::string &path);
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Appends bytes whole or not at all: a write the disk cuts short (full, or beyond the process's
    // file size limit) is cut back to where it began before the lock is let go, and raises ComError
    // 61 "Disk full" (57 for another fault). A file left ending inside a line (by a crash of an
    // older writer) first gets a line end, so the new text never continues a torn line.
    void append(std::string_view bytes);
private:
    int m_fd = -1;
    std::string m_path;
};

// Tests stand in for a full disk: at most room more bytes reach the files this process appends to
// (nullopt: only the disk's own limits).
void setFreeSpaceForTests(std::optional<std::size_t> room);

// The queue of the log printer: "Inkroller" when this machine has it, else the site's default
// printer (the lines then go where the printer of the machine would have taken them). Raises
// ComError 68 "Device unavailable" when there is neither.
std::string logPrinterQueue();

// Sends bytes as one raw job; raises ComError 57 when the printer does not take it.
void printOnLogPrinter(const std::string &queue, std::string_view bytes, const std::string &title);

// One line in the system log: the server runs unattended and has nobody to show a message to.
void writeEventLog(const std::string &text);
// Tests catch the lines instead; an empty sink sends them to syslog again.
void setEventLogForTests(std::function<void(const std::string &)> sink);

} // namespace inkroll
