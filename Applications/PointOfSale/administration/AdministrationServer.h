#pragma once

#include <component/CreateObject.h>

#include <memory>
#include <string>

namespace administration {

// The accounts', the system options' and the station rows' stores as server classes. A station of a site with a server
// changes them only through that server, which believes the station and the manager a call names only
// where the station's certificate and the manager's log-on at it say so: the station's own database
// account then needs no right to write accounts, password hashes, the options or which station is a
// master. Only the members
// the stations call are served; the password check and store (validate_writer, update_password) stay
// in process, behind the log-on's server members.
inline constexpr const char *kWriterAccountsProgId = "Administration.clsWriterModifications";
inline constexpr const char *kConfigOptionsProgId = "Administration.clsConfigOptions";
inline constexpr const char *kTerminalsProgId = "Administration.clsTerminalConfig";

void registerAdministration();

// The store on the station's server (g_strMTSServer): an empty name, or this machine's, runs it in
// this process, as a station without a server of its own runs the other servers.
std::shared_ptr<platform::ComObject> writerAccountsAt(const std::string &server);
std::shared_ptr<platform::ComObject> configOptionsAt(const std::string &server);
std::shared_ptr<platform::ComObject> terminalsAt(const std::string &server);

} // namespace administration
