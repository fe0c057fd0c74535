#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a started program's standard input, output and error are: the caller's, or /dev/null (for
// a program that must hold nothing of a caller that a scheduler or pipe waits on).
enum class Channels { Inherited, Discarded };

// A handle on one started process. It names that process and no other: once it has ended, the
// handle says so and signals nothing, even after the system gave its id to a new process. Copies
// share the handle.
class ProcessHandle {
public:
    ProcessHandle() = default; // names no process

    // A handle on the running process with this id; empty for an id of 0 or less (which would name
    // a whole process group) or when no such process runs.
    static ProcessHandle open(long long pid);

    bool empty() const { return m_pid <= 0; }
    long long pid() const { return m_pid; } // 0 when empty

    // False once the process has ended, and for an empty handle.
    bool isRunning() const;

    // Sends the signal while the process runs; false when empty, ended or refused.
    bool signal(int signalNumber) const;

private:
    friend ProcessHandle startDetached(const std::string &, const std::vector<std::string> &, Channels);

    std::shared_ptr<const int> m_fd;
    long long m_pid = 0;
};

// A command line from a setting split into the program and its arguments: blanks separate words,
// double quotes group a word with blanks, three double quotes give a quote. Nothing else is special
// (no shell: no variables, wildcards, pipes or redirections).
std::vector<std::string> splitCommandLine(const std::string &commandLine);

// Starts the program with these arguments, detached: in a session of its own, the caller never
// waits for it, and it keeps running when the caller ends. A program named without a "/" is looked
// up on the search path. Empty when it could not be started (no such program, not executable, an
// empty name).
ProcessHandle startDetached(const std::string &program, const std::vector<std::string> &arguments,
                            Channels channels = Channels::Inherited);

// Runs the program with these arguments, its channels the caller's, and waits for it to end: its
// exit status (0 to 255), -1 when it could not be started, -2 when a signal ended it.
int runToEnd(const std::string &program, const std::vector<std::string> &arguments);

// startDetached of a whole command line: its first word is the program.
ProcessHandle startCommandLine(const std::string &commandLine);

} // namespace platform
