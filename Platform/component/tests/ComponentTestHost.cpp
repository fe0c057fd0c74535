// A component host for tests: serves Test.RowWriter on a free port of 127.0.0.1 with the key given
// as its argument, prints "port N" on stdout, and runs until it is killed.
#include "RowWriter.h"

#include <testsupport/SiteTls.h>
#include <component/ComponentHost.h>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RowWriter::registerClass();
    platform::ComponentHostOptions options;
    options.siteKey = argv[1];
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    std::printf("port %d\n", host.start());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
