#include "MasterDataServer.h"

#include "WagerTypeChanges.h"
#include "clsPayTableModifications.h"

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>

namespace masterdata {

void registerMasterData()
{
    // Each row and its audit row are separate statements, as the store writes them in process: the
    // screen saves a table row by row and says which row was refused.
    platform::registerClass<clsPayTableModifications>(kPayTablesProgId, platform::TransactionAttribute::NotSupported)
        .member("create_PayTable", &clsPayTableModifications::create_PayTable)
        .member("Update_PayTable", &clsPayTableModifications::Update_PayTable)
        .member("delete_PayTable", &clsPayTableModifications::delete_PayTable);
    platform::registerClass<WagerTypeChanges>(kWagerTypesProgId, platform::TransactionAttribute::NotSupported)
        .member("create_WagerType", &WagerTypeChanges::create_WagerType)
        .member("Update_WagerType", &WagerTypeChanges::Update_WagerType)
        .member("delete_WagerType", &WagerTypeChanges::delete_WagerType);
}

std::shared_ptr<platform::ComObject> payTablesAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kPayTablesProgId, server, registerMasterData);
}

std::shared_ptr<platform::ComObject> wagerTypesAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kWagerTypesProgId, server, registerMasterData);
}

} // namespace masterdata
