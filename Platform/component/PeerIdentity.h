#pragma once

#include <openssl/types.h>

#include <optional>
#include <string>

namespace platform {

// Who a call over the network came from, as the certificate its caller showed in the TLS
// handshake says (verified against the site's authority by then). A caller that showed none is
// known by its address alone.
struct PeerIdentity {
    std::string address;
    std::optional<long> station; // a station's certificate: the station number it was issued for
    bool siteServer = false;     // a site server's certificate (one host calling another)
    std::string serial;          // the certificate's serial number, hexadecimal; empty without one
};

// The identity a verified certificate gives its holder; only the address with none.
PeerIdentity identityOf(X509 *certificate, std::string address);

// The caller of the call this thread runs for the component host; null for a call made in this
// process (a server calling another of its own classes).
const PeerIdentity *currentPeer();

// Makes identity the current peer of this thread while it lives.
class PeerScope {
public:
    explicit PeerScope(const PeerIdentity &identity);
    ~PeerScope();
    PeerScope(const PeerScope &) = delete;
    PeerScope &operator=(const PeerScope &) = delete;

private:
    const PeerIdentity *m_previous;
};

} // namespace platform
