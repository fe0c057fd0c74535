#pragma once

// Registers the master-data screens the game manager console opens by name ("frmPayTableGrid",
// "frmWagerType"). The location and customer screens have no caller and are not registered.
namespace masterdata {

void registerMasterDataForms();

} // namespace masterdata
