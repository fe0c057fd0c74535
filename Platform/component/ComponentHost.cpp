#include <component/ComponentHost.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ComponentWire.h>
#include <component/ObjectContext.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {

// The number a failure that is not a component error travels as ("Unspecified error").
constexpr long kUnspecifiedError = -2147467259L; // 0x80004005

// Compares every character whatever the first difference, so the time an answer takes tells a
// caller nothing about how much of a guessed key was right.
bool sameKey(const std::string &given, const std::string &expected)
{
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(expected[i] ^ other);
    }
    return difference == 0;
}

std::string answerCall(const wire::Call &call)
{
    try {
        const auto registered = findClass(call.progId);
        const auto instance = registered->create();
        const auto prepared = registered->prepare(instance, call.method, call.args);
        return wire::encodeResult(runInContext(registered->attribute(), prepared));
    } catch (const ComError &error) {
        return wire::encodeError(error);
    } catch (const std::exception &error) {
        return wire::encodeError(ComError(kUnspecifiedError, call.progId + "." + call.method, error.what()));
    } catch (...) {
        return wire::encodeError(ComError(kUnspecifiedError, call.progId + "." + call.method, "Unspecified error"));
    }
}

} // namespace

struct ComponentHost::Impl {
    ComponentHostOptions options;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> loopEnded{false};
    int port = 0;
};

ComponentHost::ComponentHost(ComponentHostOptions options) : m_impl(std::make_unique<Impl>())
{
    if (options.siteKey.empty())
        throw std::invalid_argument("the component host needs a site key");
    m_impl->options = std::move(options);
    Impl &impl = *m_impl;
    httplib::Server &server = impl.server;

    const int threads = impl.options.threads > 0 ? impl.options.threads : 1;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(10000);
    server.set_payload_max_length(impl.options.maxRequestBytes);

    // The key is checked before the body is read, so a caller without it cannot make the host
    // take in a body at all; the connection then closes, its unread body with it.
    server.set_pre_routing_handler([&impl](const httplib::Request &request, httplib::Response &response) {
        if (sameKey(request.get_header_value("X-Keno-Key"), impl.options.siteKey))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 401;
        response.set_header("Connection", "close");
        response.set_content("site key missing or wrong", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });

    // The body is read here rather than by the library: the library checks its size limit only
    // against a declared length, while a chunked body, or one read to the end of the connection,
    // would be taken in whole whatever its size.
    server.Post("/invoke", [&impl](const httplib::Request &, httplib::Response &response,
                                   const httplib::ContentReader &reader) {
        std::string body;
        bool tooLarge = false;
        const bool complete = reader([&](const char *data, std::size_t length) {
            if (length > impl.options.maxRequestBytes - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge || (!complete && response.status == 413)) {
            response.status = 413;
            response.set_content("request too large", "text/plain");
            return;
        }
        if (!complete) {
            response.status = 400;
            response.set_content("the body could not be read", "text/plain");
            return;
        }
        std::string reason;
        const auto call = wire::decodeCall(body, reason);
        if (!call) {
            response.status = 400;
            response.set_content(reason, "text/plain");
            return;
        }
        response.set_content(answerCall(*call), "application/json");
    });

    server.set_logger([&impl](const httplib::Request &request, const httplib::Response &response) {
        if (response.status < 400 || !impl.options.logRefusal)
            return;
        std::string line = "refused a call from " + request.remote_addr + ": " + std::to_string(response.status);
        if (response.status == 413)
            line += " request larger than " + std::to_string(impl.options.maxRequestBytes) + " bytes";
        else if (response.status == 404)
            line += " no such path " + request.path;
        else if (!response.body.empty())
            line += " " + response.body;
        impl.options.logRefusal(line);
    });
}

ComponentHost::~ComponentHost()
{
    stop();
}

int ComponentHost::start()
{
    Impl &impl = *m_impl;
    if (impl.options.port == 0) {
        impl.port = impl.server.bind_to_any_port(impl.options.address);
    } else {
        impl.port = impl.server.bind_to_port(impl.options.address, impl.options.port) ? impl.options.port : -1;
    }
    if (impl.port <= 0)
        throw std::runtime_error("cannot listen on " + impl.options.address + " port " +
                                 std::to_string(impl.options.port));
    impl.loopEnded = false;
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        impl.loopEnded = true;
    });
    // A stop that came before the loop ran would be lost, and the loop would never end.
    while (!impl.server.is_running() && !impl.loopEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return impl.port;
}

void ComponentHost::stop()
{
    if (!m_impl->thread.joinable())
        return;
    m_impl->server.stop();
    m_impl->thread.join();
}

int ComponentHost::port() const
{
    return m_impl->port;
}

} // namespace platform
