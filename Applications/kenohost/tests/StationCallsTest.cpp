#include "StationCalls.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/SiteCertificates.h>
#include <core/data/clsVCR.h>
#include <core/security/CryptAll.h>
#include <core/security/PasswordHash.h>
#include <core/KenoHome.h>
#include <core/rules/AdminShellLogOn.h>
#include <core/rules/DailyWagersServer.h>
#include <core/rules/ServerLogOn.h>
#include <core/rules/SiteClock.h>
#include <core/security/StationCertificates.h>
#include <core/security/WriterPasswords.h>
#include <administration/AdministrationServer.h>
#include <administration/BoardContent.h>
#include <balldraw/BallFrequency.h>
#include <engine/GameRecords.h>
#include <masterdata/MasterDataServer.h>
#include <testsupport/SiteTls.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

using platform::ComError;
using platform::Variant;
using platform::VariantList;

namespace {

const std::string kSiteKey = "station-calls-key";
constexpr long kMaster = 1;
constexpr long kWriter = 12;
constexpr long kOtherWriter = 13;
constexpr std::int64_t kOneCallGrantMs = 120000;

// A host that admits calls as kenohost does, serving only the log-on: a call let through is answered
// 429 (no such class), one refused 70 before its class is even looked for. The site's accounts:
// writers 5 and 6, managers 30 and 31 and administrator 40 of MAIN.
class StationCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host's site folder is the test database's (which removes it): a station retired through
        // the host loses its line in the site's table there.
        m_folder = core::iniFile().parent_path();
        fs::create_directories(m_folder / "tls");
        hold(kMaster);
        hold(kWriter);
        hold(kOtherWriter);
        core::setPasswordCostForTests(core::minimumPasswordCost());
        for (const auto &[id, password, level] : {std::tuple{5, "1111", 100}, std::tuple{6, "2222", 100},
                                                  std::tuple{30, "3030", 300}, std::tuple{31, "3131", 300},
                                                  std::tuple{40, "4040", 400}})
            m_database.exec("INSERT INTO keno_writer (LogId, password, UserName, SecurityLevel, Active, GameLocation) "
                            "VALUES (?, ?, ?, ?, 'A', 'MAIN')",
                            {id, core::hashPassword(password), "user" + std::to_string(id), level});
        // The stations' rows and the location's shift, in which their log-ons are recorded.
        for (const long station : {kMaster, kWriter, kOtherWriter})
            m_database.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, IPAddress) VALUES (?, 'MAIN', ?)",
                            {static_cast<std::int64_t>(station), "10.0.0." + std::to_string(station)});
        m_database.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
        // The accounts above were given their ids: a site's next account follows them, as it does
        // on a site whose accounts were all made by its screens.
        if (m_database.isPostgreSQL())
            m_database.exec("SELECT setval(pg_get_serial_sequence('keno_writer', 'logid'), MAX(LogId)) FROM keno_writer");
        platform::setTickSourceForTests([this] { return m_tickMs.load(); });
        m_people = std::make_shared<kenohost::PeopleSessions>(kOneCallGrantMs);
        core::registerStationLogOn(m_people);
        m_calls = std::make_shared<kenohost::StationCalls>(
            m_folder,
            [](long station, const std::string &location) { return station == kMaster && location == "MAIN"; },
            m_people, [this](long station, const std::string &location) {
                return m_database
                           .query("SELECT TerminalNum FROM keno_terminal_config WHERE GameLocation = ? AND TerminalNum = ?",
                                  {location, static_cast<std::int64_t>(station)})
                           .RecordCount() > 0;
            });
        platform::ComponentHostOptions options;
        options.siteKey = kSiteKey;
        testsupport::useSiteTls(options);
        options.admitCall = [calls = m_calls](const platform::PeerIdentity &caller, const std::string &progId,
                                              const std::string &member, const VariantList &args, const std::string &callId) {
            calls->admit(caller, progId, member, args, callId);
        };
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_port = m_host->start();
    }
    void TearDown() override
    {
        m_host.reset();
        platform::unregisterClass("Keno.StationLogOn");
        platform::unregisterClass("Keno.AdminShell");
        // Served by the test that runs a change through the host, whatever became of it.
        for (const char *served : {administration::kWriterAccountsProgId, administration::kConfigOptionsProgId,
                                   administration::kTerminalsProgId, "Inkroll.clsPrint"})
            platform::unregisterClass(served);
        platform::unregisterClass(core::kDailyWagersProgId);
        platform::setTickSourceForTests({});
        core::setPasswordCostForTests(std::nullopt);
        platform::setComponentSettings({});
    }

    fs::path stationTable() const { return m_folder / core::kStationCertificatesFile; }

    // The site's table holds the station's test certificate.
    void hold(long station)
    {
        auto table = core::readStationCertificates(stationTable());
        table[station] = testsupport::stationTls(station).serial;
        core::writeStationCertificates(stationTable(), table);
    }

    // These tests are of who the host believes, not of its speed: a handshake or an answer that a
    // loaded machine holds up (a sanitizer build among a whole run's tests) is waited for.
    static platform::ComponentSettings callerSettings()
    {
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        settings.callTimeout = std::chrono::seconds(20);
        settings.connectTimeout = std::chrono::seconds(20);
        return settings;
    }

    // Calls as the station given (0: as the site's server, -1: with no certificate at all) and
    // answers the error number the host raised.
    long numberOf(long station, const std::string &progId, const std::string &member, const VariantList &args,
                  std::string *text = nullptr)
    {
        platform::ComponentSettings settings = callerSettings();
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

    // Logs on at the station through the host as its log-on form does: the level, or the log-on's
    // code; row: what writing its row answered.
    // act: what an approval's box showed.
    long logOn(long station, const std::string &logId, const std::string &password, int purpose,
               std::string *row = nullptr, const std::string &location = "MAIN", const std::string &act = {})
    {
        platform::ComponentSettings settings = callerSettings();
        testsupport::useStationTls(settings, station);
        platform::setComponentSettings(settings);
        const core::LogOnAnswer answer = core::logOnAtServer("127.0.0.1:" + std::to_string(m_port), logId, password,
                                                             location, static_cast<std::int16_t>(purpose),
                                                             std::to_string(station), act);
        if (row)
            *row = answer.row;
        return answer.level;
    }
    // An approval's log-on at the station for what the approval box shows.
    long approvalFor(long station, const std::string &logId, const std::string &password, const std::string &act,
                     int purpose = core::kApprovalLogOnPurpose)
    {
        return logOn(station, logId, password, purpose, nullptr, "MAIN", act);
    }
    // A ticket of MAIN sold at the terminal by the writer, of one way at price for games, which has
    // won so far: its serial as printed.
    std::string sold(long terminal, long sequence, long writer, double price, int games, double won)
    {
        m_database.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, LogId, "
                        "TicketType) VALUES (?, ?, 'MAIN', ?, ?, 'S')",
                        {static_cast<std::int64_t>(terminal), static_cast<std::int64_t>(sequence),
                         static_cast<std::int64_t>(games), static_cast<std::int64_t>(writer)});
        m_database.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, Price, ValueOfTicket) "
                        "VALUES (?, ?, 'MAIN', ?, ?)",
                        {static_cast<std::int64_t>(terminal), static_cast<std::int64_t>(sequence), price, won});
        char serial[32];
        std::snprintf(serial, sizeof serial, "%04ld %06ld", terminal, sequence);
        return serial;
    }
    void atStation(long station, const std::function<void(const std::string &server)> &work)
    {
        platform::ComponentSettings settings = callerSettings();
        testsupport::useStationTls(settings, station);
        platform::setComponentSettings(settings);
        work("127.0.0.1:" + std::to_string(m_port));
    }

    testsupport::TestDatabase m_database;
    std::atomic<std::int64_t> m_tickMs{1000000}; // read by the host's worker
    fs::path m_folder;
    std::shared_ptr<kenohost::PeopleSessions> m_people;
    std::shared_ptr<kenohost::StationCalls> m_calls;
    std::unique_ptr<platform::ComponentHost> m_host;
    int m_port = 0;
};

constexpr long kAdmitted = 429;
constexpr long kDenied = 70;
const std::string kTickets = "Quillmark.clsTicketCreate";
const std::string kDraw = "prjDrumlink.clsDrumlink";
const std::string kDayEnd = "Purgewell.clsPurgewell";
const std::string kVCR = core::kVCRProgId;
const std::string kBallFrequency = balldraw::kBallFrequencyProgId;

VariantList voidArgs(const std::string &station)
{
    return {"ticket", "5", 1, station, "N", 0.0, 0.0, 0.0, "W", "MAIN"};
}

