/*
 * Builds the socket path two programs share; both must pass the same topic and item to meet.
 */
#include "LocalLink.h"

#include "KenoHome.h"

#include <cctype>

namespace core {

namespace {
std::string plain(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        // Replacing "/" too keeps the name a single path component.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    }
    return out;
}
} // namespace

std::string LocalLinkName(const std::string &topic, const std::string &item)
{
    return (stationRuntimeFolder() / ("keno-link-" + plain(topic) + "-" + plain(item))).string();
}

} // namespace core
