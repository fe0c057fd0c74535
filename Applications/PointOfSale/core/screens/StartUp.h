#pragma once

#include <QLockFile>

#include <memory>
#include <string>

// The start of the main program: the settings and the station row it reads into the globals.
namespace core::startup {

// Held for the whole run: a second start of the program for this station folder finds it taken. The
// lock lives in the station folder's runtime folder (stationRuntimeFolder), so a second station
// folder on the machine starts beside it. Null when another instance holds it.
std::unique_ptr<QLockFile> takeInstanceLock();

// Keno_Desktop_Config into g_strPrinterControl, g_strDisplayExe and g_fUseHostName. Raises the
// database's ComError, or 13/94 for a value that is no Boolean or no value.
void LoadDesktopConfig();

// Finds this station's keno_terminal_config row (by address, or by host name without regard to
// case) and copies it into the globals. rowsCounted gets the number of rows found; with two or more
// it shows the message and reads none. Raises when the database fails or a required column is empty;
// the columns read before keep their values.
void readStationRow(long &rowsCounted);

// The nine keys of the section "General" of BallBoard.ini; a missing key gives its default.
void readIniSettings();

} // namespace core::startup
