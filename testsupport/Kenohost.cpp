#include <testsupport/Kenohost.h>
#include <testsupport/SiteTls.h>

#include <core/KenoHome.h>

namespace testsupport {

namespace {

// The site folder the host will serve gets the test's certificates first, unless it has its own.
ServerProcess::Options withCertificates(ServerProcess::Options options)
{
    std::filesystem::path home = core::kenoHome();
    for (const auto &[name, value] : options.environment)
        if (name == "KENO_HOME")
            home = value;
    placeSiteTls(home);
    return options;
}

} // namespace

Kenohost::Kenohost() : Kenohost(program()) {}

Kenohost::Kenohost(const std::string &program, Options options)
    : ServerProcess(program, withCertificates(std::move(options)))
{
    const std::string port = waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    serving = !port.empty();
    if (serving)
        m_server = "127.0.0.1:" + port;
}

std::string Kenohost::program() { return KENOHOST_PATH; }

} // namespace testsupport
