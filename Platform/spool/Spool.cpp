/*
 * Sends print jobs to a CUPS queue or, when CUPS has none of that name, into a folder as numbered
 * files. PrintRaw and PrintPdf differ only in the format they hand to submit, which checks the
 * name and picks the way. A folder job is written to a hidden temporary file, flushed, then
 * published under the next free number. The default printer's setting uses the same temporary file
 * but replaces the old one. No state is kept in memory between calls: the environment, CUPS and
 * the folders are asked each time.
 */
#include <spool/Spool.h>
#include <spool/SiteFile.h>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char *kDefaultPrinterFile = "default-printer";
// Zero-padded to a fixed width, so that sorting by name also sorts by number: 0000000009 comes
// before 0000000010.
constexpr std::size_t kJobNumberDigits = 10;

// Queue names come from settings and the database and become a folder name: keep them inside the
// spool folder, and away from our own hidden temporary files.
bool isQueueName(const std::string &queue)
{
    return !queue.empty() && queue[0] != '.' && queue.find('/') == std::string::npos
        && queue.find('\0') == std::string::npos;
}

// Owns the destination list that CUPS allocates. Copying is forbidden because two owners would
// free the same array, and a pointer from find is good only while its Dests lives.
struct Dests {
    cups_dest_t *dests = nullptr;
    int count = 0;
    Dests() { count = cupsGetDests(&dests); }
    ~Dests() { cupsFreeDests(count, dests); }
    Dests(const Dests &) = delete;
    Dests &operator=(const Dests &) = delete;
    const cups_dest_t *find(const std::string &name) const { return cupsGetDest(name.c_str(), nullptr, count, dests); }
};

// Checks the name before it is joined to a path. is_directory follows symbolic links, so a link to
// a folder counts as a queue, and an error while looking counts as no queue.
std::optional<fs::path> queueFolder(const std::string &queue)
{
    if (!isQueueName(queue))
        return std::nullopt;
    std::error_code ec;
    const fs::path folder = spoolFolder() / queue;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return folder;
}

std::string errnoText(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

SpoolResult failed(std::string message)
{
    return {SpoolStatus::Failed, std::move(message)};
}

SpoolResult printToCups(const std::string &queue, std::string_view bytes, const std::string &title,
                        const char *format)
{
    // CUPS answers job number 0 when it could not create the job, so there is nothing to cancel
    // yet.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (job == 0)
        return failed("CUPS refused the job for " + queue + ": " + cupsLastErrorString());
    auto abandon = [&](const char *step) {
        // The message is built before the cancel, which is a CUPS request too and would replace
        // the last error.
        std::string message = std::string("CUPS failed to ") + step + " the job for " + queue + ": " + cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return failed(std::move(message));
    };
    // The final 1 marks this as the job's last document, so CUPS need not wait for another.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), format, 1) != HTTP_STATUS_CONTINUE)
        return abandon("start");
    if (!bytes.empty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        // Ends the document request still open on the default connection, which abandon then uses
        // for its cancel.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        return abandon("send");
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK)
        return abandon("finish");
    return {SpoolStatus::Accepted, {}};
}

// Goes on until every byte is taken, as write may stop short: after 3 of 8 bytes the view is moved
// on to the last 5. On false, errno is that of the failed write.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes bytes to a new hidden file in folder; its path, or the error.
std::optional<fs::path> writeTemporary(const fs::path &folder, std::string_view bytes, std::string &error)
{
    // mkstemp fills in the X's in place, so name holds the real path afterwards. The file is made
    // in the target folder itself because a rename or hard link cannot cross file systems.
    std::string name = (folder / ".job-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = errnoText("cannot create a job file in " + folder.string(), errno);
        return std::nullopt;
    }
    // Readable by the printer driver process, which may run as another user of the site's group,
    // and by no one else whatever the umask (a ticket job is as good as the ticket).
    if (!giveSiteMode(fd)) {
        error = errnoText("cannot set the access rights of the job file " + name, errno);
        ::close(fd);
        ::unlink(name.c_str());
        return std::nullopt;
    }
    // fsync before the rename: after a power cut a job is whole or absent, never an empty file.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept because close may change errno.
    const int writeError = errno;
    // close stands first so that it runs whether or not the write worked. It can report a write
    // error of its own, and then errno is the one to tell.
    if (::close(fd) != 0 || !ok) {
        error = errnoText("cannot write the job file " + name, ok ? errno : writeError);
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return fs::path(name);
}

// Looks only at names of ten digits followed by ".prn", 14 characters in all, so temporary files
// and stray ones do not count. A folder without jobs, or one that cannot be opened, gives 0. Ten
// digits always fit the result, so stoull cannot overflow.
unsigned long long highestJobNumber(const fs::path &folder)
{
    unsigned long long highest = 0;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != kJobNumberDigits + 4 || name.compare(kJobNumberDigits, 4, ".prn") != 0)
            continue;
        if (!std::all_of(name.begin(), name.begin() + kJobNumberDigits, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, std::stoull(name.substr(0, kJobNumberDigits)));
    }
    return highest;
}

// Gives the job file its number without ever replacing another job: two submitters that pick the
// same number find the name taken and the later one moves on to the next.
bool publish(const fs::path &temporary, const fs::path &folder, std::string &error)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[32];
        // The folder is read anew at each attempt: with 0000000041.prn the highest, this gives
        // 0000000042.prn, and if another submitter takes that first, the next turn gives
        // 0000000043.prn.
        std::snprintf(name, sizeof name, "%0*llu.prn", static_cast<int>(kJobNumberDigits), highestJobNumber(folder) + 1);
        const fs::path target = folder / name;
        int result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: a hard link refuses an existing name just the same.
            result = ::link(temporary.c_str(), target.c_str());
            if (result == 0)
                ::unlink(temporary.c_str());
        }
        if (result == 0)
            return true;
        // EEXIST, from the rename or from the link, means only that the number was taken; any
        // other error would meet the next attempt too.
        if (errno != EEXIST) {
            error = errnoText("cannot publish the job file in " + folder.string(), errno);
            return false;
        }
    }
    error = "cannot find a free job number in " + folder.string();
    return false;
}

