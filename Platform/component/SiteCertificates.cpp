/*
 * Makes a site's certificate authority and the server and station certificates signed with its
 * key, and reads, fetches and verifies such certificates with OpenSSL. The pair that
 * makeSiteAuthority returns is what the two other makers take as their authority, and certificates
 * and keys pass between the functions as PEM text. The makers throw when a step fails, while the
 * readers answer unreadable input with an empty value. For a client's connection,
 * verifyServerInHandshake prepares the context before the handshake, a callback notes the first
 * verification error on that context, and handshakeVerificationError reads it afterwards. The
 * context is the only place where that error is kept.
 */
#include <component/SiteCertificates.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

// Ties an OpenSSL free function to a unique_ptr by its type, so the pointer carries no deleter of
// its own. The parameter takes only functions returning void: BIO_free returns an int and would
// not fit, BIO_free_all does.
template <typename T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using X509Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using BigNumber = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using AltNames = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;

// Leaves by an exception, so the owning pointers of the callers free what they hold. A raw OpenSSL
// pointer has to be freed before this is called.
[[noreturn]] void certificateFailure(const std::string &what)
{
    throw std::runtime_error("cannot make a certificate: " + what);
}

// P-256: a signature costs the host a fraction of an RSA key's in every handshake.
PrivateKey newKey()
{
    PrivateKey key(EVP_EC_gen("P-256"));
    if (!key)
        certificateFailure("no key");
    return key;
}

// Gives null for text that holds no readable key, and leaves it to the caller to decide whether
// that is an error. The buffer reads the string in place without copying it, which is enough
// because the bio ends before the string does.
PrivateKey readKey(const std::string &pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return PrivateKey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Reads the first certificate in the text and ignores what follows it. Null when there is none, as
// with readKey.
X509Certificate readCertificate(const std::string &pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return X509Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::string pemOf(X509 *certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        certificateFailure("cannot write the certificate");
    char *data = nullptr;
    // The bytes still belong to the bio, so they are copied into the string before the bio is
    // freed on return. They have no closing zero, hence the explicit size.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Writes the key without a cipher or a passphrase, so the text returned is the bare private key
// and whoever stores it has to guard it.
std::string pemOf(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        certificateFailure("cannot write the key");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Adds one extension written in OpenSSL's configuration syntax. The context gives the values that
// are computed their source: "hash" is taken from the certificate's public key, which must
// therefore be set already, and "keyid" from the issuer's subject key identifier. For a
// self-signed certificate the issuer is the certificate itself.
void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        certificateFailure("no extension " + std::string(value));
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded, and
    // before the check below can throw.
    X509_EXTENSION_free(extension);
    if (added != 1)
        certificateFailure("cannot add the extension " + std::string(value));
}

// A random serial number, so that a renewed certificate is never taken for the one it replaces.
X509Certificate newCertificate(const std::string &commonName, EVP_PKEY *key, int days)
{
    X509Certificate certificate(X509_new());
    BigNumber serial(BN_new());
    // At most 127 random bits keep the number positive and within 16 bytes when it is encoded.
    if (!certificate || !serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())))
        certificateFailure("no serial number");
    // The field counts from zero, so 2 means version 3, the one that may carry extensions.
    X509_set_version(certificate.get(), 2);
    // An hour back, so that a station whose clock runs a little behind the server's accepts it.
    if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) ||
        !X509_time_adj_ex(X509_getm_notAfter(certificate.get()), days, 0, nullptr))
        certificateFailure("no validity");
    // This is the certificate's own name object and not a copy: the entry added below changes the
    // certificate directly, and nothing here is to be freed.
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    // OpenSSL takes at most 64 characters for a common name, and a longer one ends in the failure
    // below. The authority's suffix has 27 characters, which leaves 37 for the site's name.
    if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1, 0) != 1)
        certificateFailure("no subject");
    // Only the public half of the key goes into the certificate. The issuer, the extensions and
    // the signature are still missing and are the caller's to add, the signature last.
    if (X509_set_pubkey(certificate.get(), key) != 1)
        certificateFailure("no public key");
    return certificate;
}

