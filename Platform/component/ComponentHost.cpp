// The component host: its TLS, its start and its stop. A connection's session is in
// HostSession_p.h, its admission (places, limits, the work queue) in HostAdmission.cpp, the answer
// to a call (from the call journal, for an identified one) in HostAnswers.cpp, the hosts that serve
// their own calls in this process in OwnEndpoints.cpp.

#include <component/ComponentHost.h>

#include <component/HostAdmission_p.h>
#include <component/OwnEndpoints_p.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace platform {

struct ComponentHost::Impl : host::HostState {
};

namespace host {

namespace {

// Whether the certificate a session was made with still verifies against the authority, as it
// would in a new handshake: a resumed handshake shows no certificate, so OpenSSL checks nothing.
// Whether the site still holds it for its station is the calls' own check, made on every call.
bool stillVerifies(SSL *ssl, X509 *certificate)
{
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> check(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!check || X509_STORE_CTX_init(check.get(), SSL_CTX_get_cert_store(SSL_get_SSL_CTX(ssl)), certificate, nullptr) != 1)
        return false;
    X509_STORE_CTX_set_default(check.get(), "ssl_client");
    X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(check.get()), SSL_get0_param(ssl));
    return X509_verify_cert(check.get()) == 1;
}

// A ticket a caller brings back is taken only while the certificate in its session still
// verifies; otherwise the caller makes a whole handshake, in which its certificate is judged anew.
SSL_TICKET_RETURN resumeOnlyVerified(SSL *ssl, SSL_SESSION *session, const unsigned char *, size_t,
                                     SSL_TICKET_STATUS status, void *)
{
    switch (status) {
    case SSL_TICKET_EMPTY:
    case SSL_TICKET_NO_DECRYPT:
        return SSL_TICKET_RETURN_IGNORE_RENEW;
    case SSL_TICKET_SUCCESS:
    case SSL_TICKET_SUCCESS_RENEW:
        break;
    default:
        return SSL_TICKET_RETURN_ABORT;
    }
    X509 *certificate = SSL_SESSION_get0_peer(session);
    const bool verifiesCallers = (SSL_get_verify_mode(ssl) & SSL_VERIFY_PEER) != 0;
    if (verifiesCallers && certificate && !stillVerifies(ssl, certificate))
        return SSL_TICKET_RETURN_IGNORE_RENEW;
    return status == SSL_TICKET_SUCCESS_RENEW ? SSL_TICKET_RETURN_USE_RENEW : SSL_TICKET_RETURN_USE;
}

// TLS 1.3, or 1.2 for a caller without it; never anything older.
asio::ssl::context serverContext(const ComponentHostOptions &options)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    SSL_CTX *native = context.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                        asio::ssl::context::single_dh_use);
    // A station that opens a new connection after a quiet while resumes its session from a ticket
    // instead of paying for a whole handshake again. The host keeps nothing itself: a ticket holds
    // the session, sealed with a key of this context alone, so that no other host (nor this one
    // started again) can take it. A resumed caller is held to its certificate as a new one is
    // (stillVerifies).
    SSL_CTX_set_num_tickets(native, 1);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
    static const unsigned char sessionContext[] = "kenohost component host";
    SSL_CTX_set_session_id_context(native, sessionContext, sizeof sessionContext - 1);
    SSL_CTX_set_session_ticket_cb(native, nullptr, resumeOnlyVerified, nullptr);
    beast::error_code ec;
    context.use_certificate_chain_file(options.certificateFile, ec);
    if (ec)
        throw std::runtime_error("cannot read the host's certificate " + options.certificateFile + ": " + ec.message());
    context.use_private_key_file(options.keyFile, asio::ssl::context::pem, ec);
    if (ec)
        throw std::runtime_error("cannot read the host's key " + options.keyFile + ": " + ec.message());
    if (SSL_CTX_check_private_key(native) != 1)
        throw std::runtime_error("the host's key " + options.keyFile + " is not the key of its certificate " +
                                 options.certificateFile);
    if (!options.clientAuthorityFile.empty()) {
        // Only the authority's own certificate is trusted for callers, never the system's list.
        if (SSL_CTX_load_verify_locations(native, options.clientAuthorityFile.c_str(), nullptr) != 1)
            throw std::runtime_error("cannot read the site's certificate authority " + options.clientAuthorityFile +
                                     " to verify the callers by");
        if (STACK_OF(X509_NAME) *names = SSL_load_client_CA_file(options.clientAuthorityFile.c_str()))
            SSL_CTX_set_client_CA_list(native, names);
        SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
    }
    // OpenSSL works out what a certificate's extensions say the first time it needs them and keeps
    // the result in the certificate. The authority's and the host's certificates are shared by every
    // handshake, and handshakes run on several threads at once: they are worked out here, before the
    // first one, as OpenSSL asks of a certificate shared between threads (X509_check_purpose with -1).
    if (X509 *own = SSL_CTX_get0_certificate(native))
        X509_check_purpose(own, -1, 0);
    STACK_OF(X509_OBJECT) *trusted = X509_STORE_get0_objects(SSL_CTX_get_cert_store(native));
    for (int i = 0; i < sk_X509_OBJECT_num(trusted); ++i)
        if (X509 *certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(trusted, i)))
            X509_check_purpose(certificate, -1, 0);
    return context;
}

} // namespace

} // namespace host

