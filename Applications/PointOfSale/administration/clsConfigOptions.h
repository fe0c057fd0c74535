#pragma once

#include <cstdint>
#include <string>

namespace administration {

// The location's row of keno_game_config as the game manager console changes it. An object lives
// for one handler of its caller and keeps nothing but the last error it trapped.
class clsConfigOptions {
public:
    // Sets ShutdownGame of the location's rows to pstrValue unchanged ("Y" wagering off, "N" on),
    // then writes the audit row ("EW" "Wagering Enabled" for "N", "WD" "Wagering Disabled" for any
    // other value) and prints it through Inkroll.clsPrint on pstrMTSServer with pstrInkrolling.
    // 0 done, -1 the update failed (nothing else written), -2 the update was made but the audit
    // row was not (nothing printed). Other failures, a missing log printing server first of all
    // (before anything is written), raise ComError with the source "clsConfigOptions.Game_On_Off".
    std::int16_t Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                             const std::string &pstrTerminalNumber, const std::string &pstrLogID,
                             const std::string &pstrMTSServer, const std::string &pstrInkrolling);

private:
    long m_lngErrNumber = 0;
    std::string m_strErrDescription;
};

} // namespace administration
