#pragma once

#include <component/CreateObject.h>

#include <memory>
#include <string>

namespace masterdata {

// The pay tables' and the wager types' stores as server classes. A station of a site with a server
// changes a pay table or a wager type only
// through that server, which believes the station and the manager a call names only where the
// station's certificate and the manager's log-on at it say so: the station's own database account
// then needs no right to write what every ticket costs and is paid by. Reading them stays the
// station's own.
inline constexpr const char *kPayTablesProgId = "MasterData.clsPayTableModifications";
inline constexpr const char *kWagerTypesProgId = "MasterData.clsWagerType";

void registerMasterData();

// The store on the station's server (g_strMTSServer): an empty name, or this machine's, runs it in
// this process, as a station without a server of its own runs the other servers.
std::shared_ptr<platform::ComObject> payTablesAt(const std::string &server);
std::shared_ptr<platform::ComObject> wagerTypesAt(const std::string &server);

} // namespace masterdata
