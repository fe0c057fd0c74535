#pragma once

#include <filesystem>
#include <string>

namespace kenosetup {

// Writes a new file that only this account may read (it may hold the site key or the database's
// password), replacing nothing. The mode is set outright: a umask may only have narrowed it.
// Throws SetupError when the file exists or cannot be written whole; a file half written is removed.
void writePrivateFile(const std::filesystem::path &path, const std::string &text);

} // namespace kenosetup