SpoolResult printToFolder(const fs::path &folder, std::string_view bytes)
{
    std::string error;
    const auto temporary = writeTemporary(folder, bytes, error);
    if (!temporary)
        return failed(error);
    // On failure publish leaves the temporary file where it was, so it is removed here.
    if (!publish(*temporary, folder, error)) {
        ::unlink(temporary->c_str());
        return failed(error);
    }
    return {SpoolStatus::Accepted, {}};
}

} // namespace

// A variable that is set but empty counts as unset. The environment is read at each call, so a
// change takes effect at the next one.
fs::path spoolFolder()
{
    if (const char *dir = std::getenv("KENO_SPOOL_DIR"); dir && *dir)
        return dir;
    if (const char *home = std::getenv("KENO_HOME"); home && *home)
        return fs::path(home) / "spool";
    return "/var/lib/keno/spool";
}

namespace {

// CUPS comes first, and its failure is final: a job CUPS refuses is not put into a folder of the
// same name. The title and format matter to CUPS alone.
SpoolResult submit(const std::string &queue, std::string_view bytes, const std::string &title, const char *format)
{
    if (!isQueueName(queue))
        return {SpoolStatus::NoSuchQueue, "no printer named \"" + queue + "\""};
    {
        const Dests dests;
        if (dests.find(queue))
            return printToCups(queue, bytes, title, format);
    }
    if (const auto folder = queueFolder(queue))
        return printToFolder(*folder, bytes);
    return {SpoolStatus::NoSuchQueue, "no printer named \"" + queue + "\""};
}

} // namespace

SpoolResult PrintRaw(const std::string &queue, std::string_view bytes, const std::string &title)
{
    return submit(queue, bytes, title, CUPS_FORMAT_RAW);
}

SpoolResult PrintPdf(const std::string &queue, std::string_view pdf, const std::string &title)
{
    return submit(queue, pdf, title, CUPS_FORMAT_PDF);
}

bool queueExists(const std::string &queue)
{
    if (!isQueueName(queue))
        return false;
    // The temporary list lives until the condition has been evaluated, which is enough as the
    // pointer is only tested.
    if (Dests().find(queue))
        return true;
    return queueFolder(queue).has_value();
}

std::vector<PrinterInfo> installedPrinters()
{
    std::vector<PrinterInfo> printers;
    {
        const Dests dests;
        for (int i = 0; i < dests.count; ++i) {
            const cups_dest_t &dest = dests.dests[i];
            if (dest.instance)
                continue;   // an instance is a set of options on a queue already listed
            const char *uri = cupsGetOption("device-uri", dest.num_options, dest.options);
            printers.push_back({dest.name, "CUPS", uri ? uri : std::string("ipp://localhost/printers/") + dest.name});
        }
    }
    std::vector<PrinterInfo> folders;
    std::error_code ec;
    // With the error code given, a missing spool folder yields no entries instead of an exception.
    for (const auto &entry : fs::directory_iterator(spoolFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code dirError;
        if (!isQueueName(name) || !entry.is_directory(dirError))
            continue;
        if (std::any_of(printers.begin(), printers.end(), [&](const PrinterInfo &p) { return p.name == name; }))
            continue;
        folders.push_back({name, "spool", entry.path().string()});
    }
    // Sorted apart and then appended, so that the CUPS part keeps its order. The comparison is by
    // byte, which puts capitals before small letters.
    std::sort(folders.begin(), folders.end(), [](const PrinterInfo &a, const PrinterInfo &b) { return a.name < b.name; });
    printers.insert(printers.end(), folders.begin(), folders.end());
    return printers;
}

// A missing or unreadable file gives "". getline drops the line break that setDefaultPrinter
// wrote.
std::string defaultPrinter()
{
    std::ifstream in(spoolFolder() / kDefaultPrinterFile, std::ios::binary);
    std::string name;
    if (in)
        std::getline(in, name);
    return name;
}

void setDefaultPrinter(const std::string &name)
{
    // The length 3 is needed because the string would otherwise end at its NUL. A line break is
    // refused because defaultPrinter reads back one line only.
    if (name.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "printer name with a line break");
    const fs::path file = spoolFolder() / kDefaultPrinterFile;
    if (name.empty()) {
        // A file already missing is as good as cleared.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            throw std::system_error(errno, std::generic_category(), "cannot remove " + file.string());
        return;
    }
    std::error_code ec;
    // An error here is not looked at: without the folder, writeTemporary fails and its error is
    // thrown.
    fs::create_directories(spoolFolder(), ec);
    std::string error;
    const auto temporary = writeTemporary(spoolFolder(), name + "\n", error);
    if (!temporary)
        throw std::system_error(std::make_error_code(std::errc::io_error), error);
    // A plain rename, unlike the one in publish, because here the old file is meant to be replaced
    // in one step.
    if (::rename(temporary->c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary->c_str());
        throw std::system_error(renameError, std::generic_category(), "cannot write " + file.string());
    }
}

} // namespace platform
