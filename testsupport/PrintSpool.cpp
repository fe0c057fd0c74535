/*
 * Routes printing through process-wide environment variables, pins the clock and reads back the
 * files that landed. beginSpooledPrinting has to run before the code under test looks at the
 * environment; endSpooledPrinting clears the variables but leaves the folder on disk. spooledJobs
 * depends on neither and reads just the folder it is handed.
 */
#include "PrintSpool.h"

#include <clock/Clock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace fs = std::filesystem;

void beginSpooledPrinting(const fs::path &spool, std::initializer_list<const char *> queues)
{
    for (const char *queue : queues)
        fs::create_directories(spool / queue);
    ::setenv("KENO_SPOOL_DIR", spool.c_str(), 1);
    ::setenv("CUPS_SERVER", (spool / "no-cups.sock").c_str(), 1);
}

void endSpooledPrinting()
{
    ::unsetenv("KENO_SPOOL_DIR");
    ::unsetenv("CUPS_SERVER");
}

void setPrintingClock()
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using namespace std::chrono;
    platform::setNowSourceForTests(
        [] { return platform::TimePoint(sys_days(year(2026) / 3 / 14) + hours(9) + minutes(5)); });
}

std::vector<std::string> spooledJobs(const fs::path &queue, const std::string &extension)
{
    std::vector<fs::path> files;
    if (fs::exists(queue))
        for (const auto &entry : fs::directory_iterator(queue))
            if (extension.empty() || entry.path().extension() == extension)
                files.push_back(entry.path());
    // directory_iterator promises no order, so this sort by path makes the result repeatable; it
    // compares text, which puts "10.prn" before "9.prn".
    std::sort(files.begin(), files.end());
    std::vector<std::string> jobs;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        jobs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return jobs;
}

} // namespace testsupport
