#pragma once

#include <Inkroll/LogOutput.h>

#include <clock/Clock.h>
#include <testsupport/PrintSpool.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh site for each test: a database with location A1 on day file 3, the default translog/ and
// debug/ folders, and a spool folder whose Inkroller queue the test reads job by job.
class InkrollFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_home = m_database.homeFolder();
        m_spool = m_home / "spool";
        testsupport::beginSitePrinting(m_home);
        m_database.exec("insert into keno_game_config (GameLocation, TransLogNum, Inkrolling) values ('A1', 3, 'Y')");
        inkroll::setEventLogForTests([this](const std::string &text) { m_events.push_back(text); });
    }

    void TearDown() override
    {
        inkroll::setEventLogForTests({});
        platform::setNowSourceForTests({});
        testsupport::endSitePrinting();
    }

    static std::string read(const std::filesystem::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dayFile(const std::string &name = "A1~3.txt") const { return read(m_home / "translog" / name); }

    // The log printer's jobs in the order they came.
    std::vector<std::string> jobs(const std::string &queue = "Inkroller") const
    {
        return testsupport::spooledJobs(m_spool / queue, ".prn");
    }

    testsupport::TestDatabase m_database;
    std::filesystem::path m_home;
    std::filesystem::path m_spool;
    std::vector<std::string> m_events;
};

// The line ends of the log: an item with its own LF CR before the CR LF every item gets, and one
// with the CR LF alone.
inline const std::string kOwnEnd = "\n\r\r\n";
inline const std::string kCrLf = "\r\n";
inline const std::string kTransHeading =
    "Term TCode Date       Time       LogId  Game# NumOfGames   Amount Ticket Number" + kOwnEnd;
// A transaction line's width without its notes, and where its date stands in it.
constexpr std::size_t kTransLineWidth = 78;
constexpr std::size_t kLineDateAt = 11;
// The text with each transaction line's date (of a clock the test does not set) shown as "MM/DD/YYYY".
inline std::string datesShownAsPattern(std::string text)
{
    for (std::size_t at = text.find(kTransHeading); at != std::string::npos; at = text.find(kTransHeading, at + 1)) {
        const std::size_t date = at + kTransHeading.size() + kLineDateAt;
        if (text.size() >= date + 10 && text[date + 2] == '/' && text[date + 5] == '/')
            text.replace(date, 10, "MM/DD/YYYY");
    }
    return text;
}