ComponentHost::ComponentHost(ComponentHostOptions options) : m_impl(std::make_unique<Impl>())
{
    if (options.siteKey.empty())
        throw std::invalid_argument("the component host needs a site key");
    if (options.certificateFile.empty() || options.keyFile.empty())
        throw std::invalid_argument("the component host needs its certificate and key");
    m_impl->options = std::move(options);
}

ComponentHost::~ComponentHost()
{
    stop();
}

int ComponentHost::start()
{
    namespace asio = host::asio;
    using tcp = host::tcp;
    Impl &impl = *m_impl;
    if (!impl.ioThreads.empty())
        return impl.port;
    impl.tls.emplace(host::serverContext(impl.options));
    const int ioThreads = std::max(impl.options.ioThreads, 1);
    impl.io = std::make_unique<asio::io_context>(ioThreads);
    const auto cannotListen = [&impl] {
        return std::runtime_error("cannot listen on " + impl.options.address + " port " +
                                  std::to_string(impl.options.port));
    };
    try {
        tcp::resolver resolver(*impl.io);
        const auto endpoints = resolver.resolve(impl.options.address, std::to_string(impl.options.port),
                                                tcp::resolver::passive | tcp::resolver::numeric_service);
        if (endpoints.empty())
            throw cannotListen();
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        impl.acceptor.emplace(*impl.io);
        impl.acceptor->open(endpoint.protocol());
        host::closeOnExec(impl.acceptor->native_handle());
        impl.acceptor->set_option(asio::socket_base::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(asio::socket_base::max_listen_connections);
        impl.port = impl.acceptor->local_endpoint().port();
    } catch (const boost::system::system_error &) {
        impl.acceptor.reset();
        impl.io.reset();
        throw cannotListen();
    }
    impl.acceptRetry.emplace(*impl.io);
    impl.strangerInterval.emplace(*impl.io);
    impl.workers = std::make_unique<host::WorkQueue>(impl.options.threads > 0 ? impl.options.threads : 1,
                                                     impl.options.queueLength);
    impl.accept();
    for (int i = 0; i < ioThreads; ++i)
        impl.ioThreads.emplace_back([&impl] { impl.io->run(); });
    if (impl.options.ownCallsInProcess)
        host::addOwnEndpoint(this, impl.options.address, impl.port);
    return impl.port;
}

void ComponentHost::stop()
{
    Impl &impl = *m_impl;
    if (impl.ioThreads.empty())
        return;
    host::removeOwnEndpoint(this);
    impl.io->stop();
    for (auto &thread : impl.ioThreads)
        thread.join();
    impl.ioThreads.clear();
    impl.workers->stop(); // the connections of calls still waiting close with them
    impl.workers.reset();
    impl.endStrangerInterval(); // what was left out of the log is counted before the host goes
    // Whatever the loop still held (connections, deadlines, answers not yet written) goes with it.
    impl.strangerInterval.reset();
    impl.acceptRetry.reset();
    impl.acceptor.reset();
    impl.io.reset();
}

int ComponentHost::port() const
{
    return m_impl->port;
}

std::size_t ComponentHost::callsWaiting() const
{
    return m_impl->workers ? m_impl->workers->waiting() : 0;
}

std::uint64_t ComponentHost::resumedHandshakes() const
{
    return m_impl->resumedHandshakes;
}

std::uint64_t ComponentHost::connectionsTakenIn() const
{
    return m_impl->takenIn;
}

std::uint64_t ComponentHost::handshakesThrough() const
{
    return m_impl->handshakesThrough;
}

} // namespace platform
