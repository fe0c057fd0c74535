#pragma once

#include <string>

namespace core {

// The name of the local server that carries one linked item between two programs of the same PC
// and user (the writer's board-message box and the display board): a socket in the station folder's
// runtime folder (stationRuntimeFolder) named after the topic and the item, e.g.
// LocalLinkName("drawhall|LinkTopic", "txtDDE"). Characters other than letters, digits, "-" and "_"
// become "_".
std::string LocalLinkName(const std::string &topic, const std::string &item);

} // namespace core
