/*
 * The board's settings are gathered from the ini file and from three database tables into one
 * BoardSettings. LoadDesktopConfig has to run before LoadSettings, because its host name flag
 * decides how the station's row is looked up. LoadSettings then finds the game location, which
 * PopulateGameConfiguration uses as its key. Most failures are swallowed, so a field that could
 * not be read keeps its earlier value and the board still starts.
 */
#include "BoardSettings.h"

#include "BoardBox.h"

#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>
#include <core/SYSGetComputerName.h>
#include <core/SettingTruth.h>
#include <core/StationAddress.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <stdexcept>

namespace ballboard {

namespace {

std::string ini(const std::string &section, const std::string &key, const std::string &defaultValue)
{
    return core::ReadIniValue(core::iniFile().string(), section, key, defaultValue);
}

// The station's rows, by address or, where the site finds stations by name, by host name.
platform::Recordset stationRows(const BoardSettings &settings)
{
    core::ADOUtility ado(core::Deliverable::BALL_BOARD);
    // The flag is read at each call, so changing it between two lookups can select different rows.
    if (settings.g_fUseHostName)
        return ado.OpenClientRecordSet("SELECT * FROM keno_terminal_config WHERE LOWER(HostName) = LOWER(?)",
                                       {core::GetMachineName()});
    return ado.OpenClientRecordSet("SELECT * FROM keno_terminal_config WHERE IPAddress = ?",
                                   {core::stationAddress()});
}

// Each step should assign its field last: when the reading throws, the assignment is never reached
// and the field stays as it was.
template <typename Step> void skipOnFailure(Step &&step)
{
    try {
        step();
    } catch (const std::exception &) {
        // A failing step of the start-up reading is skipped; the next one runs.
    }
}

} // namespace

std::string defaultDisplayFolder(const std::string &sub)
{
    // The result ends in a slash even for an empty sub, so a file name can be appended directly.
    std::string folder = (core::kenoHome() / "display").string() + "/";
    if (!sub.empty())
        folder += sub + "/";
    return folder;
}

std::vector<std::string> splitStripList(const std::string &value)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = value.find('|', start);
        // Even an empty value yields one entry, so front() below has something to copy. "a| b"
        // gives "a" and "b", and the places up to kMaxAnimeStrips are then filled with "a".
        // Entries beyond that number are kept.
        entries.push_back(vb::Trim(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    while (static_cast<int>(entries.size()) < kMaxAnimeStrips)
        entries.push_back(entries.front());
    return entries;
}

void LoadDesktopConfig(BoardSettings &settings)
{
    try {
        core::ADOUtility ado(core::Deliverable::BALL_BOARD);
        const auto rs = ado.OpenClientRecordSet("SELECT * FROM Keno_Desktop_Config");
        for (const auto &row : rs.rows()) {
            // Should the name occur in several rows, the last one read decides; a value that
            // throws ends the loop there.
            if (vb::CStr(row.at(rs.columnIndex("Name"))) == "fUseHostName")
                settings.g_fUseHostName = core::settingTruth(row.at(rs.columnIndex("Value")), "LoadDesktopConfig");
        }
    } catch (const std::exception &) {
        // Unreachable database or a Value that is no Boolean: the flag keeps what it had.
    }
}

std::string terminalLocation()
{
    // Set before the attempt, so a failed read gives the same word as a missing key.
    std::string location = "HOLE";
    skipOnFailure([&] { location = ini("Marquee", "TerminalLocation", "HOLE"); });
    return location;
}

void LoadSettings(BoardSettings &s)
{
    skipOnFailure([&] { s.strSplashPath = ini("File Location", "SplashPath", defaultDisplayFolder("Splash")); });
    skipOnFailure([&] { s.strScreenMatePath = ini("File Location", "ScreenMatePath", defaultDisplayFolder("")); });
    s.strTerminalLocation = terminalLocation();
    // Needs no skipOnFailure, since it catches its own exceptions. It also fills the address,
    // standalone flag and monitor count in the same settings.
    s.g_strGameLocation = GetGameLocation(s);
    skipOnFailure([&] { s.strFileType = ini("General", "FileType", ".gif"); });
    skipOnFailure([&] {
        s.strAnimePath = splitStripList(ini("File Location", "AnimePath", defaultDisplayFolder("Animation")));
    });
    skipOnFailure([&] { s.strAnimeFileType = splitStripList(ini("General", "AnimeFileType", ".gif")); });
    skipOnFailure([&] { s.strFrameCount = splitStripList(ini("General", "FrameCount", "31")); });
    skipOnFailure([&] {
        const std::string count = ini("General", "AnimeCount", "0");
        // Text that is not numeric leaves the count at its previous value instead of becoming 0.
        if (vb::IsNumeric(count))
            s.intAnimeCount = vb::CInt(vb::Val(count));
    });
    skipOnFailure([&] { s.strFinalPath = ini("File Location", "FinalPath", defaultDisplayFolder("Final")); });
    skipOnFailure([&] {
        // The text is stored before it is converted, so it is kept even when the conversion throws
        // and intVexaPort stays unchanged.
        s.strVexaPortValue = ini("General", "VexaPort", "4");
        s.intVexaPort = vb::CInt(vb::Val(s.strVexaPortValue));
    });
    skipOnFailure([&] {
        const std::string pace = vb::Trim(ini("General", "PacePercent", "100"));
        // At most three digits, so stoi cannot overflow. "75" gives 75; "50%", "0", "150" and an
        // empty value all give 100.
        const bool whole = !pace.empty() && pace.size() <= 3 && std::all_of(pace.begin(), pace.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        const int percent = whole ? std::stoi(pace) : 100;
        s.intPacePercent = percent >= 1 && percent <= 100 ? percent : 100;
    });
}

// Tells its outcomes apart by the returned text: "NA" when the station has no row, "" when the
// location is null or anything throws, otherwise the trimmed location. With no row or a null
// location the standalone flag and monitor count are left untouched, while the address has already
// been stored.
std::string GetGameLocation(BoardSettings &s)
{
    try {
        s.g_strIPAddress = core::stationAddress();
        auto rs = stationRows(s);
        if (rs.RecordCount() == 0)
            return "NA";
        rs.MoveFirst();
        const auto &location = rs.field("GameLocation");
        if (location.isNull())
            return "";
        const auto &standalone = rs.field("standalone");
        s.g_strStandalone = standalone.isNull() ? "N" : vb::Trim(vb::CStr(standalone));
        const auto &monitors = rs.field("NumOfMonitors");
        // A monitor count that is not numeric becomes 1, so an earlier value does not survive
        // here.
        s.g_intNumOfMonitors = vb::IsNumeric(monitors) ? vb::CInt(monitors) : std::int16_t{1};
        return vb::Trim(vb::CStr(location));
    } catch (const std::exception &) {
        return "";
    }
}

// With several rows it only warns and returns, leaving the settings alone. With exactly one it
// takes the monitor count again, and a null there keeps the count already held.
void CheckDuplicateStation(BoardSettings &s)
{
    try {
        auto rs = stationRows(s);
        if (rs.RecordCount() > 1) {
            showBox("There are two terminals on the network with the"
                    " same IP Address.  Please contact the system administrator.");
            return;
        }
        if (rs.RecordCount() < 1)
            return;
        rs.MoveFirst();
        const auto &monitors = rs.field("NumOfMonitors");
        if (!monitors.isNull())
            s.g_intNumOfMonitors = vb::CInt(monitors);
    } catch (const std::exception &) {
    }
}

void PopulateGameConfiguration(BoardSettings &s)
{
    try {
        core::ADOUtility ado(core::Deliverable::BALL_BOARD);
        auto rs = ado.OpenClientRecordSet("select * from keno_game_config where GameLocation = ?",
                                          {vb::Trim(s.g_strGameLocation)});
        // A location without a row is reported in a box, whereas a database failure passes
        // silently; both leave the draw settings as they were.
        if (rs.RecordCount() == 0) {
            showBox("PopulateGameConfiguration: Could not find the Game Configuration  for location " +
                    s.g_strGameLocation + ".");
            return;
        }
        rs.MoveFirst();
        const auto &balls = rs.field("BallsDrawnPerGame");
        if (balls.isNull())
            return;
        // Stored before the delay is read, so a delay that cannot be converted still leaves the
        // new ball count in place.
        s.intBallsDrawnPerGame = vb::CInt(vb::Val(vb::Trim(vb::CStr(balls))));
        s.dblBallDrawDelaySecs = vb::CDbl(rs.field("BallDrawDelaySecs"));
    } catch (const std::exception &) {
    }
}

// Has no try block, so a database or conversion failure reaches the caller, which must be ready
// for it. 9999 means that no row has this station's address; with several rows the first one
// counts.
std::int16_t GetTerminalNum()
{
    core::ADOUtility ado(core::Deliverable::BALL_BOARD);
    auto rs = ado.OpenClientRecordSet("SELECT * FROM keno_terminal_config WHERE IPAddress = ?",
                                      {core::stationAddress()});
    if (rs.RecordCount() == 0)
        return 9999;
    rs.MoveFirst();
    return vb::CInt(rs.field("TerminalNum"));
}

} // namespace ballboard
