/*
 * Publishes three administration stores as server classes and creates them for a given server
 * name. Registration ties each ProgID to a class and its callable members; the three functions at
 * the end pass that registration on with the ProgID, so that the component layer can serve the
 * object from this process.
 */
#include "AdministrationServer.h"

#include "clsConfigOptions.h"
#include "clsTerminalConfig.h"
#include "clsWriterModifications.h"

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>

namespace administration {

void registerAdministration()
{
    // Each change and its audit row are separate statements, as the stores write them in process.
    platform::registerClass<clsWriterModifications>(kWriterAccountsProgId, platform::TransactionAttribute::NotSupported)
        .member("find_writer", &clsWriterModifications::find_writer)
        .member("create_Writer", &clsWriterModifications::create_Writer)
        .member("Update_writer", &clsWriterModifications::Update_writer)
        .member("delete_writer", &clsWriterModifications::delete_writer);
    // NotSupported means that no transaction spans a call, so a statement that has succeeded stays
    // when a later one in the same member fails.
    platform::registerClass<clsConfigOptions>(kConfigOptionsProgId, platform::TransactionAttribute::NotSupported)
        .member("Game_On_Off", &clsConfigOptions::Game_On_Off)
        .member("Update_ConfigOptions", &clsConfigOptions::Update_ConfigOptions)
        .member("update_ConfigOptions_Game_Manager", &clsConfigOptions::update_ConfigOptions_Game_Manager);
    platform::registerClass<clsTerminalConfig>(kTerminalsProgId, platform::TransactionAttribute::NotSupported)
        .member("create_terminal", &clsTerminalConfig::create_terminal)
        .member("Update_terminal", &clsTerminalConfig::Update_terminal)
        .member("delete_terminal", &clsTerminalConfig::delete_terminal);
}

// The shared registration covers all three classes, whichever store is asked for. A new store
// needs its members listed there, besides a function like this one.
std::shared_ptr<platform::ComObject> writerAccountsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kWriterAccountsProgId, server, registerAdministration);
}

std::shared_ptr<platform::ComObject> configOptionsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kConfigOptionsProgId, server, registerAdministration);
}

std::shared_ptr<platform::ComObject> terminalsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kTerminalsProgId, server, registerAdministration);
}

} // namespace administration