TEST_F(StationCallsTest, TakesTheStationFromItsCertificateNotFromTheArguments)
{
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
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

// An edit takes back the calculation of a verified game, a ticket's value and status with it: only
// the master station's engine asks for it, under an administrator whose log-on for the edit the host
// checked at the master station.
TEST_F(StationCallsTest, TheMastersEditIsWrittenOnlyForTheMasterUnderAnAdministratorCheckedThere)
{
    const auto edit = [](const std::string &location, const std::string &manager, const std::string &station) {
        return VariantList{location, manager, station, "", "999", "N"};
    };
    ASSERT_EQ(logOn(kWriter, "40", "4040", 1), 400);
    std::string text;
    EXPECT_EQ(numberOf(kWriter, engine::kGameRecordsProgId, "Edit", edit("MAIN", "40", "12"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: station 12 is not a master station of this location: only the master "
                    "station closes, draws, verifies and edits its games.");
    const struct {
        const char *what;
        long caller;
        VariantList args;
        long expected;
    } cases[] = {
        {"a writer naming the master", kWriter, edit("MAIN", "40", "1"), kDenied},
        {"a writer naming the master and no manager", kWriter, edit("MAIN", "", "1"), kDenied},
        {"the master with no administrator checked there", kMaster, edit("MAIN", "40", "1"), kDenied},
        {"the master naming a writer station", kMaster, edit("MAIN", "40", "12"), kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(c.caller, engine::kGameRecordsProgId, "Edit", c.args), c.expected);
    }
    ASSERT_EQ(logOn(kMaster, "30", "3030", 1), 300);
    EXPECT_EQ(numberOf(kMaster, engine::kGameRecordsProgId, "Edit", edit("MAIN", "30", "1")), kDenied)
        << "a manager below an administrator";
    ASSERT_EQ(logOn(kMaster, "40", "4040", 1), 400);
    EXPECT_EQ(numberOf(kMaster, engine::kGameRecordsProgId, "Edit", edit("MAIN", "40", "1")), kAdmitted);
    EXPECT_EQ(numberOf(kMaster, engine::kGameRecordsProgId, "Edit", edit("MAIN", "30", "1")), kDenied)
        << "another manager than the one checked";
    EXPECT_EQ(numberOf(kMaster, engine::kGameRecordsProgId, "Edit", edit("EAST", "40", "1")), kDenied)
        << "another location's game";
    EXPECT_EQ(numberOf(kWriter, engine::kGameRecordsProgId, "Edit", edit("MAIN", "40", "1")), kDenied)
        << "a writer while the administrator is checked at the master";
}

// The master station's draw (the game it opens, each ball and its log row, the engine state and its
// clear, the blower's fresh draw, the stamps that stop and start the open game's sale) is written by
// the host: only for a master station of the location the call names, whose certificate it is, with
// nobody logged on as in an automatic game.
TEST_F(StationCallsTest, TheMastersDrawIsWrittenOnlyForAMasterStationOfTheLocationItNames)
{
    const struct {
        const char *member;
        std::function<VariantList(const std::string &location, const std::string &station)> args;
    } members[] = {
        {"DrawBall", [](const std::string &l, const std::string &s) { return VariantList{3, l, "", s, 0, "N", "", 0}; }},
        {"Clear", [](const std::string &l, const std::string &) { return VariantList{l, false}; }},
        {"SetParam",
         [](const std::string &l, const std::string &s) {
             return VariantList{0, 0, 0, "", 0, 5, 0, 0, 1002, 1, l, s, "", 20, 999};
         }},
        {"pubInsertBallDrawString", [](const std::string &l, const std::string &s) { return VariantList{s, l}; }},
        {"InitGame", [](const std::string &l, const std::string &) { return VariantList{l}; }},
        {"ClearBlowerDraw", [](const std::string &l, const std::string &s) { return VariantList{l, s, "", 20, 999}; }},
        {"StopSellingOpenGame",
         [](const std::string &l, const std::string &) { return VariantList{l, "2026-12-16 10:00:00"}; }},
        {"SellOpenGameAgain", [](const std::string &l, const std::string &) { return VariantList{l}; }},
        {"StartGameClock", [](const std::string &l, const std::string &) { return VariantList{l, 300}; }},
    };
    for (const auto &m : members) {
        SCOPED_TRACE(m.member);
        const struct {
            const char *what;
            long caller;
            VariantList args;
            long expected;
        } cases[] = {
            {"the master, for its own location", kMaster, m.args("MAIN", "1"), kAdmitted},
            {"a writer's certificate naming the master", kWriter, m.args("MAIN", "1"), kDenied},
            {"a writer's certificate in its own name", kWriter, m.args("MAIN", "12"), kDenied},
            {"the master naming another location", kMaster, m.args("EAST", "1"), kDenied},
            {"no station's certificate", -1, m.args("MAIN", "1"), kDenied},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(numberOf(c.caller, engine::kGameRecordsProgId, m.member, c.args), c.expected);
        }
    }
    const auto numberOfDraw = [&](long caller, const std::string &station) {
        return numberOf(caller, engine::kGameRecordsProgId, "DrawBall", VariantList{3, "MAIN", "", station, 0, "N", "", 0});
    };
    EXPECT_EQ(numberOfDraw(kMaster, "12"), kDenied) << "the master naming a writer station";
    EXPECT_EQ(numberOfDraw(kMaster, ""), kAdmitted) << "a random draw names no station";
    std::string text;
    EXPECT_EQ(numberOf(kWriter, engine::kGameRecordsProgId, "SetParam",
                       VariantList{0, 0, 0, "", 0, 5, 0, 0, 7, 1, "MAIN", "12", "", 20, 999}, &text),
              kDenied);
    EXPECT_EQ(text, "Permission denied: station 12 is not a master station of this location: only the master "
                    "station closes, draws, verifies and edits its games.");
}

// The console's Initialize Ball Draw replaces every draw row of the location: only for the station's
// own location, under the manager holding the station's console whose password the host checked there.
TEST_F(StationCallsTest, TheConsolesResetOfTheDrawsIsTheManagersCheckedAtTheStationForItsOwnLocation)
{
    const auto reset = [](const std::string &location, const std::string &station, const std::string &manager) {
        return VariantList{location, station, manager};
    };
    const auto numberOfReset = [&](long caller, const VariantList &args, std::string *text = nullptr) {
        return numberOf(caller, engine::kGameRecordsProgId, "InitializeBallDraw", args, text);
    };
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    std::string text;
    EXPECT_EQ(numberOfReset(kWriter, reset("MAIN", "12", "5"), &text), kDenied) << "the writer logged on there";
    EXPECT_EQ(text, "Permission denied: no game manager's password was checked by the server at station 12: the "
                    "manager logs on at the station's console for it.");
    EXPECT_EQ(numberOfReset(kWriter, reset("MAIN", "12", "30"), &text), kDenied) << "a manager nobody logged on";
    // A manager's one-call log-on at a station nobody else holds: no location the station's people
    // logged on at to compare the call's with.
    ASSERT_EQ(logOn(kOtherWriter, "30", "3030", 3), 300);
    EXPECT_EQ(numberOfReset(kOtherWriter, reset("WEST", "13", "30")), kDenied) << "without the console";

    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    const struct {
        const char *what;
        long caller;
        VariantList args;
        long expected;
    } cases[] = {
        {"the console's own", kWriter, reset("MAIN", "12", "30"), kAdmitted},
        {"another location", kWriter, reset("WEST", "12", "30"), kDenied},
        {"another station named", kWriter, reset("MAIN", "13", "30"), kDenied},
        {"another manager named", kWriter, reset("MAIN", "12", "31"), kDenied},
        {"the writer named", kWriter, reset("MAIN", "12", "5"), kDenied},
        {"no manager named", kWriter, reset("MAIN", "12", ""), kDenied},
        {"another station's certificate", kOtherWriter, reset("MAIN", "13", "30"), kDenied},
        {"the master's certificate", kMaster, reset("MAIN", "1", "30"), kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOfReset(c.caller, c.args), c.expected);
    }
    EXPECT_EQ(numberOfReset(kWriter, reset("WEST", "12", "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names location WEST, but station 12 logged on at location MAIN "
                    "through the server.");
}

TEST_F(StationCallsTest, RefusesAStationWithoutItsCurrentCertificateAndSaysHowToGetOne)
{
    std::string text;
    EXPECT_EQ(numberOf(-1, kTickets, "GetGameNumber", {"MAIN"}, &text), kDenied);
    // The command names the host's own site folder, which an embedded site's is not /var/lib/keno.
    EXPECT_NE(text.find("kenosetup station-certificate --home " + m_folder.string() + " --station <its station "
                        "number>"),
              std::string::npos)
        << text;

    // Issued a new certificate, the station's old one is refused from the next call on.
    auto table = core::readStationCertificates(stationTable());
    table[kWriter] = "0BADC0DE";
    // The table is read again by its change time, which a file system may keep to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    core::writeStationCertificates(stationTable(), table);
    EXPECT_EQ(numberOf(kWriter, kTickets, "GetGameNumber", {"MAIN"}, &text), kDenied);
    EXPECT_NE(text.find("station 12 is not the one the site holds for it"), std::string::npos) << text;

    // Revoked: no line for the station at all.
    table.erase(kWriter);
    table.erase(kMaster);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    core::writeStationCertificates(stationTable(), table);
    EXPECT_EQ(numberOf(kMaster, kDraw, "GetLastBallCalled", {"MAIN", 5, 1}), kDenied);
}

// A station's new connection resumes its TLS session instead of showing its certificate again: the
// certificate the session was made with is held to the site's table on every call all the same, so
// one revoked since is refused on the resumed session.
TEST_F(StationCallsTest, ACertificateRevokedIsRefusedOnTheSessionItsStationResumes)
{
    EXPECT_EQ(numberOf(kWriter, kTickets, "GetGameNumber", {"MAIN"}), kAdmitted);
    auto table = core::readStationCertificates(stationTable());
    table.erase(kWriter);
    // The table is read again by its change time, which a file system may keep to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    core::writeStationCertificates(stationTable(), table);
    const auto resumedBefore = m_host->resumedHandshakes();
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kTickets, "GetGameNumber", {"MAIN"}, &text), kDenied); // on a new connection
    EXPECT_NE(text.find("it was revoked or replaced"), std::string::npos) << text;
    EXPECT_EQ(m_host->resumedHandshakes(), resumedBefore + 1);
}

// A big win's approval of the ticket (its serial as printed) as the station sends it, enciphered.
VariantList approval(const std::string &ticket, const std::string &manager)
{
    return {core::CryptAll().Encrypt(ticket, "MAIN"), manager, "12", 300, "MAIN"};
}

TEST_F(StationCallsTest, AManagersCallPassesOnlyWithThePasswordTheServerCheckedAtThatStation)
{
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const std::string t1 = sold(13, 1, 6, 1.0, 1, 4000.0);
    const std::string t2 = sold(13, 2, 6, 1.0, 1, 4000.0);
    const std::string winOfT1 = "the big win of ticket " + t1 + " for $4,000.00";
    const auto approve = [&](const std::string &ticket) {
        return numberOf(kWriter, kTickets, "gmauthorize_ticket", approval(ticket, "30"));
    };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kTickets, "gmauthorize_ticket", approval(t1, "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: manager 30 has no approval typed at station 12 for " + winOfT1 +
                        ": the manager types the password on the approval box that shows it.");
    EXPECT_EQ(approvalFor(kWriter, "30", "9999", winOfT1), -1);
    m_tickMs += 60000; // past the wait a wrong password earns
    EXPECT_EQ(approve(t1), kDenied);
    ASSERT_EQ(approvalFor(kOtherWriter, "30", "3030", winOfT1), 300);
    EXPECT_EQ(approve(t1), kDenied) << "checked at another station";

    // Checked for one approval: it passes once; the same text again without the call's identity is
    // another approval.
    ASSERT_EQ(approvalFor(kWriter, "030", "3030", winOfT1), 300);
    EXPECT_EQ(numberOf(kWriter, kTickets, "gmauthorize_ticket", approval(t1, " 30 ")), kAdmitted);
    EXPECT_EQ(numberOf(kWriter, kTickets, "gmauthorize_ticket", approval(t1, " 30 ")), kDenied);
    EXPECT_EQ(approve(t2), kDenied);
    ASSERT_EQ(approvalFor(kWriter, "30", "3030", "the big win of ticket " + t2 + " for $4,000.00"), 300);
    m_tickMs += kOneCallGrantMs + 1;
    EXPECT_EQ(approve(t2), kDenied) << "a grant past its life";

    // A writer is no manager, whether it names itself or logs on for the console.
    const VariantList dayEndBy5 = {"12", "5", "", "N", "MAIN"};
    EXPECT_EQ(numberOf(kWriter, kDayEnd, "EndOfDay", dayEndBy5), kDenied);
    ASSERT_EQ(logOn(kWriter, "5", "1111", 5), 100);
    EXPECT_EQ(numberOf(kWriter, kDayEnd, "EndOfDay", dayEndBy5), kDenied);
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_hand_ticket", {"6", "5", "900.00", "P", "N", "MAIN", "12"}),
              kDenied);

    // The console's manager acts until the console closes, and only as that manager.
    const struct {
        const char *what;
        std::string progId;
        std::string member;
        VariantList args;
    } consoleCalls[] = {
        {"a hand pay", kTickets, "write_hand_ticket", {"6", "30", "900.00", "P", "N", "MAIN", "12"}},
        {"a check", kTickets, "WriteCheck", {"700.00", "12", "6", "N", "MAIN", "30"}},
        {"an adjustment to another's drawer", kTickets, "WriteAdjustment", {"5", "FI", "12", "6", "N", "MAIN", "30"}},
        {"wagering off", kDayEnd, "Game_On_Off", {"MAIN", "Y", "12", "30", "N"}},
        {"the end of the shift", kDayEnd, "EndOfShift", {"12", "30", "", "N", "MAIN"}},
        {"the day end", kDayEnd, "EndOfDay", {"12", "30", "", "N", "MAIN"}},
        {"an unclaimed mark taken back", kDayEnd, "TakeBackUnclaimed", {"12", "30", "12", "7", "N", "MAIN"}},
    };
    const auto expectAll = [&](long expected) {
        for (const auto &c : consoleCalls) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(numberOf(kWriter, c.progId, c.member, c.args), expected);
        }
    };
    expectAll(kDenied);
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    expectAll(kAdmitted);
    EXPECT_EQ(numberOf(kWriter, kDayEnd, "EndOfShift", {"12", "6", "", "N", "MAIN"}), kDenied) << "another manager";
    EXPECT_EQ(numberOf(kOtherWriter, kDayEnd, "EndOfShift", {"13", "30", "", "N", "MAIN"}), kDenied);
    atStation(kWriter, [](const std::string &server) { core::managerLogOffAtServer(server); });
    expectAll(kDenied);
}

// Only the console's own log-on opens the console: a log-on for the game's verification, the draw's
// edit, the blower, the pay tables or the configuration passes no hand pay, void, check or wagering
// switch in the manager's name; an administrator's screen passes what only an administrator does.
TEST_F(StationCallsTest, OnlyTheConsolesOwnLogOnOpensTheConsole)
{
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const struct {
        const char *what;
        std::string progId;
        std::string member;
        VariantList args;
        bool administrators; // an administrator's screen passes it
    } calls[] = {
        {"a hand pay", kTickets, "write_hand_ticket", {"6", "40", "900.00", "P", "N", "MAIN", "12"}, false},
        {"a check", kTickets, "WriteCheck", {"700.00", "12", "5", "N", "MAIN", "40"}, false},
        {"another writer's void", kTickets, "void_ticket", {"t", "5", 1, "12", "N", 0.0, 0.0, 0.0, "W", "MAIN", "40"},
         false},
        {"wagering off", kDayEnd, "Game_On_Off", {"MAIN", "Y", "12", "40", "N"}, false},
        {"a pay table's row", "MasterData.clsPayTableModifications", "Update_PayTable",
         {"1", "3", "3", "45", "0", "0", "0", "0", "N", "MAIN", "12", "40", 20, 80, ""}, true},
    };
    const struct {
        int purpose;
        bool console;
        bool administrators;
    } purposes[] = {{1, false, true}, {2, false, false}, {4, false, true},  {6, false, true},
                    {7, false, true}, {8, false, true},  {5, true, true}};
    for (const auto &p : purposes) {
        ASSERT_EQ(logOn(kWriter, "40", "4040", p.purpose), 400);
        for (const auto &c : calls) {
            SCOPED_TRACE("purpose " + std::to_string(p.purpose) + ": " + c.what);
            const bool passes = c.member == "void_ticket" ? false
                                : c.administrators         ? p.administrators
                                                           : p.console;
            EXPECT_EQ(numberOf(kWriter, c.progId, c.member, c.args), passes ? kAdmitted : kDenied);
        }
        atStation(kWriter, [](const std::string &server) { core::managerLogOffAtServer(server); });
    }
}

// An approval's log-on is for the one approval the manager typed the password for: it passes no
// other member (a hand pay, wagering off, a pay table), and once spent it passes only that call sent
// again under its own identity after its answer was lost.
TEST_F(StationCallsTest, AnApprovalsLogOnPassesItsOneApprovalOnceAndItsResendByIdentityAlone)
{
    const platform::PeerIdentity station12{"10.0.0.12", kWriter, false, testsupport::stationTls(kWriter).serial};
    const auto admitted = [&](const std::string &progId, const std::string &member, const VariantList &args,
                              const std::string &callId) {
        try {
            m_calls->admit(station12, progId, member, args, callId);
            return kAdmitted;
        } catch (const ComError &error) {
            return error.number();
        }
    };
    const VariantList handPay = {"5", "30", "900.00", "HP", "N", "MAIN", "12"};
    const VariantList wageringOff = {"MAIN", "Y", "12", "30", "N"};
    VariantList payTable = {"1", "3", "3", "45", "0", "0", "0", "0", "N", "MAIN", "12", "40", 20, 80, ""};
    const struct {
        const char *what;
        const char *manager;
        const char *password;
        std::string progId;
        std::string member;
        VariantList args;
    } others[] = {
        {"a hand pay", "30", "3030", kTickets, "write_hand_ticket", handPay},
        {"wagering off", "30", "3030", kDayEnd, "Game_On_Off", wageringOff},
        {"a pay table's row", "40", "4040", "MasterData.clsPayTableModifications", "Update_PayTable", payTable},
    };
    const std::string t1 = sold(13, 1, 6, 1.0, 1, 4000.0);
    const std::string t2 = sold(13, 2, 6, 1.0, 1, 4000.0);
    const std::string winOfT1 = "the big win of ticket " + t1 + " for $4,000.00";
    for (const auto &c : others) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(approvalFor(kWriter, c.manager, c.password, winOfT1), 300);
        EXPECT_EQ(admitted(c.progId, c.member, c.args, "call-" + std::string(c.what)), kDenied);
    }

    ASSERT_EQ(approvalFor(kWriter, "30", "3030", winOfT1), 300);
    const struct {
        const char *what;
        std::string member;
        VariantList args;
        std::string callId;
        long expected;
    } cases[] = {
        {"another ticket's big win", "gmauthorize_ticket", approval(t2, "30"), "id-0", kDenied},
        {"the approval", "gmauthorize_ticket", approval(t1, "30"), "id-1", kAdmitted},
        {"the approval sent again under its identity", "gmauthorize_ticket", approval(t1, "30"), "id-1", kAdmitted},
        {"the same approval under another identity", "gmauthorize_ticket", approval(t1, "30"), "id-2", kDenied},
        {"the same approval without an identity", "gmauthorize_ticket", approval(t1, "30"), "", kDenied},
        {"another ticket under the approval's identity", "gmauthorize_ticket", approval(t2, "30"), "id-1",
         kDenied},
        {"a hand pay under the approval's identity", "write_hand_ticket", handPay, "id-1", kDenied},
        {"a hand pay", "write_hand_ticket", handPay, "id-3", kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(admitted(kTickets, c.member, c.args, c.callId), c.expected);
    }
}

// A void of another writer's ticket names the manager who approves it: it passes only under that
// manager's approval log-on at the station typed for that ticket's void as the box showed it, which
// it spends, and only for the writer logged on there. Its resend after a lost answer passes under its
// identity alone; nothing else spends the approval: not another ticket's void, not a big win.
TEST_F(StationCallsTest, AVoidNamingAManagerSpendsThatManagersApprovalOfItOnceForTheWriterLoggedOn)
{
    const platform::PeerIdentity station12{"10.0.0.12", kWriter, false, testsupport::stationTls(kWriter).serial};
    const auto admitted = [&](const std::string &member, const VariantList &args, const std::string &callId,
                              std::string *text = nullptr) {
        try {
            m_calls->admit(station12, kTickets, member, args, callId);
            return kAdmitted;
        } catch (const ComError &error) {
            if (text)
                *text = error.description();
            return error.number();
        }
    };
    const auto voidOf = [](const std::string &ticket, const std::string &writer, const std::string &manager) {
        return VariantList{core::CryptAll().Encrypt(ticket, "MAIN"), writer, 1, "12", "N", 0.0, 0.0, 0.0, "W",
                           "MAIN", manager};
    };
    // Writer 6's $1.00 ticket of 4 games is shown for its void; its $4,000.00 winner sold at 13 and
    // another of its tickets are not.
    const std::string shown = sold(12, 1, 6, 0.25, 4, 0.0);
    const std::string winner = sold(13, 2, 6, 1.0, 1, 4000.0);
    const std::string another = sold(12, 3, 6, 1.0, 1, 0.0);
    const std::string voidShown = "the void of ticket " + shown + " for $1.00";
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    std::string text;
    EXPECT_EQ(admitted("void_ticket", voidOf(shown, "5", "30"), "id-0", &text), kDenied);
    EXPECT_EQ(text, "Permission denied: manager 30 has no approval typed at station 12 for " + voidShown +
                        ": the manager types the password on the approval box that shows it.");

    std::string row;
    ASSERT_EQ(logOn(kWriter, "30", "3030", core::kApprovalLogOnPurpose, &row, "MAIN", voidShown), 300);
    EXPECT_EQ(m_database.query("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'LW' AND logid = 30")
                  .field(std::size_t{0})
                  .text(),
              "Authorize Big Win: " + voidShown)
        << "the row names the act approved";
    // Refused for its writer, a void spends nothing of the approval.
    EXPECT_EQ(admitted("void_ticket", voidOf(shown, "6", "30"), "id-1"), kDenied);
    const struct {
        const char *what;
        std::string member;
        VariantList args;
        std::string callId;
        long expected;
    } cases[] = {
        {"the writer's own void", "void_ticket", voidArgs("12"), "id-2", kAdmitted},
        {"a big win instead", "gmauthorize_ticket", approval(winner, "30"), "id-3", kDenied},
        {"the void of the winner instead", "void_ticket", voidOf(winner, "5", "30"), "id-3", kDenied},
        {"the void of another ticket instead", "void_ticket", voidOf(another, "5", "30"), "id-3", kDenied},
        {"a void naming another manager", "void_ticket", voidOf(shown, "5", "31"), "id-3", kDenied},
        {"the approved void", "void_ticket", voidOf(shown, "5", "30"), "id-4", kAdmitted},
        {"the approved void sent again under its identity", "void_ticket", voidOf(shown, "5", "30"), "id-4",
         kAdmitted},
        {"the same void under another identity", "void_ticket", voidOf(shown, "5", "30"), "id-5", kDenied},
        {"another ticket under the void's identity", "void_ticket", voidOf(another, "5", "30"), "id-4", kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(admitted(c.member, c.args, c.callId), c.expected);
    }
}

TEST_F(StationCallsTest, AWritersCallPassesOnlyFromTheStationTheServerLoggedTheWriterOnAt)
{
    const auto sale = [](const std::string &station, const std::string &writer) {
        return VariantList{1, "a", 1, "b", 1, "c", 1, station, "N", "MAIN", writer, 1};
    };
    const auto pay = [](const std::string &writer) {
        return VariantList{"ticket", writer, 1, "12", "N", "N", "MAIN", 0.0, "W"};
    };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "5"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names writer 5, but no writer is logged on at station 12 through "
                    "the server: log on at the station.");
    EXPECT_EQ(logOn(kWriter, "5", "2222", 0), -1);
    m_tickMs += 60000;
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "5")), kDenied) << "a wrong password";

    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const struct {
        const char *what;
        std::string member;
        VariantList args;
        long expected;
    } cases[] = {
        {"a sale by the writer logged on", "write_ticket", sale("12", "5"), kAdmitted},
        {"a sale naming another writer", "write_ticket", sale("12", "6"), kDenied},
        {"a void naming another writer", "void_ticket", {"ticket", "6", 1, "12", "N", 0.0, 0.0, 0.0, "W", "MAIN"},
         kDenied},
        {"a payment naming another writer", "paid_ticket", pay("6"), kDenied},
        {"a payment by the writer logged on", "paid_ticket", pay("5"), kAdmitted},
        {"a save naming another writer", "save_ticket", {1, "a", 1, "b", 1, "N", "MAIN", "12", "6"}, kDenied},
        {"a replay naming another writer", "replay_ticket", {"ticket", "N", "MAIN", "12", "6", "1"}, kDenied},
        {"a coupon naming another writer", "WriteCoupon", {"5", "12", "6", "N", "MAIN"}, kDenied},
        {"the writer's own coupon", "WriteAdjustment", {"-5", "CO", "12", "5", "N", "MAIN", "5"}, kAdmitted},
        {"a writer's coupon naming another as manager", "WriteAdjustment", {"-5", "CO", "12", "5", "N", "MAIN", "6"},
         kDenied},
        {"a recall for show", "recall_ticket", {"ticket", "MAIN"}, kAdmitted},
        {"a recall naming another writer", "recall_ticket", {"ticket", "MAIN", "Y", "N", "12", "6"}, kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(kWriter, kTickets, c.member, c.args), c.expected);
    }

    // Another writer's log-on elsewhere lets nothing through here; one here takes the station over.
    ASSERT_EQ(logOn(kOtherWriter, "6", "2222", 0), 100);
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "6")), kDenied);
    EXPECT_EQ(numberOf(kOtherWriter, kTickets, "write_ticket", sale("13", "6")), kAdmitted);
    std::string refusal;
    EXPECT_EQ(numberOf(kWriter, "Keno.StationLogOn", "LogOff", {"6", "MAIN", "12"}, &refusal), kDenied);
    EXPECT_EQ(refusal, "Permission denied: writer 6 is logged on at station 13, not at station 12: a writer is "
                       "logged off only at the station the writer is logged on at.");
    EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'LO'").integer(), 0);
    // Logged on at station 13, writer 6 is refused here until logged off there.
    std::string row;
    ASSERT_EQ(logOn(kWriter, "6", "2222", 0, &row), 100);
    EXPECT_EQ(row, "13");
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "6")), kDenied);
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "5")), kAdmitted);
    atStation(kOtherWriter, [](const std::string &server) { core::logOffAtServer(server, "6", "MAIN", "13"); });
    ASSERT_EQ(logOn(kWriter, "6", "2222", 0, &row), 100);
    EXPECT_EQ(row, "0");
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "5")), kDenied);
    atStation(kWriter, [](const std::string &server) { core::logOffAtServer(server, "6", "MAIN", "12"); });
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("12", "6")), kDenied);
}

