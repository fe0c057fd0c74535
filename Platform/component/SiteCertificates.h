#pragma once

#include <openssl/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where a site folder keeps them, as BallBoard.ini's [Components] names them by default: the
// authority's certificate beside BallBoard.ini, which travels with it to every station; the
// authority's key and the host's certificate and key in a folder of the server's alone.
inline constexpr const char *kSiteAuthorityFile = "site-ca.pem";
inline constexpr const char *kSiteAuthorityKeyFile = "tls/site-ca.key";
inline constexpr const char *kHostCertificateFile = "tls/kenohost.pem";
inline constexpr const char *kHostKeyFile = "tls/kenohost.key";
// A station's own certificate and key, in its site folder beside BallBoard.ini: they never leave
// the station they were issued for.
inline constexpr const char *kStationCertificateFile = "station.pem";
inline constexpr const char *kStationKeyFile = "station.key";

// How long before its end a certificate of the site is said to need renewing.
inline constexpr int kCertificateWarningDays = 30;

// A certificate and its private key, both PEM.
struct CertificateAndKey {
    std::string certificate;
    std::string key;
};

// The site's own certificate authority: the one certificate every station trusts, and with whose
// key the host's certificates are signed. Throws std::runtime_error when OpenSSL fails.
CertificateAndKey makeSiteAuthority(const std::string &siteName, int days);

// A certificate for a server of the site (the component host, the database server), signed by the
// site's authority and naming the server by every address and name the stations reach it by (IP
// addresses as such, the rest as DNS names). Throws std::runtime_error when OpenSSL fails or the
// authority's certificate and key do not belong together.
CertificateAndKey makeServerCertificate(const CertificateAndKey &authority, const std::vector<std::string> &names,
                                        int days);

// A certificate by which a station proves itself to the site's servers: issued to "station N",
// for a client's use alone, signed by the site's authority. Throws std::runtime_error as
// makeServerCertificate does.
CertificateAndKey makeStationCertificate(const CertificateAndKey &authority, long station, int days);

// A certificate's serial number in hexadecimal, as a host reads it from a caller's; empty when the
// certificate cannot be read.
std::string certificateSerial(const std::string &certificatePem);

// What a server's certificate says of itself, for the host's checks at start.
struct CertificateState {
    std::vector<std::string> names;                  // its subject alternative names
    std::chrono::system_clock::time_point notBefore;
    std::chrono::system_clock::time_point notAfter;
    bool keyMatches = false;                         // the key given is the certificate's own
    // May also prove its holder as a client: a host calls the other site servers with its own
    // certificate, which a certificate made for serving alone cannot do.
    bool clientUse = false;
};
// Nothing when the certificate or the key cannot be read.
std::optional<CertificateState> readCertificateState(const std::string &certificatePem, const std::string &keyPem);

// What a server's certificate says to one who checks it against the site's authority, for telling a
// technician why a server was refused: which case it is decides what mends it.
struct PresentedCertificate {
    std::chrono::system_clock::time_point notBefore;
    std::chrono::system_clock::time_point notAfter;
    bool issuedByAuthority = false; // signed by the authority's key
    bool namesHost = false;         // names the address or name it was reached by
};
// Nothing when the certificate cannot be read; an authority that cannot be read issued nothing.
std::optional<PresentedCertificate> describeCertificate(const std::string &certificatePem,
                                                        const std::string &authorityPem, const std::string &host);

// The certificate a TLS server on host:port presents, read over a handshake that verifies nothing
// and sends nothing: for the diagnosis of a server already refused, or the end of a server's
// certificate. A server whose protocol starts TLS on request (PostgreSQL) is first sent the
// request, and must answer with the byte given. Empty when no handshake could be made within the
// time given.
std::string presentedCertificatePem(const std::string &host, int port, std::chrono::milliseconds timeout,
                                    const std::string &tlsRequest = {}, char tlsAccepted = 0);

// Makes a client's TLS context verify the server during the handshake, by OpenSSL itself: its
// chain against the authority's certificate (PEM file) alone, never the system's list, and the
// address or name the server is reached by (an IP address only as an address the certificate
// names, anything else only as a DNS name), so that a mismatch fails the handshake before a byte
// of the call is sent. False when the authority cannot be read; the context then verifies nothing
// and refuses every server.
bool verifyServerInHandshake(SSL_CTX *context, const std::string &authorityFile, const std::string &host);

// What failed the verification of the context's handshakes: X509_V_OK when none did, the first
// error OpenSSL met otherwise (X509_V_ERR_IP_ADDRESS_MISMATCH, ...), kAuthorityNotRead when the
// authority could not be read. A context whose handshake failed is not used again.
inline constexpr long kAuthorityNotRead = -1;
long handshakeVerificationError(SSL_CTX *context);

// A time as the technician reads it on a message: "2026-12-14 21:08 UTC".
std::string utcMinute(std::chrono::system_clock::time_point time);

// The subject alternative names of a certificate; empty when it cannot be read.
std::vector<std::string> certificateNames(const std::string &certificatePem);

} // namespace platform
