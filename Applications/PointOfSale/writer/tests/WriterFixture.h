#pragma once

// A station that can sell: the site, the station's row and configuration, a ticket printer queue,
// and a scripted ticket server for codes a real one is hard to bring to.
#include <testsupport/SiteTls.h>
#include <writer/frmWriter.h>

#include <composition/NumberGrid.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/CryptAll.h>
#include <core/security/PasswordHash.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <core/screens/WriterGlobals.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace writertest {

namespace fs = std::filesystem;
inline constexpr const char *kSiteKey = "writer-sale-key";

// The ticket server as a script: it records every write_ticket and answers what the test set.
struct ScriptedTicketServer {
    struct Call {
        int games;
        std::string gca;
        int egColumns;
        std::string specialType;
        std::string quickPick;
    };
    static inline std::vector<Call> calls;
    static inline std::string answer; // plain; enciphered on the way out
    static inline std::string faultSource; // set: write_ticket raises the database's E_FAIL from there
    static inline std::optional<platform::ComError> fault; // set: write_ticket raises it
    static inline int wagerTypeActive = 0;   // what IsWagerTypeActive answers
    static inline std::string saveAnswer;    // save_ticket's plain answer
    static inline std::string saved;         // the deciphered GCA string of the last save
    static inline std::string adjustmentAnswer = "0";
    static inline platform::VariantList adjustment; // the last WriteAdjustment's arguments

    std::int16_t IsWagerTypeActive(const std::string &, const std::string &) { return std::int16_t(wagerTypeActive); }
    std::string save_ticket(std::int16_t, const std::string &gca, std::int16_t, const std::string &, std::int16_t,
                            const std::string &, const std::string &location, const std::string &, const std::string &,
                            const std::string &)
    {
        saved = core::CryptAll().Decrypt(gca, location);
        return saveAnswer;
    }
    std::string WriteAdjustment(double value, const std::string &code, const std::string &terminal,
                                const std::string &logId, const std::string &inkrolling, const std::string &location,
                                const std::string &manager)
    {
        adjustment = {value, code, terminal, logId, inkrolling, location, manager};
        return adjustmentAnswer;
    }

    std::string write_ticket(std::int16_t games, const std::string &gca, std::int16_t, const std::string &,
                             std::int16_t, const std::string &, std::int16_t egColumns, const std::string &,
                             const std::string &, const std::string &location, const std::string &, std::int16_t,
                             const std::string &, const std::string &, const std::string &specialType,
                             const std::string &, const std::string &, const std::string &quickPick)
    {
        core::CryptAll crypt;
        calls.push_back({games, crypt.Decrypt(gca, location), egColumns, specialType, quickPick});
        if (!faultSource.empty())
            throw platform::ComError(-2147467259L, faultSource, "SSL SYSCALL error: EOF detected");
        if (fault)
            throw *fault;
        return crypt.Encrypt(answer, location);
    }
};

// Registered for each test and taken away after it: other tests of this program serve the real one.
inline void registerScriptedServer()
{
    platform::registerClass<ScriptedTicketServer>("Quillmark.clsTicketCreate", platform::TransactionAttribute::NotSupported)
        .member("write_ticket", &ScriptedTicketServer::write_ticket, platform::optionalArguments(6))
        .member("IsWagerTypeActive", &ScriptedTicketServer::IsWagerTypeActive)
        .member("save_ticket", &ScriptedTicketServer::save_ticket, platform::optionalArguments(1))
        .member("WriteAdjustment", &ScriptedTicketServer::WriteAdjustment);
}

