// Runs the set-up program as an operator would and reads back the site it made.

#include "SetupProgram.h"

#include <core/data/ADOUtility.h>
#include <core/data/ConnectionPool.h>
#include <core/rules/GameHours.h>
#include <core/KenoCodes.h>
#include <core/security/PasswordHash.h>
#include <core/StationAddress.h>
#include <core/security/StationCertificates.h>
#include <component/SiteCertificates.h>
#include <commandline/CommandLine.h>
#include <core/rules/ServerLogOn.h>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using sitetest::runSetup;
using sitetest::SetupRun;

std::string fileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the certificate's signature is the authority's.
bool signedBy(const std::string &certificatePem, const std::string &authorityPem)
{
    const auto read = [](const std::string &pem) {
        BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        return certificate;
    };
    X509 *certificate = read(certificatePem);
    X509 *authority = read(authorityPem);
    const bool signedSo = certificate && authority && X509_verify(certificate, X509_get0_pubkey(authority)) == 1;
    X509_free(certificate);
    X509_free(authority);
    return signedSo;
}

class Kenosetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-setup.XXXXXX";
        m_root = mkdtemp(pattern);
        m_home = m_root / "site";
    }
    void TearDown() override { fs::remove_all(m_root); }

    platform::Recordset query(const std::string &sql)
    {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=" + (m_home / "dsn" / "KENO.DSN").string());
        return ado.OpenClientRecordSet(sql);
    }

    fs::path m_root;
    fs::path m_home;
};

TEST_F(Kenosetup, SetsUpASiteThatItsAdministratorCanLogOnTo)
{
    const SetupRun run = runSetup("--home " + m_home.string() + " --location EAST");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    for (const char *folder : {"dsn", "spool/TicketPrinter", "spool/Inkroller", "debug", "translog", "archive",
                               "reports", "bat"})
        EXPECT_TRUE(fs::is_directory(m_home / folder)) << folder;
    // The end of day runs the converter installed with the programs: a copy here would be the site's
    // own, which no upgrade refreshes.
    EXPECT_TRUE(fs::is_empty(m_home / "bat"));
    for (const char *secret : {"BallBoard.ini", "dsn/KENO.DSN", "keno.db"}) {
        struct stat info {};
        ASSERT_EQ(stat((m_home / secret).c_str(), &info), 0) << secret;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << secret;
    }
    const std::string ini = fileText(m_home / "BallBoard.ini");
    EXPECT_TRUE(std::regex_search(ini, std::regex("\nSiteKey=[0-9a-f]{64}\n"))) << ini;
    EXPECT_TRUE(std::regex_search(ini, std::regex("\nLinkCipherKey=[0-9]+\n"))) << ini;
    // The working folders are named in the site folder, whatever its path: a station's copy of these
    // settings names the station's own, and no value grows with a long home.
    for (const char *folder : {"DebugPath=debug/", "BatPath=bat/", "ArchivePath=archive/", "TranslogPath=translog/",
                               "ReportsPath=reports/"})
        EXPECT_NE(ini.find(std::string("\n") + folder + "\n"), std::string::npos) << folder << "\n" << ini;

    // Exactly one row for the location in each table its readers count.
    for (const char *table : {"keno_game_config", "keno_shift", "keno_vcr", "KENO_BDRAWPARAM2"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(query(std::string("SELECT * FROM ") + table + " WHERE GameLocation = 'EAST'").RecordCount(), 1);
    }
    // Their readers convert every column they load, and a NULL fails the conversion; the station row
    // and the lookup and control rows are read the same way.
    for (const char *table : {"keno_game_config", "keno_shift", "keno_vcr", "KENO_BDRAWPARAM2",
                              "keno_terminal_config", "Keno_Desktop_Config", "KENO_CTRL", "keno_type",
                              "keno_terminal_type", "keno_progressive_percentages", "keno_Marquee"}) {
        SCOPED_TRACE(table);
        const platform::Recordset rows = query(std::string("SELECT * FROM ") + table);
        ASSERT_GE(rows.RecordCount(), 1);
        for (std::size_t field = 0; field < rows.columns().size(); ++field)
            EXPECT_FALSE(rows.field(field).isNull()) << rows.columns()[field];
    }
    EXPECT_EQ(query("SELECT * FROM keno_Marquee WHERE Location = 'SYSTEM' AND Active = 'FALSE' AND MarqueeID "
                    "BETWEEN 1 AND 5").RecordCount(),
              5);
    // The hours it seeds are open every second of the day, read as whole minutes as sales read them.
    const platform::Recordset hours = query("SELECT GameStartTime, GameFinishTime FROM keno_game_config");
    const auto secondOfMinute = [](const std::string &time) {
        return (std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2))) * 60;
    };
    const int start = secondOfMinute(hours.field("GameStartTime").text());
    const int finish = secondOfMinute(hours.field("GameFinishTime").text());
    for (const int second : {0, 12 * 3600, 23 * 3600 + 59 * 60, 23 * 3600 + 59 * 60 + 1, 86399})
        EXPECT_TRUE(core::withinGameHours(start, finish, second)) << second;

    std::string names;
    for (platform::Recordset rows = query("SELECT Name FROM Keno_Desktop_Config ORDER BY Name"); !rows.eof();
         rows.MoveNext())
        names += rows.field("Name").text() + " ";
    EXPECT_EQ(names, "DisplayExe DrawhallExe PrinterControl TapedeckExe fUseHostName ");
    // Every station of the site reads this row: each finds the folder in its own site folder.
    EXPECT_EQ(query("SELECT value FROM Keno_Desktop_Config WHERE Name = 'PrinterControl'").field("value").text(), "bat/");
    for (const auto &[name, program] : {std::pair{"DrawhallExe", "/PointOfSale/drawhall/drawhall"},
                                        std::pair{"TapedeckExe", "/Tapedeck/Tapedeck"}}) {
        const std::string value = query(std::string("SELECT value FROM Keno_Desktop_Config WHERE Name = '") + name + "'")
                                      .field("value")
                                      .text();
        EXPECT_EQ(value.substr(value.size() - std::string(program).size()), program) << value;
    }

    const platform::Recordset station =
        query("SELECT TerminalType, Active, IPAddress FROM keno_terminal_config WHERE GameLocation = 'EAST'");
    ASSERT_EQ(station.RecordCount(), 1);
    EXPECT_EQ(station.field("TerminalType").text(), core::kTerminalMaster);
    EXPECT_EQ(station.field("Active").text(), core::kActive);
    setenv("KENO_HOME", m_home.c_str(), 1);
    EXPECT_EQ(station.field("IPAddress").text(), core::stationAddress());
    unsetenv("KENO_HOME");

    // The password is printed once, with the log id, and stored only as its hash.
    std::smatch printed;
    ASSERT_TRUE(std::regex_search(run.output, printed, std::regex("log id ([0-9]+), password ([0-9]{8})")))
        << run.output;
    const platform::Recordset admin = query("SELECT * FROM keno_writer WHERE LogId = " + printed[1].str());
    ASSERT_EQ(admin.RecordCount(), 1);
    EXPECT_EQ(admin.field("SecurityLevel").integer(), core::kLevelAdministrator);
    EXPECT_EQ(admin.field("Active").text(), core::kActive);
    EXPECT_EQ(admin.field("TerminalNum").integer(), 0);
    EXPECT_TRUE(core::verifyPassword(admin.field("password").text(), printed[2].str()));
    EXPECT_EQ(query("SELECT * FROM keno_writer").RecordCount(), 1);
}

