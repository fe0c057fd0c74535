#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The PDF of each ended day: a day end that was cut short while its converter ran (the host
// killed or restarted, the converter ended by a signal or a full disk) leaves the day ended and
// its PDF missing. A note beside the day's log records the PDF being made until it is; the note
// that outlives its converter is told at the next start of the host and at the next day end, with
// the command that makes the PDF.
namespace purgewell {

struct MissingDayReport {
    std::filesystem::path pdf;  // the day's PDF that is not there
    std::string command;        // the command that makes it, and only it
};

// The note made beside a day's PDF while its converter runs.
std::filesystem::path pendingNoteOf(const std::filesystem::path &pdf);

// The command that makes the day's PDF from its log, without touching the location's running copy
// (a later day's, by the time anyone runs it).
std::string dayReportCommand(const std::string &converter, const std::string &dayLog, const std::string &dayPdf);

// Records that the location's day PDF is being made; the note holds the command that makes it,
// and the location whose day it is.
void notePendingDayReport(const std::filesystem::path &pdf, const std::string &command,
                          const std::string &location);

// The PDFs of the translog folder whose converter never finished, for one location or, with an
// empty location, for every one. A day's files are the location's name and the day's number run
// together, which cannot tell location A1's day 105 from A10's day 5 (both A105): a note is the
// location's when it names it, and only a note without a location (made before notes named
// theirs) is taken by its file name. A note whose PDF is there after all (its converter ended after
// its host) is removed.
std::vector<MissingDayReport> missingDayReports(const std::filesystem::path &translogFolder,
                                                const std::string &location = "");

// What the host and the day end say of a missing day's PDF.
std::string missingDayReportText(const MissingDayReport &report);

} // namespace purgewell