// Names are put in as they are, never through a configuration text, so a name cannot add others.
AltNames altNames(const std::vector<std::string> &names)
{
    AltNames list(sk_GENERAL_NAME_new_null());
    if (!list)
        certificateFailure("no names");
    for (const auto &name : names) {
        unsigned char address[16];
        GENERAL_NAME *entry = nullptr;
        int length = 0;
        if (inet_pton(AF_INET, name.c_str(), address) == 1)
            length = 4;
        else if (inet_pton(AF_INET6, name.c_str(), address) == 1)
            length = 16;
        if (length > 0) {
            ASN1_OCTET_STRING *ip = ASN1_OCTET_STRING_new();
            if (!ip || ASN1_OCTET_STRING_set(ip, address, length) != 1) {
                ASN1_OCTET_STRING_free(ip);
                certificateFailure("no address " + name);
            }
            // Ownership moves step by step: once set0_value is called the entry owns the string,
            // and once the push succeeds the list owns the entry. Until then a failure has to free
            // the piece by hand, as each branch does.
            entry = GENERAL_NAME_new();
            if (entry)
                GENERAL_NAME_set0_value(entry, GEN_IPADD, ip);
            else
                ASN1_OCTET_STRING_free(ip);
        } else {
            ASN1_IA5STRING *dns = ASN1_IA5STRING_new();
            if (!dns || ASN1_STRING_set(dns, name.data(), static_cast<int>(name.size())) != 1) {
                ASN1_IA5STRING_free(dns);
                certificateFailure("no name " + name);
            }
            entry = GENERAL_NAME_new();
            if (entry)
                GENERAL_NAME_set0_value(entry, GEN_DNS, dns);
            else
                ASN1_IA5STRING_free(dns);
        }
        // A null entry comes here from either branch with its string already freed, and
        // GENERAL_NAME_free accepts null, so one exit serves both failures.
        if (!entry || sk_GENERAL_NAME_push(list.get(), entry) == 0) {
            GENERAL_NAME_free(entry);
            certificateFailure("cannot list " + name);
        }
    }
    return list;
}

std::optional<std::chrono::system_clock::time_point> timeOf(const ASN1_TIME *time)
{
    struct tm parts {};
    // The null check has to come first: ASN1_TIME_to_tm takes a null time to mean the current
    // moment, so an absent date would otherwise be read as now.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return std::nullopt;
    // The parts are in UTC. timegm reads them as such, where mktime would shift them by the
    // machine's time zone.
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

} // namespace

CertificateAndKey makeSiteAuthority(const std::string &siteName, int days)
{
    PrivateKey key = newKey();
    X509Certificate certificate = newCertificate(siteName + " site certificate authority", key.get(), days);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    // A path length of 0 lets this authority sign end certificates but no further authority below
    // it.
    addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The certificates issued later copy this identifier into their authority key identifier. With
    // "keyid:always" they could not be made if the authority lacked it.
    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    // The signature covers everything set before it, so any field or extension changed after this
    // step would make it invalid.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        certificateFailure("cannot sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

CertificateAndKey makeServerCertificate(const CertificateAndKey &authority, const std::vector<std::string> &names,
                                        int days)
{
    // The first name becomes the common name, so the list needs at least one entry. The order
    // matters for that alone, as every name, the first included, also goes into the alternative
    // names.
    if (names.empty())
        certificateFailure("a server certificate names its server");
    const X509Certificate issuer = readCertificate(authority.certificate);
    const PrivateKey issuerKey = readKey(authority.key);
    // A key that is not the authority's would still produce a signature, but one that no station
    // could verify. The mismatch is caught here, before anything is issued.
    if (!issuer || !issuerKey || X509_check_private_key(issuer.get(), issuerKey.get()) != 1)
        certificateFailure("the site's certificate authority and its key cannot be read or do not belong together");
    PrivateKey key = newKey();
    X509Certificate certificate = newCertificate(names.front(), key.get(), days);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.get()));
    addExtension(certificate.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer.get(), NID_key_usage, "critical,digitalSignature");
    // A server calls the site's other servers with it too (where to print): a host asks its callers
    // for a certificate of the site's.
    addExtension(certificate.get(), issuer.get(), NID_ext_key_usage, "serverAuth,clientAuth");
    addExtension(certificate.get(), issuer.get(), NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), issuer.get(), NID_authority_key_identifier, "keyid:always");
    // The list is built from the names themselves and added as an encoded object, unlike the other
    // extensions, which go through addExtension as text. A comma or colon in a name therefore has
    // no special meaning.
    const AltNames list = altNames(names);
    if (X509_add1_ext_i2d(certificate.get(), NID_subject_alt_name, list.get(), 0, X509V3_ADD_DEFAULT) != 1)
        certificateFailure("cannot add the names");
    if (X509_sign(certificate.get(), issuerKey.get(), EVP_sha256()) == 0)
        certificateFailure("cannot sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

// Follows the steps of makeServerCertificate with two differences: the use is limited to clients,
// and there are no alternative names. The station is found in the common name alone, so station 7
// gets "station 7" and certificateNames returns nothing for it.
CertificateAndKey makeStationCertificate(const CertificateAndKey &authority, long station, int days)
{
    if (station <= 0)
        certificateFailure("a station's certificate names its station number");
    const X509Certificate issuer = readCertificate(authority.certificate);
    const PrivateKey issuerKey = readKey(authority.key);
    if (!issuer || !issuerKey || X509_check_private_key(issuer.get(), issuerKey.get()) != 1)
        certificateFailure("the site's certificate authority and its key cannot be read or do not belong together");
    PrivateKey key = newKey();
    X509Certificate certificate = newCertificate("station " + std::to_string(station), key.get(), days);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.get()));
    addExtension(certificate.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), issuer.get(), NID_ext_key_usage, "clientAuth");
    addExtension(certificate.get(), issuer.get(), NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), issuer.get(), NID_authority_key_identifier, "keyid:always");
    if (X509_sign(certificate.get(), issuerKey.get(), EVP_sha256()) == 0)
        certificateFailure("cannot sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

std::string certificateSerial(const std::string &certificatePem)
{
    const X509Certificate certificate = readCertificate(certificatePem);
    if (!certificate)
        return {};
    // ASN1_INTEGER_to_BN makes a new number here, which is why it has an owner, while the serial
    // it reads stays part of the certificate.
    const BigNumber number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate.get()), nullptr));
    char *hex = number ? BN_bn2hex(number.get()) : nullptr;
    if (!hex)
        return {};
    // BN_bn2hex writes capital letters and two digits for each byte, so a serial of 10 reads "0A".
    // Text compared with this one has to use the same form. The buffer comes from OpenSSL's
    // allocator and goes back through OPENSSL_free.
    std::string text(hex);
    OPENSSL_free(hex);
    return text;
}

