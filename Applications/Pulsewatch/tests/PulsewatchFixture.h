#pragma once

// A station for the launcher tests: a fresh site database, its own BallBoard.ini and runtime
// folder, scripted message boxes, waits that take no time, and programs to start that serve their
// liveness endpoint and can be told to hang or end.

#include <clock/Clock.h>
#include <core/KenoHome.h>
#include <core/security/PasswordHash.h>
#include <liveness/Liveness.h>
#include <process/Process.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class PulsewatchFixture : public ::testing::Test {
protected:
    static constexpr const char *kAddress = "10.9.8.7";

    void SetUp() override
    {
        core::setPasswordCostForTests(core::minimumPasswordCost());
        platform::setTickSourceForTests([this] { return m_tick; });
        platform::setSleeperForTests([this](std::int64_t ms) {
            m_tick += ms;
            waits.push_back(ms);
            if (duringWait)
                duringWait(ms);
        });
        if (const char *saved = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = saved;
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
        writeIni("");
    }

    void TearDown() override
    {
        for (const auto &file : m_controls)
            std::ofstream(file) << "exit";
        for (const auto &program : m_programs)
            program.signal(SIGKILL);
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        core::setPasswordCostForTests(std::nullopt);
    }

    void writeIni(const std::string &more)
    {
        std::ofstream(core::iniFile()) << "[General]\nStationAddress=" << kAddress << "\n" << more;
    }
    std::string folder() const { return m_runtime.path().toStdString(); }

    void addStation(const std::string &type, const std::string &address = kAddress, const std::string &host = "")
    {
        db.exec("INSERT INTO keno_terminal_config (IPAddress, HostName, GameLocation, TerminalLocation, "
                "ProdReportsServer, DevReportsServer, ProdMTSServer, DevMTSServer, PrinterParameter, TerminalType, rng) "
                "VALUES (?, ?, 'MAIN', 'Bar', '', '', '', '', 'E', ?, '0')",
                {address, host, type.empty() ? platform::Variant() : platform::Variant(type)});
    }
    void addDesktop(const std::string &name, const platform::Variant &value)
    {
        db.exec("INSERT INTO Keno_Desktop_Config (Name, value) VALUES (?, ?)", {name, value});
    }

    // The command line of a watched program whose behaviour the word in its control file sets
    // (see tellProgram); delayMs makes its endpoint come late, -1 never.
    std::string watchedProgram(const std::string &name, int delayMs = 0)
    {
        const std::string control = folder() + "/" + name;
        std::ofstream(control) << "run";
        m_controls.push_back(control);
        return std::string(LIVENESS_TEST_PROGRAM) + " " + control + " " + std::to_string(delayMs);
    }
    // The same watched program under a file name of its own (a copy: a program is known by the
    // name of the file it runs), with its control file.
    std::string namedProgram(const std::string &fileName, const std::string &name, int delayMs = 0)
    {
        const std::string copy = folder() + "/" + fileName;
        std::filesystem::copy_file(LIVENESS_TEST_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        const std::string watched = watchedProgram(name, delayMs);
        return copy + watched.substr(std::string(LIVENESS_TEST_PROGRAM).size());
    }
    // The processes that run that file now.
    static std::vector<long long> processesRunning(const std::string &file)
    {
        std::vector<long long> found;
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path() / "exe", error) == file)
                found.push_back(std::stoll(name));
        }
        return found;
    }
    void tellProgram(const std::string &name, const char *word) { std::ofstream(folder() + "/" + name) << word; }

    // A program that writes its arguments, one a line, to the file <name>.args, then sleeps.
    std::string recordingProgram(const std::string &name)
    {
        const std::string script = folder() + "/" + name;
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << script
                              << ".tmp'\nmv '" << script << ".tmp' '" << script << ".args'\nexec sleep 30\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }
    // Whether it was started (within the wait).
    bool wasStarted(const std::string &name, std::chrono::milliseconds wait = std::chrono::seconds(5))
    {
        const std::string file = folder() + "/" + name + ".args";
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::filesystem::exists(file);
    }
    // The arguments it got (none when it was not started).
    std::vector<std::string> recordedArgs(const std::string &name)
    {
        wasStarted(name);
        std::ifstream in(folder() + "/" + name + ".args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Lets the event loop run until the condition holds (or five seconds pass).
    static bool eventually(const std::function<bool()> &condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    // Keeps a handle, so the program is ended after the test whatever happens.
    void own(long long pid) { m_programs.push_back(platform::ProcessHandle::open(pid)); }

    // Whether a database's message names the table (PostgreSQL gives names in small letters).
    static bool names(std::string message, std::string table)
    {
        for (std::string *text : {&message, &table})
            for (char &c : *text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return message.find(table) != std::string::npos;
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi script;
    std::vector<std::int64_t> waits;
    std::function<void(std::int64_t)> duringWait;

private:
    QTemporaryDir m_runtime;
    std::string m_savedRuntime;
    std::int64_t m_tick = 1000;
    std::vector<std::string> m_controls;
    std::vector<platform::ProcessHandle> m_programs;
};
