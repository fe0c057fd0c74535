/*
 * Looks up and classifies stored codes against the header's constants. Nothing here keeps state,
 * and an unknown code gives none or false, not an error.
 */
#include "KenoCodes.h"

namespace core {

std::optional<TransCode> transCodeInfo(std::string_view code)
{
    for (const auto &entry : kTransCodes) {
        if (entry.code == code)
            return entry;
    }
    return std::nullopt;
}

bool blowerDraws(std::string_view autoGame)
{
    // Blanks and tabs around the value are ignored, but the rest is compared as text: " 1 " is the
    // blower, "01" is not.
    while (!autoGame.empty() && (autoGame.front() == ' ' || autoGame.front() == '\t'))
        autoGame.remove_prefix(1);
    while (!autoGame.empty() && (autoGame.back() == ' ' || autoGame.back() == '\t'))
        autoGame.remove_suffix(1);
    return autoGame == "1";
}

bool isRegionSpecialType(std::string_view specialType)
{
    return specialType == kSpecialBottom || specialType == kSpecialTop || specialType == kSpecialLeft
        || specialType == kSpecialRight || specialType == kSpecialEdge;
}

bool ticketTypeTakesSpecialType(std::string_view ticketType, std::string_view specialType)
{
    // An empty special type counts as any order, so it passes for each known ticket type.
    const bool onNumbers = specialType.empty() || specialType == kSpecialAnyOrder || specialType == kSpecialOrderMatters;
    if (ticketType == kTicketStraight)
        return onNumbers || specialType == kSpecialZigbo || isRegionSpecialType(specialType);
    if (ticketType == kTicketParlay || ticketType == kTicketDailyDouble)
        return onNumbers || specialType == kSpecialZigbo;
    if (ticketType == kTicketLottery)
        return onNumbers;
    // An unknown ticket type takes no special type, not even an empty one.
    return false;
}

} // namespace core
