#pragma once

#include <component/Recordset.h>
#include <component/Variant.h>

#include <string>

namespace pulsewatch {

// What the station launcher starts, from the site's Keno_Desktop_Config rows. Each text is a whole
// command line (split into program and arguments, never run through a shell).
struct LauncherSettings {
    std::string DrawhallExe;
    std::string DisplayExe;
    std::string TapedeckExe;
    std::string VPNLnk;
    std::string KillExe; // the station's process id is appended directly: it carries its own blank
    bool fvpn = false;
    bool fUseHostName = false;
};

// The settings of a site whose table has no rows: the programs installed beside the launcher, the
// site's VPN script bat/vpn, and the system's kill.
LauncherSettings defaultSettings();

// A program of the station, as a command line (quoted when the path holds a blank): installed, the
// one beside the launcher; in the build tree, at this path below the programs' folder.
std::string installedProgram(const char *buildTreePath);

// Fills settings from the rows in their order: no rows gives the defaults; otherwise a field whose
// exact name (case and blanks count) has no row is empty or False, and a later row of a name wins.
// A null value, or a flag that is no truth value ("True", "False" in any case, or a number), raises
// ComError 94 or 13 at its row; the fields read before it keep their values.
void applyDesktopRows(platform::Recordset rows, LauncherSettings &settings);

// What a station of this TerminalType runs (trimmed, case counts): V the display board, W and S
// drawhall, M drawhall and Tapedeck; any other type nothing. A null type raises ComError 94.
enum class Launch { Display, Writer, Master, Nothing };
Launch launchFor(const platform::Variant &terminalType);

} // namespace pulsewatch
