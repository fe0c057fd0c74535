#pragma once

#include "SiteSecrets.h"

#include <filesystem>
#include <string>

namespace kenosetup {

// What add-location is asked for: the site folder, the new location's name, and its master
// station's address and host name (this machine's when not given).
struct LocationOptions {
    std::filesystem::path home;
    std::string location;
    std::string stationAddress;
    std::string stationHost;
};

// Adds a location to the site in home, with the rows the set-up writes for its first one: options,
// shift, engine state, VCR flags, register entry, master station, administrator and the demo wager
// type. Refused with SetupError, nothing written, where the name is taken (rows of it stand in a
// table of the locations), its files would meet another location's, or the master station's
// address or host name is already a station's. The administrator's password comes back in the
// clear, for the operator to note.
Secrets addLocation(const LocationOptions &options);

} // namespace kenosetup
