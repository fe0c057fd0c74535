#include "StationCalls.h"

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <component/SiteCertificates.h>
#include <core/StationCertificates.h>
#include <testsupport/SiteTls.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;

using platform::ComError;
using platform::Variant;
using platform::VariantList;

namespace {

const std::string kSiteKey = "station-calls-key";
constexpr long kMaster = 1;
constexpr long kWriter = 12;

// A host that admits calls as kenohost does, serving no class at all: a call let through is answered
// 429 (no such class), one refused 70 before its class is even looked for.
class StationCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-station-calls-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        fs::create_directories(m_folder / "tls");
        hold(kMaster);
        hold(kWriter);
        m_calls = std::make_shared<kenohost::StationCalls>(
            m_folder / core::kStationCertificatesFile,
            [](long station, const std::string &location) { return station == kMaster && location == "MAIN"; });
        platform::ComponentHostOptions options;
        options.siteKey = kSiteKey;
        testsupport::useSiteTls(options);
        options.admitCall = [calls = m_calls](const platform::PeerIdentity &caller, const std::string &progId,
                                              const std::string &member, const VariantList &args) {
            calls->admit(caller, progId, member, args);
        };
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_port = m_host->start();
    }
    void TearDown() override
    {
        m_host.reset();
        platform::setComponentSettings({});
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // The site's table holds the station's test certificate.
    void hold(long station)
    {
        auto table = core::readStationCertificates(m_folder / core::kStationCertificatesFile);
        table[station] = testsupport::stationTls(station).serial;
        core::writeStationCertificates(m_folder / core::kStationCertificatesFile, table);
    }

    // Calls as the station given (0: as the site's server, -1: with no certificate at all) and
    // answers the error number the host raised.
    long numberOf(long station, const std::string &progId, const std::string &member, const VariantList &args,
                  std::string *text = nullptr)
    {
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        settings.callTimeout = std::chrono::seconds(20);
        if (station > 0)
            testsupport::useStationTls(settings, station);
        else
            testsupport::useSiteTls(settings);
        if (station < 0)
            settings.clientCertificateFile = settings.clientKeyFile = "";
        platform::setComponentSettings(settings);
        try {
            platform::CreateObject(progId, "127.0.0.1:" + std::to_string(m_port))->call(member, args);
        } catch (const ComError &error) {
            if (text)
                *text = error.description();
            return error.number();
        }
        return 0;
    }

    fs::path m_folder;
    std::shared_ptr<kenohost::StationCalls> m_calls;
    std::unique_ptr<platform::ComponentHost> m_host;
    int m_port = 0;
};

constexpr long kAdmitted = 429;
constexpr long kDenied = 70;
const std::string kTickets = "Quillmark.clsTicketCreate";
const std::string kDraw = "prjDrumlink.clsDrumlink";
const std::string kDayEnd = "Purgewell.clsPurgewell";

VariantList voidArgs(const std::string &station)
{
    return {"ticket", "5", 1, station, "N", 0.0, 0.0, 0.0, "W", "MAIN"};
}