// An embedded site can sell at once: a straight wager type, the station's default, with a pay
// table row for every catch of 1 to 10 spots.
TEST_F(Kenosetup, GivesAnEmbeddedSiteADemoWagerTypeAndItsPayTables)
{
    const SetupRun run = runSetup("--home " + m_home.string() + " --location EAST");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const platform::Recordset type = query("SELECT * FROM keno_wager_type WHERE GameLocation = 'EAST'");
    ASSERT_EQ(type.RecordCount(), 1);
    EXPECT_EQ(type.field("WagerType").text(), "SK");
    EXPECT_EQ(type.field("Active").text(), "A");
    EXPECT_EQ(query("SELECT DefaultKenoType FROM keno_terminal_config").field(0).text(), "SK");
    EXPECT_EQ(query("SELECT * FROM keno_pay_table WHERE GameLocation = 'EAST' AND WagerType = 'SK'").RecordCount(),
              65); // 2 + 3 + ... + 11 catches
    struct Pay {
        int spots, caught, payout;
    };
    for (const Pay pay : {Pay{1, 1, 3}, Pay{1, 0, 0}, Pay{6, 6, 1600}, Pay{8, 4, 0}, Pay{10, 10, 100000}}) {
        const platform::Recordset row = query("SELECT PayoutPerUOM FROM keno_pay_table WHERE NumofSpotsPlayed = " +
                                              std::to_string(pay.spots) +
                                              " AND NumOfSpotsPosted = " + std::to_string(pay.caught));
        ASSERT_EQ(row.RecordCount(), 1) << pay.spots << "/" << pay.caught;
        EXPECT_EQ(vb::CDbl(row.field(0)), pay.payout) << pay.spots << "/" << pay.caught;
    }
    // Every table carries its expected returns: what the day-end roll-up totals comes back as the
    // share of the stakes the game returns, 67 % to 75 % on the demo set.
    EXPECT_DOUBLE_EQ(vb::CDbl(query("SELECT ExpectedReturn FROM keno_pay_table WHERE NumofSpotsPlayed = 1 "
                                    "AND NumOfSpotsPosted = 0").field(0)),
                     -0.75);
    const platform::Recordset returns = query("SELECT NumofSpotsPlayed, sum(ExpectedReturn) + 1 FROM keno_pay_table "
                                              "GROUP BY NumofSpotsPlayed ORDER BY NumofSpotsPlayed");
    ASSERT_EQ(returns.RecordCount(), 10);
    for (const auto &row : returns.rows()) {
        EXPECT_GT(vb::CDbl(row[1]), 0.665) << vb::CStr(row[0]);
        EXPECT_LT(vb::CDbl(row[1]), 0.755) << vb::CStr(row[0]);
    }
    // The first station's location is in the location register.
    EXPECT_EQ(query("SELECT LocationName FROM keno_terminal_location WHERE GameLocation = 'EAST'").field(0).text(),
              "EAST");
}

