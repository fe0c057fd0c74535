#pragma once

// Runs the set-up program as an operator would: its exit code and all it printed.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace sitetest {

struct SetupRun {
    int exitCode;
    std::string output;
};

inline SetupRun runSetup(const std::string &arguments)
{
    const std::string command = std::string(KENOSETUP_PROGRAM) + " " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer;
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace sitetest
