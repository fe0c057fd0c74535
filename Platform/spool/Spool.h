#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Raw print jobs for the site's printers (label printers, the log printer).
//
// A printer is the CUPS queue of that name when CUPS has one; otherwise it is a folder of the same
// name in the spool folder, and each job becomes one file there, which a printer driver process (or a
// test) reads. The spool folder is $KENO_SPOOL_DIR, else $KENO_HOME/spool, else /var/lib/keno/spool.
//
// Job files are named by a ten-digit submission number, "0000000042.prn", one more than the highest
// file present when the job arrives. They are written under a hidden temporary name and renamed, so
// a reader that takes the "*.prn" files in name order sees whole jobs in the order they came.
//
// The default printer is a setting of the site: the file "default-printer" in the spool folder holds
// its name on one line. The system's own CUPS default is never changed, since other users of the
// machine may rely on it.
//
// Without a CUPS server (no socket) libcups answers at once, so every call here stays quick.
namespace platform {

std::filesystem::path spoolFolder();

enum class SpoolStatus {
    Accepted,      // CUPS took the job, or its file is complete in the queue's folder
    NoSuchQueue,   // neither CUPS nor the spool folder has a printer of that name
    Failed,        // the printer exists but the job did not reach it; message says why
};

struct SpoolResult {
    SpoolStatus status = SpoolStatus::Failed;
    std::string message;
};

// Sends bytes as one raw job (no filtering) titled title. A name that could leave the spool folder
// ("..", "a/b", "") is no queue.
SpoolResult PrintRaw(const std::string &queue, std::string_view bytes, const std::string &title);

// Sends a PDF document: to CUPS as application/pdf, which filters it for the printer; to a spool
// folder queue as a job file like a raw one.
SpoolResult PrintPdf(const std::string &queue, std::string_view pdf, const std::string &title);

bool queueExists(const std::string &queue);

struct PrinterInfo {
    std::string name;
    std::string driver;   // "CUPS" or "spool"
    std::string port;     // the CUPS device URI, or the queue's folder
};

// CUPS destinations in CUPS's order, then the spool folder's queues by name; a name both have is
// listed once, as the CUPS queue it prints to.
std::vector<PrinterInfo> installedPrinters();

// The site's default printer, "" when none is set.
std::string defaultPrinter();
// An empty name clears the setting. Throws std::system_error when the file cannot be written.
void setDefaultPrinter(const std::string &name);

} // namespace platform