// The rows of the log-on and log-off name the station of the certificate, and a password is checked
// only for the location of the station's own row: a writer's credentials for another location, or a
// call naming another station, are refused before anything is written.
TEST_F(StationCallsTest, ALogOnWritesItsRowsForTheCertificatesStationAtItsOwnLocationOnly)
{
    m_database.exec("INSERT INTO keno_writer (LogId, password, UserName, SecurityLevel, Active, GameLocation) "
                    "VALUES (7, ?, 'user7', 100, 'A', 'WEST')",
                    {core::hashPassword("7777")});
    m_database.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('WEST', 1)");
    // In the order written: the log has no key of its own, and nothing here changes a row.
    const std::string written = m_database.isPostgreSQL() ? "ctid" : "rowid";
    const auto rows = [this, &written] {
        std::string text;
        for (auto found = m_database.query("SELECT Trans_Type, TerminalNum, logid, GameLocation FROM keno_trans_log "
                                           "ORDER BY " + written);
             !found.eof(); found.MoveNext())
            text += vb::CStr(found.field(std::size_t{0})) + "|" + vb::CStr(found.field(std::size_t{1})) + "|" +
                    vb::CStr(found.field(std::size_t{2})) + "|" + vb::CStr(found.field(std::size_t{3})) + "\n";
        return text;
    };
    const auto terminalOf = [this](int logId) {
        return m_database.scalar("SELECT TerminalNum FROM keno_writer WHERE LogId = ?", {logId}).integer();
    };
    const struct {
        const char *what;
        VariantList args;
        const char *refusal;
    } refused[] = {
        {"a writer of another location", {"7", "7777", "WEST", 0, "12"},
         "Permission denied: station 12 has no row at location WEST: a station logs on and off only at its own "
         "location."},
        {"another station's log-on", {"5", "1111", "MAIN", 0, "13"},
         "Permission denied: the call names station 13, but it comes from station 12."},
        {"another station's log-off", VariantList{"5", "MAIN", "13"},
         "Permission denied: the call names station 13, but it comes from station 12."},
        {"a log-on of a purpose the log-on does not know", {"5", "1111", "MAIN", 10, "12"},
         "Permission denied: a log-on's purpose is one of 0 to 9, and station 12 sent 10 for id 5."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(numberOf(kWriter, "Keno.StationLogOn", c.args.size() == 3 ? "LogOff" : "LogOn", c.args, &text),
                  kDenied);
        EXPECT_EQ(text, c.refusal);
        EXPECT_EQ(rows(), "");
        EXPECT_FALSE(m_people->writerAt(kWriter));
    }

    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    EXPECT_EQ(rows(), "LI|12|5|MAIN\n");
    EXPECT_EQ(terminalOf(5), kWriter);
    // Every later call of the session names the location it logged on at.
    const auto sale = [](const std::string &location) {
        return VariantList{1, "a", 1, "b", 1, "c", 1, "12", "N", location, "5", 1};
    };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("WEST"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names location WEST, but station 12 logged on at location MAIN "
                    "through the server.");
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale("MAIN")), kAdmitted);

    // A wrong password's refusal is recorded with the station's own address.
    m_tickMs += 60000;
    EXPECT_EQ(logOn(kOtherWriter, "6", "9999", 0), -1);
    atStation(kWriter, [](const std::string &server) { EXPECT_EQ(core::logOffAtServer(server, "5", "MAIN", "12"), "0"); });
    EXPECT_EQ(rows(), "LI|12|5|MAIN\nLF|13|6|MAIN\nLO|12|5|MAIN\n");
    EXPECT_EQ(vb::CStr(m_database.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'LF'")),
              "Start Application IP Address = 10.0.0.13");
    EXPECT_EQ(terminalOf(5), 0);
    EXPECT_FALSE(m_people->writerAt(kWriter));
}

