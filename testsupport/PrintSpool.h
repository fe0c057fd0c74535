#pragma once

// Printing in tests: jobs kept in a spool folder, a queue a folder of it, so that a test reads what
// would have gone to the printer and no printer is ever reached.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Print jobs go to spool (KENO_SPOOL_DIR), which gets a folder for each queue named, and no CUPS
// server is reached (CUPS_SERVER names a socket that is not there). endSpooledPrinting unsets both.
void beginSpooledPrinting(const std::filesystem::path &spool, std::initializer_list<const char *> queues);
void endSpooledPrinting();

// The station's clock at 03/14/2026 09:05:00 in zone UTC (TZ), the time the printed layouts' golden
// files show. The test sets its own clock source back when it ends.
void setPrintingClock();

// The jobs of a queue's folder in the order they came (their file names sort so); with an extension
// (".prn"), only its files. None when the folder is not there.
std::vector<std::string> spooledJobs(const std::filesystem::path &queue, const std::string &extension = {});

} // namespace testsupport
