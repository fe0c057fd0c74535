#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kenosetup {

// What an existing site lacks that today's set-up makes and without which its stations cannot sell,
// a line for each in the technician's words, ending with what mends it: on the server's folder, each
// station of the site's rows without a certificate of the site, kenohost's certificate near its end
// or made for serving alone, a PostgreSQL site's station roles and their rights, and the writers
// logged on in the database whose log-on kenohost has not checked; in a folder a station runs in, the
// station's own certificate, missing or near its end. Empty when it lacks nothing. Reads only; throws
// SetupError or ComError when the site's database cannot be read.
std::vector<std::string> siteLacks(const std::filesystem::path &home, std::chrono::system_clock::time_point now);

} // namespace kenosetup