// The day end's log-out, from the master by the manager ending the day, logs every writer of the
// location off: each gets a log-out row at its own station, and a writer's call after it is refused.
TEST_F(StationCallsTest, TheDayEndLogsEveryWriterOffAndTheirCallsAreRefusedAfterIt)
{
    const auto sale = VariantList{1, "a", 1, "b", 1, "c", 1, "12", "N", "MAIN", "5", 1};
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale), kAdmitted);

    const struct {
        const char *what;
        long station;
        VariantList args;
    } refused[] = {
        {"without a manager's log-on at the master", kMaster, {"30", "MAIN", "1"}},
        {"from a writer station", kWriter, {"5", "MAIN", "12"}},
        {"for another location", kMaster, {"30", "WEST", "1"}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(c.station, "Keno.StationLogOn", "DayEndLogOff", c.args), kDenied);
        EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'LO'").integer(), 0);
        // The manager logs on at the master once the first refusal is seen.
        if (!m_people->writerAt(kMaster)) {
            ASSERT_EQ(logOn(kMaster, "30", "3030", 0), 300);
        }
    }
    EXPECT_EQ(numberOf(kMaster, "Keno.StationLogOn", "DayEndLogOff", {"30", "MAIN", "1"}), 0);

    std::string text;
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale, &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names writer 5, but no writer is logged on at station 12 through "
                    "the server: log on at the station.");
    EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_writer WHERE TerminalNum <> 0").integer(), 0);
    platform::Recordset loggedOut =
        m_database.query("SELECT TerminalNum, logid FROM keno_trans_log WHERE Trans_Type = 'LO' ORDER BY logid");
    ASSERT_EQ(loggedOut.RecordCount(), 2);
    EXPECT_EQ(loggedOut.field(std::size_t{0}).integer() * 100 + loggedOut.field(std::size_t{1}).integer(), 1205);
    loggedOut.MoveNext();
    EXPECT_EQ(loggedOut.field(std::size_t{0}).integer() * 100 + loggedOut.field(std::size_t{1}).integer(), 130);
    // The writer logs on again for the next day.
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    EXPECT_EQ(numberOf(kWriter, kTickets, "write_ticket", sale), kAdmitted);
}

TEST_F(StationCallsTest, AnIdWaitsAfterAWrongPasswordWhicheverStationAsks)
{
    EXPECT_EQ(logOn(kWriter, "30", "0000", 3), -1);
    try {
        logOn(kOtherWriter, "30", "3030", 3);
        ADD_FAILURE() << "checked at once";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), core::kLogOnTooSoon);
        EXPECT_EQ(error.description(), "Too many wrong passwords for id 30: try again in 1 second.");
    }
    m_tickMs += 1000;
    EXPECT_EQ(logOn(kOtherWriter, "30", "3030", 3), 300);
    EXPECT_EQ(logOn(kOtherWriter, "30", "0000", 3), -1);
    EXPECT_EQ(logOn(kOtherWriter, "5", "1111", 0), 100) << "another id waits for nothing";
}

// The Admin Shell's password is checked by the server for a station that shows its certificate,
// which learns only whether it matched; a wrong one makes the Admin Shell wait, whichever station
// tries next, and the writers' log-ons wait for nothing.
TEST_F(StationCallsTest, TheAdminShellsPasswordIsCheckedByTheServerAndAWrongOneMakesEveryStationWait)
{
    core::registerAdminShellLogOn(m_people);
    m_database.exec("DELETE FROM KENO_CTRL WHERE Name = 'PASSWORD'");
    m_database.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('PASSWORD', ?, '')",
                    {core::hashPassword("24681357")});
    const auto shellLogOn = [this](long station, const std::string &password) {
        std::int16_t answer = -99;
        atStation(station, [&](const std::string &server) { answer = core::adminShellLogOnAtServer(server, password); });
        return answer;
    };
    std::mutex loggedMutex; // written by the host's worker
    std::vector<std::string> logged;
    m_people->setLog([&](const std::string &line) {
        const std::lock_guard lock(loggedMutex);
        logged.push_back(line);
    });
    EXPECT_EQ(shellLogOn(kWriter, "24681357"), core::kShellPasswordRight);
    EXPECT_EQ(shellLogOn(kWriter, "24681358"), core::kShellPasswordWrong);
    {
        const std::lock_guard lock(loggedMutex);
        EXPECT_EQ(logged, std::vector<std::string>{"refused a wrong Admin Shell password from station 12 at 127.0.0.1"});
    }
    m_people->setLog({});
    try {
        shellLogOn(kOtherWriter, "24681357");
        ADD_FAILURE() << "checked at once";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), core::kLogOnTooSoon);
        EXPECT_EQ(error.description(), "Too many wrong Admin Shell passwords: try again in 1 second.");
    }
    EXPECT_EQ(logOn(kOtherWriter, "5", "1111", 0), 100) << "a writer's log-on waits for nothing";
    m_tickMs += 1000;
    EXPECT_EQ(shellLogOn(kOtherWriter, "24681357"), core::kShellPasswordRight);

    std::string text;
    EXPECT_EQ(numberOf(-1, "Keno.AdminShell", "LogOn", {"24681357"}, &text), kDenied) << text;
    m_database.exec("DELETE FROM KENO_CTRL WHERE Name = 'PASSWORD'");
    EXPECT_EQ(shellLogOn(kWriter, "24681357"), core::kShellPasswordMissing);
}

// The Admin Shell's right password opens a session of its station at the server, which each of its
// steps asks for: it ends once idle or open past the site's limits (15 minutes, 4 hours), or at its
// Quit; another station's Admin Shell is not opened by it.
TEST_F(StationCallsTest, TheAdminShellsSessionIsTheStationsAndEndsOnceIdleOldOrQuit)
{
    core::registerAdminShellLogOn(m_people);
    m_database.exec("DELETE FROM KENO_CTRL WHERE Name = 'PASSWORD'");
    m_database.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('PASSWORD', ?, '')",
                    {core::hashPassword("24681357")});
    // The session's limits are counted on the steady clock; the wall clock goes on with it.
    platform::TimePoint clock = platform::now();
    platform::setNowSourceForTests([&clock] { return clock; });
    const auto pass = [&](std::chrono::minutes time) {
        clock += time;
        m_tickMs += std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    };
    const auto shellLogOn = [this](long station) {
        std::int16_t answer = -99;
        atStation(station, [&](const std::string &server) { answer = core::adminShellLogOnAtServer(server, "24681357"); });
        return answer;
    };
    // The refusal's number and text; empty: the session is open.
    const auto session = [this](long station) {
        std::string refusal;
        atStation(station, [&](const std::string &server) {
            try {
                core::adminShellSessionAtServer(server);
            } catch (const ComError &error) {
                refusal = std::to_string(error.number()) + " " + error.description();
            }
        });
        return refusal;
    };
    const std::string ended = "70 Permission denied: the Admin Shell of station 12 is not logged on at the server (it "
                              "was quit, or idle or open longer than the site allows): log on to the Admin Shell again.";
    EXPECT_EQ(session(kWriter), ended) << "before its log-on";
    ASSERT_EQ(shellLogOn(kWriter), core::kShellPasswordRight);
    EXPECT_EQ(session(kWriter), "");
    EXPECT_NE(session(kOtherWriter), "") << "another station's";

    for (int step = 0; step < 3; ++step) {
        pass(std::chrono::minutes(14));
        EXPECT_EQ(session(kWriter), "") << "used within its idle limit, step " << step;
    }
    pass(std::chrono::minutes(16));
    EXPECT_EQ(session(kWriter), ended) << "idle past its limit";

    ASSERT_EQ(shellLogOn(kWriter), core::kShellPasswordRight);
    for (int step = 0; step < 17; ++step) {
        pass(std::chrono::minutes(14));
        ASSERT_EQ(session(kWriter), "") << "step " << step;
    }
    pass(std::chrono::minutes(14));
    EXPECT_EQ(session(kWriter), ended) << "open past its life however busy";

    // Ended by its Quit.
    ASSERT_EQ(shellLogOn(kWriter), core::kShellPasswordRight);
    atStation(kWriter, [](const std::string &server) { core::adminShellLogOffAtServer(server); });
    EXPECT_EQ(session(kWriter), ended) << "quit";
    platform::setNowSourceForTests({});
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

const std::string kAccounts = "Administration.clsWriterModifications";
const std::string kOptions = "Administration.clsConfigOptions";
const std::string kPayTables = "MasterData.clsPayTableModifications";
const std::string kLogOn = "Keno.StationLogOn";
const std::string kTerminals = "Administration.clsTerminalConfig";
const std::string kWagerTypes = "MasterData.clsWagerType";

// The changes of the console and its secured screens, each as its screen sends it: the station and
// the manager it names, and the level the console's log-on must have given that manager.
struct ConsoleChange {
    const char *what;
    std::string progId;
    std::string member;
    std::function<VariantList(const std::string &station, const std::string &manager)> args;
    int level;
    bool namesManager = true; // false: it acts for whoever holds the console
    // A new station or one made the master: it passes only under an administrator's approval typed
    // for it, never under the console's log-on.
    bool administratorsApproval = false;
};

