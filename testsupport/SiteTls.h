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

void useSiteTls(platform::ComponentHostOptions &options);
void useSiteTls(platform::ComponentSettings &settings);

// Puts them into a site folder where kenohost and the stations read them when BallBoard.ini names
// no others. Files already there are kept.
void placeSiteTls(const std::filesystem::path &home);

// The certificate given, beginning `ahead` from now instead, signed again with the authority's key
// (PEM): a certificate made on a machine whose clock ran ahead.
std::string postdated(const std::string &certificatePem, const std::string &authorityKeyPem,
                      std::chrono::seconds ahead);

} // namespace testsupport