TEST_F(Kenosetup, LeavesAnExistingSiteAsItIs)
{
    ASSERT_EQ(runSetup("--home " + m_home.string()).exitCode, 0);
    const std::string ini = fileText(m_home / "BallBoard.ini");
    const SetupRun again = runSetup("--home " + m_home.string() + " --location OTHER");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.output.find("already set up"), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("password"), std::string::npos);
    EXPECT_EQ(fileText(m_home / "BallBoard.ini"), ini);
    EXPECT_EQ(query("SELECT * FROM keno_shift").RecordCount(), 1);
    EXPECT_EQ(query("SELECT * FROM keno_writer").RecordCount(), 1);
}

TEST_F(Kenosetup, RefusesBadArgumentsAndCreatesNothing)
{
    const std::string home = "--home " + m_home.string();
    const std::string server = " --server 10.0.0.9 --database keno --user keno";
    const std::string cases[] = {"",
                                 "--location EAST",
                                 home + " --location",
                                 home + " --location ../x",
                                 home + " --location 'A B'",
                                 home + " --location -x",
                                 home + " --colour red",
                                 home + " --group no-such-keno-group",
                                 home + " --dsn " + (m_root / "site.dsn").string() + server,
                                 home + " --server 10.0.0.9",
                                 home + " --port 5432",
                                 home + server + " --port 65536",
                                 home + server + " --port 5x",
                                 home + " --server 'h;Driver=x' --database keno --user keno",
                                 home + " --server 10.0.0.9 --database 'keno\nPassword=x' --user keno",
                                 home + " --component-port 0",
                                 home + " --component-port 70000",
                                 home + " --component-port",
                                 home + " --component-host ''",
                                 home + " --component-host 'h;x'",
                                 home + " --component-host 'h:1'"};
    for (const std::string &arguments : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(runSetup(arguments).exitCode, 2);
        EXPECT_FALSE(fs::exists(m_home));
    }
}

// The database server's certificate is made before the set-up, and with it the site's authority,
// which is named after the location the set-up is to be given.
TEST_F(Kenosetup, TheAuthorityMadeForTheDatabaseIsNamedAfterTheLocation)
{
    fs::create_directories(m_home);
    fs::permissions(m_home, fs::perms::owner_all, fs::perm_options::replace);
    const SetupRun run = runSetup("database-certificate --home " + m_home.string() + " --location hall1 --server 10.0.0.5");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string pem = fileText(m_home / "site-ca.pem");
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509 *authority = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(authority, nullptr);
    char subject[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(authority), NID_commonName, subject, sizeof subject);
    X509_free(authority);
    EXPECT_STREQ(subject, "HALL1 site certificate authority");
    EXPECT_EQ(runSetup("database-certificate --home " + (m_root / "other").string() + " --location -x --server "
                       "10.0.0.5").exitCode,
              2);
}

