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
#include <stdexcept>

namespace platform {

struct ComponentHost::Impl : host::HostState {
};

namespace host {

namespace {

// TLS 1.3, or 1.2 for a caller without it; never anything older.
asio::ssl::context serverContext(const ComponentHostOptions &options)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    SSL_CTX *native = context.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                        asio::ssl::context::single_dh_use);
    // The stations' client never resumes a session: tickets would only cost each handshake.
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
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

} // namespace platform
