/*
 * Reads a caller's certificate into a PeerIdentity and keeps, for each thread, a pointer to the
 * identity of the call it is running. identityOf tries the station reading first, and only a
 * certificate that fails it can count as a site server's. PeerScope objects nest like a stack:
 * each saves the pointer it found and puts it back, so they must end in reverse order on the
 * thread that made them.
 */
#include <component/PeerIdentity.h>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace platform {

namespace {

thread_local const PeerIdentity *t_current = nullptr;

// A certificate without the extension may be used for anything: it is taken for neither kind.
bool declaresUsage(X509 *certificate)
{
    return (X509_get_extension_flags(certificate) & EXFLAG_XKUSAGE) != 0;
}

// A station's certificate is issued to "station N" for the client's use alone; anything else the
// authority signed (a server's certificate) names its host by subject alternative names.
std::optional<long> stationOf(X509 *certificate)
{
    const X509_NAME *subject = X509_get_subject_name(certificate);
    char commonName[64] = {};
    if (!subject || X509_NAME_get_text_by_NID(subject, NID_commonName, commonName, sizeof commonName) <= 0)
        return std::nullopt;
    constexpr std::string_view prefix = "station ";
    const std::string_view name(commonName);
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    long station = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), station);
    // from_chars stops at the first character that is no digit, so end must reach the end of the
    // text: "station 12" gives 12, while "station 12a", "station 0" and a number too large for
    // long give nothing.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || station <= 0)
        return std::nullopt;
    const std::uint32_t usage = X509_get_extended_key_usage(certificate);
    if (!declaresUsage(certificate) || (usage & XKU_SSL_CLIENT) == 0 || (usage & XKU_SSL_SERVER) != 0)
        return std::nullopt;
    return station;
}

std::string serialOf(X509 *certificate)
{
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> number(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr), &BN_free);
    if (!number)
        return {};
    // OpenSSL allocates this string, so it is copied and then released with OPENSSL_free.
    char *hex = BN_bn2hex(number.get());
    if (!hex)
        return {};
    std::string text(hex);
    OPENSSL_free(hex);
    return text;
}

} // namespace

PeerIdentity identityOf(X509 *certificate, std::string address)
{
    PeerIdentity identity;
    identity.address = std::move(address);
    if (!certificate)
        return identity;
    identity.serial = serialOf(certificate);
    identity.station = stationOf(certificate);
    // OpenSSL reports every usage bit as set when the extension is absent; without declaresUsage
    // such a certificate would pass as a site server's.
    identity.siteServer = !identity.station && declaresUsage(certificate) &&
                          (X509_get_extended_key_usage(certificate) & XKU_SSL_SERVER) != 0;
    return identity;
}

const PeerIdentity *currentPeer()
{
    return t_current;
}

PeerScope::PeerScope(const PeerIdentity &identity) : m_previous(t_current)
{
    // Only the address is kept, so identity must outlive this scope.
    t_current = &identity;
}

PeerScope::~PeerScope()
{
    t_current = m_previous;
}

} // namespace platform
