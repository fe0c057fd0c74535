#pragma once

// Runs the set-up program as an operator would: its exit code and all it printed.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

namespace sitetest {

struct SetupRun {
    int exitCode;
    std::string output;
};

// The arguments go through the shell; environment names variables they may quote ("$NAME"), for
// values the shell would otherwise change. The variables are taken away again afterwards.
inline SetupRun runSetup(const std::string &arguments,
                         const std::vector<std::pair<std::string, std::string>> &environment = {})
{
    for (const auto &[name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    const std::string command = std::string(KENOSETUP_PROGRAM) + " " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    for (const auto &[name, value] : environment)
        unsetenv(name.c_str());
    std::string output;
    std::array<char, 512> buffer;
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace sitetest
