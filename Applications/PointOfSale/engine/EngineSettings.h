#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// What the engine and its socket client take from the station they run on. The ball-draw console
// fills it from its station row and BallBoard.ini when it starts; a server leaves the defaults.
struct StationSettings {
    std::int16_t ballsDrawnPerGame = 20; // the location's BallsDrawnPerGame
    bool ballDrawDebug = false;          // append BallsDrawn.txt lines
    std::string ballDrawDebugPath;       // folder text, ending in a path separator
    bool useHostName = false;            // list receivers by host name instead of address
    std::string standalone;              // "Y" on a standalone station
    std::int16_t numOfMonitors = 1;      // 2: board messages go to the local link, not the relay
    // Where a standalone two-monitor station's messages go (the writer form's local link); the
    // writer station sets it. Without it such messages are dropped.
    std::function<void(const std::string &text)> localLink;
    // The station's server, as it stands at each step: it writes the engine's rows (the game's, its
    // draw's and the engine state's) for the station. Unset or empty: this process, on a site
    // without a server.
    std::function<std::string()> server;
};

StationSettings &stationSettings();

// How the engine speaks to an operator. The console shows boxes and can end the program; a server
// must do neither, so by default a message goes to the system log and nothing ends.
struct EngineUi {
    std::function<void(const std::string &text)> message;
    std::function<void()> endProgram;
};
void setEngineUi(EngineUi ui);
void showMessage(const std::string &text);
void endProgram();

// The time of day of a printed line, by the site's clock (core::siteNow): "HH:MM:SS". A row's date
// and time come from one reading, core::siteStamp.
std::string currentTimeText();

} // namespace engine
