#pragma once

#include <string>

namespace writer {

// The station's local time in a strftime format ("%H:%M", "%Y-%m-%d").
std::string stationLocalTime(const char *format);

} // namespace writer
