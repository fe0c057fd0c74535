#include <component/SiteCertificates.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {

template <typename T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using X509Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using BigNumber = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using AltNames = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;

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

PrivateKey readKey(const std::string &pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return PrivateKey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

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
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        certificateFailure("cannot write the key");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        certificateFailure("no extension " + std::string(value));
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    if (added != 1)
        certificateFailure("cannot add the extension " + std::string(value));
}

// A random serial number, so that a renewed certificate is never taken for the one it replaces.
X509Certificate newCertificate(const std::string &commonName, EVP_PKEY *key, int days)
{
    X509Certificate certificate(X509_new());
    BigNumber serial(BN_new());
    if (!certificate || !serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())))
        certificateFailure("no serial number");
    X509_set_version(certificate.get(), 2);
    // An hour back, so that a station whose clock runs a little behind the server's accepts it.
    if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) ||
        !X509_time_adj_ex(X509_getm_notAfter(certificate.get()), days, 0, nullptr))
        certificateFailure("no validity");
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1, 0) != 1)
        certificateFailure("no subject");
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
        if (!entry || sk_GENERAL_NAME_push(list.get(), entry) == 0) {
            GENERAL_NAME_free(entry);
            certificateFailure("cannot list " + name);
        }
    }
    return list;
}

} // namespace

CertificateAndKey makeSiteAuthority(const std::string &siteName, int days)
{
    PrivateKey key = newKey();
    X509Certificate certificate = newCertificate(siteName + " site certificate authority", key.get(), days);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        certificateFailure("cannot sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

CertificateAndKey makeServerCertificate(const CertificateAndKey &authority, const std::vector<std::string> &names,
                                        int days)
{
    if (names.empty())
        certificateFailure("a server certificate names its server");
    const X509Certificate issuer = readCertificate(authority.certificate);
    const PrivateKey issuerKey = readKey(authority.key);
    if (!issuer || !issuerKey || X509_check_private_key(issuer.get(), issuerKey.get()) != 1)
        certificateFailure("the site's certificate authority and its key cannot be read or do not belong together");
    PrivateKey key = newKey();
    X509Certificate certificate = newCertificate(names.front(), key.get(), days);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.get()));
    addExtension(certificate.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), issuer.get(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), issuer.get(), NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), issuer.get(), NID_authority_key_identifier, "keyid:always");
    const AltNames list = altNames(names);
    if (X509_add1_ext_i2d(certificate.get(), NID_subject_alt_name, list.get(), 0, X509V3_ADD_DEFAULT) != 1)
        certificateFailure("cannot add the names");
    if (X509_sign(certificate.get(), issuerKey.get(), EVP_sha256()) == 0)
        certificateFailure("cannot sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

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
        const auto *value = static_cast<const ASN1_STRING *>(GENERAL_NAME_get0_value(entry, &type));
        if (type == GEN_DNS) {
            names.emplace_back(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                               static_cast<std::size_t>(ASN1_STRING_length(value)));
        } else if (type == GEN_IPADD) {
            char text[INET6_ADDRSTRLEN] = {};
            const int length = ASN1_STRING_length(value);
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
    state.keyMatches = X509_check_private_key(certificate.get(), key.get()) == 1;
    struct tm end {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate.get()), &end) != 1)
        return std::nullopt;
    state.notAfter = std::chrono::system_clock::from_time_t(timegm(&end));
    return state;
}

} // namespace platform
