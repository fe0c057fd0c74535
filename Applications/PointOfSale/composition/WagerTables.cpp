/*
 * Looks wager types and pay-table pairs up by scanning the loaded lists from the front, and builds
 * the caption of a wager-type button. findType trims both codes before comparing, while the other
 * lookups need the text to equal the stored one exactly.
 */
#include "WagerTables.h"

#include <vb/Conversions.h>

namespace composition {

const WagerType *WagerTables::findType(std::string_view code) const
{
    const std::string wanted = vb::Trim(code);
    for (const auto &type : types) {
        if (vb::Trim(type.code) == wanted)
            return &type;
    }
    return nullptr;
}

std::string WagerTables::FindWagerTypeEntry(std::string_view code) const
{
    // A whole button caption may be passed, as only its first two characters count. A shorter or
    // empty text is compared as it is, without raising.
    const std::string_view firstTwo = code.substr(0, 2);
    for (const auto &type : types) {
        if (type.code == firstTwo)
            return type.description;
    }
    return {};
}

bool WagerTables::hasPayTable(std::string_view code, int spots) const
{
    for (const auto &pair : info) {
        if (pair.code == code && pair.spots == spots)
            return true;
    }
    return false;
}

bool WagerTables::hasPayTableForDescription(std::string_view description, int spots) const
{
    for (const auto &pair : info) {
        if (pair.description == description && pair.spots == spots)
            return true;
    }
    return false;
}

std::string wagerButtonCaption(std::string_view code, std::string_view description)
{
    std::string caption(code);
    caption += " \"";
    caption += description;
    caption += '"';
    return caption;
}

} // namespace composition
