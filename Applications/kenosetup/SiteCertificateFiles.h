#pragma once

#include "SetupOptions.h"
#include "SetupTrail.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kenosetup {

// How long what kenosetup makes is good for: the site's authority outlives many of the host's
// certificates, each of which kenosetup renew-certificate replaces before its end.
inline constexpr int kAuthorityDays = 20 * 365 + 5;
inline constexpr int kHostCertificateDays = 2 * 365;
// A station's certificate is taken back by the site's table, not by its end: it lasts as long as a
// station PC does, and kenosetup station-certificate replaces it whenever it is run again.
inline constexpr int kStationCertificateDays = 10 * 365 + 2;

// The names and addresses a certificate of this machine's host gives it: those the stations reach
// it by (--component-host), this machine's own name, and the loopback ones the master station uses.
std::vector<std::string> hostNames(const std::string &componentHost);

// Makes the component host's certificate and key in a new site folder (their places:
// component/SiteCertificates.h), each 0600 and this account's, from the site's certificate
// authority: the one already in the folder (made for the database server before the set-up), or
// a new one.
void makeSiteCertificates(const Options &options, SetupTrail &trail);

// The database server's certificate and key (tls/postgresql.pem, .key), naming it by the names
// given, from the site's authority, which is made first when the folder has none. For a
// PostgreSQL site, before its set-up: the server must offer TLS to be set up on.
void makeDatabaseCertificate(const std::filesystem::path &home, const std::string &location,
                             const std::vector<std::string> &names);
inline constexpr const char *kDatabaseCertificateFile = "tls/postgresql.pem";
inline constexpr const char *kDatabaseKeyFile = "tls/postgresql.key";

// Replaces the host's certificate and key of a finished site with new ones from the site's
// authority (made first for a site that has none), naming what the old one named but the dropped
// names, and the names given besides; this machine's own names always. Returns the new one's end.
// Throws SetupError when the authority cannot be read; the old files are then kept.
std::chrono::system_clock::time_point renewHostCertificate(const std::filesystem::path &home,
                                                           const std::vector<std::string> &names,
                                                           const std::vector<std::string> &dropped = {});

// Issues the station its certificate and key from the site's authority, written (0600) into the
// folder given as station.pem and station.key, and makes it the one certificate the site's host
// takes from that station (core/StationCertificates.h): any the station held before is refused from
// then on. Throws SetupError when the authority cannot be read or a file cannot be written.
void issueStationCertificate(const std::filesystem::path &home, long station, const std::filesystem::path &folder,
                             SetupTrail &trail);
// Where kenosetup station-certificate puts a station's files for the copy to the station.
std::filesystem::path stationCertificateFolder(const std::filesystem::path &home, long station);

// Takes the station's certificate out of the site's table: the host refuses the station from its
// next call on. False when the table held none for it.
bool revokeStationCertificate(const std::filesystem::path &home, long station);

} // namespace kenosetup
