#include "HostSettings.h"

#include <component/SiteCertificates.h>
#include <core/KenoHome.h>
#include <testsupport/SiteTls.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A settings file of the running test's own: CTest runs the tests of this file at once, each in a
// process of its own, and a file they shared was rewritten under one by another.
std::filesystem::path writeIni(const std::string &text)
{
    const auto folder = std::filesystem::path(testing::TempDir())
        / (std::string("keno-host-settings-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    const auto path = folder / "BallBoard.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

} // namespace

TEST(HostSettings, ReadsTheComponentsSectionWithDefaults)
{
    const auto all = kenohost::readHostSettings(writeIni("[General]\r\nPort=1\r\n[Components]\r\nAddress=0.0.0.0\r\n"
                                                         "Port=7600\r\nSiteKey= s3cret \r\nMaxRequestBytes=65536\r\n"));
    EXPECT_EQ(all.address, "0.0.0.0");
    EXPECT_EQ(all.port, 7600);
    EXPECT_EQ(all.siteKey, "s3cret");
    EXPECT_EQ(all.maxRequestBytes, 65536u);

    const auto defaults = kenohost::readHostSettings(writeIni("[Components]\nSiteKey=k\n"));
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.port, 7470);
    EXPECT_EQ(defaults.maxRequestBytes, 4u << 20);

    // The deadlines and caps a hostile or broken caller meets, and the wait for other servers.
    const auto limits = kenohost::readHostSettings(
        writeIni("[Components]\nSiteKey=k\nWorkers=4\nQueueLength=0\nIoThreads=2\nRequestTimeoutMs=2500\nIdleTimeoutMs=800\n"
                 "MaxConnections=900\nMaxConnectionsPerPeer=12\nConnectTimeoutMs=700\nServerCallTimeoutMs=1500\n"));
    EXPECT_EQ(limits.workers, 4);
    EXPECT_EQ(limits.queueLength, 0u);
    EXPECT_EQ(limits.ioThreads, 2);
    EXPECT_EQ(defaults.ioThreads, 4);
    EXPECT_EQ(limits.requestTimeoutMs, 2500);
    EXPECT_EQ(limits.idleTimeoutMs, 800);
    EXPECT_EQ(limits.maxConnections, 900u);
    EXPECT_EQ(limits.maxConnectionsPerPeer, 12u);
    EXPECT_EQ(limits.connectTimeoutMs, 700);
    EXPECT_EQ(limits.serverCallTimeoutMs, 1500);
    EXPECT_EQ(defaults.workers, 24);
    EXPECT_EQ(defaults.requestTimeoutMs, 5000);
    EXPECT_EQ(defaults.serverCallTimeoutMs, 5000);

    // What strangers without the key may hold: by default a quarter of the places, whatever their
    // number, so that the rest stays kept for the site's callers.
    const auto strangers = kenohost::readHostSettings(
        writeIni("[Components]\nSiteKey=k\nKeyTimeoutMs=400\nMaxKeylessConnections=30\nStrangerLogLinesPerMinute=0\n"));
    EXPECT_EQ(strangers.keyTimeoutMs, 400);
    EXPECT_EQ(strangers.maxKeylessConnections, 30u);
    EXPECT_EQ(strangers.strangerLogLinesPerMinute, 0u);
    EXPECT_EQ(defaults.keyTimeoutMs, 1000);
    EXPECT_EQ(defaults.maxKeylessConnections, 128u);
    EXPECT_EQ(defaults.strangerLogLinesPerMinute, 20u);
    EXPECT_EQ(limits.maxKeylessConnections, 225u);
}

// The data layer keeps as many idle connections as the workers can hold at once, whatever the
// number of workers; fewer is said at start, with what to set.
TEST(HostSettings, SizesTheDatabaseConnectionsWithTheWorkers)
{
    const auto defaults = kenohost::readHostSettings(writeIni("[Components]\nSiteKey=k\n"));
    EXPECT_EQ(defaults.databaseConnections, 48u);
    EXPECT_EQ(defaults.queueLength + static_cast<std::size_t>(defaults.workers), defaults.maxConnections);
    const auto defaultNote = kenohost::workersAndConnections(defaults);
    EXPECT_FALSE(defaultNote.warning) << defaultNote.text;
    EXPECT_EQ(defaultNote.text, "24 workers, each holding up to 2 database connections at once; the data layer keeps "
                                "48 idle connections a data source");

    EXPECT_EQ(kenohost::readHostSettings(writeIni("[Components]\nSiteKey=k\nWorkers=12\n")).databaseConnections, 24u);
    const auto small =
        kenohost::readHostSettings(writeIni("[Components]\nSiteKey=k\nWorkers=32\nDatabaseConnections=16\n"));
    EXPECT_EQ(small.databaseConnections, 16u);
    const auto smallNote = kenohost::workersAndConnections(small);
    EXPECT_TRUE(smallNote.warning);
    EXPECT_EQ(smallNote.text, "32 workers, each holding up to 2 database connections at once; the data layer keeps 16 "
                              "idle connections a data source: too few, so past 8 calls at once every connection "
                              "given back beyond them is closed and the next call opens a new one; set [Components] "
                              "DatabaseConnections to 64 or more, or Workers to 8 or fewer");
}

// A folder no site was set up in: the missing file is named with the command that makes it.
TEST(HostSettings, AMissingSettingsFileIsNamedWithTheCommandThatMakesIt)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "keno-host-settings-never-set-up";
    std::filesystem::remove_all(folder);
    try {
        kenohost::readHostSettings(folder / "BallBoard.ini");
        ADD_FAILURE() << "a missing settings file must be refused";
    } catch (const std::runtime_error &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((folder / "BallBoard.ini").string() + " is missing"), std::string::npos) << message;
        EXPECT_NE(message.find("kenosetup --home " + folder.string()), std::string::npos) << message;
        EXPECT_EQ(message.find("SiteKey"), std::string::npos) << message;
    }
}

