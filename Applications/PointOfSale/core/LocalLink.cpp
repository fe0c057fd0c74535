#include "LocalLink.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace core {

namespace {
std::string plain(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    }
    return out;
}
} // namespace

std::string LocalLinkName(const std::string &topic, const std::string &item)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime && std::filesystem::is_directory(runtime) ? runtime : "/tmp";
    return folder + "/keno-link-" + plain(topic) + "-" + plain(item);
}

} // namespace core
