/*
 * Replaces the process-wide hooks for ending the program, showing the writer station and sleeping
 * with ones that count or record into the fixture, so a test can assert on them without ending or
 * waiting. Settings and globals are shared by the whole process, so teardown undoes what setup
 * installed.
 */
#pragma once

// A station set up for the form tests: a fresh site database, its own BallBoard.ini and runtime
// folder, scripted message boxes, and a program end that is only recorded.

#include "SiteRows.h"

#include <clock/Clock.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/security/PasswordHash.h>
#include <ui/MsgBox.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class StationFixture : public ::testing::Test {
protected:
    static constexpr const char *kAddress = "10.9.8.7";

    void SetUp() override
    {
        // The lowest cost keeps the hashing of test passwords quick.
        core::setPasswordCostForTests(core::minimumPasswordCost());
        core::resetGlobals();
        core::setEndProgramHandlerForTests([this] { ++ends; });
        core::setWriterStationHandler([this] { ++writerShown; });
        platform::setSleeperForTests([this](std::int64_t ms) { waits.push_back(ms); });
        // The value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        const char *saved = std::getenv("XDG_RUNTIME_DIR");
        if (saved)
            m_savedRuntime = saved;
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\n");
    }

    void TearDown() override
    {
        // An empty saved text stands for an unset variable, so one that was set but empty ends up
        // unset.
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        // The handlers capture this fixture, so they are cleared before its members are destroyed.
        platform::setSleeperForTests({});
        core::setEndProgramHandlerForTests({});
        core::setWriterStationHandler({});
        core::resetGlobals();
        core::setPasswordCostForTests(std::nullopt);
    }

    // Opening the stream truncates the file, so a test that writes its own settings must repeat
    // StationAddress if it still needs it.
    void writeIni(const std::string &text) { std::ofstream(core::iniFile()) << text; }
    std::string runtimeFolder() const { return m_runtime.path().toStdString(); }

    // A station row with every required column; the optional ones are left without a value.
    void addStation(const std::string &address, const std::string &hostName = "", int terminal = 3,
                    const std::string &location = "MAIN")
    {
        // Some values are padded with blanks on purpose: MAIN is stored with a space on each side.
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, GameLocation, TerminalLocation, "
                "ProdReportsServer, DevReportsServer, ProdMTSServer, DevMTSServer, PrinterParameter, TerminalType, "
                "rng, HostName) VALUES (?, ?, ?, ' Bar 2 ', 'rep', 'devrep', ' mts1 ', 'devmts', 'E', 'W', '0', ?)",
                {terminal, address, " " + location + " ", hostName});
    }

    std::vector<std::string> texts() const { return script.texts(); }

    testsupport::TestDatabase db;
    platform::ScriptedUi script;
    int ends = 0;
    int writerShown = 0;
    std::vector<std::int64_t> waits;

private:
    QTemporaryDir m_runtime;
    std::string m_savedRuntime;
};