// Station 3 of "MAIN", writer 12, selling "RG" (1.00 a way, pay tables for 1 to 3 spots) into the
// open game 10, which plays all day. Tickets go to spool/TicketPrinter of the site folder.
class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        const fs::path home = db.homeFolder();
        testsupport::beginSitePrinting(home, {"TicketPrinter"});
        // The ticket server calls the print server on the host the station names: that host must be
        // one of the site's servers.
        const int port = testsupport::freeTcpPort();
        hostName = "127.0.0.1:" + std::to_string(port);
        std::ofstream(home / "BallBoard.ini") << "[General]\nBoardMessagePort=0\nLinkCipherKey=7\nCustomerDisplayPort=/dev/no-pole-display\n[Components]\nAddress=127.0.0.1\nPort=" << port
                                              << "\nSiteKey=" << kSiteKey << "\nSiteServers=" << hostName << "\n";
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        // A host a test kills stays down: the station asks it what became of its call for 10 s,
        // not the site's 30, before it says the outcome is not known.
        settings.answerWait = std::chrono::seconds(10);
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);

        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strLogId = "12";
        core::g_strPrinterParameter = "E";
        core::g_fUseHostName = true;
        core::g_fBallDrawRestart = 1; // no date and time notice
        db.exec("INSERT INTO keno_terminal_config (GameLocation, HostName, TerminalNum, Active, TerminalType, vexaBoard,"
                " DefaultKenoType, TopTenWinnersDisplay, AllowWriterDrawerReports)"
                " VALUES ('MAIN', ?, 3, 'A', 'W', 'N', 'RG', 'N', '0')",
                {core::GetMachineName()});
        db.exec("INSERT INTO keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum)"
                " VALUES (12, 200, 'A', 'MAIN', 3)");
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
        db.exec("INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType, SpecialType,"
                " ProgressiveFlag, BaseUOM) VALUES ('MAIN', 'RG', 'STRAIGHT', 'A', 'S', 'N', 'N', 1)");
        seedPayTable();
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, TransLogNum,"
                " OffSiteArchive, BallsDrawnPerGame, MaxNumsInGroup, NumberOfBalls, MaxWager, MinWaysFifty,"
                " MinWaysQuarter, MinWaysDime, MaxGamesOnTicket, NumOfVoidsGenerated, NumOfPaidsGenerated, CasinoName,"
                " MinWinGMApproval, MinWinOfficialNotify, MinWinGMVideo, LatePayAuthRequired, GameRange,"
                " MinGameTimeOpen, Inkrolling, MaxWinSatelite, WhereDrawTicketPrinted) VALUES ('MAIN', 'N', '23:30',"
                " '23:30', 3, 'N', 20, 10, 80, 100, 50, 100, 200, 20, 2, 3, 'Lucky Star', 1500, 1200, 5000, 'N', 999,"
                " 300, 'N', 25000, 1)");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus)"
                " VALUES (10, 10, 'MAIN', 'O')");
        registerScriptedServer();
        ScriptedTicketServer::calls.clear();
        ScriptedTicketServer::answer.clear();
        ScriptedTicketServer::faultSource.clear();
        ScriptedTicketServer::fault.reset();
        ScriptedTicketServer::wagerTypeActive = 0;
        ScriptedTicketServer::saveAnswer.clear();
        ScriptedTicketServer::saved.clear();
        ScriptedTicketServer::adjustmentAnswer = "0";
        ScriptedTicketServer::adjustment.clear();
    }
    void TearDown() override
    {
        platform::unregisterClass("Quillmark.clsTicketCreate");
        platform::keepUnsettledCallsIn({});
        platform::setComponentSettings({});
        core::setPasswordCostForTests(std::nullopt);
        platform::setNowSourceForTests({});
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        testsupport::endSitePrinting();
    }

    // Station 3 shows its own certificate to the host and writer 12 logs on there through it, as at
    // a site with a server: the host then holds each call to the station and the writer it names.
    void logOnThroughTheHost()
    {
        core::setPasswordCostForTests(core::minimumPasswordCost());
        db.exec("UPDATE keno_writer SET password = ? WHERE LogId = 12", {core::hashPassword("1212")});
        testsupport::placeStationTls(db.homeFolder(), db.homeFolder(), 3);
        platform::ComponentSettings settings = platform::componentSettings();
        testsupport::useStationTls(settings, 3);
        platform::setComponentSettings(settings);
        ASSERT_EQ(core::logOnAtServer(hostName, "12", "1212", "MAIN", 0, "3").level, 200);
    }

    void load(writer::frmWriter &writer)
    {
        writer.Form_Load();
        ui.clear();
    }
    static void touch(writer::frmWriter &writer, const std::vector<int> &numbers)
    {
        for (const int n : numbers)
            writer.numberGrid()->cmdNums[std::size_t(n - 1)]->click();
    }
    std::size_t printedTickets() const
    {
        const fs::path queue = db.homeFolder() / "spool" / "TicketPrinter";
        return fs::exists(queue) ? std::size_t(std::distance(fs::directory_iterator(queue), fs::directory_iterator()))
                                 : 0;
    }
    long long soldTickets() { return db.scalar("SELECT count(*) FROM keno_parent").integer(); }

    // Pay tables of 1 to 3 spots, each catch a row, the full catch paying 10 a spot.
    void seedPayTable()
    {
        db.exec("DELETE FROM keno_pay_table");
        for (int spots = 1; spots <= 3; ++spots)
            for (int caught = 0; caught <= spots; ++caught)
                db.exec("INSERT INTO keno_pay_table (GameLocation, WagerType, NumofSpotsPlayed, NumOfSpotsPosted,"
                        " BaseUOM, PayoutPerUOM) VALUES ('MAIN', 'RG', ?, ?, 1, ?)",
                        {spots, caught, caught == spots ? 10 * spots : 0});
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    std::string hostName; // where kenohost serves this site
};

} // namespace writertest
