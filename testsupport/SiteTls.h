#pragma once

#include <component/ComponentHost.h>
#include <component/CreateObject.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace testsupport {

// A site certificate authority and a component host's certificate for 127.0.0.1 and localhost,
// made once per test program in a folder of its own; the programs a test starts afterwards (a test
// host, kenohost) find the same ones through their environment.
struct SiteTlsFiles {
    std::string authority;   // the authority's certificate, as stations trust it
    std::string authorityKey;
    std::string certificate; // the host's
    std::string key;         // the host's
};
const SiteTlsFiles &siteTls();

// A host asks its callers for a certificate of the test authority. A caller is given the host's own
// certificate to show, as a site server calling another: the test stands in for whichever station
// its calls name. A test of whom the host believes shows a station's (useStationTls).
void useSiteTls(platform::ComponentHostOptions &options);
void useSiteTls(platform::ComponentSettings &settings);

// A certificate and key of the test authority for the station, made once per test program.
struct StationTlsFiles {
    std::string certificate;
    std::string key;
    std::string serial;
};
const StationTlsFiles &stationTls(long station);
void useStationTls(platform::ComponentSettings &settings, long station);

// Gives the station's folder its certificate and key (station.pem, station.key), and the site
// folder's table the line that makes it the station's (core/StationCertificates.h).
void placeStationTls(const std::filesystem::path &stationFolder, const std::filesystem::path &siteFolder,
                     long station);

// Puts them into a site folder where kenohost and the stations read them when BallBoard.ini names
// no others. Files already there are kept.
void placeSiteTls(const std::filesystem::path &home);

// The certificate given, beginning `ahead` from now instead, signed again with the authority's key
// (PEM): a certificate made on a machine whose clock ran ahead.
std::string postdated(const std::string &certificatePem, const std::string &authorityKeyPem,
                      std::chrono::seconds ahead);

// The certificate given, ending `left` from now instead, signed again with the authority's key (PEM).
std::string endingIn(const std::string &certificatePem, const std::string &authorityKeyPem, std::chrono::seconds left);

} // namespace testsupport
