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

} // namespace kenosetup
