#include "ConsoleCommands.h"

#include <administration/AdministrationServer.h>
#include <administration/clsConfigOptions.h>
#include <component/CreateObject.h>
#include <component/TypedCall.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/rules/UnfinishedDayEnd.h>
#include <engine/GameRecords.h>

namespace gamemanager {

bool seniorButtonsEnabled(std::int16_t securityLevel)
{
    return securityLevel >= 400;
}

bool ballDrawEnabled(const std::string &terminalType)
{
    return terminalType == "M";
}

std::vector<std::string> ConsoleCommands::SwitchWagering(bool disable)
{
    // Through the server, which checks the station and the console's manager the call names.
    const std::int16_t result = platform::callMember(
        *administration::configOptionsAt(core::g_strMTSServer), "Game_On_Off",
        &administration::clsConfigOptions::Game_On_Off, core::g_strGameLocation, disable ? "Y" : "N",
        core::g_strTerminalNum, core::actingManagerId(), core::g_strMTSServer, core::g_strInkrolling);
    // -1: the setting is unchanged. -2 still switched wagering; only its audit row is missing.
    if (result == -1)
        return {disable ? "Attempt to Shutdown Wagering Failed" : "Attempt to Enable Wagering Failed"};
    if (result == core::kWageringHeldForDayEnd)
        return {core::kWageringHeldForDayEndText};
    std::vector<std::string> messages{disable ? "Wagering has been shutdown" : "Wagering has been enabled."};
    if (result == -2)
        messages.emplace_back("Write to transaction log failed.");
    return messages;
}

void ConsoleCommands::InitializeBallDraw()
{
    // Through the server, which checks the station and that the console's manager holds it there.
    platform::callMember(*engine::gameRecordsAt(core::g_strMTSServer), "InitializeBallDraw",
                         &engine::GameRecords::InitializeBallDraw, core::g_strGameLocation, core::g_strTerminalNum,
                         core::actingManagerId());
}

void ConsoleCommands::MonthlySummary()
{
    const auto server = platform::CreateObject("Purgewell.clsPurgewell", core::g_strMTSServer);
    server->call("MonthlySummary", {core::g_strTerminalNum, core::actingManagerId(), core::g_strProdReportsServer,
                                    std::string("Y"), core::g_strGameLocation});
}

} // namespace gamemanager
