// A session is kept by what it was made with: the host and port reached, the certificate the
// client showed and the authority it verified the host by. A session made with another of these
// is never offered (a resumed handshake shows no certificate and verifies none: the host would
// take the caller for the one of the earlier handshake, and the caller would take the host for
// one it verified with an authority since replaced).

#include <component/ResumedSessions_p.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform::client {

namespace {

// The newest session of one host, as one set of certificates reached it.
class KeptSession {
public:
    ~KeptSession() { SSL_SESSION_free(m_session); }

    // Takes the caller's reference. The session is still its connection's, which OpenSSL may
    // change while that connection lives, so a copy of it is kept: the kept one is then read by
    // no connection but under the lock.
    void keep(SSL_SESSION *session)
    {
        SSL_SESSION *copy = SSL_SESSION_dup(session);
        SSL_SESSION_free(session);
        if (!copy)
            return;
        std::lock_guard lock(m_mutex);
        SSL_SESSION_free(m_session);
        m_session = copy;
    }
    // Each connection resumes a copy of its own: connections of several threads sharing one
    // session object would change it under each other during their handshakes.
    void offer(SSL *ssl)
    {
        SSL_SESSION *copy = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_session && SSL_SESSION_is_resumable(m_session) == 1)
                copy = SSL_SESSION_dup(m_session);
        }
        if (copy) {
            SSL_set_session(ssl, copy);
            SSL_SESSION_free(copy);
        }
    }

private:
    std::mutex m_mutex;
    SSL_SESSION *m_session = nullptr;
};

class Sessions {
public:
    KeptSession &of(const std::string &key)
    {
        std::lock_guard lock(m_mutex);
        auto &kept = m_kept[key];
        if (!kept)
            kept = std::make_unique<KeptSession>();
        return *kept;
    }
private:
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<KeptSession>> m_kept; // never erased: the contexts point at them
};

Sessions &sessions()
{
    static Sessions instance;
    return instance;
}

int keptSessionIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

KeptSession *keptSessionOf(SSL *ssl)
{
    return static_cast<KeptSession *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), keptSessionIndex()));
}

std::string fingerprint(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return "-";
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
        text += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return text;
}

std::string keyOf(SSL_CTX *context, const std::string &host, int port)
{
    std::string key = host + " " + std::to_string(port) + " " + fingerprint(SSL_CTX_get0_certificate(context));
    STACK_OF(X509_OBJECT) *trusted = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context));
    for (int i = 0; i < sk_X509_OBJECT_num(trusted); ++i)
        if (X509 *certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(trusted, i)))
            key += " " + fingerprint(certificate);
    return key;
}

// The host's session (TLS 1.2), or each ticket it sends after the handshake (TLS 1.3).
int keepSession(SSL *ssl, SSL_SESSION *session)
{
    KeptSession *kept = keptSessionOf(ssl);
    if (!kept)
        return 0;
    kept->keep(session);
    return 1; // the reference is kept
}

// Before the first message of a handshake is written, the newest session kept is offered.
void offerSession(const SSL *constSsl, int where, int)
{
    auto *ssl = const_cast<SSL *>(constSsl);
    if (!(where & SSL_CB_HANDSHAKE_START) || !SSL_in_before(ssl) || SSL_get_session(ssl))
        return;
    if (KeptSession *kept = keptSessionOf(ssl))
        kept->offer(ssl);
}

} // namespace

void resumeSessions(SSL_CTX *context, const std::string &host, int port)
{
    if (!context)
        return; // the library could not read the client's own certificate: no handshake is made
    SSL_CTX_set_ex_data(context, keptSessionIndex(), &sessions().of(keyOf(context, host, port)));
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, keepSession);
    SSL_CTX_set_info_callback(context, offerSession);
}

} // namespace platform::client