// Returns the names in the certificate's order, addresses as text and DNS names as they stand;
// entries of other kinds are left out. An empty list can also mean a readable certificate without
// alternative names.
std::vector<std::string> certificateNames(const std::string &certificatePem)
{
    std::vector<std::string> names;
    const X509Certificate certificate = readCertificate(certificatePem);
    if (!certificate)
        return names;
    const AltNames list(static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(certificate.get(), NID_subject_alt_name, nullptr, nullptr)));
    if (!list)
        return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(list.get()); ++i) {
        const GENERAL_NAME *entry = sk_GENERAL_NAME_value(list.get(), i);
        int type = 0;
        // The cast holds only for the kinds of name that are stored as a string. The value is
        // therefore not touched until the type has been found to be one of the two handled below.
        const auto *value = static_cast<const ASN1_STRING *>(GENERAL_NAME_get0_value(entry, &type));
        if (type == GEN_DNS) {
            names.emplace_back(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                               static_cast<std::size_t>(ASN1_STRING_length(value)));
        } else if (type == GEN_IPADD) {
            char text[INET6_ADDRSTRLEN] = {};
            const int length = ASN1_STRING_length(value);
            // Addresses are stored as raw bytes, and the length alone tells IPv4 from IPv6; any
            // other length is skipped. The text comes back in the system's short form, so a name
            // given as "0:0:0:0:0:0:0:1" is read back as "::1".
            if ((length == 4 || length == 16) &&
                inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(value), text, sizeof text))
                names.emplace_back(text);
        }
    }
    return names;
}

std::optional<CertificateState> readCertificateState(const std::string &certificatePem, const std::string &keyPem)
{
    const X509Certificate certificate = readCertificate(certificatePem);
    const PrivateKey key = readKey(keyPem);
    if (!certificate || !key)
        return std::nullopt;
    CertificateState state;
    state.names = certificateNames(certificatePem);
    // A key that belongs to another certificate is no reading failure: the state is still
    // returned, with keyMatches false, so the caller can tell the two cases apart.
    state.keyMatches = X509_check_private_key(certificate.get(), key.get()) == 1;
    // No extended key usage at all restricts nothing.
    state.clientUse = (X509_get_extension_flags(certificate.get()) & EXFLAG_XKUSAGE) == 0
                      || (X509_get_extended_key_usage(certificate.get()) & XKU_SSL_CLIENT) != 0;
    const auto notBefore = timeOf(X509_get0_notBefore(certificate.get()));
    const auto notAfter = timeOf(X509_get0_notAfter(certificate.get()));
    if (!notBefore || !notAfter)
        return std::nullopt;
    state.notBefore = *notBefore;
    state.notAfter = *notAfter;
    return state;
}

