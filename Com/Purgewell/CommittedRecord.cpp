#include "CommittedRecord.h"

#include "ArchiveRetention.h"

#include <core/rules/PrintedDays.h>
#include <core/rules/RestoredDatabase.h>
#include <spool/SiteFile.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace purgewell::detail {

namespace {

constexpr int kDefaultRecordDays = 7;
constexpr int kLeastRecordDays = 1;

// Reads what is left of the open file from its position on.
bool readRest(int fd, std::string &text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// What a record's line may name of a day's line: its code with its ticket's or its game's number.
std::set<std::string> namedLinesFrom(const std::string &folder, const std::string &location, long long firstDay,
                                     long long lastDay)
{
    std::set<std::string> named;
    for (long long day = firstDay; day <= lastDay; ++day)
        for (const core::PrintedLine &line : core::printedLines(core::dayFilePath(folder, location, day))) {
            if (!line.ticket.empty())
                named.insert(line.code + ' ' + line.ticket);
            if (!line.game.empty())
                named.insert(line.code + ' ' + line.game);
        }
    return named;
}

std::string notTrimmed(const std::string &record, const std::string &why)
{
    return "The record of committed calls " + record + " could not be trimmed to the days a restore still reads (" +
           why + "); it is kept whole.";
}

} // namespace

int committedRecordDaysSetting()
{
    return keptDaysSetting("CommittedRecordDays", kDefaultRecordDays, kLeastRecordDays);
}

std::optional<std::string> trimCommittedRecord(const std::string &folder, const std::string &location,
                                               long long firstDay, long long lastDay)
{
    const std::string record = folder + location + ".committed";
    // A call of this process that committed just before the hold appends once its commit returns:
    // it waits for the rewrite, so its line reaches the new file and not the one replaced.
    const auto held = core::holdCommittedRecord();
    const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(notTrimmed(record, std::strerror(errno)));
    std::string whole;
    if (!readRest(fd, whole)) {
        const int error = errno;
        ::close(fd);
        return notTrimmed(record, std::strerror(error));
    }
    const std::set<std::string> named = namedLinesFrom(folder, location, firstDay, lastDay);
    std::string kept;
    bool trimmed = false;
    std::istringstream lines(whole);
    for (std::string line; std::getline(lines, line);) {
        if (named.contains(line))
            kept += line + '\n';
        else
            trimmed = true;
    }
    if (!trimmed) {
        ::close(fd);
        return std::nullopt;
    }
    if (const auto failure = platform::writeFileWhole(record, kept, 0600)) {
        ::close(fd);
        return notTrimmed(record, failure->path + ": " + failure->why);
    }
    // A call that committed just before the hold adds its line once its commit returns: one that
    // reached the old record after it was read is carried over, whole lines or not, as it came.
    std::string late;
    const bool readLate = readRest(fd, late);
    const int lateError = errno;
    ::close(fd);
    if (!readLate)
        return notTrimmed(record, "the lines added while it was trimmed could not be read: " +
                                      std::string(std::strerror(lateError)));
    if (late.empty())
        return std::nullopt;
    const int out = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0 || !writeAll(out, late)) {
        const int error = errno;
        if (out >= 0)
            ::close(out);
        return notTrimmed(record, "the lines added while it was trimmed could not be carried over: " +
                                      std::string(std::strerror(error)));
    }
    ::close(out);
    return std::nullopt;
}

} // namespace purgewell::detail
