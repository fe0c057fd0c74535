#pragma once

#include "TrappedError.h"

#include <component/Recordset.h>

#include <cstdint>
#include <string>

namespace masterdata {

// Writes and reads keno_pay_table: one row per spots caught of a (location, wager type, spots
// played) table, each with its expected return. Creations and changes write an audit row (NP, UP)
// and print it through Inkroll.clsPrint on pstrMTSServer; a deleted table writes DP, not printed.
// Every other failure is raised as ComError with the source "clsPayTableModifications.<operation>";
// what was written before it stays.
// Whether a row of a wager type of that special type is the catch of every spot of an
// order-matters table (special type "P") without the in-order payout it pays from.
bool isInOrderCatchWithoutPayout(const platform::Variant &specialType, std::int16_t spotsPlayed,
                                 std::int16_t spotsCaught, double secondaryPayout);

class clsPayTableModifications {
public:
    // 0 done; -1 the wager type is not at the location exactly once, a number is not a number, the
    // top row of an order-matters type has no in-order (secondary) payout, or the row was refused (a
    // second row of the same catch among them); -2 a progressive share on a wager
    // type without the progressive flag; -3 the row is in but its audit row is not (nothing printed).
    // The log printing server is reached first: when it cannot be, nothing is read or written.
    std::int16_t create_PayTable(const std::string &pstrWagerType, const std::string &pstrNumOfSpots,
                                 const std::string &pstrSpotsSelected, const std::string &pstrPayout,
                                 const std::string &pstrSecondaryPayout, const std::string &pstrRolloverValue,
                                 const std::string &pstrLastBallBonus, const std::string &pstrProgressive,
                                 const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                 const std::string &pstrTerminalNum, const std::string &pstrLogID,
                                 std::int16_t pintBallsDrawn, std::int16_t pintTotalBalls,
                                 const std::string &pstrMTSServer);
    // As create, and -1 also when the row does not exist; -4 while an unsettled ticket plays the
    // wager type with this spot count at the location (nothing written).
    std::int16_t Update_PayTable(const std::string &pstrWagerType, const std::string &pstrNumOfSpots,
                                 const std::string &pstrSpotsSelected, const std::string &pstrPayout,
                                 const std::string &pstrSecondaryPayout, const std::string &pstrRolloverValue,
                                 const std::string &pstrLastBallBonus, const std::string &pstrProgressive,
                                 const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                 const std::string &pstrTerminalNum, const std::string &pstrLogID,
                                 std::int16_t pintBallsDrawn, std::int16_t pintTotalBalls,
                                 const std::string &pstrMTSServer);
    // 0 every row of the table deleted and DP written; -1 the wager type's progressive amount is not 0
    // or the delete was refused (nothing written); -3 deleted but DP not written. A wager type that
    // is not at the location, or has no progressive amount, raises the error of reading it.
    std::int16_t delete_PayTable(const std::string &pstrWagerType, const std::string &pstrNumOfSpots,
                                 const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                 const std::string &pstrLogID);
    // Every column of the table's rows, by spots caught; the arguments are trimmed.
    platform::Recordset find_PayTable(const std::string &pstrWagerType, const std::string &pstrNumOfSpots,
                                      const std::string &pstrGameLocation);

private:
    struct Row;
    std::int16_t save(const Row &row, bool update);

    TrappedError m_error;
};

} // namespace masterdata