// A site set up by an earlier version, upgraded: what it holds that a new site would have otherwise is
// shown, and nothing of it changed; a site as the set-up makes it today shows nothing.
TEST_F(Kenosetup, CheckShowsWhatASiteHoldsThatTodaysSetUpWouldMakeOtherwise)
{
    ASSERT_EQ(runSetup("--home " + m_home.string() + " --location hall1").exitCode, 0);
    EXPECT_EQ(query("SELECT GameLocation FROM keno_game_config").field(std::size_t{0}).text(), "HALL1");
    const SetupRun fresh = runSetup("check --home " + m_home.string());
    EXPECT_EQ(fresh.exitCode, 0);
    EXPECT_EQ(fresh.output, "The site in " + m_home.string() + " has what today's set-up makes; nothing differs.\n");

    // The earlier version's ports, a key it did not write, and its day's files.
    const std::string ini = (m_home / "BallBoard.ini").string();
    std::string text = fileText(ini);
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"VCRPort=2\n", "VCRPort=1\n"},
                                   {"BallBlowerPort=4\n", "BallBlowerPort=3\n"},
                                   {"WriterVexaPort=3\n", ""}}) {
        ASSERT_NE(text.find(from), std::string::npos) << text;
        text.replace(text.find(from), from.size(), to);
    }
    std::ofstream(ini, std::ios::trunc) << text;
    for (const char *day : {"HALL11.txt", "HALL12.txt", "HALL1~3.txt", "MAIN7.txt"})
        std::ofstream(m_home / "translog" / day) << "a line\r\n";
    {
        core::ADOUtility ado; // the database at the day its files show
        ado.DSN("FILEDSN=" + (m_home / "dsn" / "KENO.DSN").string());
        ASSERT_FALSE(ado.ExecuteSQL("UPDATE keno_game_config SET TransLogNum = 3"));
    }
    const std::string translog = (m_home / "translog").string() + "/";

    const SetupRun upgraded = runSetup("check --home " + m_home.string());
    EXPECT_EQ(upgraded.exitCode, 0);
    EXPECT_EQ(upgraded.output,
              "[General] VCRPort=1; today's set-up writes VCRPort=2.\n"
              "[General] WriterVexaPort is not set; today's set-up writes WriterVexaPort=3.\n"
              "[General] BallBlowerPort=3; today's set-up writes BallBlowerPort=4.\n"
              "[General] CustomerDisplayPort and VCRPort name one port, 1: a port opened for one device is refused "
              "to the next. Give each device the port it is wired to.\n"
              "[General] VexaPort and BallBlowerPort name one port, 3: a port opened for one device is refused to "
              "the next. Give each device the port it is wired to.\n"
              "location HALL1: 2 day's files in " + translog + " keep the earlier naming (HALL11.txt to HALL12.txt) "
              "and keep it; its later days are HALL1~3.txt and on, its running report HALL1~.pdf.\n");
    EXPECT_EQ(fileText(ini), text);
    EXPECT_EQ(runSetup("check --home " + (m_root / "none").string()).exitCode, 1);
    EXPECT_FALSE(fs::exists(m_root / "none"));
}

