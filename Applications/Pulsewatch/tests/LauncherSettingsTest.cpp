/*
 * Checks how rows of names and values fill a LauncherSettings, and which program a terminal type
 * starts. The rows are built in memory by desktop(), so no database is needed. applyDesktopRows
 * writes into the settings it is given and raises a ComError at a bad row, which leaves the fields
 * read before it filled; the tests therefore look at fields on both sides of such a row.
 */
#include <Pulsewatch/LauncherSettings.h>

#include <component/ComError.h>
#include <core/KenoHome.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Recordset;
using platform::Variant;
using pulsewatch::LauncherSettings;

Recordset desktop(const std::vector<std::pair<Variant, Variant>> &rows)
{
    std::vector<std::vector<Variant>> data;
    for (const auto &[name, value] : rows)
        data.push_back({name, value});
    return Recordset({"Name", "value"}, data);
}

// Used for the installed programs, whose leading folders depend on where the tests run. The size
// is compared first because the subtraction would wrap round for a text shorter than the end.
bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(LauncherSettings, AnEmptyTableGivesTheInstalledProgramsAndTheSiteScripts)
{
    LauncherSettings settings;
    // Set beforehand so that the check below proves the flag is reset, not merely left at its
    // default.
    settings.fvpn = true;
    pulsewatch::applyDesktopRows(desktop({}), settings);
    EXPECT_TRUE(endsWith(settings.DrawhallExe, "/PointOfSale/drawhall/drawhall")) << settings.DrawhallExe;
    EXPECT_TRUE(endsWith(settings.DisplayExe, "/BallBoard/BALL_BOARD")) << settings.DisplayExe;
    EXPECT_TRUE(endsWith(settings.TapedeckExe, "/Tapedeck/Tapedeck")) << settings.TapedeckExe;
    EXPECT_EQ(settings.VPNLnk, (core::kenoHome() / "bat" / "vpn").string());
    EXPECT_EQ(settings.KillExe, "kill ");
    EXPECT_FALSE(settings.fvpn);
    EXPECT_FALSE(settings.fUseHostName);
}

TEST(LauncherSettings, RowsNameTheirFieldsExactlyAndLeaveTheOthersEmpty)
{
    LauncherSettings settings;
    // Names must match in case and blanks, and a row with a null name is passed over without an
    // error.
    pulsewatch::applyDesktopRows(desktop({{"DisplayExe", "/opt/board -f"},
                                          {"displayexe", "/wrong/case"},
                                          {" DisplayExe", "/wrong/blank"},
                                          {"DisplayExe ", "/wrong/trailing"},
                                          {Variant(), "/no/name"},
                                          {"PrinterControl", "/opt/bat/"},
                                          {"KillExe", "kill "},
                                          {"KillExe", "/usr/bin/kill -9 "},
                                          {"fvpn", "0"}}),
                                 settings);
    EXPECT_EQ(settings.DisplayExe, "/opt/board -f");
    EXPECT_EQ(settings.KillExe, "/usr/bin/kill -9 "); // the later row wins, untrimmed
    // A single row is enough to turn the installed defaults off: fields without a row are empty
    // here, not filled with the usual paths.
    EXPECT_EQ(settings.DrawhallExe, "");
    EXPECT_EQ(settings.TapedeckExe, "");
    EXPECT_EQ(settings.VPNLnk, "");
    EXPECT_FALSE(settings.fvpn);
    EXPECT_FALSE(settings.fUseHostName);
}

TEST(LauncherSettings, FlagsTakeTruthValuesAndRefuseTheRest)
{
    // An error of 0 means the row is accepted; 13 is Visual Basic's type mismatch and 94 its
    // invalid use of Null. An empty text is refused with 13, not taken as false.
    const struct { Variant value; bool expected; long error; } cases[] = {
        {"True", true, 0}, {"false", false, 0}, {"TRUE", true, 0}, {"1", true, 0}, {"-1", true, 0},
        {"0", false, 0},   {Variant(1), true, 0}, {"yes", false, 13}, {"", false, 13}, {Variant(), false, 94},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.isNull() ? std::string("null") : vb::CStr(c.value));
        LauncherSettings settings;
        long error = 0;
        try {
            pulsewatch::applyDesktopRows(desktop({{"DrawhallExe", "/opt/drawhall"}, {"fUseHostName", c.value},
                                                  {"TapedeckExe", "/opt/tapedeck"}}),
                                         settings);
        } catch (const platform::ComError &raised) {
            error = raised.number();
            EXPECT_EQ(raised.source(), "frmMain.LoadDesktopConfig");
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(settings.fUseHostName, c.expected);
        EXPECT_EQ(settings.DrawhallExe, "/opt/drawhall");                 // read before the row
        EXPECT_EQ(settings.TapedeckExe, c.error ? "" : "/opt/tapedeck"); // after it: not read
    }
}

// Rows are taken in order: the first is kept, the null in the second raises, and the "True" in the
// third is never reached.
TEST(LauncherSettings, ANullCommandLineStopsTheReadingAtItsRow)
{
    LauncherSettings settings;
    EXPECT_THROW(pulsewatch::applyDesktopRows(desktop({{"DisplayExe", "/opt/board"}, {"DrawhallExe", Variant()},
                                                       {"fvpn", "True"}}),
                                              settings),
                 platform::ComError);
    EXPECT_EQ(settings.DisplayExe, "/opt/board");
    EXPECT_FALSE(settings.fvpn);
}

TEST(LauncherSettings, TheTerminalTypeChoosesWhatStarts)
{
    using pulsewatch::Launch;
    // Blanks around the type are ignored but case is not, and the whole text must match: "MW"
    // starts nothing although "M" and "W" each start something.
    const struct { const char *type; Launch expected; } cases[] = {
        {"V", Launch::Display}, {" V ", Launch::Display}, {"v", Launch::Nothing}, {"W", Launch::Writer},
        {"S", Launch::Writer},  {"M", Launch::Master},    {"X", Launch::Nothing}, {"", Launch::Nothing},
        {"MW", Launch::Nothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(pulsewatch::launchFor(Variant(c.type)), c.expected);
    }
    // A null type is an error, while an empty one quietly starts nothing.
    try {
        pulsewatch::launchFor(Variant());
        ADD_FAILURE() << "a null type launched";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 94);
        EXPECT_EQ(error.description(), "Invalid use of Null");
    }
}

} // namespace
