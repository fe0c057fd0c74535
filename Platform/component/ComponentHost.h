#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct ComponentHostOptions {
    std::string address = "127.0.0.1";
    int port = 0; // 0: any free port (see ComponentHost::port)
    std::string siteKey; // required: a host without one would serve anybody
    std::size_t maxRequestBytes = 4u << 20;
    int threads = 32; // each open connection of a station holds one while it lasts
    // One line per refused call (status, peer, reason); the key never appears in it.
    std::function<void(const std::string &line)> logRefusal;
};

// Serves the registered classes to other machines: one POST /invoke per call, answered as the
// in-process path would answer it, each call on a fresh instance in the transaction its class asks
// for. Calls without the site key get 401, malformed calls 400 and oversized ones 413, and none of
// them runs anything.
class ComponentHost {
public:
    explicit ComponentHost(ComponentHostOptions options); // throws std::invalid_argument without a key
    ~ComponentHost();                                     // stops serving
    ComponentHost(const ComponentHost &) = delete;
    ComponentHost &operator=(const ComponentHost &) = delete;

    // Binds and serves on threads of its own; returns the bound port. Throws std::runtime_error
    // when the address cannot be bound.
    int start();
    void stop();
    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