TEST(HostSettings, RefusesToStartWithoutAKeyOrWithABadNumber)
{
    const struct {
        const char *ini;
        const char *named;
    } cases[] = {
        {"[Components]\nPort=7470\n", "SiteKey"},
        {"[Components]\nSiteKey=   \n", "SiteKey"},
        {"[General]\nSiteKey=k\n", "SiteKey"},
        {"[Components]\nSiteKey=k-9\nPort=70000\n", "Port"},
        {"[Components]\nSiteKey=k-9\nPort=74x\n", "Port"},
        {"[Components]\nSiteKey=k-9\nMaxRequestBytes=-1\n", "MaxRequestBytes"},
        {"[Components]\nSiteKey=k-9\nWorkers=0\n", "Workers"},
        {"[Components]\nSiteKey=k-9\nDatabaseConnections=0\n", "DatabaseConnections"},
        {"[Components]\nSiteKey=k-9\nRequestTimeoutMs=0\n", "RequestTimeoutMs"},
        {"[Components]\nSiteKey=k-9\nServerCallTimeoutMs=5s\n", "ServerCallTimeoutMs"},
        {"[Components]\nSiteKey=k-9\nKeyTimeoutMs=0\n", "KeyTimeoutMs"},
        // Strangers may never take every place.
        {"[Components]\nSiteKey=k-9\nMaxConnections=100\nMaxKeylessConnections=100\n", "MaxKeylessConnections"},
        {"[Components]\nSiteKey=k-9\nMaxKeylessConnections=0\n", "MaxKeylessConnections"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        try {
            kenohost::readHostSettings(writeIni(c.ini));
            ADD_FAILURE() << "the settings must be refused";
        } catch (const std::runtime_error &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_EQ(message.find("k-9"), std::string::npos) << message;
        }
    }
}

namespace {

std::string fileText(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// The operator hears of a certificate that would leave the stations refusing the host: one not of
// its key, one that has ended or ends within 30 days, one not begun yet (made on a machine whose
// clock ran ahead), one another authority made, one that does not name the address the host serves
// on, and files that cannot be read, each with its renewal in the site folder as the host's account
// runs it, with sudo and in a root shell. A good one says nothing.
TEST(HostSettings, TellsWhatIsWrongWithTheHostsCertificate)
{
    const platform::CertificateAndKey authority{fileText(testsupport::siteTls().authority),
                                                fileText(testsupport::siteTls().authorityKey)};
    const auto good = platform::makeServerCertificate(authority, {"127.0.0.1", "10.0.0.5"}, 365);
    const auto other = platform::makeServerCertificate(authority, {"127.0.0.1"}, 365);
    const auto ending = platform::makeServerCertificate(authority, {"127.0.0.1"}, 10);
    const std::string early = testsupport::postdated(good.certificate, authority.key, std::chrono::hours(24 * 2));
    const auto stranger = platform::makeServerCertificate(platform::makeSiteAuthority("OTHER", 365), {"127.0.0.1"}, 365);
    const auto now = std::chrono::system_clock::now();
    const struct {
        const char *name;
        std::string certificate;
        std::string key;
        std::string address;
        std::chrono::system_clock::time_point when;
        std::string concern; // "" when there is none
    } cases[] = {
        {"good", good.certificate, good.key, "10.0.0.5", now, ""},
        {"good on every address", good.certificate, good.key, "0.0.0.0", now, ""},
        {"another's key", good.certificate, other.key, "127.0.0.1", now, "is not the certificate of the key"},
        {"ends in 10 days", ending.certificate, ending.key, "127.0.0.1", now, ", in 9 days; the stations refuse"},
        {"ended", ending.certificate, ending.key, "127.0.0.1", now + std::chrono::hours(24 * 11), " ended on "},
        {"does not name the address", other.certificate, other.key, "10.0.0.5", now,
         "does not name 10.0.0.5, where the host serves"},
        {"not begun yet", early, good.key, "10.0.0.5", now,
         " begins on " + platform::utcMinute(platform::describeCertificate(early, "", "")->notBefore) +
             ": it was made on a machine whose clock was ahead, or this server's clock is behind"},
        {"another authority's", stranger.certificate, stranger.key, "127.0.0.1", now,
         "host.pem was not made by the site's certificate authority " + testsupport::siteTls().authority +
             ", which the stations verify the host by: they refuse the host"},
        {"missing", "", good.key, "127.0.0.1", now, "cannot read the host's certificate"},
    };
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string user = account->pw_name;
    const auto folder = std::filesystem::path(testing::TempDir()) / "keno-host-certificate";
    std::filesystem::create_directories(folder);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kenohost::HostSettings settings;
        settings.address = c.address;
        settings.certificateFile = folder / "host.pem";
        settings.keyFile = folder / "host.key";
        settings.certificateAuthorityFile = testsupport::siteTls().authority;
        settings.home = folder;
        std::filesystem::remove(settings.certificateFile);
        if (!c.certificate.empty())
            std::ofstream(settings.certificateFile) << c.certificate;
        std::ofstream(settings.keyFile, std::ios::trunc) << c.key;
        const auto concerns = kenohost::certificateConcerns(settings, c.when);
        if (c.concern.empty()) {
            EXPECT_TRUE(concerns.empty()) << (concerns.empty() ? "" : concerns.front());
            continue;
        }
        ASSERT_EQ(concerns.size(), 1u);
        EXPECT_NE(concerns.front().find(c.concern), std::string::npos) << concerns.front();
        if (!c.certificate.empty()) {
            const std::string renewal = "kenosetup renew-certificate --home " + folder.string();
            EXPECT_NE(concerns.front().find("with sudo -u " + user + " " + renewal), std::string::npos)
                << concerns.front();
            EXPECT_NE(concerns.front().find("(in a root shell: runuser -u " + user + " -- " + renewal),
                      std::string::npos)
                << concerns.front();
        }
    }
    std::filesystem::remove_all(folder);
}

// The certificate and key are the site folder's by default, and a relative path names one there.
TEST(HostSettings, FindsTheCertificateInTheSiteFolder)
{
    const auto ini = writeIni("[Components]\nSiteKey=k\nCertificateKey=own/host.key\nCertificate=/etc/keno/host.pem\n");
    const auto settings = kenohost::readHostSettings(ini);
    EXPECT_EQ(settings.certificateFile, "/etc/keno/host.pem");
    EXPECT_EQ(settings.keyFile, ini.parent_path() / "own/host.key");
    EXPECT_EQ(settings.certificateAuthorityFile, ini.parent_path() / "site-ca.pem");
}

// The database server's certificate, as the server presents it to the host: told in the last 30
// days before it ends and once it has ended, with its renewal; nothing before, nothing for a site
// without a database server. The test cluster's certificate is good for 30 days from its start.
TEST(HostSettings, TellsWhenTheDatabaseServersCertificateEnds)
{
    const char *dsn = std::getenv("KENO_TEST_DSN");
    EXPECT_TRUE(kenohost::databaseCertificateConcerns("Driver=SQLite3;Database=keno.db", std::chrono::system_clock::now())
                    .empty());
    if (!dsn || !*dsn)
        GTEST_SKIP() << "a PostgreSQL server's certificate";
    const std::string source = std::string("FILEDSN=") + dsn;
    const auto now = std::chrono::system_clock::now();
    const auto soon = kenohost::databaseCertificateConcerns(source, now);
    ASSERT_EQ(soon.size(), 1u);
    EXPECT_EQ(soon.front().rfind("the database server's certificate (127.0.0.1 port ", 0), 0u) << soon.front();
    // The renewal names the site folder and its files, and the root shell's form beside sudo.
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string user = account->pw_name;
    const std::string home = core::kenoHome().string();
    const std::string command = "kenosetup database-certificate --home " + home + " --server 127.0.0.1";
    EXPECT_NE(soon.front().find(" days; every program of the site refuses the database from then on: make a new "
                                "one on the server with sudo -u " + user + " " + command +
                                " (in a root shell: runuser -u " + user + " -- " + command + "), install " + home +
                                "/tls/postgresql.pem and " + home + "/tls/postgresql.key as the cluster's"),
              std::string::npos)
        << soon.front();
    EXPECT_NE(soon.front().find("restart the cluster"), std::string::npos) << soon.front();
    const auto ended = kenohost::databaseCertificateConcerns(source, now + std::chrono::hours(24 * 40));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended.front().find(" ended on "), std::string::npos) << ended.front();
    // A clock a year behind (or a certificate made ahead of it) finds it not begun.
    const auto early = kenohost::databaseCertificateConcerns(source, now - std::chrono::hours(24 * 365));
    ASSERT_EQ(early.size(), 1u);
    EXPECT_NE(early.front().find(" begins on "), std::string::npos) << early.front();
}
