/*
 * Takes the lock that keeps a station folder to one running program, and fills the globals from
 * the site's configuration table, the station's own row and the ini file. LoadDesktopConfig has to
 * run before readStationRow, because g_fUseHostName decides whether the row is looked up by host
 * name or by address. readStationRow hands its row count back, and the caller learns from it
 * whether the station's settings were filled. A Null in a required column raises an error instead
 * of leaving a blank setting.
 */
#include "StartUp.h"

#include "Globals.h"
#include <core/KenoHome.h>
#include <core/data/Query.h>
#include <core/SYSGetComputerName.h>
#include <core/SettingTruth.h>
#include <core/StationAddress.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QString>

#include <filesystem>

namespace core::startup {

namespace {

constexpr const char *kSource = "frmMainMenu.Form_Load";

[[noreturn]] void invalidUseOfNull() { throw platform::ComError(94, kSource, "Invalid use of Null"); }

// Refuses Null before converting, so a missing value surfaces as error 94 with kSource as its
// origin.
std::string textOf(const platform::Variant &value)
{
    if (value.isNull())
        invalidUseOfNull();
    return vb::CStr(value);
}

// The display board program when the site names none: found on the search path.
constexpr const char *kDefaultDisplayExe = "BALL_BOARD";

// A port number is the leading number of the value, rounded; one that no port can have (beyond a
// 16-bit number) gives the default.
std::int16_t portSetting(const char *key, const char *defaultValue)
{
    // Val takes the leading number, so text without one gives 0 and not the default. A value such
    // as 70000 makes CInt throw, and the default is used.
    const double value = vb::Val(ReadIniValue(iniFile().string(), "General", key, defaultValue));
    try {
        return vb::CInt(value);
    } catch (const platform::ComError &) {
        return vb::CInt(vb::Val(defaultValue));
    }
}

} // namespace

// The caller must keep the returned object for as long as the program runs, since destroying a
// QLockFile releases its lock.
std::unique_ptr<QLockFile> takeInstanceLock()
{
    // One program per station folder: a second station folder on the machine is another station.
    const QString folder = QString::fromStdString(stationRuntimeFolder().string());
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/drawhall.lock"));
    // A lock left by an instance that died is taken over once its process is gone.
    lock->setStaleLockTime(0);
    // Does not wait. It also fails when the lock file cannot be created, so a null result does not
    // prove that another instance is running.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

void LoadDesktopConfig()
{
    platform::Recordset rows = Query().QryGenericSQL("SELECT * FROM Keno_Desktop_Config");
    // An empty table is not an error: the display program and the lookup by address get their
    // defaults, and g_strPrinterControl keeps its value.
    if (rows.RecordCount() < 1) {
        g_strDisplayExe = kDefaultDisplayExe;
        g_fUseHostName = false;
        return;
    }
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext()) {
        const platform::Variant &name = rows.field("Name");
        // The type is tested before text() is read; a row whose name is Null or a number is passed
        // over. If a name occurs twice, the later row wins.
        if (name.type() != platform::Variant::Type::Text)
            continue;
        // Every station of the site reads this row: a relative folder is each station's own.
        if (name.text() == "PrinterControl")
            g_strPrinterControl = sitePath(textOf(rows.field("value")));
        else if (name.text() == "DisplayExe")
            g_strDisplayExe = textOf(rows.field("value"));
        else if (name.text() == "fUseHostName")
            g_fUseHostName = settingTruth(rows.field("value"), kSource);
    }
}

// Fills the station globals only when exactly one row matches. With no row it returns silently and
// with several it shows a message; in both cases only g_strIPAddress has changed.
void readStationRow(long &rowsCounted)
{
    // Set before the query, which searches by this address unless the host name is used.
    g_strIPAddress = stationAddress();
    const std::string hostName = GetMachineName();
    platform::Recordset rows =
        g_fUseHostName
            ? Query().QryGenericSQL("SELECT * FROM keno_terminal_config WHERE lower(HostName) = lower(?)", {hostName})
            : Query().QryGenericSQL("SELECT * FROM keno_terminal_config WHERE IPAddress = ?", {g_strIPAddress});
    // Stored before any of the returns below, so the caller can tell the outcomes apart.
    rowsCounted = rows.RecordCount();
    if (rowsCounted > 1) {
        platform::MsgBox("There are two terminals on the network with the same IP Address.  Please contact the "
                         "system administrator.");
        return;
    }
    if (rowsCounted != 1)
        return;
    rows.MoveFirst();
    if (rows.eof())
        return;

    // Null in one of these columns throws, leaving the globals assigned before it already changed
    // and the log-out copy not yet published.
    const auto required = [&](const char *column) { return vb::Trim(textOf(rows.field(column))); };
    // The default stands in for Null only; an empty text in the column stays empty.
    const auto orDefault = [&](const char *column, const char *defaultValue, bool trim) {
        const platform::Variant &value = rows.field(column);
        if (value.isNull())
            return std::string(defaultValue);
        return trim ? vb::Trim(vb::CStr(value)) : vb::CStr(value);
    };
    // Replaces the detected address with the row's own, which can differ when the row was found by
    // host name.
    g_strIPAddress = required("IPAddress");
    g_strGameLocation = required("GameLocation");
    g_strTerminalNum = required("TerminalNum");
    g_strTerminalLocation = required("TerminalLocation");
    g_strProdReportsServer = required("ProdReportsServer");
    g_strDevReportsServer = required("DevReportsServer");
    g_strProdMTSServer = required("ProdMTSServer");
    g_strDevMTSServer = required("DevMTSServer");
    g_strPrinterParameter = required("PrinterParameter");
    g_strTerminalType = required("TerminalType");
    g_strRng = required("rng");
    g_strStandalone = orDefault("standalone", "N", true);

    const platform::Variant &monitors = rows.field("NumOfMonitors");
    // Null or text that is no number counts as one monitor. Null is ruled out first, so it never
    // reaches the conversion.
    g_intNumOfMonitors = !monitors.isNull() && vb::IsNumeric(monitors) ? vb::CInt(monitors) : 1;
    const platform::Variant &enableScreen = rows.field("EnableScreen");
    // Only these three spellings turn the setting on; "1", "tRUE" or a value that is not text
    // leaves it off.
    g_fEnableScreen = enableScreen.type() == platform::Variant::Type::Text
                      && (enableScreen.text() == "TRUE" || enableScreen.text() == "true" || enableScreen.text() == "True");
    g_strPrinterSpeed = orDefault("PrinterSpeed", "G", true);
    const platform::Variant &heat = rows.field("PrinterHeat");
    // Null gives 10, while any other value must convert to a 16-bit number.
    g_intPrinterHeat = heat.isNull() ? 10 : vb::CInt(heat);
    // Not trimmed, unlike the other texts of the row, so blanks around the value are kept.
    g_strSideBarCode = orDefault("SideBarCode", "N", false);

    // Must precede the publish below, which copies g_strMTSServer along with the terminal and
    // location just read.
    g_strMTSServer = g_strProdMTSServer;
    publishLogOutTarget();
}

// Needs no database, only the ini file; the second argument of each folder setting is passed as
// its fallback name.
void readIniSettings()
{
    g_intVexaPort = portSetting("VexaPort", "3");
    g_intVCRPort = portSetting("VCRPort", "1");
    g_intCustomerDisplayPort = portSetting("CustomerDisplayPort", "1");
    g_intBallBlowerPort = portSetting("BallBlowerPort", "3");
    g_strDebugPath = siteFolderSetting("DebugPath", "debug");
    g_strBatPath = siteFolderSetting("BatPath", "bat");
    g_strArchivePath = siteFolderSetting("ArchivePath", "archive");
    g_strTranslogPath = siteFolderSetting("TranslogPath", "translog");
    g_strReportsPath = siteFolderSetting("ReportsPath", "reports");
}

} // namespace core::startup
