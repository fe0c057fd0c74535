#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What a display board learns once at start-up: its settings from BallBoard.ini, how it finds its
// station row, its location and the game configuration of that location. A changed setting or row
// takes effect at the next start.
namespace ballboard {

struct BoardSettings {
    // Station lookup.
    std::string g_strGameLocation;  // "NA" when no station row matches, "" when the lookup failed
    std::string g_strIPAddress;
    bool g_fUseHostName = false;
    std::string g_strStandalone;     // "" while no row was found
    std::int16_t g_intNumOfMonitors = 0;

    // BallBoard.ini.
    std::string strSplashPath;
    std::string strScreenMatePath;
    std::string strTerminalLocation;
    std::string strFileType;
    std::vector<std::string> strAnimePath;     // one entry per animation strip
    std::vector<std::string> strAnimeFileType;
    std::vector<std::string> strFrameCount;
    std::int16_t intAnimeCount = 0;
    std::string strFinalPath;
    std::int16_t intVexaPort = 0;
    std::string strVexaPortValue; // as written: a number, or a device path the number cannot say
    // [General] PacePercent: the board's own pauses around each ball it shows (the round window's
    // opening, the pauses before and after it), as a share in percent of their usual length. 100,
    // the usual pace, unless the value is a whole number from 1 to 100; a site's test board shows
    // its balls faster.
    int intPacePercent = 100;

    // keno_game_config of the location.
    std::int16_t intBallsDrawnPerGame = 0;
    double dblBallDrawDelaySecs = 0;

    // A pause of the board's own at the board's pace; never below 1 ms, so it still lets events run.
    std::int64_t paced(std::int64_t ms) const { return std::max<std::int64_t>(1, ms * intPacePercent / 100); }

    // A standalone station with two monitors replays a draw ball by ball.
    bool replaysDrawSlowly() const { return g_strStandalone == "Y" && g_intNumOfMonitors == 2; }
};

// Strips of the animation at most, whatever AnimeCount says.
inline constexpr int kMaxAnimeStrips = 7;

// The default folders, under <KENO_HOME>/display/, each ending in "/" (file names are appended).
std::string defaultDisplayFolder(const std::string &sub);

// The name the board's log rows go under: [Marquee] TerminalLocation, "HOLE" when unset.
std::string terminalLocation();

// Start-up runs these in this order. None stops start-up: a failing one keeps what it had set.
void LoadDesktopConfig(BoardSettings &settings);
void LoadSettings(BoardSettings &settings);           // runs GetGameLocation after TerminalLocation
std::string GetGameLocation(BoardSettings &settings);
void PopulateGameConfiguration(BoardSettings &settings);
void CheckDuplicateStation(BoardSettings &settings);
// The station's terminal number by its address; 9999 without a row.
std::int16_t GetTerminalNum();

// Each strip's entry of an INI list: entries separated by "|"; an entry missing after the first
// takes the first one's value.
std::vector<std::string> splitStripList(const std::string &value);

} // namespace ballboard
