/*
 * Appends the text logs of a blower draw through appendLogLines, with debug and problem writing to
 * files named by draw number only when debugging is on, while appendVcrFailure writes regardless.
 */
#include "BlowerLogs.h"

#include <core/KenoHome.h>

#include <vb/Conversions.h>

#include <ctime>
#include <fstream>
#include <spool/SiteFile.h>

namespace balldraw {

void appendLogLines(const std::filesystem::path &file, const std::vector<std::string> &lines)
{
    platform::prepareSiteFile(file.string());
    // Binary mode keeps the CR LF written below exactly as it is on every platform.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out)
        return;
    for (const std::string &line : lines)
        out << line << "\r\n";
}

BlowerLogs::BlowerLogs(std::string folder, bool debugOn)
    : m_folder(vb::Trim(folder))
    , m_debugOn(debugOn)
{
}

std::filesystem::path BlowerLogs::debugFile() const
{
    // The parts are simply joined: "logs/" and draw 12 give "logs/balldraw12.txt", and without the
    // separator the folder's name would run into the file's.
    return m_folder + "balldraw" + vb::CStr(static_cast<long long>(m_drawNumber)) + ".txt";
}

std::filesystem::path BlowerLogs::problemFile() const
{
    return m_folder + "problem" + vb::CStr(static_cast<long long>(m_drawNumber)) + ".txt";
}

void BlowerLogs::debug(const std::vector<std::string> &lines) const
{
    if (m_debugOn)
        appendLogLines(debugFile(), lines);
}

void BlowerLogs::problem(const std::string &line) const
{
    if (m_debugOn)
        appendLogLines(problemFile(), {line});
}

std::filesystem::path vcrLogFile()
{
    return core::kenoHome() / "vcr.log";
}

void appendVcrFailure(platform::TimePoint when)
{
    const std::time_t t = platform::Clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own struct, not a shared static one.
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%m/%d/%Y %I:%M:%S %p", &local);
    appendLogLines(vcrLogFile(), {std::string("VCR Failed at ") + text});
}

} // namespace balldraw
