#pragma once

#include <component/CreateObject.h>

#include <filesystem>

namespace writer {

// How the station reaches a component host named by g_strMTSServer: BallBoard.ini, section
// "Components", Port (default 7470; a value that is not a port keeps it), SiteKey and
// CertificateAuthority (the site's, site-ca.pem beside BallBoard.ini; a relative path is one in
// its folder), the same keys the host reads; StationCertificate and StationKey (the station's own,
// station.pem and station.key beside BallBoard.ini), which it proves itself with; and AnswerWaitSeconds (default 30, at most 3600), how
// long a money call whose answer was lost waits for the host to tell what became of it.
platform::ComponentSettings stationComponentSettings(const std::filesystem::path &iniFile);

// The identities of the station's money calls are kept in its site folder (unsettled-calls/), from
// before each call is sent until it is settled, so that a call whose outcome the program never
// learnt (ended while it waited, or closed with a call not known) is settled at its next start.
// A folder that cannot be made is told on standard error and in the system log; the station's money
// calls are then refused (nothing is sent that could be forgotten).
void keepStationCalls(const std::filesystem::path &siteFolder);

} // namespace writer