// What a site set up by an earlier version lacks that its stations need: each is named with the command
// that mends it, and the check exits 3 while anything is lacking. A copy of one new site for each case.
TEST_F(Kenosetup, CheckNamesWhatAnOlderSiteLacksWithItsMendAndExitsNonZero)
{
    ASSERT_EQ(runSetup("--home " + m_home.string()).exitCode, 0);
    const fs::path site = m_root / "case";
    const auto write = [&](const fs::path &file, const std::string &text) {
        std::ofstream(site / file, std::ios::trunc) << text;
    };
    const auto sql = [&](const std::string &statement) {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=" + (site / "dsn" / "KENO.DSN").string());
        ado.ExecuteSQL(statement);
        // The next case's site is a new copy under the same name: no link to this one may serve it.
        core::closePooledConnections();
    };
    const auto shortLived = [&] {
        const platform::CertificateAndKey authority{fileText(site / "site-ca.pem"), fileText(site / "tls/site-ca.key")};
        const auto made = platform::makeServerCertificate(authority, {"127.0.0.1"}, 10);
        write("tls/kenohost.pem", made.certificate);
        write("tls/kenohost.key", made.key);
    };
    const auto servingAlone = [&] {
        ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 400 "
                               "-subj /CN=kenohost -addext extendedKeyUsage=serverAuth -keyout " +
                               (site / "tls/kenohost.key").string() + " -out " + (site / "tls/kenohost.pem").string() +
                               " 2>/dev/null")
                                  .c_str()),
                  0);
    };
    const std::string version = "V " + platform::programVersion() + "\n";
    const struct {
        const char *what;
        std::function<void()> change;
        std::string said; // empty: nothing is lacking
    } cases[] = {
        {"a database behind its day's files (a standby promoted without the last moments)",
         [&] {
             sql("UPDATE keno_game_config SET TransLogNum = 5");
             write("translog/MAIN6.txt", "");
         },
         "The site's database is older than the day's files of location MAIN (they show day 6, the database is at "
         "day 5)"},
        {"a master station without its certificate",
         [&] { fs::remove(site / "station.pem"); },
         "the station of " + site.string() + " has no certificate of its own (station.pem and station.key): "
         "kenohost refuses every call it makes: on the server, kenosetup station-certificate --home SITE-FOLDER "
         "--station N"},
        {"a station row the site's table has no certificate for",
         [&] { fs::remove(site / core::kStationCertificatesFile); },
         "station 1 (MAIN) has no certificate of the site: kenohost refuses every call it makes. Issue it: kenosetup "
         "station-certificate --home " + site.string() + " --station 1, and copy"},
        {"kenohost's certificate ending in 10 days", shortLived,
         "kenohost's certificate " + (site / "tls/kenohost.pem").string() + " ends on "},
        {"kenohost's certificate made for serving alone", servingAlone,
         "was made for serving alone, and the host calls the other site servers with it: kenosetup renew-certificate "
         "--home " + site.string() + ", then restart kenohost."},
        {"a writer logged on in the database only",
         [&] { sql("UPDATE keno_writer SET TerminalNum = 1"); },
         "writer 1 is logged on at station 1 (MAIN) in the database, but kenohost has not checked that log-on"},
        {"a writer's log-on kept by another version",
         [&] {
             sql("UPDATE keno_writer SET TerminalNum = 1");
             write(core::kPeopleSessionsFile, "V 1.0.0\nW 1 1 400 MAIN\n");
         },
         "writer 1 is logged on at station 1 (MAIN) in the database, but kenohost has not checked that log-on"},
        {"a writer's log-on kenohost checked",
         [&] {
             sql("UPDATE keno_writer SET TerminalNum = 1");
             write(core::kPeopleSessionsFile, version + "W 1 01 400 MAIN\n");
         },
         ""},
        {"a station's folder without its certificate",
         [&] {
             for (const char *serversAlone : {"tls", "keno.db", "station.pem", "station.key"})
                 fs::remove_all(site / serversAlone);
         },
         "the station of " + site.string() + " has no certificate of its own"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(site);
        fs::copy(m_home, site, fs::copy_options::recursive);
        c.change();
        const SetupRun run = runSetup("check --home " + site.string());
        if (c.said.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            continue;
        }
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("lacks 1 thing today's set-up makes"), std::string::npos) << run.output;
    }
}

// Whatever the umask, the site's folders are this account's alone, or open to reading by the
// station users' group when one is named; secrets and the data source are the owner's alone.
TEST_F(Kenosetup, GivesTheSiteExplicitModesWhateverTheUmask)
{
    const group *own = getgrgid(getgid());
    ASSERT_NE(own, nullptr);
    const struct {
        std::string group;
        unsigned folderMode;
    } cases[] = {{"", 0700}, {own->gr_name, 02750}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        const mode_t saved = umask(0);
        const SetupRun run = runSetup("--home " + m_home.string() + (c.group.empty() ? "" : " --group " + c.group));
        umask(saved);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const char *folder : {"", "dsn", "spool", "spool/TicketPrinter", "spool/Inkroller", "debug", "translog",
                                   "archive", "reports", "bat"}) {
            struct stat info {};
            ASSERT_EQ(stat((m_home / folder).c_str(), &info), 0) << folder;
            EXPECT_EQ(info.st_mode & 07777, c.folderMode) << folder;
            EXPECT_EQ(info.st_gid, getgid()) << folder;
        }
        for (const char *secret : {"BallBoard.ini", "dsn/KENO.DSN", "keno.db", "site-ca.pem", "tls/site-ca.key",
                                   "tls/kenohost.pem", "tls/kenohost.key"}) {
            struct stat info {};
            ASSERT_EQ(stat((m_home / secret).c_str(), &info), 0) << secret;
            EXPECT_EQ(info.st_mode & 07777, 0600u) << secret;
        }
        struct stat keys {};
        ASSERT_EQ(stat((m_home / "tls").c_str(), &keys), 0);
        EXPECT_EQ(keys.st_mode & 07777, 0700u); // the server's alone, whatever the stations' group
        fs::remove_all(m_home);
    }
}

