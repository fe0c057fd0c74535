/*
 * Holds the program-wide settings and log-on state as plain variables without a lock, and beside
 * them a locked copy of the four values that another thread needs at an ending signal. After a
 * change to one of those four, publishLogOutTarget must run, or logOutTarget keeps answering the
 * old station or user. Ending the program and showing the writer station go through replaceable
 * callbacks, so this code needs no knowledge of the forms. resetGlobals restores the starting
 * values but leaves both callbacks installed.
 */
#include "Globals.h"

#include <core/rules/SiteClock.h>

#include <QCoreApplication>

#include <mutex>

namespace core {

std::string g_strPrinterControl;
std::string g_strDisplayExe;
bool g_fUseHostName = false;

std::string g_strIPAddress;
std::string g_strGameLocation;
std::string g_strTerminalNum;
std::string g_strTerminalLocation;
std::string g_strProdReportsServer;
std::string g_strDevReportsServer;
std::string g_strProdMTSServer;
std::string g_strDevMTSServer;
std::string g_strPrinterParameter;
std::string g_strTerminalType;
std::string g_strRng;
std::string g_strStandalone;
std::int16_t g_intNumOfMonitors = 0;
bool g_fEnableScreen = false;
std::string g_strPrinterSpeed;
std::int16_t g_intPrinterHeat = 0;
std::string g_strSideBarCode;

std::int16_t g_intVexaPort = 0;
std::int16_t g_intVCRPort = 0;
std::int16_t g_intCustomerDisplayPort = 0;
std::int16_t g_intBallBlowerPort = 0;
std::string g_strDebugPath;
std::string g_strBatPath;
std::string g_strArchivePath;
std::string g_strTranslogPath;
std::string g_strReportsPath;

// A 16-bit number in spite of its prefix, so resetGlobals zeroes it with the numbers and not with
// the bools.
std::int16_t g_fBallDrawRestart = 0;
std::string g_strEnvironment;
std::string g_strMTSServer;

std::string g_strBallDrawDebugPath;
bool g_fBallDrawDebug = false;
std::int16_t g_intMemoryCheckPercentage = 0;
bool g_fNoReadPending = false;
// Starts at 1, not 0; resetGlobals repeats this value, so the two must be changed together.
std::int64_t g_intRngSequenceStart = 1;
std::int16_t g_intAutoStart = 0;
std::int16_t g_intAutoClose = 0;
std::int16_t g_intAutoBoardClear = 0;
std::string g_strAutoGame;

std::int16_t g_intLogonPurpose = 0;
std::string g_strApprovedAct;
bool g_fAuthorized = false;
std::string g_strLogId;
std::int16_t g_intSecurityLevel = 0;
std::string g_strAuthLogId;
std::int16_t g_intAuthSecurityLevel = 0;

namespace {
// A station's rows are stamped by the clock of the server it works with.
const bool g_stampsByTheServersClock = (setSiteServerSource([] { return g_strMTSServer; }), true);
// Turned on by EndProgram and off again by resetGlobals alone.
bool g_ending = false;
std::function<void()> g_endHandler;
std::function<void()> g_writerStation;
} // namespace

namespace {

// Guards g_logOutTarget only. The globals it is copied from are not covered, so they must be read
// on the program's thread.
std::mutex g_logOutTargetMutex;
LogOutTarget g_logOutTarget;

} // namespace

void publishLogOutTarget()
{
    // The strings are copied before the lock is taken, so the lock is held just for the move and a
    // reader hardly waits.
    LogOutTarget target{g_strTerminalNum, g_strLogId, g_strGameLocation, g_strMTSServer};
    std::lock_guard lock(g_logOutTargetMutex);
    g_logOutTarget = std::move(target);
}

LogOutTarget logOutTarget()
{
    // The result is copied while the lock is still held, so the caller owns its strings and a
    // later publish cannot change them.
    std::lock_guard lock(g_logOutTargetMutex);
    return g_logOutTarget;
}

// Works from hand-written lists: a new global has to be added to the matching one, or its value
// carries over from one test to the next.
void resetGlobals()
{
    g_strPrinterControl.clear();
    g_strDisplayExe.clear();
    g_fUseHostName = false;
    for (std::string *text : {&g_strIPAddress, &g_strGameLocation, &g_strTerminalNum, &g_strTerminalLocation,
                              &g_strProdReportsServer, &g_strDevReportsServer, &g_strProdMTSServer,
                              &g_strDevMTSServer, &g_strPrinterParameter, &g_strTerminalType, &g_strRng,
                              &g_strStandalone, &g_strPrinterSpeed, &g_strSideBarCode, &g_strDebugPath,
                              &g_strBatPath, &g_strArchivePath, &g_strTranslogPath, &g_strReportsPath,
                              &g_strEnvironment, &g_strMTSServer, &g_strLogId, &g_strAuthLogId, &g_strApprovedAct,
                              &g_strBallDrawDebugPath, &g_strAutoGame})
        text->clear();
    for (std::int16_t *number : {&g_intNumOfMonitors, &g_intPrinterHeat, &g_intVexaPort, &g_intVCRPort,
                                 &g_intCustomerDisplayPort, &g_intBallBlowerPort, &g_fBallDrawRestart,
                                 &g_intLogonPurpose, &g_intSecurityLevel, &g_intAuthSecurityLevel,
                                 &g_intMemoryCheckPercentage, &g_intAutoStart, &g_intAutoClose,
                                 &g_intAutoBoardClear})
        *number = 0;
    g_fEnableScreen = false;
    g_fAuthorized = false;
    g_fBallDrawDebug = false;
    g_fNoReadPending = false;
    g_intRngSequenceStart = 1;
    g_ending = false;
    // Must come after the clearing above, otherwise the published copy would still name the
    // previous user and terminal.
    publishLogOutTarget();
}

void EndProgram()
{
    // Set before the handler or the exit, so code that either of them runs already sees
    // programEnding() true.
    g_ending = true;
    // An installed handler replaces the exit: the event loop keeps running unless the handler
    // itself leaves it.
    if (g_endHandler) {
        g_endHandler();
        return;
    }
    // Leaves every running event loop, a modal dialog's included; a program that has not yet
    // entered its loop sees programEnding() and returns from main instead.
    QCoreApplication::exit(0);
}

bool programEnding() { return g_ending; }

void setEndProgramHandlerForTests(std::function<void()> handler) { g_endHandler = std::move(handler); }

} // namespace core

namespace core {

void ShowWriterStation()
{
    if (g_writerStation)
        g_writerStation();
}

void setWriterStationHandler(std::function<void()> handler) { g_writerStation = std::move(handler); }

} // namespace core
