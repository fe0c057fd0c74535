/*
 * Passes each call on to a clsWagerType built for that call alone and hands back its answer
 * unchanged. The separate string arguments are packed into the one values object that the store's
 * create and update take. No state is kept between calls, and an exception from the store goes
 * straight through to the caller. The terminal number and log-on are part of the signatures but
 * play no part in these bodies.
 */
#include "WagerTypeChanges.h"

#include "clsWagerType.h"

namespace masterdata {

bool WagerTypeChanges::create_WagerType(const std::string &pstrWagerType, const std::string &pstrDescription,
                                        const std::string &pstrActive, const std::string &pstrProgressive,
                                        const std::string &pstrTicketType, const std::string &pstrSpecialType,
                                        const std::string &pstrProgressiveFlag, const std::string &pstrBaseUOM,
                                        const std::string &pstrDDConsolation, const std::string &pstrGameLocation,
                                        const std::string & /*pstrTerminalNum*/, const std::string & /*pstrLogID*/)
{
    // All ten values are strings, so two of them swapped would still compile. The order must stay
    // the one in which checkWagerType fills clsWagerType::Values.
    return clsWagerType({}).create_WagerType({pstrWagerType, pstrDescription, pstrActive, pstrProgressive,
                                              pstrTicketType, pstrSpecialType, pstrProgressiveFlag, pstrBaseUOM,
                                              pstrDDConsolation, pstrGameLocation});
}

bool WagerTypeChanges::Update_WagerType(const std::string &pstrWagerType, const std::string &pstrDescription,
                                        const std::string &pstrActive, const std::string &pstrProgressive,
                                        const std::string &pstrTicketType, const std::string &pstrSpecialType,
                                        const std::string &pstrProgressiveFlag, const std::string &pstrBaseUOM,
                                        const std::string &pstrDDConsolation, const std::string &pstrGameLocation,
                                        const std::string & /*pstrTerminalNum*/, const std::string & /*pstrLogID*/)
{
    // pstrProgressive carries the percentage and pstrProgressiveFlag the "Y" or "N", as
    // checkWagerType builds them; they are easy to confuse.
    return clsWagerType({}).Update_WagerType({pstrWagerType, pstrDescription, pstrActive, pstrProgressive,
                                              pstrTicketType, pstrSpecialType, pstrProgressiveFlag, pstrBaseUOM,
                                              pstrDDConsolation, pstrGameLocation});
}

bool WagerTypeChanges::delete_WagerType(const std::string &pstrWagerType, const std::string &pstrGameLocation,
                                        const std::string & /*pstrTerminalNum*/, const std::string & /*pstrLogID*/)
{
    // Needs only the code and the location, so there is no values object to pack.
    return clsWagerType({}).delete_WagerType(pstrWagerType, pstrGameLocation);
}

} // namespace masterdata