// Run as the service's account is (sudo -u keno: no XDG_RUNTIME_DIR), the set-up leaves nothing in
// the temporary folder.
TEST_F(Kenosetup, RunWithoutARuntimeFolderLeavesNothingInTheTemporaryFolder)
{
    const fs::path temporary = m_root / "tmp";
    fs::create_directory(temporary);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temporary.c_str(), 1);
    const SetupRun run = runSetup("--home " + m_home.string());
    for (const auto &[name, value] : saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(temporary)) << fs::directory_iterator(temporary)->path();
    EXPECT_TRUE(fs::is_directory(m_home / "display" / "Primary")) << run.output; // the pictures were drawn
}

// The folders a set-up makes above the site folder are 0755 under any umask: one that others could
// write to would let them rename the site folder and put one of their own in its place.
TEST_F(Kenosetup, MakesTheMissingParentsOfTheSiteFolderClosedToOthersWhateverTheUmask)
{
    const fs::path site = m_home / "floor" / "site";
    const mode_t saved = umask(0);
    const SetupRun run = runSetup("--home " + site.string());
    umask(saved);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const fs::path &parent : {m_home, m_home / "floor"}) {
        struct stat info {};
        ASSERT_EQ(stat(parent.c_str(), &info), 0) << parent;
        EXPECT_EQ(info.st_mode & 07777, 0755u) << parent;
    }
}

// A data-source file that the set-up did not write names a database someone set up by hand: the
// set-up must not point the folder at a new embedded database instead.
TEST_F(Kenosetup, LeavesAForeignDataSourceFileAlone)
{
    const std::string foreign = "[ODBC]\nDriver=PostgreSQL Unicode\nServername=10.0.0.9\nDatabase=keno\n";
    for (const char *name : {"KENO.DSN", "keno.dsn"}) {
        SCOPED_TRACE(name);
        fs::create_directories(m_home / "dsn");
        std::ofstream(m_home / "dsn" / name) << foreign;
        const SetupRun run = runSetup("--home " + m_home.string());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(run.output.find("password"), std::string::npos) << run.output;
        EXPECT_EQ(fileText(m_home / "dsn" / name), foreign);
        EXPECT_FALSE(fs::exists(m_home / "keno.db"));
        EXPECT_FALSE(fs::exists(m_home / "BallBoard.ini"));
        fs::remove_all(m_home);
    }
}

// A set-up that fails part-way leaves nothing behind: no database, no data source, none of the
// folders it made (nor the missing parents of the site folder), so running it again starts clean.
TEST_F(Kenosetup, FailedSetupLeavesNothingBehind)
{
    const fs::path badSchema = m_root / "bad.sql";
    std::ofstream(badSchema) << "CREATE TABLE keno_shift (GameLocation TEXT);\nTHIS IS NOT SQL;\n";
    const fs::path home = m_root / "new" / "site";
    const SetupRun failed = runSetup("--home " + home.string() + " --schema " + badSchema.string());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output.find("password"), std::string::npos) << failed.output;
    EXPECT_FALSE(fs::exists(m_root / "new"));

    // A site folder that was there before stays, with what was in it; only the set-up's own go.
    fs::create_directories(m_home);
    std::ofstream(m_home / "notes.txt") << "the operator's\n";
    EXPECT_EQ(runSetup("--home " + m_home.string() + " --schema " + badSchema.string()).exitCode, 1);
    EXPECT_EQ(fileText(m_home / "notes.txt"), "the operator's\n");
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(m_home))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});

    EXPECT_EQ(runSetup("--home " + m_home.string()).exitCode, 0);
}

// The site folder's path goes into the data-source file as one line and into the connection string
// that names that file, and the SQLite driver reads no quoting there. A path it cannot hold is
// refused before anything is made: a line break made the database land outside the site; a ';'
// cut the file's name short, so that a folder named after another site's data-source file ran the
// schema in that site's database.
TEST_F(Kenosetup, RefusesASiteFolderTheDataSourceCannotHold)
{
    const fs::path other = m_root / "other";
    ASSERT_EQ(runSetup("--home " + other.string()).exitCode, 0);
    const auto otherRows = [&] {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=" + (other / "dsn" / "KENO.DSN").string());
        return ado.OpenClientRecordSet("SELECT count(*) FROM keno_writer").field(std::size_t{0}).integer()
            + 100 * ado.OpenClientRecordSet("SELECT count(*) FROM keno_shift").field(std::size_t{0}).integer();
    };
    const long long before = otherRows();

    const std::string folders[] = {(m_root / "line\nbreak").string(), (m_root / "semi;colon").string(),
                                   (other / "dsn" / "KENO.DSN;z").string(), (m_root / "brace{d}").string(),
                                   (m_root / "a=b").string()};
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder);
        // Passed without a shell, so that the line break reaches the program as it stands.
        const SetupRun run = runSetup("--home \"$KENO_SETUP_TEST_HOME\"", {{"KENO_SETUP_TEST_HOME", folder}});
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("cannot be named in a data-source file"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("password"), std::string::npos) << run.output;
        std::vector<std::string> entries;
        for (const auto &entry : fs::directory_iterator(m_root))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"other"});
        EXPECT_FALSE(fs::exists(other / "dsn" / "KENO.DSN;z"));
        EXPECT_EQ(otherRows(), before);
    }
}