TEST_F(StationCallsTest, TakesTheStationFromItsCertificateNotFromTheArguments)
{
    const struct {
        const char *what;
        long caller;
        std::string progId;
        std::string member;
        VariantList args;
        long expected;
    } cases[] = {
        {"a writer closes the game naming the master", kWriter, kDraw, "CloseGame", {"MAIN", "1", "5"}, kDenied},
        {"a writer closes the game in its own name", kWriter, kDraw, "CloseGame", {"MAIN", "12", "5"}, kDenied},
        {"a writer draws a ball naming the master", kWriter, kDraw, "DrawBall", {3, "MAIN", "5", "1"}, kDenied},
        {"a writer verifies naming the master", kWriter, kDraw, "VerifyGame",
         {"MAIN", "1", "5", "", 1, false, "N"}, kDenied},
        {"a writer clears the draw", kWriter, kDraw, "Clear", {"MAIN"}, kDenied},
        {"a writer voids at another station", kWriter, kTickets, "void_ticket", voidArgs("13"), kDenied},
        {"a writer voids naming no station", kWriter, kTickets, "void_ticket", voidArgs(""), kDenied},
        {"a writer approves naming the master", kWriter, kTickets, "gmauthorize_ticket",
         {"ticket", "30", "1", 450, "MAIN"}, kDenied},
        {"a writer ends the day naming the master", kWriter, kDayEnd, "EndOfDay", {"1", "30", "", "N", "MAIN"},
         kDenied},
        {"a writer voids at its own station", kWriter, kTickets, "void_ticket", voidArgs(" 12 "), kAdmitted},
        {"a writer sells at its own station", kWriter, kTickets, "write_ticket",
         {1, "a", 1, "b", 1, "c", 1, "12", "N", "MAIN", "5", 1}, kAdmitted},
        {"a writer recalls a ticket for show", kWriter, kTickets, "recall_ticket", {"ticket", "MAIN"}, kAdmitted},
        {"a writer reads the game number", kWriter, kTickets, "GetGameNumber", {"MAIN"}, kAdmitted},
        {"the master closes its game", kMaster, kDraw, "CloseGame", {"MAIN", "1", "5"}, kAdmitted},
        {"the master clears its draw", kMaster, kDraw, "Clear", {"MAIN"}, kAdmitted},
        {"the master closes another location's game", kMaster, kDraw, "CloseGame", {"EAST", "1", "5"}, kDenied},
        {"the master draws naming a writer", kMaster, kDraw, "DrawBall", {3, "MAIN", "5", "12"}, kDenied},
        {"a site server names any station", 0, kDraw, "CloseGame", {"MAIN", "1", "5"}, kAdmitted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(c.caller, c.progId, c.member, c.args), c.expected);
    }
}

TEST_F(StationCallsTest, RefusesAStationWithoutItsCurrentCertificateAndSaysHowToGetOne)
{
    std::string text;
    EXPECT_EQ(numberOf(-1, kTickets, "GetGameNumber", {"MAIN"}, &text), kDenied);
    EXPECT_NE(text.find("kenosetup station-certificate --home /var/lib/keno --station"), std::string::npos) << text;

    // Issued a new certificate, the station's old one is refused from the next call on.
    auto table = core::readStationCertificates(m_folder / core::kStationCertificatesFile);
    table[kWriter] = "0BADC0DE";
    // The table is read again by its change time, which a file system may keep to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    core::writeStationCertificates(m_folder / core::kStationCertificatesFile, table);
    EXPECT_EQ(numberOf(kWriter, kTickets, "GetGameNumber", {"MAIN"}, &text), kDenied);
    EXPECT_NE(text.find("station 12 is not the one the site holds for it"), std::string::npos) << text;

    // Revoked: no line for the station at all.
    table.erase(kWriter);
    table.erase(kMaster);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    core::writeStationCertificates(m_folder / core::kStationCertificatesFile, table);
    EXPECT_EQ(numberOf(kMaster, kDraw, "GetLastBallCalled", {"MAIN", 5, 1}), kDenied);
}

TEST_F(StationCallsTest, RefusesACertificateOfAnotherAuthorityInTheHandshake)
{
    const auto stranger = platform::makeSiteAuthority("ELSEWHERE", 30);
    const auto forged = platform::makeStationCertificate(stranger, kMaster, 30);
    const fs::path certificate = m_folder / "forged.pem";
    const fs::path key = m_folder / "forged.key";
    std::ofstream(certificate) << forged.certificate;
    std::ofstream(key) << forged.key;
    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey;
    testsupport::useSiteTls(settings);
    settings.clientCertificateFile = certificate.string();
    settings.clientKeyFile = key.string();
    platform::setComponentSettings(settings);
    try {
        platform::CreateObject(kDraw, "127.0.0.1:" + std::to_string(m_port))->call("Clear", {"MAIN"});
        ADD_FAILURE() << "the call went through";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), 462) << error.description();
    }
}

} // namespace
