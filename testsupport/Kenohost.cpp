#include <testsupport/Kenohost.h>
#include <testsupport/Patience.h>

namespace testsupport {

Kenohost::Kenohost() : Kenohost(program()) {}

Kenohost::Kenohost(const std::string &program, Options options) : ServerProcess(program, std::move(options))
{
    const std::string port = waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"),
                                         scaled(std::chrono::seconds(10)));
    serving = !port.empty();
    if (serving)
        m_server = "127.0.0.1:" + port;
}

std::string Kenohost::program() { return KENOHOST_PATH; }

} // namespace testsupport
