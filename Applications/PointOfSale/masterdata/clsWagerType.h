#pragma once

#include "TrappedError.h"

#include <component/Recordset.h>

#include <functional>
#include <string>

namespace masterdata {

// Writes and reads keno_wager_type, by (WagerType, GameLocation): rows of other game locations are
// never found, changed or deleted. Every failure is raised as ComError with the source
// "clsWagerType.<operation>". Changes write no audit row.
class clsWagerType {
public:
    // The ten values of a change and a creation, in the order callers pass them.
    struct Values {
        std::string code, description, active, progressive, ticketType, specialType, progressiveFlag, baseUOM,
            ddConsolation, gameLocation;
    };

    // Where create_WagerType shows its statement before it runs it: the screen's message box (this
    // store links no widgets).
    explicit clsWagerType(std::function<void(const std::string &)> showStatement);

    // Every column of the wager type whose code, trimmed, matches; no row when there is none.
    platform::Recordset find_WagerType(const std::string &pstrWagerType, const std::string &pstrGameLocation);
    // True when refused: the wager type still has pay tables at the location, or the database
    // refused the statement. A code that has no row is no failure (nothing is lost).
    bool delete_WagerType(const std::string &pstrWagerType, const std::string &pstrGameLocation);
    // Rewrites every column but the code and the location. True when refused or when no row matched
    // (the change was lost). Numbers that are not numbers are refused with nothing written.
    bool Update_WagerType(const Values &values);
    // Shows the statement, then inserts the row. True when refused.
    bool create_WagerType(const Values &values);

    // The statement create_WagerType shows: the values written in, quotes doubled.
    static std::string creationStatement(const Values &values);

private:
    std::function<void(const std::string &)> m_showStatement;
    TrappedError m_error;
};

} // namespace masterdata
