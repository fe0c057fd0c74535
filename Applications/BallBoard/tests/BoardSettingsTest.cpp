#include <core/SecondCopy.h>
#include "BoardFixture.h"

#include <BallBoard/BoardSettings.h>

#include <core/SYSGetComputerName.h>
#include <vb/Conversions.h>

namespace {

using ballboard::BoardSettings;

class BoardSettingsTest : public BoardFixture {
protected:
    BoardSettings startUp()
    {
        BoardSettings settings;
        ballboard::LoadDesktopConfig(settings);
        ballboard::LoadSettings(settings);
        ballboard::PopulateGameConfiguration(settings);
        ballboard::CheckDuplicateStation(settings);
        return settings;
    }
    void addGameConfig(const std::string &location, const std::string &balls, double delaySecs)
    {
        db.exec("INSERT INTO keno_game_config (GameLocation, BallsDrawnPerGame, BallDrawDelaySecs) VALUES (?, ?, ?)",
                {location, balls, delaySecs});
    }
};

TEST_F(BoardSettingsTest, FindsTheStationByAddressWithItsLocationAndGameConfiguration)
{
    addStation(kAddress, "MAIN");
    db.exec("UPDATE keno_terminal_config SET standalone = ' Y ', NumOfMonitors = 2");
    addGameConfig("MAIN", " 20 ", 2.5);
    const auto settings = startUp();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(settings.g_strGameLocation, "MAIN");
    EXPECT_EQ(settings.g_strIPAddress, kAddress);
    EXPECT_FALSE(settings.g_fUseHostName);
    EXPECT_EQ(settings.g_strStandalone, "Y");
    EXPECT_EQ(settings.g_intNumOfMonitors, 2);
    EXPECT_TRUE(settings.replaysDrawSlowly());
    EXPECT_EQ(settings.intBallsDrawnPerGame, 20);
    EXPECT_DOUBLE_EQ(settings.dblBallDrawDelaySecs, 2.5);
}

TEST_F(BoardSettingsTest, WithoutAStationRowTheLocationIsNAAndTheConfigurationIsMissing)
{
    addStation("10.0.0.1", "MAIN");
    addGameConfig("MAIN", "20", 1);
    const auto settings = startUp();
    EXPECT_EQ(settings.g_strGameLocation, "NA");
    EXPECT_EQ(settings.g_strStandalone, "");
    EXPECT_EQ(settings.g_intNumOfMonitors, 0);
    EXPECT_EQ(settings.intBallsDrawnPerGame, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "PopulateGameConfiguration: Could not find the Game Configuration  for location NA."}));
}

TEST_F(BoardSettingsTest, NullColumnsOfTheStationRowTakeTheirDefaults)
{
    addStation(kAddress, "MAIN");
    const auto settings = startUp();
    EXPECT_EQ(settings.g_strStandalone, "N");
    EXPECT_EQ(settings.g_intNumOfMonitors, 1);
}

TEST_F(BoardSettingsTest, TwoRowsForOneAddressWarnOnceAndStartUpGoesOn)
{
    addStation(kAddress, "MAIN");
    addStation(kAddress, "MAIN");
    addGameConfig("MAIN", "20", 0);
    const auto settings = startUp();
    EXPECT_EQ(boxes, (std::vector<std::string>{"There are two terminals on the network with the same IP Address."
                                               "  Please contact the system administrator."}));
    EXPECT_EQ(settings.g_strGameLocation, "MAIN");
    EXPECT_EQ(settings.intBallsDrawnPerGame, 20);
}

TEST_F(BoardSettingsTest, TheDesktopFlagChoosesLookupByHostNameWithoutRegardToCase)
{
    const struct { const char *what; std::vector<std::pair<std::string, std::string>> rows; bool byName; } cases[] = {
        {"no rows", {}, false},
        {"True", {{"fUseHostName", "True"}}, true},
        {"a number", {{"fUseHostName", "-1"}}, true},
        {"name in another case", {{"fusehostname", "True"}}, false},
        {"the last row wins", {{"fUseHostName", "True"}, {"DisplayExe", "x"}, {"fUseHostName", "false"}}, false},
        {"no Boolean ends the reading", {{"fUseHostName", "TRUE"}, {"fUseHostName", "maybe"}}, true},
    };
    const std::string machine = core::GetMachineName();
    addStation("10.0.0.1", "BYNAME", vb::UCase(machine));
    addStation(kAddress, "BYADDRESS");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM Keno_Desktop_Config");
        for (const auto &[name, value] : c.rows)
            db.exec("INSERT INTO Keno_Desktop_Config (Name, Value) VALUES (?, ?)", {name, value});
        BoardSettings settings;
        ballboard::LoadDesktopConfig(settings);
        EXPECT_EQ(settings.g_fUseHostName, c.byName);
        EXPECT_EQ(ballboard::GetGameLocation(settings), c.byName ? "BYNAME" : "BYADDRESS");
        EXPECT_EQ(settings.g_strIPAddress, kAddress);
    }
}

