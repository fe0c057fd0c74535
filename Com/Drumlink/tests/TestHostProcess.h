#pragma once

// The component host the process tests start and kill (drumlink_testhost: the servers as kenohost
// registers them, the pay calculation's stand-in and the relay), serving the site of this process's
// KENO_HOME with a key of its own, which this process calls it with from then on.

#include <component/CreateObject.h>

#include <testsupport/ServerProcess.h>
#include <testsupport/SiteTls.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace drumlinktest {

class TestHostProcess : public testsupport::ServerProcess {
public:
    // calculationHold: a file the calculation's stand-in writes once it works, then holding its
    // transaction open for a minute ("": it does not hold).
    TestHostProcess(const std::string &siteKey, const std::string &calculationHold)
        : ServerProcess(DRUMLINK_TEST_HOST, options(siteKey, calculationHold))
    {
        const std::string port = waitForLine(std::regex("serving on port ([0-9]+)"));
        EXPECT_FALSE(port.empty()) << output();
        m_server = "127.0.0.1:" + (port.empty() ? std::string("0") : port);
        platform::ComponentSettings client;
        client.siteKey = siteKey;
        testsupport::useSiteTls(client);
        platform::setComponentSettings(client);
    }

    // "127.0.0.1:port" where it serves.
    const std::string &server() const { return m_server; }
    platform::Variant call(const std::string &member, const platform::VariantList &args) const
    {
        return platform::CreateObject("prjDrumlink.clsDrumlink", m_server)->call(member, args);
    }

private:
    static Options options(const std::string &siteKey, const std::string &calculationHold)
    {
        testsupport::siteTls(); // made before the host starts, which serves with them
        Options options;
        options.output = Output::Stdout;
        options.environment.emplace_back("KENO_TEST_SITE_KEY", siteKey);
        if (!calculationHold.empty())
            options.environment.emplace_back("KENO_TEST_CALCULATION_HOLD", calculationHold);
        return options;
    }

    std::string m_server;
};

} // namespace drumlinktest
