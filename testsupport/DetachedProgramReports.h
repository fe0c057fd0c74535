#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// The sanitizer reports of the programs a test has started detached, their standard error on
// /dev/null (the relay the component layer starts on demand): while this lives, such a program of
// a sanitizer build writes its report into the folder given (KENO_SANITIZER_REPORTS), and take()
// hands them to the test. In a plain build there are none.
class DetachedProgramReports {
public:
    explicit DetachedProgramReports(std::filesystem::path folder);
    ~DetachedProgramReports(); // the variable as it was before
    DetachedProgramReports(const DetachedProgramReports &) = delete;
    DetachedProgramReports &operator=(const DetachedProgramReports &) = delete;

    // Every report written so far, each after the name of its file; empty when there is none. The
    // reports are removed, so a later take() gives only newer ones.
    std::string take();

private:
    std::filesystem::path m_folder;
    std::optional<std::string> m_saved;
};

} // namespace testsupport