std::vector<ConsoleChange> consoleChanges()
{
    return {
        {"a writer's account added", kAccounts, "create_Writer",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"2468", "ANN", "B", "SMITH", "200", "asmith", "N", "MAIN", station, manager, "A", ""};
         },
         300},
        {"a game manager's account added", kAccounts, "create_Writer",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"246802", "ANN", "B", "SMITH", "300", "asmith", "N", "MAIN", station, manager, "A", ""};
         },
         400},
        {"a writer's account changed", kAccounts, "Update_writer",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"6", "", "ANN", "B", "SMITH", "200", "asmith", "N", "MAIN", station, manager, "A", ""};
         },
         300},
        {"an account changed to a game manager's", kAccounts, "Update_writer",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"6", "", "ANN", "B", "SMITH", "300", "asmith", "N", "MAIN", station, manager, "A", ""};
         },
         400},
        {"an account deleted", kAccounts, "delete_writer",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"6", "MAIN", station, manager};
         },
         300},
        {"wagering off", kOptions, "Game_On_Off",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"MAIN", "Y", station, manager, "", "N"};
         },
         300},
        {"the automation", kOptions, "update_ConfigOptions_Game_Manager",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"0", "0", "300", "0", "MAIN", station, manager, "N", ""};
         },
         300},
        {"the configuration options", kOptions, "Update_ConfigOptions",
         [](const std::string &station, const std::string &manager) {
             VariantList args(39, Variant(std::string()));
             args[33] = "MAIN";
             args[34] = station;
             args[35] = manager;
             return args;
         },
         400},
        {"a pay table's row added", kPayTables, "create_PayTable",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"1", "3", "3", "40", "0", "0", "0", "0", "N", "MAIN", station, manager, 20, 80, ""};
         },
         400},
        {"a pay table's row changed", kPayTables, "Update_PayTable",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"1", "3", "3", "45", "0", "0", "0", "0", "N", "MAIN", station, manager, 20, 80, ""};
         },
         400},
        {"a station row added", kTerminals, "create_terminal",
         [](const std::string &station, const std::string &manager) {
             VariantList args(37, Variant(std::string()));
             args[4] = "M";
             args[14] = "MAIN";
             args[32] = manager;
             args[33] = station;
             return args;
         },
         400, true, true},
        {"a station made the master", kTerminals, "Update_terminal",
         [](const std::string &station, const std::string &manager) {
             VariantList args(38, Variant(std::string()));
             args[4] = "M";
             args[13] = "12";
             args[15] = "MAIN";
             args[33] = manager;
             args[34] = station;
             return args;
         },
         400, true, true},
        {"a station row retired", kTerminals, "delete_terminal",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"1", "MAIN", manager, station};
         },
         400, true, true},
        {"a wager type added", kWagerTypes, "create_WagerType",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"ZZ", "NEW", "A", "0", "1", "", "N", "1", "0", "MAIN", station, manager};
         },
         400},
        {"a wager type's price changed", kWagerTypes, "Update_WagerType",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"SK", "STRAIGHT", "A", "0", "1", "", "N", "0.01", "0", "MAIN", station, manager};
         },
         400},
        {"a wager type deleted", kWagerTypes, "delete_WagerType",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"SK", "MAIN", station, manager};
         },
         400},
        {"a pay table deleted", kPayTables, "delete_PayTable",
         [](const std::string &station, const std::string &manager) {
             return VariantList{"1", "3", "MAIN", station, manager};
         },
         400},
    };
}

TEST_F(StationCallsTest, AccountsOptionsAndPayTablesChangeOnlyUnderAManagerTheServerCheckedThere)
{
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const auto expectEach = [&](const char *who, const std::string &station, const std::string &manager,
                                const std::function<long(const ConsoleChange &)> &expected) {
        for (const auto &change : consoleChanges()) {
            SCOPED_TRACE(std::string(who) + ": " + change.what);
            EXPECT_EQ(numberOf(kWriter, change.progId, change.member, change.args(station, manager)),
                      expected(change));
        }
    };
    const auto denied = [](const ConsoleChange &) { return kDenied; };
    expectEach("a writer naming a manager nobody logged on", "12", "30", denied);
    expectEach("a writer in its own name", "12", "5", denied);
    expectEach("a writer naming the administrator", "12", "40", denied);

    // The manager's console opened at another station lets nothing through here, nor does a call
    // from here naming that station.
    ASSERT_EQ(logOn(kOtherWriter, "30", "3030", 5), 300);
    expectEach("the manager's console at another station", "12", "30", denied);
    expectEach("naming the station of the manager's console", "13", "30", denied);

    // The console's manager changes what the console does itself, not what only an administrator's
    // log-on opens.
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    expectEach("the console's manager", "12", "30",
               [](const ConsoleChange &c) { return c.level <= 300 ? kAdmitted : kDenied; });
    const auto forTheConsole = [](const ConsoleChange &c) { return c.namesManager ? kDenied : kAdmitted; };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kAccounts, "create_Writer", consoleChanges()[1].args("12", "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: an account of level 300 is given only by a manager of a higher level whose "
                    "password the server checked at station 12, and manager 30 is not one.");
    expectEach("the console's manager naming the administrator", "12", "40", forTheConsole);
    ASSERT_EQ(logOn(kWriter, "40", "4040", 6), 400);
    // The pay tables' log-on opens the administrator's screens, not the console: the console stays
    // its manager's.
    expectEach("the administrator of the pay tables' log-on", "12", "40", [](const ConsoleChange &c) {
        const bool administrators = c.progId == kPayTables || c.progId == kWagerTypes || c.member == "Update_ConfigOptions";
        return administrators || !c.namesManager ? kAdmitted : kDenied;
    });
    expectEach("the console's manager beside the administrator", "12", "30",
               [](const ConsoleChange &c) { return c.level <= 300 ? kAdmitted : kDenied; });
    atStation(kWriter, [](const std::string &server) { core::managerLogOffAtServer(server); });
    expectEach("the administrator after the console closed", "12", "40", denied);
}

// Which station is the master, a station's type, its random-number draw and the ball blower as the
// location's draw source change only under an administrator's password typed for that one change at
// the station: not under the console's log-on, a big win's approval or a manager's; the approval is
// spent by its change, and passes it again only sent anew under its identity. What changes none of
// these stays the console's.
TEST_F(StationCallsTest, TheMasterAStationsTypeOrTheDrawsSourceChangeOnlyUnderAnAdministratorsApprovalOnce)
{
    m_database.exec("UPDATE keno_terminal_config SET TerminalType = 'W', rng = '2', Active = 'A' WHERE TerminalNum = 12");
    m_database.exec("UPDATE keno_terminal_config SET TerminalType = 'M', rng = '2', Active = 'A' WHERE TerminalNum = 1");
    m_database.exec("INSERT INTO keno_game_config (GameLocation, AutoGame) VALUES ('MAIN', '2')");
    const platform::PeerIdentity station12{"10.0.0.12", kWriter, false, testsupport::stationTls(kWriter).serial};
    const auto admitted = [&](const std::string &progId, const std::string &member, const VariantList &args,
                              const std::string &callId, std::string *text = nullptr) {
        try {
            m_calls->admit(station12, progId, member, args, callId);
            return kAdmitted;
        } catch (const ComError &error) {
            if (text)
                *text = error.description();
            return error.number();
        }
    };
    // The row of station 12 (or 1, the master) as the terminal screen saves it.
    const auto stationAs = [](long station, const std::string &type, const std::string &rng,
                              const std::string &manager, const std::string &active = "A",
                              const std::string &host = "") {
        VariantList args(38, Variant(std::string()));
        args[0] = "10.0.0." + std::to_string(station);
        args[4] = type;
        args[9] = active;
        args[11] = rng;
        args[13] = std::to_string(station);
        args[15] = "MAIN";
        args[24] = host;
        args[33] = manager;
        args[34] = "12";
        return args;
    };
    const auto station12As = [&](const std::string &type, const std::string &rng, const std::string &manager) {
        return stationAs(12, type, rng, manager);
    };
    const auto newStation = [](const std::string &manager) {
        VariantList args(37, Variant(std::string()));
        args[4] = "W";
        args[14] = "MAIN";
        args[32] = manager;
        args[33] = "12";
        return args;
    };
    const auto automation = [](const std::string &blower, const std::string &manager) {
        return VariantList{"0", "0", "300", blower, "MAIN", "12", manager, "N", ""};
    };
    const struct {
        const char *what;
        std::string progId;
        std::string member;
        VariantList args;
        std::string shown; // on the approval box
    } changes[] = {
        {"the station made the master", kTerminals, "Update_terminal", station12As("M", "2", "40"),
         "station 12: TerminalType from W to M"},
        {"its random-number draw switched on", kTerminals, "Update_terminal", station12As("W", "1", "40"),
         "station 12: rng from 2 to 1"},
        {"the station deactivated", kTerminals, "Update_terminal", stationAs(12, "W", "2", "40", "N"),
         "station 12: Active from A to N"},
        {"the master's host name changed", kTerminals, "Update_terminal", stationAs(1, "M", "2", "40", "A", "m1"),
         "station 1: HostName from none to m1"},
        {"a station retired", kTerminals, "delete_terminal", VariantList{"13", "MAIN", "40", "12"},
         "station 13: retired"},
        {"a station added", kTerminals, "create_terminal", newStation("40"), "a new station: the type from no row to W"},
        {"the blower made the draw's source", kOptions, "update_ConfigOptions_Game_Manager", automation("1", "40"),
         "location MAIN: the ball blower as the draw's source from off to on"},
    };

    // The administrator's console, and a big win's approval by the administrator, pass none of them.
    ASSERT_EQ(logOn(kWriter, "40", "4040", 5), 400);
    EXPECT_EQ(admitted(kTerminals, "Update_terminal", station12As("W", "2", "40"), "same"), kAdmitted)
        << "a change of neither the type nor the draw";
    EXPECT_EQ(admitted(kOptions, "update_ConfigOptions_Game_Manager", automation("2", "40"), "same"), kAdmitted)
        << "the automation without the blower switched";
    ASSERT_EQ(logOn(kWriter, "40", "4040", 3), 400);
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(admitted(c.progId, c.member, c.args, std::string("console-") + c.what), kDenied);
    }
    std::string text;
    EXPECT_EQ(admitted(kTerminals, "Update_terminal", station12As("M", "2", "40"), "x", &text), kDenied);
    EXPECT_EQ(text, "Permission denied: an administrator's change (station 12: TerminalType from W to M) is made only "
                    "under an administrator whose password the server checked at station 12 for it (the approval's "
                    "log-on, spent by the one change), and manager 40 has no such approval: the administrator types "
                    "the password again for the change.");
    // A game manager's password is refused for the approval, and grants nothing.
    std::string row;
    EXPECT_EQ(logOn(kWriter, "30", "3030", core::kAdministratorApprovalPurpose, &row), 300);
    EXPECT_EQ(admitted(kTerminals, "Update_terminal", station12As("M", "2", "30"), "by-30"), kDenied);

    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        // Typed for another station's change, the approval passes none of this one.
        ASSERT_EQ(approvalFor(kWriter, "40", "4040", "station 13: rng from 1 to 2",
                              core::kAdministratorApprovalPurpose),
                  400);
        EXPECT_EQ(admitted(c.progId, c.member, c.args, std::string("other-") + c.what), kDenied);
        ASSERT_EQ(approvalFor(kWriter, "40", "4040", c.shown, core::kAdministratorApprovalPurpose), 400);
        const std::string id = std::string("approved-") + c.what;
        VariantList namingAnother = c.args;
        for (auto &argument : namingAnother)
            if (argument.type() == Variant::Type::Text && argument.text() == "40")
                argument = std::string("30");
        EXPECT_EQ(admitted(c.progId, c.member, namingAnother, id + "-30"), kDenied) << "naming another manager";
        EXPECT_EQ(admitted(c.progId, c.member, c.args, id), kAdmitted);
        EXPECT_EQ(admitted(c.progId, c.member, c.args, id), kAdmitted) << "sent again under its identity";
        EXPECT_EQ(admitted(c.progId, c.member, c.args, id + "-again"), kDenied) << "the approval spent";
        EXPECT_EQ(admitted(c.progId, c.member, c.args, ""), kDenied) << "without an identity";
    }
    atStation(kWriter, [](const std::string &server) { core::managerLogOffAtServer(server); });
    const std::string win = sold(13, 1, 6, 1.0, 1, 4000.0);
    ASSERT_EQ(approvalFor(kWriter, "40", "4040", "the big win of ticket " + win + " for $4,000.00",
                          core::kAdministratorApprovalPurpose),
              400);
    EXPECT_EQ(admitted(kTickets, "gmauthorize_ticket", approval(win, "40"), "win"), kDenied)
        << "the administrator's approval is not a big win's";
    ASSERT_EQ(approvalFor(kWriter, "40", "4040", changes[0].shown, core::kAdministratorApprovalPurpose), 400);
    m_tickMs += kOneCallGrantMs + 1;
    EXPECT_EQ(admitted(kTerminals, "Update_terminal", station12As("M", "2", "40"), "late"), kDenied)
        << "the approval's life is over";
}

