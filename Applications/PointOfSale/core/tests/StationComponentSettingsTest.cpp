#include <core/StationComponentSettings.h>

#include <core/modINIRdWr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The station reads the host's own keys; a port that is not one keeps the default.
TEST(StationComponentSettings, ReadsThePortAndTheSiteKeyOfTheSite)
{
    char pattern[] = "/tmp/keno-components.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto ini = folder / "BallBoard.ini";
    struct Case {
        const char *port;
        int expected;
    };
    for (const Case c : {Case{"7480", 7480}, Case{" 7481 ", 7481}, Case{"70000", 7470}, Case{"x", 7470}}) {
        SCOPED_TRACE(c.port);
        core::WriteIniValue(ini.string(), "Components", "Port", c.port);
        core::WriteIniValue(ini.string(), "Components", "SiteKey", "ab12");
        const auto settings = core::stationComponentSettings(ini);
        EXPECT_EQ(settings.port, c.expected);
        EXPECT_EQ(settings.siteKey, "ab12");
    }
    std::filesystem::remove(ini);
    EXPECT_EQ(core::stationComponentSettings(ini).port, 7470);
    EXPECT_EQ(core::stationComponentSettings(ini).siteKey, "");
    std::filesystem::remove_all(folder);
}

// The site's authority travels with BallBoard.ini: by default it is the file beside it, and a
// relative path names one in its folder wherever the station runs.
TEST(StationComponentSettings, FindsTheSiteAuthorityBesideItsSettings)
{
    const std::filesystem::path ini = "/site/BallBoard.ini";
    EXPECT_EQ(core::stationComponentSettings(ini).certificateAuthorityFile, "/site/site-ca.pem");
    char pattern[] = "/tmp/keno-components.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    for (const auto &[value, expected] : {std::pair<std::string, std::string>{"ca/own.pem", (folder / "ca/own.pem").string()},
                                          {"/etc/keno/ca.pem", "/etc/keno/ca.pem"}}) {
        core::WriteIniValue((folder / "BallBoard.ini").string(), "Components", "CertificateAuthority", value);
        EXPECT_EQ(core::stationComponentSettings(folder / "BallBoard.ini").certificateAuthorityFile, expected);
    }
    std::filesystem::remove_all(folder);
}

// A call the host let go unread ran nowhere: the station sends it again for as long as it waits for
// an answer anyway, or for the time the site sets.
TEST(StationComponentSettings, SendsACallLetGoUnreadAgainForAsLongAsItsAnswerIsWaitedFor)
{
    char pattern[] = "/tmp/keno-components.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto ini = (folder / "BallBoard.ini").string();
    const struct {
        const char *answerWait;
        const char *unreadResend;
        std::chrono::seconds expected;
    } cases[] = {{"", "", std::chrono::seconds(30)},
                 {"45", "", std::chrono::seconds(45)},
                 {"45", "90", std::chrono::seconds(90)},
                 {"45", "0", std::chrono::seconds(45)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.answerWait) + " " + c.unreadResend);
        core::WriteIniValue(ini, "Components", "AnswerWaitSeconds", c.answerWait);
        core::WriteIniValue(ini, "Components", "UnreadResendSeconds", c.unreadResend);
        const auto settings = core::stationComponentSettings(ini);
        EXPECT_EQ(settings.unreadResendFor.value_or(settings.answerWait), c.expected);
    }
    std::filesystem::remove_all(folder);
}

// A station keeps its connection to the host as long as the host keeps it idle (the host's own
// IdleTimeoutMs), less a margin for the call to reach the host before the host lets it go.
TEST(StationComponentSettings, KeepsItsConnectionAsLongAsTheHostKeepsIt)
{
    char pattern[] = "/tmp/keno-components.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto ini = (folder / "BallBoard.ini").string();
    const struct {
        const char *hostIdle;
        std::chrono::milliseconds expected;
    } cases[] = {{"", std::chrono::milliseconds(4000)},
                 {"60000", std::chrono::milliseconds(59000)},
                 {"2000", std::chrono::milliseconds(1500)},
                 {"soon", std::chrono::milliseconds(4000)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hostIdle);
        core::WriteIniValue(ini, "Components", "IdleTimeoutMs", c.hostIdle);
        EXPECT_EQ(core::stationComponentSettings(ini).reuseIdle, c.expected);
    }
    std::filesystem::remove_all(folder);
}

// A station renews its host's certificate where the host runs: the service's account and folder on
// a site of several machines, its own user and folder on an embedded site.
TEST(StationComponentSettings, NamesWhereTheHostsCertificateIsRenewed)
{
    char pattern[] = "/tmp/keno-components.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder / "dsn");
    const struct {
        const char *dataSource;
        std::string folder;
        const char *account;
    } cases[] = {
        {"[ODBC]\nDriver=SQLite3\nDatabase=keno.db\n", folder.string(), ""},
        {"[ODBC]\nDriver=PostgreSQL Unicode\nServername=10.0.0.5\n", "/var/lib/keno", "keno"},
        {nullptr, "/var/lib/keno", "keno"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dataSource ? c.dataSource : "no data source");
        std::filesystem::remove(folder / "dsn" / "KENO.DSN");
        if (c.dataSource)
            std::ofstream(folder / "dsn" / "KENO.DSN") << c.dataSource;
        const auto settings = core::stationComponentSettings(folder / "BallBoard.ini");
        EXPECT_EQ(settings.hostSiteFolder, c.folder);
        EXPECT_EQ(settings.hostAccount, c.account);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
