#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace core {

// The site's table of the certificates its stations prove themselves with: for each station
// number, the serial number of the one certificate the host takes from it. kenosetup writes a
// station's line when it issues the station a certificate (so that a certificate issued before it
// is no longer taken) and takes it out when the station's certificate is revoked; the host reads it.
// A line is "<station> <serial, hexadecimal>"; a line starting with '#' is a remark.
inline constexpr const char *kStationCertificatesFile = "tls/station-certificates";

// The table as the file holds it; empty when there is no file. Lines it cannot read are passed over.
std::map<long, std::string> readStationCertificates(const std::filesystem::path &file);

// Writes the table whole (0600), through a new file put in place of the old, so that a host
// reading it never sees half of it. Throws std::runtime_error when it cannot be written.
void writeStationCertificates(const std::filesystem::path &file, const std::map<long, std::string> &table);

// Reads the table, lets change alter it and writes it back (when change answers true), all under an
// exclusive lock of the table's own (the file with ".lock" after its name), so that two kenosetup
// runs at once (two stations set up side by side) each keep the other's line. Answers what change
// answered. Throws std::runtime_error when the lock or the table cannot be had or written.
bool changeStationCertificates(const std::filesystem::path &file,
                               const std::function<bool(std::map<long, std::string> &)> &change);

} // namespace core
