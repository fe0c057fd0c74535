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
//
// Before the separator, every name was the location and the number run together ("A115"). A day's
// file that stands keeps the name it began under: the day's file is found by locationDayFile,
// which every reader and writer of a day's file asks.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The name the location's day had before the separator: the location and the number run together.
std::string earlierLocationDayName(std::string_view location, long long day);
// Whether the name (no folder, no ending) is one of the location's days by that earlier naming.
bool isEarlierLocationDayName(std::string_view name, std::string_view location);

// The file of the location's day in the folder (a path prefix ending in '/'), without its ending:
// ".txt" for the day's lines, ".pdf" for its report. A day keeps the file it began in: where the day
// began under the earlier name and that name can be no other location's file (siteLocations, asked
// only then, lists the site's locations), that file; else the name above, which a day's first line
// then begins.
std::string locationDayFile(const std::string &folder, std::string_view location, long long day,
                            const std::function<std::vector<std::string>()> &siteLocations);

} // namespace core
