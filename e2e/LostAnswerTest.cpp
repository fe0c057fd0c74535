// A writer station whose answers are lost: the component host dies at the moment after a call's
// commit, before its answer leaves (the test build of kenohost, which dies where it is told), and
// comes back as the service manager brings it back. Whatever the station shows is what the database
// holds: a call shown done has its rows and its ticket printed, a call shown failed has none, and a
// call whose outcome is not known is settled by doing the same again once the host is back.
#include "MasterStationSite.h"
#include "SiteStations.h"
#include "SiteUnderTest.h"
#include "WriterStationProcess.h"

#include <core/modINIRdWr.h>
#include <testsupport/Kenohost.h>
#include <testsupport/Patience.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace {

namespace fs = std::filesystem;

class LostAnswers : public e2e::MasterStationSite {
protected:
    void SetUp() override
    {
        MasterStationSite::SetUp();
        if (HasFatalFailure())
            return;
        // The station waits for the host that long; a host comes back within a second here.
        core::WriteIniValue((site->folder() / "BallBoard.ini").string(), "Components", "AnswerWaitSeconds",
                            std::to_string(kAnswerWait.count()));
    }

    // The host is replaced by one that dies when its next sale, void or payment reaches the stage.
    void hostDiesAtNextCall(const char *stage)
    {
        site->host.reset();
        testsupport::Kenohost::Options options;
        options.environment = {{"KENO_HOST_DIES_AT", stage}, {"KENO_HOST_DIES_IN", "write_ticket,void_ticket,paid_ticket"}};
        site->host = std::make_unique<testsupport::Kenohost>(KENOHOST_FAULTS_PATH, options);
        ASSERT_TRUE(site->host->serving) << site->host->output();
    }
    // Once the dying host has died, a healthy one serves again a moment later.
    std::future<std::unique_ptr<testsupport::Kenohost>> comesBackAfterItDies()
    {
        return std::async(std::launch::async, [host = site->host.get()] {
            host->waitForExit();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return std::make_unique<testsupport::Kenohost>();
        });
    }
    void servedAgain(std::future<std::unique_ptr<testsupport::Kenohost>> &comingBack)
    {
        site->host = comingBack.get();
        ASSERT_TRUE(site->host->serving) << site->host->output();
    }

    static long long tickets(int terminal)
    {
        return e2e::scalar("SELECT count(*) FROM keno_parent WHERE TerminalNum = ?", {terminal}).integer();
    }
    static std::string status(const std::string &serial)
    {
        const std::size_t blank = serial.find(' ');
        return vb::Trim(vb::CStr(e2e::scalar("SELECT status FROM keno_parent WHERE TerminalNum = ? AND SeqNumber = ?",
                                             {std::stoll(serial.substr(0, blank)), std::stoll(serial.substr(blank + 1))})));
    }
    static std::size_t printed(const e2e::WriterStationProcess &station)
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto &job : fs::directory_iterator(station.ticketQueue()))
            ++count;
        return count;
    }

    // A host of a sanitizer build takes longer to start again.
    const std::chrono::seconds kAnswerWait =
        std::chrono::duration_cast<std::chrono::seconds>(testsupport::scaled(std::chrono::seconds(6)));
};