// A new password has at least the digits the site sets for the account's level, whatever the
// station let through: 6 for a manager, 4 for a writer unless the site says otherwise.
TEST_F(StationCallsTest, ANewPasswordHasTheDigitsTheSiteSetsForTheAccountsLevel)
{
    const struct {
        const char *what;
        const char *id;
        const char *old;
        const char *fresh;
        long refused; // 0: changed
    } cases[] = {
        {"a writer's of one digit", "5", "1111", "1", core::kPasswordTooShort},
        {"a writer's of three digits", "5", "1111", "123", core::kPasswordTooShort},
        {"a writer's of four digits", "5", "1111", "1234", 0},
        {"a manager's of four digits", "30", "3030", "3131", core::kPasswordTooShort},
        {"a manager's of six digits", "30", "3030", "303030", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(logOn(kWriter, c.id, c.old, 0), 100);
        std::string text;
        EXPECT_EQ(numberOf(kWriter, kLogOn, "ChangePassword", {c.id, c.old, c.fresh, c.fresh, "MAIN", "12"}, &text),
                  c.refused);
        EXPECT_EQ(core::accountsWithPassword(c.id, c.fresh, "MAIN").RecordCount(), c.refused ? 0 : 1) << text;
        if (c.refused)
            EXPECT_NE(text.find("The new password must have at least"), std::string::npos) << text;
        else // back as it was, for the next case
            m_database.exec("UPDATE keno_writer SET password = ? WHERE LogId = ?",
                            {core::hashPassword(c.old), std::stoi(c.id)});
    }
}

// The account screens give a password the same least digits, whatever the screen let through: an
// account is not made or given a short password past the rule a password change keeps.
TEST_F(StationCallsTest, AnAccountsScreenGivesAPasswordTheDigitsTheSiteSetsForTheLevelGiven)
{
    const auto created = [](const std::string &password, const std::string &level) {
        return VariantList{password, "ANN", "B", "SMITH", level, "asmith", "N", "MAIN", "12", "40", "A", ""};
    };
    const auto updated = [](const std::string &password, const std::string &level) {
        return VariantList{"6", password, "ANN", "B", "SMITH", level, "asmith", "N", "MAIN", "12", "40", "A", ""};
    };
    const struct {
        const char *what;
        std::string member;
        VariantList args;
        long expected;
    } cases[] = {
        {"a writer added with three digits", "create_Writer", created("123", "200"), core::kPasswordTooShort},
        {"a writer added with none", "create_Writer", created("", "200"), core::kPasswordTooShort},
        {"a writer added with four digits", "create_Writer", created("1234", "200"), kAdmitted},
        {"a manager added with five digits", "create_Writer", created("12345", "300"), core::kPasswordTooShort},
        {"a manager added with six digits", "create_Writer", created("123456", "300"), kAdmitted},
        {"a writer given three digits", "Update_writer", updated(" 123 ", "200"), core::kPasswordTooShort},
        {"a writer made a manager with four digits", "Update_writer", updated("1234", "300"), core::kPasswordTooShort},
        {"a writer made a manager with six digits", "Update_writer", updated("123456", "300"), kAdmitted},
        {"a writer made a manager keeping the password", "Update_writer", updated("", "300"), kAdmitted},
    };
    ASSERT_EQ(logOn(kWriter, "40", "4040", core::kConsoleLogOnPurpose), 400);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(numberOf(kWriter, kAccounts, c.member, c.args, &text), c.expected) << text;
        if (c.expected == core::kPasswordTooShort) {
            EXPECT_NE(text.find("The new password must have at least"), std::string::npos) << text;
        }
    }
}

TEST_F(StationCallsTest, AWriterChangesOnlyThePasswordOfTheWriterLoggedOnThere)
{
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const auto change = [](const std::string &id, const std::string &old) {
        return VariantList{id, old, "5555", "5555", "MAIN", "12"};
    };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kLogOn, "ChangePassword", change("6", "2222"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names writer 6, but writer 5 is logged on at station 12 through "
                    "the server: log on at the station.");
    EXPECT_EQ(numberOf(kOtherWriter, kLogOn, "ChangePassword", change("5", "1111")), kDenied);
    EXPECT_EQ(core::accountsWithPassword("6", "2222", "MAIN").RecordCount(), 1);
    EXPECT_EQ(core::accountsWithPassword("5", "1111", "MAIN").RecordCount(), 1);

    long answer = -99;
    atStation(kWriter, [&](const std::string &server) {
        answer = core::changePasswordAtServer(server, "5", "1111", "5555", "5555", "MAIN", "12");
    });
    EXPECT_EQ(answer, core::kPasswordChanged);
    EXPECT_EQ(core::accountsWithPassword("5", "5555", "MAIN").RecordCount(), 1);
    EXPECT_EQ(core::accountsWithPassword("5", "1111", "MAIN").RecordCount(), 0);

    // A wrong old password counts as a wrong password of the log-on: the id waits before the next.
    atStation(kWriter, [&](const std::string &server) {
        answer = core::changePasswordAtServer(server, "5", "1111", "6666", "6666", "MAIN", "12");
    });
    EXPECT_EQ(answer, core::kPasswordOldRefused);
    EXPECT_EQ(logOn(kOtherWriter, "6", "2222", 0), 100) << "another id waits for nothing";
    try {
        logOn(kWriter, "5", "5555", 0);
        ADD_FAILURE() << "checked at once";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), core::kLogOnTooSoon);
    }
}

TEST_F(StationCallsTest, AManagerChangesOrDeletesOnlyAccountsBelowTheManagersOwnLevel)
{
    const auto change = [](const std::string &account, const std::string &password, const std::string &level,
                           const std::string &manager) {
        return VariantList{account, password, "ANN", "B", "SMITH", level, "asmith", "N", "MAIN", "12", manager, "A", ""};
    };
    const auto removal = [](const std::string &account, const std::string &manager) {
        return VariantList{account, "MAIN", "12", manager};
    };
    const struct {
        const char *what;
        std::string member;
        VariantList args;
        long byTheManager;       // manager 30, of level 300, holding the console
        long byTheAdministrator; // administrator 40 holding it
    } cases[] = {
        {"a writer's password changed", "Update_writer", change("6", "5555", "200", "30"), kAdmitted, kAdmitted},
        {"a writer deleted", "delete_writer", removal("6", "30"), kAdmitted, kAdmitted},
        {"a peer lowered to a writer", "Update_writer", change("31", "", "200", "30"), kDenied, kAdmitted},
        {"a peer's password changed", "Update_writer", change("31", "555555", "300", "30"), kDenied, kAdmitted},
        {"a peer deleted", "delete_writer", removal("31", "30"), kDenied, kAdmitted},
        {"the manager's own account lowered", "Update_writer", change("30", "", "200", "30"), kDenied, kAdmitted},
        {"an administrator lowered", "Update_writer", change("40", "", "200", "30"), kDenied, kDenied},
        {"an administrator deleted", "delete_writer", removal("40", "30"), kDenied, kDenied},
        {"an account that is not there", "delete_writer", removal("99", "30"), kAdmitted, kAdmitted},
    };
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("manager 30: ") + c.what);
        EXPECT_EQ(numberOf(kWriter, kAccounts, c.member, c.args), c.byTheManager);
    }
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kAccounts, "delete_writer", removal("31", "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: account 31 is of level 300: an account of level 300 is changed or deleted "
                    "only by a manager of a higher level whose password the server checked at station 12, and "
                    "manager 30 is not one.");

    ASSERT_EQ(logOn(kWriter, "40", "4040", core::kConsoleLogOnPurpose), 400);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("administrator 40: ") + c.what);
        VariantList args = c.args;
        args[c.member == "delete_writer" ? 3 : 10] = "40";
        EXPECT_EQ(numberOf(kWriter, kAccounts, c.member, args), c.byTheAdministrator);
    }

    // A manager's own password changes through the password change, as every writer's does.
    ASSERT_EQ(logOn(kOtherWriter, "31", "3131", 0), 300);
    long answer = -99;
    atStation(kOtherWriter, [&](const std::string &server) {
        answer = core::changePasswordAtServer(server, "31", "3131", "555555", "555555", "MAIN", "13");
    });
    EXPECT_EQ(answer, core::kPasswordChanged);
}

TEST_F(StationCallsTest, TheDayEndsStepsAndAGamesPrintedMoneyNeedTheConsolesManagerAtTheStation)
{
    const std::string kPay = "Winreckon.clsWinreckon";
    const std::string kLog = "Inkroll.clsPrint";
    const VariantList lineOf13 = {"PT", "10:00:00", "5", "13", "MAIN", "N", "7", "13", "1", "1", "900.00", ""};
    // Each call from station 12 with writer 5 logged on there, then with manager 30 holding its
    // console, and from station 13 meanwhile, where nobody is logged on.
    const struct {
        const char *what;
        std::string progId;
        std::string member;
        VariantList args;
        long byTheWriter;
        long byTheConsole;
        long fromAnotherStation;
    } cases[] = {
        {"tickets archived away", kDayEnd, "V2_CleanTickets", {"MAIN"}, kDenied, kAdmitted, kDenied},
        {"the archive", kDayEnd, "Archive", {"MAIN"}, kDenied, kAdmitted, kDenied},
        {"tickets deleted after their archive", kDayEnd, "DeleteKenoParent", {"MAIN"}, kDenied, kAdmitted, kDenied},
        {"the wagers rolled up", kDayEnd, "BuildKeno_RolledUp_DailyWagers", {"MAIN"}, kDenied, kAdmitted, kDenied},
        {"a game's results printed again", kPay, "PrintGameResults", {"MAIN", "N", ""}, kDenied, kAdmitted, kDenied},
        {"a game's big wins written", kPay, "InsertKenoBigWins", {"MAIN", "7"}, kDenied, kAdmitted, kDenied},
        {"winners printed", kLog, "PrintWinners", {Variant(), "MAIN", "N"}, kDenied, kAdmitted, kDenied},
        {"the drawer's totals printed", kLog, "PrintDrawerReport", {"MAIN", "N"}, kDenied, kAdmitted, kDenied},
        {"a game's results block printed", kLog, "PrintResultsBlock", {"MAIN", "N"}, kDenied, kAdmitted, kDenied},
        {"a transaction line of station 13", kLog, "PrintTrans", lineOf13, kDenied, kDenied, kAdmitted},
        {"a transaction line of station 12", kLog, "PrintTrans", {"LI", "10:00:00", "5", "12", "MAIN", "N"},
         kAdmitted, kAdmitted, kDenied},
        {"the game's settings read", kDraw, "PopulateGameConfig", {"MAIN"}, kAdmitted, kAdmitted, kAdmitted},
        {"a draw read", kDraw, "getBallDrawString", {7, "MAIN"}, kAdmitted, kAdmitted, kAdmitted},
    };
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("writer 5: ") + c.what);
        EXPECT_EQ(numberOf(kWriter, c.progId, c.member, c.args), c.byTheWriter);
    }
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kDayEnd, "V2_CleanTickets", {"MAIN"}, &text), kDenied);
    EXPECT_EQ(text, "Permission denied: no game manager's password was checked by the server at station 12: the "
                    "manager logs on at the station's console for it.");
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("manager 30's console: ") + c.what);
        EXPECT_EQ(numberOf(kWriter, c.progId, c.member, c.args), c.byTheConsole);
        EXPECT_EQ(numberOf(kOtherWriter, c.progId, c.member, c.args), c.fromAnotherStation) << "from station 13";
    }
}

