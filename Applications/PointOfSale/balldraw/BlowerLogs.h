#pragma once

#include <clock/Clock.h>

#include <filesystem>
#include <string>
#include <vector>

// The files a blower draw leaves behind: its debug log and problem log (only while the station's
// BallDrawDebug is on), and the VCR failure log, which is kept whatever the debug setting. Each
// write opens the file, appends its lines with CR LF and closes it, so a log survives a crash of the
// console up to its last line.
namespace balldraw {

// Appends the lines, each ended by CR LF. A file that cannot be written is skipped: a log must never
// stop a draw.
void appendLogLines(const std::filesystem::path &file, const std::vector<std::string> &lines);

class BlowerLogs {
public:
    // folder is written before the file name as it stands (it ends in a separator).
    BlowerLogs(std::string folder, bool debugOn);

    void setDrawNumber(long drawNumber) { m_drawNumber = drawNumber; }
    bool debugOn() const { return m_debugOn; }

    std::filesystem::path debugFile() const;   // <folder>balldraw<n>.txt
    std::filesystem::path problemFile() const; // <folder>problem<n>.txt

    void debug(const std::vector<std::string> &lines) const;
    void problem(const std::string &line) const;

private:
    std::string m_folder;
    bool m_debugOn;
    long m_drawNumber = 0;
};

// <KENO_HOME>/vcr.log, where a blower draw notes that the VCR never started recording.
std::filesystem::path vcrLogFile();
// Appends "VCR Failed at " and the date and time as the station shows them.
void appendVcrFailure(platform::TimePoint when);

} // namespace balldraw
