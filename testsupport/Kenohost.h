#pragma once

#include <testsupport/ServerProcess.h>

#include <string>

namespace testsupport {

// The kenohost program serving the site of this process's KENO_HOME as its BallBoard.ini says
// (address, port, site key), with the test's certificates (SiteTls.h) where the site has none. The
// constructor returns once kenohost said where it serves, or gave up.
class Kenohost : public ServerProcess {
public:
    Kenohost(); // the kenohost of this build
    explicit Kenohost(const std::string &program, Options options = {});

    // The kenohost program of this build.
    static std::string program();

    bool serving = false; // it said so before the test went on
    // "127.0.0.1:port" as it said it serves, for a caller that names the host by its port.
    const std::string &server() const { return m_server; }

private:
    std::string m_server;
};

} // namespace testsupport