TEST_F(BoardSettingsTest, IniValuesConvertAndFallBackToTheirDefaults)
{
    const struct { const char *ini; std::int16_t vexaPort; std::int16_t animeCount; } cases[] = {
        {"", 4, 0},
        {"VexaPort=3x\nAnimeCount=abc\n", 3, 0},
        {"VexaPort=x\nAnimeCount=2\n", 0, 2},
        {"VexaPort=Unknown\nAnimeCount= 3 \n", 4, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        BoardSettings settings;
        ballboard::LoadSettings(settings);
        EXPECT_EQ(settings.intVexaPort, c.vexaPort);
        EXPECT_EQ(settings.intAnimeCount, c.animeCount);
    }
    const std::string display = (core::kenoHome() / "display").string();
    BoardSettings settings;
    ballboard::LoadSettings(settings);
    EXPECT_EQ(settings.strSplashPath, display + "/Splash/");
    EXPECT_EQ(settings.strScreenMatePath, display + "/");
    EXPECT_EQ(settings.strFinalPath, display + "/Final/");
    EXPECT_EQ(settings.strTerminalLocation, "HOLE");
    EXPECT_EQ(settings.strFileType, ".gif");
    ASSERT_EQ(settings.strFrameCount.size(), 7u);
    EXPECT_EQ(settings.strFrameCount[6], "31");
}

// The board's own pauses at its pace: a whole percent from 1 to 100, anything else the usual pace;
// a pause never shrinks to nothing, so it still lets events run.
TEST_F(BoardSettingsTest, ThePaceIsAWholePercentFrom1To100OrTheUsualOne)
{
    const struct { const char *ini; int percent; std::int64_t halfSecond; std::int64_t step; } cases[] = {
        {"", 100, 500, 20},
        {"PacePercent=25\n", 25, 125, 5},
        {"PacePercent= 1 \n", 1, 5, 1},
        {"PacePercent=0\n", 100, 500, 20},
        {"PacePercent=101\n", 100, 500, 20},
        {"PacePercent=-5\n", 100, 500, 20},
        {"PacePercent=2.5\n", 100, 500, 20},
        {"PacePercent=fast\n", 100, 500, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        BoardSettings settings;
        ballboard::LoadSettings(settings);
        EXPECT_EQ(settings.intPacePercent, c.percent);
        EXPECT_EQ(settings.paced(500), c.halfSecond);
        EXPECT_EQ(settings.paced(20), c.step);
    }
}

// How long a refused second copy's box waits for nobody: the setting's whole seconds, 1 to an hour;
// anything else is the default, never a box that closes at once or stays for ever.
TEST_F(BoardSettingsTest, ASecondCopysBoxStaysItsSettingsSecondsOrTen)
{
    const struct { const char *ini; int seconds; } cases[] = {
        {"", 10},
        {"SecondCopySeconds=3\n", 3},
        {"SecondCopySeconds= 1 \n", 1},
        {"SecondCopySeconds=3600\n", 3600},
        {"SecondCopySeconds=0\n", 10},
        {"SecondCopySeconds=-5\n", 10},
        {"SecondCopySeconds=3601\n", 10},
        {"SecondCopySeconds=soon\n", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        EXPECT_EQ(core::secondCopySeconds(), c.seconds);
    }
}

TEST_F(BoardSettingsTest, AnimationListsHoldOneEntryPerStrip)
{
    writeIni("AnimeFileType=.gif|.png\nFrameCount=31|12|8\n[File Location]\nAnimePath=/a/|/b/\n");
    BoardSettings settings;
    ballboard::LoadSettings(settings);
    EXPECT_EQ(settings.strAnimePath[0], "/a/");
    EXPECT_EQ(settings.strAnimePath[1], "/b/");
    EXPECT_EQ(settings.strAnimePath[2], "/a/");
    EXPECT_EQ(settings.strAnimeFileType[1], ".png");
    EXPECT_EQ(settings.strFrameCount[2], "8");
}

TEST_F(BoardSettingsTest, TerminalNumberByAddressOr9999)
{
    EXPECT_EQ(ballboard::GetTerminalNum(), 9999);
    addStation(kAddress, "MAIN");
    EXPECT_EQ(ballboard::GetTerminalNum(), vb::CLng(db.scalar("SELECT TerminalNum FROM keno_terminal_config")));
}

} // namespace
