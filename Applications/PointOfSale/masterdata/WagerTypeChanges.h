#pragma once

#include <string>

namespace masterdata {

// The wager types' changes as a server's members (clsWagerType's, its values one argument each),
// with the station and the administrator they are made at and by, whom the host checks: a wager
// type's base unit is what its tickets cost. Results as clsWagerType's: true refused. The statement
// a creation shows first is the screen's to show: this runs where nobody sees it.
class WagerTypeChanges {
public:
    bool create_WagerType(const std::string &pstrWagerType, const std::string &pstrDescription,
                          const std::string &pstrActive, const std::string &pstrProgressive,
                          const std::string &pstrTicketType, const std::string &pstrSpecialType,
                          const std::string &pstrProgressiveFlag, const std::string &pstrBaseUOM,
                          const std::string &pstrDDConsolation, const std::string &pstrGameLocation,
                          const std::string &pstrTerminalNum, const std::string &pstrLogID);
    bool Update_WagerType(const std::string &pstrWagerType, const std::string &pstrDescription,
                          const std::string &pstrActive, const std::string &pstrProgressive,
                          const std::string &pstrTicketType, const std::string &pstrSpecialType,
                          const std::string &pstrProgressiveFlag, const std::string &pstrBaseUOM,
                          const std::string &pstrDDConsolation, const std::string &pstrGameLocation,
                          const std::string &pstrTerminalNum, const std::string &pstrLogID);
    bool delete_WagerType(const std::string &pstrWagerType, const std::string &pstrGameLocation,
                          const std::string &pstrTerminalNum, const std::string &pstrLogID);
};

} // namespace masterdata
