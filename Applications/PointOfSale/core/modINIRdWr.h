#pragma once

#include <string>

// Settings in INI files (BallBoard.ini and the like), read the way Windows programs have always read
// them, so a site's existing files mean the same here: section and key names without regard to case,
// the value after the first "=" with blanks and tabs trimmed and one pair of quotes around the whole
// value removed, lines starting with ";" ignored, CR LF or LF line ends.
namespace core {

// The value, cut to 254 characters; "Unknown" when the file, the section or the key is missing or the
// value is empty.
std::string ReadIniString(const std::string &file, const std::string &section, const std::string &key);

// The trimmed value, or defaultValue when ReadIniString gives "Unknown" (so a value "Unknown" reads
// as missing too).
std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key,
                         const std::string &defaultValue);

// Sets one key for the set-up tools, keeping every other line of the file as it was; the section is
// added at the end when missing. The file is replaced whole, so a program reading it at the same
// moment sees the old or the new file. A line break in any argument, "]" in the section or "=" in
// the key raises ComError 5; a file that cannot be written raises ComError 75.
void WriteIniValue(const std::string &file, const std::string &section, const std::string &key,
                   const std::string &value);

} // namespace core
