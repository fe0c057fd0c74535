#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The globals of the main program: the station identity and settings that the start-up fills, and
// the user and authorisation results of the log-on form. Every form of the program reads them.
namespace core {

// Keno_Desktop_Config
extern std::string g_strPrinterControl; // folder of the printer batch files the ball-draw console runs
extern std::string g_strDisplayExe;     // display board program the writer station starts
extern bool g_fUseHostName;             // find the station row by host name instead of address

// The station's keno_terminal_config row
extern std::string g_strIPAddress;
extern std::string g_strGameLocation;
extern std::string g_strTerminalNum;
extern std::string g_strTerminalLocation;
extern std::string g_strProdReportsServer;
extern std::string g_strDevReportsServer;
extern std::string g_strProdMTSServer;
extern std::string g_strDevMTSServer;
extern std::string g_strPrinterParameter;
extern std::string g_strTerminalType;
extern std::string g_strRng;
extern std::string g_strStandalone;
extern std::int16_t g_intNumOfMonitors;
extern bool g_fEnableScreen;
extern std::string g_strPrinterSpeed;
extern std::int16_t g_intPrinterHeat;
extern std::string g_strSideBarCode;

// BallBoard.ini, section "General"
extern std::int16_t g_intVexaPort;
extern std::int16_t g_intVCRPort;
extern std::int16_t g_intCustomerDisplayPort;
extern std::int16_t g_intBallBlowerPort;
extern std::string g_strDebugPath;
extern std::string g_strBatPath;
extern std::string g_strArchivePath;
extern std::string g_strTranslogPath;
extern std::string g_strReportsPath;

extern std::int16_t g_fBallDrawRestart;
extern std::string g_strEnvironment; // "P" production
extern std::string g_strMTSServer;   // host of the component servers; empty: this machine

// The ball-draw console: set by its start-up, read by its clock, draws and devices
extern std::string g_strBallDrawDebugPath;     // folder of the blower's debug logs, ending in a separator
extern bool g_fBallDrawDebug;
extern std::int16_t g_intMemoryCheckPercentage; // above 0: random draws check the memory load
extern bool g_fNoReadPending;                  // a blower ball was unreadable; the clock announces it
extern std::int64_t g_intRngSequenceStart;     // the random draw's sequence, advanced by each game's balls
extern std::int16_t g_intAutoStart;            // seconds the clock counts down (at least MinGameTimeOpen)
extern std::int16_t g_intAutoClose;
extern std::int16_t g_intAutoBoardClear;       // seconds after the clock start that the board is cleared
extern std::string g_strAutoGame;              // "1" the automated ball blower draws, "2" it does not

// Log-on and authorisation
extern std::int16_t g_intLogonPurpose;   // 0 start of the application, 1 to 8 an authorisation
extern bool g_fAuthorized;               // result of the last authorisation
extern std::string g_strLogId;           // who started the application
extern std::int16_t g_intSecurityLevel;  // that user's level (a manager's after the game manager log-on)
extern std::string g_strAuthLogId;       // who authorised last
extern std::int16_t g_intAuthSecurityLevel;
// What the next approval's log-on is typed for (ApprovedAct.h), shown on the log-on box above the
// password and sent with it: the server's grant passes that act alone. Empty for any other log-on.
extern std::string g_strApprovedAct;

// Who the station would log out at an ending signal, as the program's thread last published it.
// The signal's thread reads this copy, never the globals above, which a log-on may be writing.
struct LogOutTarget {
    std::string terminalNum;
    std::string logId;
    std::string gameLocation;
    std::string mtsServer;
};
// Copies g_strTerminalNum, g_strLogId, g_strGameLocation and g_strMTSServer; called on the
// program's thread wherever one of them changes once the program runs.
void publishLogOutTarget();
LogOutTarget logOutTarget();

// Every global back to its value at program start (tests start each case from there).
void resetGlobals();

// Ends the program: the event loop is left and programEnding() turns true, so a handler that asked
// for the end returns at once and a program's start code stops before showing anything.
void EndProgram();
bool programEnding();
// Tests record the request instead (the flag is still set); resetGlobals clears the flag.
void setEndProgramHandlerForTests(std::function<void()> handler);

// Shows the writer station (frmWriter) without waiting, or brings it to the front. The program sets
// what that means; without a handler nothing is shown (the forms of this library do not know it).
void ShowWriterStation();
void setWriterStationHandler(std::function<void()> handler);

} // namespace core