namespace {

// A connected TCP socket to host:port within the time, or -1.
int connectWithin(const std::string &host, int port, std::chrono::milliseconds timeout)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // The addresses are tried in the order the resolver gave them, and the loop ends as soon as
    // one leaves a connected socket in fd.
    for (addrinfo *entry = found; entry && fd < 0; entry = entry->ai_next) {
        fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0)
            break;
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // errno is read first, while it still holds the result of connect. A socket also becomes
        // ready when the connection is refused, so poll returning 1 proves nothing yet, and
        // SO_ERROR then tells whether the connection was made.
        if (errno != EINPROGRESS || ::poll(&wait, 1, static_cast<int>(timeout.count())) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    // The socket stays non-blocking, which requestTls and the handshake loop rely on for their
    // time limits. The caller has to close it.
    return fd;
}

} // namespace

// Answers each question separately, so an expired certificate can still be found to be issued by
// the authority and to name the host. The dates are returned as they are and not compared with the
// clock.
std::optional<PresentedCertificate> describeCertificate(const std::string &certificatePem,
                                                        const std::string &authorityPem, const std::string &host)
{
    const X509Certificate certificate = readCertificate(certificatePem);
    if (!certificate)
        return std::nullopt;
    const auto notBefore = timeOf(X509_get0_notBefore(certificate.get()));
    const auto notAfter = timeOf(X509_get0_notAfter(certificate.get()));
    if (!notBefore || !notAfter)
        return std::nullopt;
    PresentedCertificate presented;
    presented.notBefore = *notBefore;
    presented.notAfter = *notAfter;
    if (const X509Certificate authority = readCertificate(authorityPem)) {
        EVP_PKEY *authorityKey = X509_get0_pubkey(authority.get());
        // The first check compares the issuer's name and key identifiers, which anyone could copy
        // into a certificate. Only the second, on the signature, proves that the authority's key
        // was used.
        presented.issuedByAuthority = authorityKey && X509_check_issued(authority.get(), certificate.get()) == X509_V_OK
                                      && X509_verify(certificate.get(), authorityKey) == 1;
    }
    // The host is tested the way altNames sorts its names: an address is sought among the address
    // entries, anything else among the host names.
    unsigned char address[16];
    const bool isAddress = inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    presented.namesHost = isAddress ? X509_check_ip_asc(certificate.get(), host.c_str(), 0) == 1
                                    : X509_check_host(certificate.get(), host.c_str(), host.size(), 0, nullptr) == 1;
    return presented;
}

namespace {

// Sends the request and reads the one byte that answers it, within the time.
bool requestTls(int fd, const std::string &request, char accepted, std::chrono::milliseconds timeout)
{
    // The socket does not block, so a request that is sent only in part counts as a failure.
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return instead of a
    // SIGPIPE that could end the process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return false;
    pollfd wait{fd, POLLIN, 0};
    char answer = 0;
    // Exactly one byte is taken, so whatever follows it stays in the socket for the TLS handshake.
    return ::poll(&wait, 1, static_cast<int>(timeout.count())) == 1 && ::recv(fd, &answer, 1, 0) == 1 &&
           answer == accepted;
}

} // namespace

