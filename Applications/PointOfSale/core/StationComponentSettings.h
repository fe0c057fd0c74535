#pragma once

#include <component/CreateObject.h>

#include <filesystem>

namespace core {

// How a station program reaches a component host its row names: BallBoard.ini, section
// "Components", Port (default 7470; a value that is not a port keeps it), SiteKey and
// CertificateAuthority (the site's, site-ca.pem beside BallBoard.ini; a relative path is one in
// its folder), the same keys the host reads; StationCertificate and StationKey (the station's own,
// station.pem and station.key beside BallBoard.ini), which it proves itself with; and
// AnswerWaitSeconds (default 30, at most 3600), how long a money call whose answer was lost waits
// for the host to tell what became of it.
platform::ComponentSettings stationComponentSettings(const std::filesystem::path &iniFile);

} // namespace core
