// A component host for the tests that kill it in the middle of a call: the servers as kenohost
// registers them, the pay calculation's stand-in and the relay in this process, on 127.0.0.1 with
// the site key from KENO_TEST_SITE_KEY and the site of KENO_HOME. Prints the port it serves on and
// serves until it is killed.
#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <Spokewire/Spokewire.h>

#include <component/ComponentHost.h>
#include <component/CreateObject.h>

#include <testsupport/FakeCalculation.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main()
{
    kenohost::registerServers();
    testsupport::registerFakeCalculation();
    spokewire::registerSpokewire();
    platform::ComponentHostOptions options;
    const char *key = std::getenv("KENO_TEST_SITE_KEY");
    options.siteKey = key ? key : "";
    testsupport::useSiteTls(options);
    // The servers' own calls to the site's servers (a caller naming this host) carry the key too,
    // as kenohost's do.
    platform::ComponentSettings client;
    client.siteKey = options.siteKey;
    testsupport::useSiteTls(client);
    platform::setComponentSettings(client);
    platform::ComponentHost host(options);
    std::printf("serving on port %d\n", host.start());
    std::fflush(stdout);
    for (;;)
        ::pause();
}