std::string presentedCertificatePem(const std::string &host, int port, std::chrono::milliseconds timeout,
                                    const std::string &tlsRequest, char tlsAccepted)
{
    const int fd = connectWithin(host, port, timeout);
    if (fd < 0)
        return {};
    if (!tlsRequest.empty() && !requestTls(fd, tlsRequest, tlsAccepted, timeout)) {
        ::close(fd);
        return {};
    }
    std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>> context(SSL_CTX_new(TLS_client_method()));
    std::unique_ptr<SSL, Freer<SSL, SSL_free>> ssl(context ? SSL_new(context.get()) : nullptr);
    std::string pem;
    if (ssl && SSL_set_fd(ssl.get(), fd) == 1) {
        // The certificate is wanted even when it is expired, foreign or wrongly named, so
        // verification must not end the handshake. What is returned is therefore only what the
        // server showed, to be judged by describeCertificate.
        SSL_set_verify(ssl.get(), SSL_VERIFY_NONE, nullptr);
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
        // The handshake on a non-blocking socket, each wait bounded.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Each round lets OpenSSL go as far as it can, then waits for the direction it asked for.
        // The waits share one deadline: with 3000 ms given and 1200 ms spent, the next poll waits
        // at most 1800 ms.
        for (;;) {
            const int done = SSL_connect(ssl.get());
            if (done == 1)
                break;
            const int want = SSL_get_error(ssl.get(), done);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if ((want != SSL_ERROR_WANT_READ && want != SSL_ERROR_WANT_WRITE) || left.count() <= 0)
                break;
            pollfd wait{fd, static_cast<short>(want == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) != 1)
                break;
        }
        // Asked for however the loop ended. It is null, and the result stays empty, when no
        // certificate was received. The call adds a reference, so the certificate needs an owner
        // of its own.
        if (const X509Certificate certificate{SSL_get1_peer_certificate(ssl.get())})
            pem = pemOf(certificate.get());
    }
    // SSL_set_fd leaves the descriptor to its caller, so freeing the connection does not close it.
    // The connection goes first, so that it never refers to a closed descriptor.
    ssl.reset();
    ::close(fd);
    return pem;
}

namespace {

// The first verification error of a context's handshakes, kept on the context itself (a number,
// no memory to free), so that the client can tell a refused certificate from a lost connection.
int verificationErrorIndex()
{
    // A static local registers the index once for the process, also when several threads come here
    // first. Reader and writer must use the same index to reach the same slot.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Keeps the first error only, as later ones are often consequences of it. An empty slot reads as
// null, the same as error 0, X509_V_OK, so a context without a failure needs no initial value. The
// number itself is stored in the pointer, which is never to be dereferenced.
void noteVerificationError(SSL_CTX *context, long error)
{
    if (!SSL_CTX_get_ex_data(context, verificationErrorIndex()))
        SSL_CTX_set_ex_data(context, verificationErrorIndex(), reinterpret_cast<void *>(static_cast<intptr_t>(error)));
}

// OpenSSL calls this during the verification of the chain. The store leads to the connection, and
// the connection to the context that holds the note.
int noteFailedVerification(int verified, X509_STORE_CTX *store)
{
    if (!verified) {
        auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        if (ssl)
            noteVerificationError(SSL_get_SSL_CTX(ssl), X509_STORE_CTX_get_error(store));
    }
    // The verdict goes back unchanged. Returning 1 for a failure would make OpenSSL carry on as if
    // the certificate had passed.
    return verified;
}

} // namespace

bool verifyServerInHandshake(SSL_CTX *context, const std::string &authorityFile, const std::string &host)
{
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, noteFailedVerification);
    // Connections take over these settings when they are created, so this function has to run
    // before the first SSL_new on the context.
    X509_VERIFY_PARAM *parameters = SSL_CTX_get0_param(context);
    unsigned char address[16];
    const bool isAddress =
        inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    // The comma expression sets the flag before the name and yields only the result of the second
    // call. The flag refuses patterns such as "ser*.site", while a wildcard for a whole label,
    // "*.site", still matches.
    const bool named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1
                                 : (X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS),
                                    X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) == 1);
    // A name OpenSSL cannot take is checked by nothing: the context then trusts no authority, so
    // that every handshake fails.
    if (!named) {
        // Noted before any handshake, so the unknown issuer that a later handshake reports does
        // not replace the real cause.
        noteVerificationError(context, isAddress ? X509_V_ERR_IP_ADDRESS_MISMATCH : X509_V_ERR_HOSTNAME_MISMATCH);
        return false;
    }
    if (authorityFile.empty() || SSL_CTX_load_verify_locations(context, authorityFile.c_str(), nullptr) != 1) {
        noteVerificationError(context, kAuthorityNotRead);
        return false;
    }
    return true;
}

long handshakeVerificationError(SSL_CTX *context)
{
    // Undoes the cast of noteVerificationError; an empty slot gives 0, which is X509_V_OK.
    return static_cast<long>(reinterpret_cast<intptr_t>(SSL_CTX_get_ex_data(context, verificationErrorIndex())));
}

std::string utcMinute(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    struct tm parts {};
    gmtime_r(&seconds, &parts);
    // The text takes 20 characters and a closing zero, so 32 leave room. Seconds are dropped and
    // not rounded: 21:08:59 reads 21:08.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

} // namespace platform
