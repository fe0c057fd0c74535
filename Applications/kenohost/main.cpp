// kenohost: serves every server library of the site to the stations over HTTP, one call at a time
// in the transaction each class asks for. Settings: BallBoard.ini, section "Components".
#include "HostSettings.h"
#include "Servers.h"

#include <Spokewire/Spokewire.h>

#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <runtime/RuntimeFolder.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include <pthread.h>
#include <syslog.h>

namespace {

void report(int priority, const std::string &line)
{
    std::fprintf(stderr, "kenohost: %s\n", line.c_str());
    syslog(priority, "%s", line.c_str());
}

} // namespace

int main()
{
    // The servers reach the relay through a local socket in the runtime folder, where the
    // stations of this machine look for it too.
    platform::prepareRuntimeFolder();
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait below
    // receives the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    openlog("kenohost", LOG_PID, LOG_DAEMON);

    try {
        const kenohost::HostSettings settings = kenohost::readHostSettings(core::iniFile());
        kenohost::registerServers();
        // The ball-draw server's board messages go through the relay program of this machine.
        spokewire::useSpokewireProgram(core::ReadIniValue(core::iniFile().string(), "Components", "RelayProgram",
                                                          KENOHOST_RELAY_PROGRAM));

        // Servers that create components on other hosts call them with this site's key and port.
        platform::ComponentSettings client;
        client.port = settings.port;
        client.siteKey = settings.siteKey;
        platform::setComponentSettings(client);

        platform::ComponentHostOptions options;
        options.address = settings.address;
        options.port = settings.port;
        options.siteKey = settings.siteKey;
        options.maxRequestBytes = settings.maxRequestBytes;
        options.logRefusal = [](const std::string &line) { report(LOG_WARNING, line); };
        platform::ComponentHost host(options);
        const int port = host.start();
        report(LOG_INFO, "serving components on " + settings.address + " port " + std::to_string(port));

        int signal = 0;
        sigwait(&stopSignals, &signal);
        report(LOG_INFO, std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
        host.stop();
    } catch (const std::exception &error) {
        report(LOG_ERR, error.what());
        closelog();
        return 1;
    }
    closelog();
    return 0;
}
