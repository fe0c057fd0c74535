// The socket relay program: serves SpokewireHost.Spokewire to the callers of this machine. The
// component layer starts it when the first caller finds none running; a second start leaves at once.
#include <Spokewire/Spokewire.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <vb/Conversions.h>

#include <component/LocalServer.h>
#include <runtime/RuntimeFolder.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
platform::LocalServer *g_server = nullptr;
void stopServing(int)
{
    if (g_server)
        g_server->stop();
}
} // namespace

int main()
{
    platform::prepareRuntimeFolder();
    std::signal(SIGPIPE, SIG_IGN);
    spokewire::RelaySettings settings;
    const std::string port = core::ReadIniValue(core::iniFile().string(), "General", "BoardMessagePort", "2700");
    if (vb::IsNumeric(port))
        settings.remotePort = static_cast<int>(vb::Val(port));
    spokewire::setRelaySettings(settings);
    spokewire::registerSpokewire();

    platform::LocalServer server({"SpokewireHost.Spokewire"});
    g_server = &server;
    std::signal(SIGTERM, stopServing);
    std::signal(SIGINT, stopServing);
    const std::filesystem::path socketPath = platform::localServerSocketPath("SpokewireHost.Spokewire");
    std::filesystem::create_directories(socketPath.parent_path());
    std::filesystem::permissions(socketPath.parent_path(), std::filesystem::perms::owner_all);
    std::ofstream(socketPath.string() + ".pid") << getpid() << "\n";
    const bool served = server.run();
    spokewire::closePool();
    return served ? 0 : 0; // a second instance has nothing to do
}
