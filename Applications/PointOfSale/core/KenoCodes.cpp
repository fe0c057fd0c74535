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

bool isRegionSpecialType(std::string_view specialType)
{
    return specialType == kSpecialBottom || specialType == kSpecialTop || specialType == kSpecialLeft
        || specialType == kSpecialRight || specialType == kSpecialEdge;
}

} // namespace core
