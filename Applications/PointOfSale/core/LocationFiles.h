#pragma once

// The names of a location's files: its day's transaction files (".txt") and their reports
// (".pdf"), its running report, and the reports of the console's day end. Every program that
// writes or reads them takes the name from here, so that they meet on one file.
//
// A name is the location trimmed of blanks followed by the day's number, as it always was
// ("MAIN15"), except where that could be another location's name or file: where the location ends
// in a digit (A1's day 15 would be A11's day 5, "A115"), holds the separator itself, or the number
// is below zero, the separator stands between them ("A1~15"). A running report is the location
// alone ("MAIN"), with the separator after a location that ends in a digit or holds it ("A1~"), so
// that it is no other location's day ("AB1" is AB's day 1). No two locations, nor two days of
// one, ever share a name, whatever the names.
#include <string>
#include <string_view>

namespace core {

inline constexpr char kLocationFileSeparator = '~';

// The location's day: "MAIN15", "A1~15".
std::string locationDayName(std::string_view location, long long day);
// The location's running report: "MAIN", "A1~".
std::string locationRunningName(std::string_view location);
// Whether two locations' files would meet: by the names above, only where the names are one once
// trimmed of blanks.
bool locationFilesMeet(std::string_view location, std::string_view other);
// Whether the name (no folder, no ending) is one of the location's days.
bool isLocationDayName(std::string_view name, std::string_view location);

} // namespace core
