#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "Patience.h"

namespace testsupport {

// A server program a test starts as a child process, one of its output streams read into memory as
// it comes, so that a program that says much never blocks on a full pipe. It is killed (SIGKILL) and
// reaped when it goes: a test that stops half-way leaves no process behind.
class ServerProcess {
public:
    enum class Output { Stdout, Stderr };
    struct Options {
        std::vector<std::string> arguments;
        // Set on top of this process's environment (where KENO_HOME and the data source come from).
        std::vector<std::pair<std::string, std::string>> environment;
        Output output = Output::Stderr; // the stream the test reads; the other goes where this process's goes
    };

    explicit ServerProcess(const std::string &program);
    ServerProcess(const std::string &program, Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Waits for a line of its output the pattern finds, among the lines after the one an earlier
    // wait found. Answers the match's first group (the whole line when the pattern has none), or ""
    // when it ended, or said nothing for `quiet`, before such a line came. The default is scaled
    // for the build: a sanitizer build's program may start slowly enough on a busy machine to be
    // quiet for longer than the plain build ever is.
    std::string waitForLine(const std::regex &pattern,
                            std::chrono::milliseconds quiet = scaled(std::chrono::seconds(10)));
    // What it has said so far; once waitForExit or terminate answered, all it said.
    std::string output() const;

    pid_t pid() const { return m_pid; }
    // Stops it (SIGSTOP) and waits until every thread of it has stopped: a call sent afterwards
    // reaches it and is never answered. Throws when it does not stop.
    void freeze();
    // SIGKILL, and waits until it is gone.
    void kill();
    // SIGTERM, and waits until it ends: its exit code, -1 when a signal ended it.
    int terminate();
    // Waits until it ends on its own: its exit code, -1 when a signal ended it.
    int waitForExit();

private:
    void readOutput();
    int reap(bool waitForOutput);

    std::string m_program;
    pid_t m_pid = -1;
    int m_exitCode = -1;
    int m_pipe = -1;         // the end its output comes out of
    int m_stop[2] = {-1, -1}; // written to when the reader is to finish
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_said;
    std::string m_output;
    bool m_outputClosed = false; // every writer of the stream has gone
    std::size_t m_scanned = 0;   // where the next waitForLine looks
};

} // namespace testsupport