// SQLite opens no database whose path is longer than 504 characters. A site folder too long for its
// database is refused before anything is made, with the limit, not with the engine's "unable to open
// database file"; the longest folder that fits makes a site that works.
TEST_F(Kenosetup, RefusesASiteFolderTooLongForItsDatabase)
{
    const auto folderOfLength = [&](std::size_t length) {
        fs::path folder = fs::canonical(m_root);
        while (folder.string().size() + 1 < length)
            folder /= std::string(std::min<std::size_t>(100, length - folder.string().size() - 1), 'd');
        return folder;
    };
    const fs::path tooLong = folderOfLength(497);
    ASSERT_EQ(tooLong.string().size(), 497u);
    const SetupRun refused = runSetup("--home " + tooLong.string());
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find("is at most 504 characters long: the site folder's path may be at most 496 "
                                  "characters"),
              std::string::npos)
        << refused.output;
    EXPECT_TRUE(fs::is_empty(m_root));

    m_home = folderOfLength(496);
    ASSERT_EQ(m_home.string().size(), 496u);
    const SetupRun made = runSetup("--home " + m_home.string());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(query("SELECT count(*) FROM keno_terminal_config").field(std::size_t{0}).integer(), 1);
}

// The component host's port goes into the settings and, with the host name the stations are to
// use, into the station row the set-up makes, so that no row needs rewriting by hand.
TEST_F(Kenosetup, NamesTheComponentHostWhereTheStationsReachIt)
{
    const SetupRun run =
        runSetup("--home " + m_home.string() + " --component-port 7601 --component-host keno-server.example");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string ini = fileText(m_home / "BallBoard.ini");
    EXPECT_NE(ini.find("\n[Components]\nAddress=127.0.0.1\nPort=7601\n"), std::string::npos) << ini;
    const platform::Recordset station = query("SELECT ProdMTSServer, DevMTSServer FROM keno_terminal_config");
    ASSERT_EQ(station.RecordCount(), 1);
    EXPECT_EQ(station.field("ProdMTSServer").text(), "keno-server.example:7601");
    EXPECT_EQ(station.field("DevMTSServer").text(), "keno-server.example:7601");

    // kenohost's certificate names it as the stations reach it, and as the master station does,
    // and is the site authority's.
    const std::string authority = fileText(m_home / "site-ca.pem");
    const std::string first = fileText(m_home / "tls/kenohost.pem");
    const auto named = platform::certificateNames(first);
    for (const char *name : {"keno-server.example", "127.0.0.1", "localhost"})
        EXPECT_NE(std::find(named.begin(), named.end(), name), named.end()) << name;
    EXPECT_TRUE(signedBy(first, authority));
    const auto state = platform::readCertificateState(first, fileText(m_home / "tls/kenohost.key"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->keyMatches);
    EXPECT_GT(state->notAfter, std::chrono::system_clock::now() + std::chrono::hours(24 * 700));

    // Renewed, with a further name: a new certificate and key from the same authority, naming what
    // the old one named too; the authority stays as the stations have it.
    const SetupRun renewal = runSetup("renew-certificate --home " + m_home.string() + " --component-host 10.0.0.9");
    ASSERT_EQ(renewal.exitCode, 0) << renewal.output;
    EXPECT_NE(renewal.output.find("is renewed until"), std::string::npos) << renewal.output;
    const std::string renewed = fileText(m_home / "tls/kenohost.pem");
    EXPECT_NE(renewed, first);
    EXPECT_TRUE(signedBy(renewed, authority));
    EXPECT_EQ(fileText(m_home / "site-ca.pem"), authority);
    auto renewedNames = platform::certificateNames(renewed);
    for (const auto &name : named)
        EXPECT_NE(std::find(renewedNames.begin(), renewedNames.end(), name), renewedNames.end()) << name;
    EXPECT_NE(std::find(renewedNames.begin(), renewedNames.end(), "10.0.0.9"), renewedNames.end());
    const auto renewedState = platform::readCertificateState(renewed, fileText(m_home / "tls/kenohost.key"));
    ASSERT_TRUE(renewedState);
    EXPECT_TRUE(renewedState->keyMatches);
    struct stat info {};
    ASSERT_EQ(stat((m_home / "tls/kenohost.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Renewed once the host no longer serves on an address: the address is dropped, the rest stays.
    const SetupRun dropping =
        runSetup("renew-certificate --home " + m_home.string() + " --drop-component-host 10.0.0.9");
    ASSERT_EQ(dropping.exitCode, 0) << dropping.output;
    const auto droppedNames = platform::certificateNames(fileText(m_home / "tls/kenohost.pem"));
    EXPECT_EQ(std::find(droppedNames.begin(), droppedNames.end(), "10.0.0.9"), droppedNames.end());
    for (const auto &name : named)
        EXPECT_NE(std::find(droppedNames.begin(), droppedNames.end(), name), droppedNames.end()) << name;
    const std::string afterDrop = fileText(m_home / "tls/kenohost.pem");

    // Without the authority's key there is nothing to renew with, and nothing changes.
    fs::remove(m_home / "tls/site-ca.key");
    const SetupRun refused = runSetup("renew-certificate --home " + m_home.string());
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot read " + (m_home / "tls/site-ca.key").string()), std::string::npos)
        << refused.output;
    EXPECT_EQ(fileText(m_home / "tls/kenohost.pem"), afterDrop);
}

// Stations set up side by side are each issued their certificate at once: every one of them stays in
// the site's table, none lost to another's rewrite of it.
TEST_F(Kenosetup, StationsIssuedTheirCertificatesAtOnceAreEachInTheTable)
{
    const SetupRun run = runSetup("--home " + m_home.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::future<SetupRun>> issuing;
    for (long station = 11; station <= 18; ++station)
        issuing.push_back(std::async(std::launch::async, [this, station] {
            return runSetup("station-certificate --home " + m_home.string() + " --station " + std::to_string(station));
        }));
    for (auto &issued : issuing) {
        const SetupRun done = issued.get();
        EXPECT_EQ(done.exitCode, 0) << done.output;
    }
    const auto held = core::readStationCertificates(m_home / core::kStationCertificatesFile);
    for (long station = 11; station <= 18; ++station) {
        ASSERT_EQ(held.count(station), 1u) << "station " << station;
        EXPECT_EQ(held.at(station), platform::certificateSerial(fileText(m_home / "stations" / std::to_string(station) / "station.pem")))
            << "station " << station;
    }
}

// Each station is issued a certificate of its own, and the site's table names the one the host takes
// from it: the set-up issues the master station's, a station issued another has its earlier one
// refused, and a revoked station has none.
TEST_F(Kenosetup, IssuesEachStationTheOneCertificateTheHostTakesFromIt)
{
    const SetupRun run = runSetup("--home " + m_home.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string authority = fileText(m_home / "site-ca.pem");
    const long master = query("SELECT TerminalNum FROM keno_terminal_config").field(std::size_t{0}).integer();
    const auto held = [this] { return core::readStationCertificates(m_home / core::kStationCertificatesFile); };
    const std::string masters = fileText(m_home / "station.pem");
    EXPECT_TRUE(signedBy(masters, authority));
    EXPECT_EQ(held(), (std::map<long, std::string>{{master, platform::certificateSerial(masters)}}));

    const std::string issue = "station-certificate --home " + m_home.string() + " --station 7";
    const fs::path folder = m_home / "stations" / "7";
    ASSERT_EQ(runSetup(issue).exitCode, 0);
    const std::string first = fileText(folder / "station.pem");
    EXPECT_TRUE(signedBy(first, authority));
    const auto state = platform::readCertificateState(first, fileText(folder / "station.key"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->keyMatches);
    for (const char *file : {"station.pem", "station.key"}) {
        struct stat info {};
        ASSERT_EQ(stat((folder / file).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << file;
    }

    const SetupRun again = runSetup(issue);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const std::string second = fileText(folder / "station.pem");
    EXPECT_NE(platform::certificateSerial(second), platform::certificateSerial(first));
    EXPECT_EQ(held().at(7), platform::certificateSerial(second));
    EXPECT_EQ(held().at(master), platform::certificateSerial(masters));

    ASSERT_EQ(runSetup(issue + " --revoke").exitCode, 0);
    EXPECT_EQ(held().count(7), 0u);
    EXPECT_EQ(held().count(master), 1u);

    for (const char *refused : {" --station 0", " --station 2x", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(runSetup("station-certificate --home " + m_home.string() + refused).exitCode, 2);
    }
}

} // namespace
