/*
 * Redirects an environment variable to a folder for child processes to inherit, gathers and
 * deletes the files they leave there, and finally puts the variable back.
 */
#include <testsupport/DetachedProgramReports.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

namespace {
constexpr const char *kVariable = "KENO_SANITIZER_REPORTS";
}

DetachedProgramReports::DetachedProgramReports(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    // Copied before setenv, which may invalidate getenv's pointer; unset stays distinct from
    // empty.
    if (const char *value = std::getenv(kVariable))
        m_saved = value;
    ::setenv(kVariable, m_folder.c_str(), 1);
}

DetachedProgramReports::~DetachedProgramReports()
{
    if (m_saved)
        ::setenv(kVariable, m_saved->c_str(), 1);
    else
        ::unsetenv(kVariable);
}

std::string DetachedProgramReports::take()
{
    std::string reports;
    std::error_code ec;
    // With ec, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, ec)) {
        std::ifstream in(entry.path());
        reports += "== " + entry.path().filename().string() + "\n";
        reports.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A failed removal is ignored, so that file would come back in the next take().
        std::filesystem::remove(entry.path(), ec);
    }
    return reports;
}

} // namespace testsupport