TEST_F(StationCallsTest, TheMastersEditOfADrawIsTheAdministratorsTheServerCheckedThere)
{
    const auto edit = [](const std::string &by) { return VariantList{"MAIN", by, "1", "", "999", "N"}; };
    const auto undoPay = [](const std::string &by) { return VariantList{"MAIN", "1", by, 7, "", 999, "N"}; };
    ASSERT_EQ(logOn(kMaster, "5", "1111", 0), 100);
    EXPECT_EQ(numberOf(kMaster, kDraw, "Edit", edit("5")), kDenied) << "the writer at the master";
    EXPECT_EQ(numberOf(kMaster, kDraw, "ReCalculateTickets", undoPay("5")), kDenied);
    EXPECT_EQ(numberOf(kMaster, kDraw, "Edit", edit("40")), kDenied) << "an administrator nobody logged on";
    ASSERT_EQ(logOn(kMaster, "30", "3030", 1), 300);
    EXPECT_EQ(numberOf(kMaster, kDraw, "Edit", edit("30")), kDenied) << "a game manager";
    ASSERT_EQ(logOn(kWriter, "40", "4040", 1), 400);
    EXPECT_EQ(numberOf(kMaster, kDraw, "Edit", edit("40")), kDenied) << "logged on at another station";
    ASSERT_EQ(logOn(kMaster, "40", "4040", 1), 400);
    EXPECT_EQ(numberOf(kMaster, kDraw, "Edit", edit("40")), kAdmitted);
    EXPECT_EQ(numberOf(kMaster, kDraw, "ReCalculateTickets", undoPay("40")), kAdmitted);
    // The master's own steps of a game take no person: an automatic game runs with nobody there.
    EXPECT_EQ(numberOf(kMaster, kDraw, "Clear", {"MAIN"}), kAdmitted);
    EXPECT_EQ(numberOf(kMaster, kDraw, "DrawBall", {3, "MAIN", "", "1"}), kAdmitted);
}

// The day's wagers the writer's reports and drawer settlement print are rolled up by the server from
// the log, for the writer logged on at the calling station and for the location they logged on at:
// a call for another location, or in another station's or writer's name, is refused and no roll-up
// is written.
TEST_F(StationCallsTest, AWritersRollUpIsRebuiltOnlyForTheLocationTheWriterLoggedOnAtThere)
{
    core::registerDailyWagers();
    for (const char *location : {"MAIN", "WEST"}) {
        m_database.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation, "
                        "ValueOfTicket) VALUES (12, 1, 3, 2.00, 'RG', ?, 0)",
                        {location});
        m_database.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount) "
                        "VALUES (12, 1, 'CT', ?, 2.00)",
                        {location});
    }
    const auto rolledUp = [this] {
        return m_database.scalar("SELECT count(*) FROM Keno_RolledUp_DailyWagers").integer();
    };
    const auto rollUp = [](const std::string &location, const std::string &station, const std::string &writer) {
        return VariantList{location, station, writer};
    };
    std::string text;
    EXPECT_EQ(numberOf(kWriter, core::kDailyWagersProgId, "BuildKeno_RolledUp_DailyWagers", rollUp("MAIN", "12", "5"),
                       &text),
              kDenied);
    EXPECT_EQ(text, "Permission denied: the call names writer 5, but no writer is logged on at station 12 through "
                    "the server: log on at the station.");
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const struct {
        const char *what;
        long station;
        VariantList args;
        const char *refusal;
    } refused[] = {
        {"another location's", kWriter, rollUp("WEST", "12", "5"),
         "Permission denied: the call names location WEST, but station 12 logged on at location MAIN through the "
         "server."},
        {"in another station's name", kWriter, rollUp("MAIN", "13", "5"),
         "Permission denied: the call names station 13, but it comes from station 12."},
        {"in another writer's name", kWriter, rollUp("MAIN", "12", "6"),
         "Permission denied: the call names writer 6, but writer 5 is logged on at station 12 through the server: "
         "log on at the station."},
        {"from a station nobody logged on at", kOtherWriter, rollUp("MAIN", "13", "5"),
         "Permission denied: the call names writer 5, but no writer is logged on at station 13 through the server: "
         "log on at the station."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(c.station, core::kDailyWagersProgId, "BuildKeno_RolledUp_DailyWagers", c.args, &text),
                  kDenied);
        EXPECT_EQ(text, c.refusal);
        EXPECT_EQ(rolledUp(), 0);
    }
    std::string answer;
    atStation(kWriter, [&](const std::string &server) {
        answer = core::rollUpDailyWagersAtServer(server, "MAIN", "12", "5");
    });
    EXPECT_EQ(answer, "0");
    EXPECT_EQ(m_database.scalar("SELECT count(*) FROM Keno_RolledUp_DailyWagers WHERE GameLocation = 'MAIN' AND "
                                "WagerType = 'RG' AND NumOfNums = 3 AND sales = 2 AND PercentOfSales = 100")
                  .integer(),
              1);
    EXPECT_EQ(rolledUp(), 1);
}