TEST_F(LostAnswers, WhatTheStationShowsIsWhatTheDatabaseHolds)
{
    const int terminal = e2e::addTerminal(site->adminPassword);
    const std::string ann = e2e::addPerson("ann", "1357", 200);
    ASSERT_GT(openGame(), 0);
    e2e::WriterStationProcess station(terminal, ann, "1357");
    ASSERT_TRUE(station.loggedOn()) << station.logOnMessage();
    const e2e::StationSale winner = station.sell({10, 11}, 100);
    ASSERT_TRUE(winner.sold) << winner.message;

    // A sale committed as the host died is shown sold, and printed, once the host is back.
    hostDiesAtNextCall("committed");
    auto comingBack = comesBackAfterItDies();
    std::size_t printedBefore = printed(station);
    const e2e::StationSale sold = station.sell({20, 21, 22}, 100);
    servedAgain(comingBack);
    ASSERT_TRUE(sold.sold) << sold.message;
    EXPECT_EQ(tickets(terminal), 2);
    EXPECT_EQ(printed(station), printedBefore + 1);

    // A void committed as the host died is shown done.
    hostDiesAtNextCall("committed");
    comingBack = comesBackAfterItDies();
    const e2e::StationAnswer voided = station.voidTicket(sold.serial);
    servedAgain(comingBack);
    EXPECT_TRUE(voided.done) << voided.message << " / " << voided.detail;
    EXPECT_EQ(status(sold.serial), "V");

    // A host that dies before the commit kept nothing, and the station says the sale failed.
    hostDiesAtNextCall("work-done");
    comingBack = comesBackAfterItDies();
    const e2e::StationSale notSold = station.sell({30, 31}, 100);
    servedAgain(comingBack);
    EXPECT_FALSE(notSold.sold);
    EXPECT_NE(notSold.message.find("nothing was sold"), std::string::npos) << notSold.message;
    EXPECT_EQ(tickets(terminal), 2);

    // A host that stays away past the wait: the sale is not known. It stands, and selling the same
    // ticket again once the host is back shows it sold, printed, without a second sale.
    hostDiesAtNextCall("committed");
    printedBefore = printed(station);
    const e2e::StationSale unknown = station.sell({40, 41}, 100);
    EXPECT_FALSE(unknown.sold);
    EXPECT_NE(unknown.message.find("may have been"), std::string::npos) << unknown.message;
    EXPECT_EQ(tickets(terminal), 3);
    site->host->waitForExit();
    ASSERT_TRUE(site->startHost());
    const e2e::StationSale settled = station.sell({40, 41}, 100);
    ASSERT_TRUE(settled.sold) << settled.message;
    EXPECT_EQ(tickets(terminal), 3);
    EXPECT_EQ(printed(station), printedBefore + 1);
    EXPECT_EQ(status(settled.serial), "");

    // A void not known, and then another call: the sale goes on once the void is settled, and the
    // writer is told that the void stands.
    hostDiesAtNextCall("committed");
    const e2e::StationAnswer unknownVoid = station.voidTicket(settled.serial);
    EXPECT_FALSE(unknownVoid.done);
    EXPECT_NE(unknownVoid.message.find("may have been"), std::string::npos) << unknownVoid.message;
    site->host->waitForExit();
    ASSERT_TRUE(site->startHost());
    const e2e::StationSale next = station.sell({50, 51}, 100);
    ASSERT_TRUE(next.sold) << next.message;
    EXPECT_NE(next.message.find("The void sent at"), std::string::npos) << next.message;
    EXPECT_NE(next.message.find("was kept by the server"), std::string::npos) << next.message;
    EXPECT_EQ(status(settled.serial), "V");

    // A station ended with a sale not known and started again: its start asks the server before
    // anything else, and tells the writer that the ticket stands and was never printed; nothing is
    // sold twice, and the ticket stays marked as never printed for Last Ten and the recall.
    hostDiesAtNextCall("committed");
    printedBefore = printed(station);
    const long long ticketsBefore = tickets(terminal);
    const e2e::StationSale lost = station.sell({60, 61}, 100);
    EXPECT_FALSE(lost.sold);
    EXPECT_NE(lost.message.find("may have been"), std::string::npos) << lost.message;
    EXPECT_EQ(tickets(terminal), ticketsBefore + 1);
    site->host->waitForExit();
    ASSERT_TRUE(site->startHost());
    station.endAndStartAgain();
    ASSERT_TRUE(station.loggedOn()) << station.logOnMessage();
    EXPECT_NE(station.logOnMessage().find("The sale sent at"), std::string::npos) << station.logOnMessage();
    EXPECT_NE(station.logOnMessage().find("was never printed"), std::string::npos) << station.logOnMessage();
    std::string neverPrinted;
    std::getline(std::ifstream(station.folder() / "tickets-not-printed"), neverPrinted);
    ASSERT_FALSE(neverPrinted.empty());
    EXPECT_EQ(status(neverPrinted), "");
    EXPECT_EQ(tickets(terminal), ticketsBefore + 1);
    EXPECT_EQ(printed(station), printedBefore);
    EXPECT_TRUE(fs::is_empty(station.folder() / "unsettled-calls"));

    // A payment committed as the host died is shown paid.
    drawAndVerify({10, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 23});
    hostDiesAtNextCall("committed");
    comingBack = comesBackAfterItDies();
    const e2e::StationAnswer paid = station.pay(winner.serial);
    servedAgain(comingBack);
    EXPECT_TRUE(paid.done) << paid.message << " / " << paid.detail;
    EXPECT_EQ(status(winner.serial), "P");
}

} // namespace
