/*
 * Tracks day PDFs still to be made through small note files beside them. notePendingDayReport
 * writes a note before the converter runs, and the caller removes it after success.
 * missingDayReports later scans the folder, drops notes whose PDF exists and returns the rest with
 * the command each one holds.
 */
#include "DayReports.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace purgewell {

namespace fs = std::filesystem;

namespace {

constexpr const char *kPendingSuffix = ".pending";

// Whether the file name is the location's name followed by a day number and the ending.
bool isLocationsDay(const std::string &name, const std::string &location, const std::string &ending)
{
    // The name must be longer than both parts together, which leaves at least one character for
    // the number and keeps the subtraction below from wrapping.
    if (name.size() <= location.size() + ending.size() || name.compare(0, location.size(), location) != 0
        || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    const std::string number = name.substr(location.size(), name.size() - location.size() - ending.size());
    for (const unsigned char c : number)
        if (!std::isdigit(c))
            return false;
    return true;
}

} // namespace

fs::path pendingNoteOf(const fs::path &pdf)
{
    // Added after the whole name, so A105.pdf gets A105.pdf.pending; missingDayReports cuts the
    // same suffix off to find the PDF again.
    return fs::path(pdf.string() + kPendingSuffix);
}

std::string dayReportCommand(const std::string &converter, const std::string &dayLog, const std::string &dayPdf)
{
    return converter + " " + dayLog + " " + dayPdf;
}

void notePendingDayReport(const fs::path &pdf, const std::string &command, const std::string &location)
{
    // The note is the record of a PDF still to come; a disk too full for it fails the converter
    // too, which the day end then answers at once.
    std::ofstream(pendingNoteOf(pdf), std::ios::trunc) << command << '\n' << location << '\n';
}

std::vector<MissingDayReport> missingDayReports(const fs::path &translogFolder, const std::string &location)
{
    std::vector<MissingDayReport> missing;
    std::error_code error;
    // The error code keeps a missing or unreadable folder from throwing: the scan ends and what
    // was found so far is returned.
    for (fs::directory_iterator entry(translogFolder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::string ending = std::string(".pdf") + kPendingSuffix;
        if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        std::string command;
        std::string noteLocation;
        {
            // Read in a scope of its own so that the note is closed before it may be removed
            // below. The lines come in the order notePendingDayReport writes them, and a note of
            // one line leaves noteLocation empty.
            std::ifstream note(entry->path());
            std::getline(note, command);
            std::getline(note, noteLocation);
        }
        if (!location.empty()) {
            if (noteLocation.empty() ? !isLocationsDay(name, location, ending) : noteLocation != location)
                continue;
        }
        // Only .pending is cut, not the whole ending: the 16 characters of A105.pdf.pending less 8
        // leave A105.pdf.
        const fs::path pdf = translogFolder / name.substr(0, name.size() - std::char_traits<char>::length(kPendingSuffix));
        std::error_code ignored;
        if (fs::exists(pdf, ignored)) {
            // A note that cannot be removed does no harm to the result; it is passed over now and
            // tried again at the next scan.
            fs::remove(entry->path(), ignored);
            continue;
        }
        missing.push_back({pdf, command});
    }
    return missing;
}

std::string missingDayReportText(const MissingDayReport &report)
{
    return "The report " + report.pdf.string() + " of an ended day was not made (its day end was cut short while "
           "the report was being made).  Run " + report.command;
}

} // namespace purgewell
