#include <core/KenoHome.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A site folder of its own, named by KENO_HOME for the test's length.
class SiteFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *saved = std::getenv("KENO_HOME"))
            m_saved = saved;
        char pattern[] = "/tmp/keno-home-XXXXXX";
        m_home = ::mkdtemp(pattern);
        ::setenv("KENO_HOME", m_home.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("KENO_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("KENO_HOME");
        fs::remove_all(m_home);
    }
    void writeIni(const std::string &general) const
    {
        std::ofstream(m_home / "BallBoard.ini", std::ios::binary) << "[General]\r\n" << general;
    }

    fs::path m_home;
    std::optional<std::string> m_saved;
};

struct FolderCase {
    const char *name;
    const char *line;     // the one [General] line of BallBoard.ini
    const char *expected; // the folder: under the site folder when underHome, else as it stands
    bool underHome;
};

class FolderSetting : public SiteFolder, public ::testing::WithParamInterface<FolderCase> {};

// The folder a setting names, as every program uses it: relative values in the folder the program
// runs in, absolute ones as they are, the site's own folder when the key says nothing.
TEST_P(FolderSetting, NamesTheFolderInTheSiteFolderUnlessItIsAbsolute)
{
    const FolderCase &c = GetParam();
    writeIni(std::string(c.line) + "\r\n");
    const std::string expected = c.underHome ? (m_home / c.expected).string() : std::string(c.expected);
    EXPECT_EQ(core::siteFolderSetting("TranslogPath", "translog"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    , FolderSetting,
    testing::Values(FolderCase{"RelativeAsKenosetupWritesIt", "TranslogPath=translog/", "translog/", true},
                    FolderCase{"RelativeOfSeveralLevels", "TranslogPath=logs/day/", "logs/day/", true},
                    FolderCase{"RelativeWithoutItsSeparator", "TranslogPath=translog", "translog", true},
                    FolderCase{"AbsoluteAsOlderSitesHaveIt", "TranslogPath=/srv/keno/translog/", "/srv/keno/translog/",
                               false},
                    FolderCase{"Missing", "DebugPath=/srv/keno/debug/", "translog/", true},
                    FolderCase{"Empty", "TranslogPath=", "translog/", true},
                    FolderCase{"ReadAsMissing", "TranslogPath=Unknown", "translog/", true}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// A relative folder follows the site folder the program runs in: two station folders holding the
// same copied settings name folders of their own.
TEST_F(SiteFolder, TheSameSettingsNameTheFoldersOfEachSiteFolder)
{
    writeIni("TranslogPath=translog/\r\n");
    const fs::path other = m_home / "station";
    fs::create_directories(other);
    fs::copy_file(m_home / "BallBoard.ini", other / "BallBoard.ini");
    ::setenv("KENO_HOME", other.c_str(), 1);
    EXPECT_EQ(core::siteFolderSetting("TranslogPath", "translog"), (other / "translog/").string());
    EXPECT_EQ(core::sitePath("bat/"), (other / "bat/").string());
    EXPECT_EQ(core::sitePath("/opt/bat/"), "/opt/bat/");
    EXPECT_EQ(core::sitePath(""), "");
}

} // namespace
