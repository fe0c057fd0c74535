#pragma once

// A display station for the board's tests: a fresh site database, its own BallBoard.ini, boxes
// recorded instead of shown, and pauses that take no time but are recorded.

#include <BallBoard/BoardBox.h>

#include <clock/Clock.h>
#include <core/KenoHome.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class BoardFixture : public ::testing::Test {
protected:
    static constexpr const char *kAddress = "10.9.8.7";

    void SetUp() override
    {
        ballboard::setBoxHandler([this](const std::string &text, const std::string &title) {
            boxes.push_back(title.empty() ? text : title + ": " + text);
        });
        platform::setTickSourceForTests([this] { return m_tick; });
        // A pause of 0 ms still moves the clock, as a real one does: a wait measured on it ends.
        platform::setSleeperForTests([this](std::int64_t ms) {
            m_tick += std::max<std::int64_t>(ms, 1);
            pauses.push_back(ms);
        });
        writeIni("");
    }

    void TearDown() override
    {
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        ballboard::setBoxHandler({});
    }

    // The station's address and the link key always; further lines as given (sections included).
    void writeIni(const std::string &more)
    {
        std::ofstream(core::iniFile()) << "[Components]\nSiteKey=test-site-key\n[General]\nStationAddress=" << kAddress << "\nLinkCipherKey=47\n" << more;
    }

    void addStation(const std::string &address, const std::string &location, const std::string &hostName = "")
    {
        db.exec("INSERT INTO keno_terminal_config (IPAddress, GameLocation, HostName, TerminalLocation) "
                "VALUES (?, ?, ?, 'Bar')",
                {address, " " + location + " ", hostName});
    }

    testsupport::TestDatabase db;
    std::vector<std::string> boxes;
    std::vector<std::int64_t> pauses;

private:
    std::int64_t m_tick = 1000;
};
