#pragma once

#include "TrappedError.h"

#include <component/Recordset.h>

#include <string>

namespace masterdata {

// The register of named locations (keno_terminal_location) of a game location. Every statement
// carries the game location, so one game location never sees another's rows. An object lives for
// one handler of its caller and keeps nothing but the last error it trapped; every failure is
// raised again as ComError with the source "clsLocation.<operation>".
class clsLocation {
public:
    // The failure flags: false when the statement ran, true when the database refused it.
    // Deleting a name the game location does not hold is no failure (nothing is lost).
    bool delete_location(const std::string &pstrLocationName, const std::string &pstrGameLocation);
    // The name selects the row (untrimmed) and is written back unchanged: a name cannot be renamed.
    // True as well when no row matched, so a change that was lost is never reported as saved.
    bool Update_location(const std::string &pstrLocationName, const std::string &pstrAddress,
                         const std::string &pstrCity, const std::string &pstrState, const std::string &pstrZipCode,
                         const std::string &pstrPhone, const std::string &pstrContactName,
                         const std::string &pstrGameLocation);
    // True when refused, a name the game location already holds among them.
    bool create_location(const std::string &pstrLocationName, const std::string &pstrAddress,
                         const std::string &pstrCity, const std::string &pstrState, const std::string &pstrZipCode,
                         const std::string &pstrPhone, const std::string &pstrContactName,
                         const std::string &pstrGameLocation);
    // The column LocationName, one row per location of the game location, by name.
    platform::Recordset load_location_Name(const std::string &pstrGameLocation);
    // Every column of the location whose name, trimmed, matches; no row when there is none.
    platform::Recordset find_location(const std::string &pstrLocationName, const std::string &pstrGameLocation);

private:
    TrappedError m_error;
};

} // namespace masterdata
