#pragma once

// The texts a station shows of its calls to the hosts, and the hints on a host's certificate.
// Helpers of this folder only.

#include <component/ComError.h>
#include <component/CreateObject.h>

#include <chrono>
#include <optional>
#include <string>

namespace platform::client {

// 462, as a host that is not there.
ComError unavailable(const std::string &progId);

std::string hostPort(const std::string &host, int port);

// A call the host answered with a refusal (a status other than 200 and 401): 440 with the host's
// own words for it and its status, so that the writer learns why, not just that the call failed.
ComError hostRefused(const std::string &progId, const std::string &host, int port, int status,
                     const std::string &words);

// Why a host was refused: the text the call fails with, and the case it tells, which is the text
// without the station's clock reading (a case is told once however long it lasts).
struct RefusalText {
    std::string text;
    std::string caseKey;
};

// A host that is there but that this station refuses: which case it is, and what mends it, so that
// the technician neither renews a good certificate for a station whose clock is wrong nor takes
// the site's own host for an impostor. The certificate is read again over a handshake that
// verifies nothing, for its dates and issuer.
RefusalText notVerifiedText(const std::string &host, int port, long result, const ComponentSettings &settings);

// The certificate or key of this program's own, named in its settings and not there.
std::optional<std::string> missingOwnCertificate(const ComponentSettings &settings);
// What the station says when that is so: how the host's site issues it one, in that site's folder.
std::string missingOwnCertificateText(const std::string &host, int port, const std::string &missing,
                                     const ComponentSettings &settings);

// The call's error, with its explanation told once (see tellHostRefused).
ComError refused(const std::string &progId, const std::string &host, int port, const RefusalText &why);

// When a call was sent: in UTC for the host, on this machine's clock for the writer.
std::string utcStamp(std::chrono::system_clock::time_point when);
std::string clockTime(std::chrono::system_clock::time_point when);

} // namespace platform::client