// What the boards show the players is the casino's configuration: each change of the console's
// board screens passes only from the station the certificate names, at the location its people
// logged on at, under the manager holding its console there; the SYSTEM marquee lines only from the
// master station.
TEST_F(StationCallsTest, TheBoardsContentChangesOnlyUnderTheConsolesManagerAtTheStationAndItsLocation)
{
    const std::string kBoard = administration::kBoardContentProgId;
    const struct {
        const char *member;
        std::function<VariantList(const std::string &location, const std::string &station,
                                  const std::string &manager)>
            args;
        bool master; // the master station's alone
        bool namesLocation;
    } changes[] = {
        {"LoadBlob", [](auto &, auto &s, auto &m) { return VariantList{"logo", "G1", "00ff27", "d", s, m}; }, false,
         false},
        {"UpdateTheme",
         [](auto &, auto &s, auto &m) {
             return VariantList{1.0, 2.0, 3.0, 4.0, 5.0, "Arial", 12.0, "True", "False", "ACTIVE", 1, "P", "S", s, m};
         },
         false, false},
        {"InsertTheme",
         [](auto &, auto &s, auto &m) {
             return VariantList{1.0, 2.0, 3.0, 4.0, 5.0, "Arial", 12.0, "True", "False", "NO", "P", "S", s, m};
         },
         false, false},
        {"SetActiveTheme", [](auto &, auto &s, auto &m) { return VariantList{1, s, m}; }, false, false},
        {"InsertMarquee",
         [](auto &l, auto &s, auto &m) { return VariantList{6, "Lucky", "TRUE", "Lobby", l, s, m}; }, false, true},
        {"UpdateMarquee",
         [](auto &l, auto &s, auto &m) { return VariantList{6, "Lucky", "TRUE", "Lobby", l, s, m}; }, false, true},
        {"UpdateSystemMarquee", [](auto &l, auto &s, auto &m) { return VariantList{1, "Welcome", "TRUE", l, s, m}; },
         true, true},
        {"UpdateCrtl", [](auto &, auto &s, auto &m) { return VariantList{"TRUE", "2026-12-16 10:00:00", s, m}; },
         false, false},
    };
    const auto expectEach = [&](const char *who, long caller, const std::string &location, const std::string &station,
                                const std::string &manager, const std::function<long(bool master, bool namesLocation)> &expected) {
        for (const auto &change : changes) {
            SCOPED_TRACE(std::string(who) + ": " + change.member);
            EXPECT_EQ(numberOf(caller, kBoard, change.member, change.args(location, station, manager)),
                      expected(change.master, change.namesLocation));
        }
    };
    const auto denied = [](bool, bool) { return kDenied; };
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    expectEach("a writer in its own name", kWriter, "MAIN", "12", "5", denied);
    expectEach("a writer naming a manager nobody logged on", kWriter, "MAIN", "12", "30", denied);
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kBoard, "UpdateMarquee", changes[5].args("MAIN", "12", "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the password of manager 30 was not checked by the server at station 12 for "
                    "this call: the manager logs on at the station for it.");

    ASSERT_EQ(logOn(kOtherWriter, "30", "3030", 5), 300);
    expectEach("the manager's console at another station", kWriter, "MAIN", "12", "30", denied);
    expectEach("naming the station of the manager's console", kWriter, "MAIN", "13", "30", denied);

    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    expectEach("the console's manager", kWriter, "MAIN", "12", "30",
               [](bool master, bool) { return master ? kDenied : kAdmitted; });
    expectEach("the console's manager naming another location", kWriter, "EAST", "12", "30",
               [](bool master, bool namesLocation) { return master || namesLocation ? kDenied : kAdmitted; });
    expectEach("naming another manager", kWriter, "MAIN", "12", "31", denied);
    EXPECT_EQ(numberOf(kWriter, kBoard, "UpdateSystemMarquee", changes[6].args("MAIN", "12", "30"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: station 12 is not a master station of this location: the SYSTEM marquee "
                    "lines every location shows are changed only from a master station.");

    ASSERT_EQ(logOn(kMaster, "30", "3030", 5), 300);
    expectEach("the master's console", kMaster, "MAIN", "1", "30", [](bool, bool) { return kAdmitted; });
    expectEach("the master's console naming another location", kMaster, "EAST", "1", "30",
               [](bool, bool namesLocation) { return namesLocation ? kDenied : kAdmitted; });
}

// What the log printing server was asked to print, in this process.
// The VCR flags of a location's draw are set by the ball-draw console and the VCR program of its
// master station, which run in automatic games with nobody logged on: only from that station.
TEST_F(StationCallsTest, TheVCRFlagsAreSetOnlyByTheLocationsMasterStation)
{
    // A writer station whose console a manager holds is no more a master for it.
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    std::string text;
    EXPECT_EQ(numberOf(kWriter, kVCR, "updateVCRShouldBeOnStatus", {"N", "MAIN"}, &text), kDenied);
    EXPECT_EQ(text, "Permission denied: station 12 is not a master station of this location: only the master "
                    "station's ball draw and VCR program set the location's VCR flags.");
    const struct {
        const char *what;
        long caller;
        const char *member;
        VariantList args;
        long expected;
    } cases[] = {
        {"a writer says the deck should record", kWriter, "updateVCRShouldBeOnStatus", {"Y", "MAIN"}, kDenied},
        {"a writer says the deck records", kWriter, "updateVCRIsOnStatus", {"Y", "MAIN"}, kDenied},
        {"another writer station", kOtherWriter, "updateVCRIsOnStatus", {"N", "MAIN"}, kDenied},
        {"the master for another location", kMaster, "updateVCRShouldBeOnStatus", {"Y", "EAST"}, kDenied},
        {"the master's VCR program for another location", kMaster, "updateVCRIsOnStatus", {"Y", "EAST"}, kDenied},
        {"the master's console, nobody logged on", kMaster, "updateVCRShouldBeOnStatus", {"Y", "MAIN"}, kAdmitted},
        {"the master's VCR program", kMaster, "updateVCRIsOnStatus", {"N", " MAIN "}, kAdmitted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOf(c.caller, kVCR, c.member, c.args), c.expected);
    }
}

// The ball frequency screen opens from the writer's menu at any station: the table its report prints
// is written for the writer logged on at the calling station, at the location of that log-on.
TEST_F(StationCallsTest, TheBallFrequencyIsWrittenForTheWriterLoggedOnAtTheStationAndItsLocation)
{
    const auto frequency = [](const std::string &location, const std::string &station, const std::string &writer) {
        return VariantList{location, 10.0, station, writer};
    };
    const auto numberOfFrequency = [&](long caller, const VariantList &args, std::string *text = nullptr) {
        return numberOf(caller, kBallFrequency, "WriteBallFrequency", args, text);
    };
    std::string text;
    EXPECT_EQ(numberOfFrequency(kWriter, frequency("MAIN", "12", "5"), &text), kDenied);
    EXPECT_EQ(text, "Permission denied: the call names writer 5, but no writer is logged on at station 12 through "
                    "the server: log on at the station.");
    ASSERT_EQ(logOn(kWriter, "5", "1111", 0), 100);
    const struct {
        const char *what;
        long caller;
        VariantList args;
        long expected;
    } cases[] = {
        {"the writer logged on there", kWriter, frequency("MAIN", "12", "5"), kAdmitted},
        {"another writer named", kWriter, frequency("MAIN", "12", "6"), kDenied},
        {"no writer named", kWriter, frequency("MAIN", "12", ""), kDenied},
        {"another station named", kWriter, frequency("MAIN", "13", "5"), kDenied},
        {"another location", kWriter, frequency("WEST", "12", "5"), kDenied},
        {"another station's certificate", kOtherWriter, frequency("MAIN", "13", "5"), kDenied},
        {"the master, where nobody is logged on", kMaster, frequency("MAIN", "1", "5"), kDenied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numberOfFrequency(c.caller, c.args), c.expected);
    }
    ASSERT_EQ(logOn(kMaster, "6", "2222", 0), 100);
    EXPECT_EQ(numberOfFrequency(kMaster, frequency("MAIN", "1", "6")), kAdmitted) << "a writer at the master";
}

struct PrintedLines {
    std::string PrintTrans(std::string type, std::string, std::string logId, std::string terminal, std::string,
                           std::string, std::string, std::string, std::string, std::string, std::string, std::string)
    {
        const std::lock_guard lock(mutex());
        lines().push_back(type + " by " + logId + " at " + terminal);
        return "";
    }
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> printed;
        return printed;
    }
    static std::mutex &mutex()
    {
        static std::mutex held;
        return held;
    }
};

TEST_F(StationCallsTest, TheConsolesManagerAddsAnAccountThroughTheServerWhichRecordsWhoDidIt)
{
    administration::registerAdministration();
    PrintedLines::lines().clear();
    platform::registerClass<PrintedLines>("Inkroll.clsPrint", platform::TransactionAttribute::NotSupported)
        .member("PrintTrans", &PrintedLines::PrintTrans, platform::optionalArguments(6));
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    Variant created;
    Variant found;
    atStation(kWriter, [&](const std::string &server) {
        const auto accounts = administration::writerAccountsAt(server);
        created = accounts->call("create_Writer", {"2468", "ANN", "B", "SMITH", "200", "asmith", "Y", "MAIN", "12",
                                                   "30", "A", ""});
        found = accounts->call("find_writer", {std::to_string(created.integer())});
    });
    ASSERT_GT(created.integer(), 40);
    EXPECT_EQ(core::accountsWithPassword(std::to_string(created.integer()), "2468", "MAIN").RecordCount(), 1);
    EXPECT_EQ(m_database.scalar("SELECT logid FROM keno_trans_log WHERE Trans_Type = 'NW' AND TerminalNum = 12")
                  .integer(),
              30);
    EXPECT_EQ(PrintedLines::lines(), std::vector<std::string>{"NW by 30 at 12"});
    // The screen's find shows the account without its password's hash.
    platform::Recordset account = found.recordset();
    EXPECT_EQ(account.RecordCount(), 1);
    EXPECT_EQ(account.columnIndex("password"), -1);
    EXPECT_EQ(account.field("UserName").text(), "asmith");
}

// A station retired (its row set inactive) loses its certificate with the row: the host refuses it
// from its next call, the log-on of a writer or of a manager's console included.
TEST_F(StationCallsTest, ARetiredStationIsRefusedFromItsNextCallLogOnsIncluded)
{
    administration::registerAdministration();
    ASSERT_EQ(logOn(kOtherWriter, "6", "2222", 0), 100);
    ASSERT_EQ(logOn(kWriter, "30", "3030", 5), 300);
    ASSERT_EQ(approvalFor(kWriter, "40", "4040", "station 13: retired", core::kAdministratorApprovalPurpose), 400);
    EXPECT_EQ(numberOf(kWriter, kTerminals, "delete_terminal", {"13", "MAIN", "40", "12"}), 0);
    EXPECT_EQ(vb::CStr(m_database.scalar("SELECT Active FROM keno_terminal_config WHERE TerminalNum = 13")), "N");
    const struct {
        const char *what;
        std::string progId;
        std::string member;
        VariantList args;
    } cases[] = {
        {"a sale", kTickets, "write_ticket", {1, "a", 1, "b", 1, "c", 1, "13", "N", "MAIN", "6", 1}},
        {"a writer's log-on", "Keno.StationLogOn", "LogOn", {"6", "2222", "MAIN", 0, "13"}},
        {"a manager's console", "Keno.StationLogOn", "LogOn", {"30", "3030", "MAIN", 5, "13"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(numberOf(kOtherWriter, c.progId, c.member, c.args, &text), kDenied);
        EXPECT_NE(text.find("it was revoked or replaced"), std::string::npos) << text;
    }
    EXPECT_EQ(numberOf(kWriter, kTickets, "recall_ticket", {"ticket", "MAIN"}), kAdmitted) << "another station";
}


// After the site's number of wrong passwords in a row (5), from any station, an account is locked
// out, its right password refused too, across a restart of the host, until a manager changes the
// account; a right password before that forgets the wrong ones.
TEST_F(StationCallsTest, AnAccountIsLockedOutAfterFiveWrongPasswordsUntilAManagerChangesIt)
{
    const auto lockedOut = [&](long station, const std::string &id, const std::string &password) {
        try {
            logOn(station, id, password, 0);
            return false;
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), core::kLogOnLockedOut) << error.description();
            EXPECT_EQ(error.description(), "Id " + id + " is locked out after 5 wrong passwords: it is unlocked 30 "
                                           "minutes after the last of them, or by a manager changing the account.");
            return true;
        }
    };
    const auto wrong = [&](long station, const std::string &id) {
        m_tickMs += 60000; // past the wait a wrong password earns
        EXPECT_EQ(logOn(station, id, "9999", 0), -1);
    };
    // Four wrong, then the right one: nothing is held against the account.
    for (int i = 0; i < 4; ++i)
        wrong(kWriter, "6");
    m_tickMs += 60000;
    ASSERT_EQ(logOn(kWriter, "6", "2222", 0), 100);
    wrong(kWriter, "6");
    m_tickMs += 60000;
    EXPECT_FALSE(lockedOut(kWriter, "6", "2222"));

    // Five wrong from two stations lock the account, whatever password or station comes next. Each is
    // stamped by the site's clock, here ten minutes ahead of this machine's.
    core::startSiteClockAfter(platform::localDateTimeText(platform::now() + std::chrono::minutes(10)));
    const std::shared_ptr<void> siteClockGoes(nullptr, [](void *) { core::forgetSiteClockReading(); });
    // The console 30 opened at the master ends with the lockout.
    ASSERT_EQ(logOn(kMaster, "30", "3030", core::kConsoleLogOnPurpose), 300);
    const VariantList handPayAtTheMaster = {"6", "30", "934.00", "P", "N", "MAIN", "1"};
    ASSERT_EQ(numberOf(kMaster, kTickets, "write_hand_ticket", handPayAtTheMaster), kAdmitted);
    for (const long station : {kWriter, kOtherWriter, kWriter, kOtherWriter, kWriter})
        wrong(station, "30");
    EXPECT_EQ(numberOf(kMaster, kTickets, "write_hand_ticket", handPayAtTheMaster), kDenied)
        << "a hand pay under the console of an account locked out";
    EXPECT_EQ(vb::CStr(m_database.scalar("SELECT LastFailure FROM keno_logon_failure WHERE LogId = 30")),
              platform::localDateTimeText(core::siteNow()));
    m_tickMs += 60000;
    EXPECT_TRUE(lockedOut(kOtherWriter, "30", "3030"));
    EXPECT_EQ(logOn(kOtherWriter, "31", "3131", 0), 300) << "another account";
    // A host started again (its waits forgotten) counts them still.
    core::registerStationLogOn(std::make_shared<kenohost::PeopleSessions>(kOneCallGrantMs));
    EXPECT_TRUE(lockedOut(kWriter, "30", "3030"));
    EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_logon_failure WHERE LogId = 30").integer(), 1);

    // The administrator changes the account at the console, which unlocks it.
    core::registerStationLogOn(m_people);
    administration::registerAdministration();
    platform::registerClass<PrintedLines>("Inkroll.clsPrint", platform::TransactionAttribute::NotSupported)
        .member("PrintTrans", &PrintedLines::PrintTrans, platform::optionalArguments(6));
    ASSERT_EQ(logOn(kWriter, "40", "4040", 5), 400);
    EXPECT_EQ(numberOf(kWriter, administration::kWriterAccountsProgId, "Update_writer",
                       {"30", "", "A", "", "B", "300", "user30", "N", "MAIN", "12", "40", "A", ""}),
              0);
    EXPECT_EQ(logOn(kOtherWriter, "30", "3030", 0), 300);
}


// A lockout lasts the site's minutes after its last wrong password, on the site's clock; those wrong
// passwords are then forgotten, so that one more does not lock the account again.
TEST_F(StationCallsTest, ALockoutEndsTheSiteSetMinutesAfterItsLastWrongPassword)
{
    // The wall clock goes on with the steady one.
    const platform::TimePoint start = platform::now();
    const std::int64_t startTick = m_tickMs;
    platform::setNowSourceForTests(
        [this, start, startTick] { return start + std::chrono::milliseconds(m_tickMs.load() - startTick); });
    const std::shared_ptr<void> clockGoes(nullptr, [](void *) { platform::setNowSourceForTests({}); });
    const auto lockedOut = [&] {
        try {
            EXPECT_EQ(logOn(kWriter, "30", "3030", core::kConsoleLogOnPurpose), 300);
            return false;
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), core::kLogOnLockedOut) << error.description();
            return true;
        }
    };
    const struct {
        int lockoutMinutes;
        int minutesAfter;
        bool locked;
    } cases[] = {{30, 29, true}, {30, 31, false}, {10, 9, true}, {10, 11, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.lockoutMinutes) + " minutes, " + std::to_string(c.minutesAfter) + " after");
        m_database.exec("DELETE FROM keno_logon_failure");
        core::registerStationLogOn(m_people, core::PasswordRules{6, 4, 5, c.lockoutMinutes});
        for (int i = 0; i < 5; ++i) {
            m_tickMs += 60000; // past the wait a wrong password earns
            EXPECT_EQ(logOn(kOtherWriter, "30", "9999", 0), -1);
        }
        m_tickMs += std::int64_t{c.minutesAfter} * 60000;
        if (!c.locked) {
            EXPECT_EQ(logOn(kOtherWriter, "30", "9999", 0), -1);
            m_tickMs += 60000;
        }
        EXPECT_EQ(lockedOut(), c.locked);
    }
}


// The right password of an account that is not active is refused, but is no wrong one: it neither
// makes the id wait nor locks the account once it is active again.
TEST_F(StationCallsTest, AnInactiveAccountsRightPasswordIsNoWrongOne)
{
    m_database.exec("UPDATE keno_writer SET Active = 'N' WHERE LogId = 6");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(logOn(kWriter, "6", "2222", 0), -1);
    m_database.exec("UPDATE keno_writer SET Active = 'A' WHERE LogId = 6");
    EXPECT_EQ(logOn(kWriter, "6", "2222", 0), 100);
}


// A refused log-on writes its refusal's row and answers the same whether the id exists or not, at a
// station whose row gives its address and at one whose row gives none.
TEST_F(StationCallsTest, ARefusedLogOnOfAnIdThatDoesNotExistIsAnsweredAndRecordedAsAWrongPassword)
{
    for (const bool addressed : {true, false}) {
        SCOPED_TRACE(addressed ? "with an address" : "without");
        if (!addressed)
            m_database.exec("UPDATE keno_terminal_config SET IPAddress = NULL WHERE TerminalNum = ?",
                            {static_cast<std::int64_t>(kWriter)});
        m_database.exec("DELETE FROM keno_trans_log");
        std::string known, unknown;
        m_tickMs += 60000;
        EXPECT_EQ(logOn(kWriter, "6", "9999", 0, &known), -1);
        EXPECT_EQ(logOn(kWriter, "77", "9999", 0, &unknown), -1);
        EXPECT_EQ(unknown, known);
        EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'LF'").integer(), 2);
        EXPECT_EQ(m_database.scalar("SELECT count(*) FROM keno_trans_log").integer(), 2);
    }
}

} // namespace
