#pragma once

// A stand-in for the server's clock "Keno.SiteClock" for the tests of a station's stamps: served in
// this process under this machine's name, it reads what the test sets, or is down; while it stands,
// the station asks it for its stamps. The station carries a reading forward on the steady clock
// (platform::tickMs), which the test sets.

#include <core/SYSGetComputerName.h>
#include <core/rules/SiteClock.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>

#include <optional>
#include <string>

namespace testsupport {

class FakeSiteClock {
public:
    // askedThroughStationServer: the station's own setting names the server (a test that sets
    // core::g_strMTSServer itself); otherwise this stand-in names it.
    explicit FakeSiteClock(bool askedThroughStationServer = false) : m_ownSource(!askedThroughStationServer)
    {
        reading() = "";
        offset().reset();
        down() = false;
        platform::registerClass<Served>("Keno.SiteClock", platform::TransactionAttribute::NotSupported)
            .member("Now", &Served::Now)
            .member("Stamp", &Served::Stamp);
        core::forgetSiteClockReading();
        if (m_ownSource)
            core::setSiteServerSource([] { return core::GetMachineName(); });
    }
    ~FakeSiteClock()
    {
        if (m_ownSource)
            core::setSiteServerSource({});
        core::forgetSiteClockReading();
        platform::unregisterClass("Keno.SiteClock");
    }
    FakeSiteClock(const FakeSiteClock &) = delete;
    FakeSiteClock &operator=(const FakeSiteClock &) = delete;

    // "YYYY-MM-DD HH:MM:SS", as the server answers.
    static std::string &reading()
    {
        static std::string value;
        return value;
    }
    // The minutes the reading is ahead of UTC, which the server tells with it; unset: a server of an
    // older release, which tells the reading alone.
    static std::optional<int> &offset()
    {
        static std::optional<int> value;
        return value;
    }
    // While set, the server cannot be reached.
    static bool &down()
    {
        static bool value = false;
        return value;
    }

private:
    struct Served {
        std::string Now()
        {
            if (down())
                throw platform::ComError(462, "Keno.SiteClock",
                                         "The remote server machine does not exist or is unavailable");
            return reading();
        }
        std::string Stamp()
        {
            if (!offset())
                throw platform::ComError(438, "Keno.SiteClock", "Object doesn't support this property or method");
            return Now() + " " + std::to_string(*offset());
        }
    };
    bool m_ownSource;
};

} // namespace testsupport
