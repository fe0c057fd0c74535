#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace core {

// The hosts the site names as its servers: the server names of every station row
// (ProdMTSServer, DevMTSServer of keno_terminal_config) and the names listed in [Components]
// SiteServers of the INI file (separated by commas or blanks; "host" or "host:port"). A server
// that creates a component on another host may call only these. Raises the database's ComError
// when the station rows cannot be read.
std::vector<std::string> siteServerNames(const std::filesystem::path &iniFile);

} // namespace core
