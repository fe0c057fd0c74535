/*
 * Runs a component host inside the test process and points the screens' calls at it over loopback,
 * as station 3. The constructor prepares the certificate folder, the registered classes and the
 * admission check before the host starts, then publishes the address in g_strMTSServer. The
 * destructor stops the host before it clears the settings and the folder.
 */
#pragma once

// A component host as kenohost runs it for the administration screens' calls, with station 3 of MAIN
// the one station whose certificate the site knows: it checks who calls, and the station's settings
// reach it. Everything it sets up it takes back when it goes, even after a failed check.

#include <administration/AdministrationServer.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <core/rules/ServerLogOn.h>
#include <core/screens/Globals.h>
#include <core/security/StationCertificates.h>
#include <testsupport/SiteTls.h>
#include <PeopleSessions.h>
#include <StationCalls.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Works through state shared by the whole process: class registrations, component settings and
// g_strMTSServer. Two of these alive at once would overwrite each other's.
class StationHost {
public:
    explicit StationHost(const std::string &siteKey)
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/keno-station-host-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            throw std::filesystem::filesystem_error("no folder for the host", std::error_code(errno, std::generic_category()));
        folder_ = folder;
        const std::filesystem::path certificates = folder_ / core::kStationCertificatesFile;
        std::filesystem::create_directories(certificates.parent_path());
        core::writeStationCertificates(certificates, {{3, testsupport::stationTls(3).serial}});
        const auto people = std::make_shared<kenohost::PeopleSessions>(120000);
        core::registerStationLogOn(people);
        administration::registerAdministration();
        // The last function accepts station 3 at MAIN alone; station 3 at EAST or station 4 at
        // MAIN gives false.
        const auto calls = std::make_shared<kenohost::StationCalls>(
            folder_.string(), [](long, const std::string &) { return false; }, people,
            [](long station, const std::string &location) { return station == 3 && location == "MAIN"; });
        platform::ComponentHostOptions options;
        options.siteKey = siteKey;
        testsupport::useSiteTls(options);
        // The closure holds its own share of calls, which keeps that object alive for as long as
        // the host can ask it.
        options.admitCall = [calls](const platform::PeerIdentity &caller, const std::string &progId,
                                    const std::string &member, const platform::VariantList &args,
                                    const std::string &callId) { calls->admit(caller, progId, member, args, callId); };
        host_ = std::make_unique<platform::ComponentHost>(options);
        platform::ComponentSettings settings;
        settings.siteKey = siteKey;
        // The same 3 as in the certificate list and the station check above, and as the terminal
        // number ScreenFixture sets; they have to change together.
        testsupport::useStationTls(settings, 3);
        platform::setComponentSettings(settings);
        // The port is known only once start returns, so the address is set last.
        core::g_strMTSServer = "127.0.0.1:" + std::to_string(host_->start());
    }

    ~StationHost()
    {
        // Reset by hand because members are destroyed only after this body, when the folder and
        // settings would already be gone beneath a running host.
        host_.reset();
        platform::unregisterClass("Keno.StationLogOn");
        platform::setComponentSettings({});
        core::g_strMTSServer.clear();
        std::error_code ignored;
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::filesystem::remove_all(folder_, ignored);
    }

    StationHost(const StationHost &) = delete;
    StationHost &operator=(const StationHost &) = delete;

private:
    std::filesystem::path folder_;
    std::unique_ptr<platform::ComponentHost> host_;
};
