/*
 * Turns stored values into what the launcher acts on: rows become command lines and flags, and a
 * terminal type becomes a Launch case. Texts pass through textOf and flags through
 * core::settingTruth, so a bad value raises ComError and the rows after it stay unread. The caller
 * supplies the rows and starts the programs.
 */
#include "LauncherSettings.h"

#include <component/ComError.h>
#include <core/KenoHome.h>
#include <core/SettingTruth.h>
#include <process/InstalledFile.h>
#include <vb/Conversions.h>

#include <filesystem>

namespace pulsewatch {

namespace {

constexpr const char *kSource = "frmMain.LoadDesktopConfig";

// The command line is split at blanks later, so an unquoted /opt/keno site/Tapedeck would run
// /opt/keno with site/Tapedeck as its argument.
std::string quotedIfNeeded(const std::string &path)
{
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string textOf(const platform::Variant &value, const char *source)
{
    // Tested before CStr, so that the error carries the caller's source.
    if (value.isNull())
        throw platform::ComError(94, source, "Invalid use of Null");
    return vb::CStr(value);
}

} // namespace

std::string installedProgram(const char *buildTreePath)
{
    return quotedIfNeeded(platform::siblingProgram(buildTreePath).string());
}

LauncherSettings defaultSettings()
{
    LauncherSettings settings;
    settings.DrawhallExe = installedProgram("PointOfSale/drawhall/drawhall");
    settings.DisplayExe = installedProgram("BallBoard/BALL_BOARD");
    settings.TapedeckExe = installedProgram("Tapedeck/Tapedeck");
    settings.VPNLnk = quotedIfNeeded((core::kenoHome() / "bat" / "vpn").string());
    settings.KillExe = "kill ";
    return settings;
}

void applyDesktopRows(platform::Recordset rows, LauncherSettings &settings)
{
    if (rows.RecordCount() < 1) {
        settings = defaultSettings();
        return;
    }
    // Cleared first, so that a reload keeps nothing of the earlier settings: a table with only a
    // DrawhallExe row leaves DisplayExe empty, not at its default.
    settings = LauncherSettings{};
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext()) {
        // text() is asked only of a text value; a row with a null or numeric name is passed over
        // without an error.
        const platform::Variant &name = rows.field("Name");
        if (name.type() != platform::Variant::Type::Text)
            continue;
        const platform::Variant &value = rows.field("Value");
        const std::string &key = name.text();
        if (key == "DrawhallExe")
            settings.DrawhallExe = textOf(value, kSource);
        else if (key == "DisplayExe")
            settings.DisplayExe = textOf(value, kSource);
        else if (key == "TapedeckExe")
            settings.TapedeckExe = textOf(value, kSource);
        else if (key == "VPNLnk")
            settings.VPNLnk = textOf(value, kSource);
        else if (key == "KillExe")
            settings.KillExe = textOf(value, kSource);
        else if (key == "fvpn")
            settings.fvpn = core::settingTruth(value, kSource);
        else if (key == "fUseHostName")
            settings.fUseHostName = core::settingTruth(value, kSource);
    }
}

Launch launchFor(const platform::Variant &terminalType)
{
    // " W " is trimmed to "W" and gives Writer, while "w" falls through to Nothing.
    const std::string type = vb::Trim(textOf(terminalType, "frmMain.LaunchByTerminalType"));
    if (type == "V")
        return Launch::Display;
    if (type == "W" || type == "S")
        return Launch::Writer;
    if (type == "M")
        return Launch::Master;
    return Launch::Nothing;
}

} // namespace pulsewatch
