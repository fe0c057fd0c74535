// Inkroll as its callers reach it: by ProgID in their own process, through the component host, and
// from inside a caller's transaction that is then rolled back.
#include "InkrollFixture.h"

#include <testsupport/Kenohost.h>
#include <testsupport/SiteTls.h>
#include <Inkroll/clsPrint.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/Recordset.h>
#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

using platform::ComError;
using platform::Variant;

namespace {

// A caller that records a sale in its own transaction, prints it, then votes as told.
class SellingCaller {
public:
    std::string Sell(const std::string &ending)
    {
        core::ADOUtility data(core::Deliverable::Quillmark);
        data.ExecuteSQL("insert into keno_trans_log (GameLocation, Trans_Type, amount) values ('A1', 'CT', 5)");
        platform::CreateObject("Inkroll.clsPrint")->call("PrintTrans", {"CT", "14:22:07", "7", "12", "A1", "N"});
        if (ending == "abort")
            platform::ObjectContext::current()->SetAbort();
        return ending;
    }
};

class InkrollComponent : public InkrollFixture {
protected:
    void SetUp() override
    {
        InkrollFixture::SetUp();
        inkroll::registerInkroll();
    }
    void TearDown() override
    {
        m_host.reset();
        platform::setComponentSettings({});
        platform::unregisterClass("Inkroll.clsPrint");
        InkrollFixture::TearDown();
    }

    // A component host in this process, which this process calls with its key: its server name.
    std::string startHost()
    {
        platform::ComponentHostOptions options;
        options.siteKey = "inkroll-test-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        const int port = m_host->start();
        platform::ComponentSettings settings;
        settings.siteKey = options.siteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
        return "127.0.0.1:" + std::to_string(port);
    }

    std::unique_ptr<platform::ComponentHost> m_host;
};

const platform::Recordset kWinners({"terminalnum", "seqnumber", "absgamenumber", "numberofgames", "tickettype",
                                    "", ""},
                                   {{12, 1234, 1, 1, "P", 5, 7.5}, {12, 1235, 1, 1, "S", 1, 1}});
const std::string kWinnerLines = "    12" " " "              1234" " " "             $5.00" " " "             $7.50" "   P" + kCrLf +
                                 "    12" " " "              1235" " " "             $1.00" " " "             $1.00" "   M" + kCrLf;

} // namespace

TEST_F(InkrollComponent, AnswersInProcessAndThroughTheComponentHostAlike)
{
    for (const std::string &server : {std::string(), startHost()}) {
        SCOPED_TRACE(server.empty() ? "in process" : server);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        const auto print = platform::CreateObject("inkroll.clsprint", server);
        // Optional arguments left off the end, and one given as null in the middle.
        EXPECT_EQ(print->call("printtrans", {"CT", "14:22:07", "0007", "0012", "A1", "N", Variant(), "12", "1234"}),
                  Variant(""));
        EXPECT_EQ(print->call("PrintWinners", {kWinners, "A1", "N"}), Variant(""));
        EXPECT_EQ(print->call("PrintBallDraw", {"2,1", 2, "A1", "N"}), Variant());
        const std::size_t printed = kTransHeading.size() + kTransLineWidth + kOwnEnd.size() + kWinnerLines.size();
        EXPECT_EQ(datesShownAsPattern(dayFile().substr(0, printed)),
                  kTransHeading + "0012  CT   MM/DD/YYYY  14:22:07 0007" + std::string(38, ' ') + "1234" + kOwnEnd +
                      kWinnerLines);
        try {
            print->call("PrintTrans", {"CT", "14:22:07", "7", "12", "A1", "N", "15", "12", "1234", "1", "abc"});
            ADD_FAILURE() << "no error raised";
        } catch (const ComError &error) {
            EXPECT_EQ(error.number(), 13);
            EXPECT_EQ(error.source(), "clsPrint.PrintTrans");
            EXPECT_EQ(error.description(), "Type mismatch");
        }
    }
}

TEST_F(InkrollComponent, ItsLinesStandWhenTheCallersTransactionRollsBack)
{
    platform::registerClass<SellingCaller>("InkrollTest.SellingCaller", platform::TransactionAttribute::Required)
        .member("Sell", &SellingCaller::Sell);
    for (const char *ending : {"abort", "complete"}) {
        SCOPED_TRACE(ending);
        std::filesystem::remove(m_home / "translog" / "A1~3.txt");
        // The caller holds the database's write lock while Inkroll reads: Inkroll must neither
        // join the caller's transaction nor wait for it.
        EXPECT_EQ(platform::CreateObject("InkrollTest.SellingCaller")->call("Sell", {ending}), Variant(ending));
        EXPECT_EQ(dayFile().substr(0, kTransHeading.size()), kTransHeading);
    }
    EXPECT_EQ(m_database.scalar("select count(*) from keno_trans_log").integer(), 1);
    platform::unregisterClass("InkrollTest.SellingCaller");
}

// The real host under a file size limit (prlimit --fsize): the day's file that reaches it is a full
// disk. The call answers 61 "Disk full" with the line cut back, the host lives on and answers the
// next call, and a day's file with room takes its lines again. Before, the limit's signal ended
// the host and left a torn line.
TEST_F(InkrollComponent, TheHostUnderAFileSizeLimitAnswersDiskFullAndServesOn)
{
    constexpr std::uintmax_t kLimit = 4u << 20; // far above the database file, which the host reads only
    const std::filesystem::path dayPath = m_home / "translog" / "A1~3.txt";
    {
        // The day's file a few lines short of the limit, its lines whole.
        std::ofstream day(dayPath, std::ios::binary);
        const std::string line = std::string(98, '.') + "\r\n";
        for (std::uintmax_t size = 0; size + line.size() < kLimit - 1000; size += line.size())
            day << line;
    }
    const std::string key = "inkroll-fsize-key";
    for (const auto &[name, value] : {std::pair<const char *, std::string>{"Address", "127.0.0.1"},
                                      {"Port", "0"}, {"SiteKey", key}})
        core::WriteIniValue(core::iniFile().string(), "Components", name, value);
    testsupport::ServerProcess::Options options;
    options.arguments = {"--fsize=" + std::to_string(kLimit), testsupport::Kenohost::program()};
    testsupport::Kenohost host("/usr/bin/prlimit", options);
    ASSERT_TRUE(host.serving) << host.output();
    platform::ComponentSettings settings;
    settings.siteKey = key;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);

    const auto print = platform::CreateObject("Inkroll.clsPrint", host.server());
    const auto printLine = [&print](int call) {
        print->call("PrintTrans", {"CT", "14:22:07", "7", "12", "A1", "N", "15", "1", std::to_string(call), "1", "5",
                                   "call " + std::to_string(call) + " " + std::string(300, '.')});
    };
    long refused = 0;
    int call = 0;
    for (; call < 20 && refused == 0; ++call) {
        try {
            printLine(call);
        } catch (const ComError &error) {
            refused = error.number();
            EXPECT_EQ(error.description(), "Disk full");
        }
    }
    EXPECT_EQ(refused, 61) << host.output();
    EXPECT_GT(call, 1); // some lines went in before the limit
    // The host's log names the file and the limit, which the caller's "Disk full" does not.
    EXPECT_NE(host.waitForLine(std::regex(" reached the file size limit of ")).find(
                  dayPath.string() + " reached the file size limit of " + std::to_string(kLimit) + " bytes"),
              std::string::npos)
        << host.output();
    // The host serves on: the next call is answered, with the same refusal.
    try {
        printLine(call);
        ADD_FAILURE() << "a line went beyond the limit";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), 61) << error.description();
    }
    const std::string file = dayFile();
    EXPECT_LE(file.size(), kLimit);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n") << "a torn line";
    EXPECT_EQ(file.find("call " + std::to_string(call - 1) + " "), std::string::npos);

    // The next day's file has room: its lines go in through the same host.
    m_database.exec("update keno_game_config set TransLogNum = 4");
    printLine(100);
    EXPECT_NE(dayFile("A1~4.txt").find("call 100 "), std::string::npos);
    EXPECT_EQ(host.terminate(), 0) << host.output();
}

// A game's results block in one call reads as the members' calls one by one would have written it,
// in process and through the host (empty recordsets included); on a disk too full for the whole of
// it, none of it is written, not its first lines.
TEST_F(InkrollComponent, AResultsBlockIsTheMembersTextWrittenWholeOrNotAtAll)
{
    platform::setNowSourceForTests([] { return platform::TimePoint(std::chrono::seconds(1796000000)); });
    const platform::Recordset before({"TransType", "Time", "LogId", "TerminalNum", "GameNumber", "Notes"},
                                     {{"VG", "11:00:00", "5", "2", "8", "Reprint of the results of game 8"}});
    const platform::Recordset after({"TransType", "Time", "LogId", "TerminalNum", "GameNumber", "Notes"},
                                    {{"VG", "11:00:01", "5", "2", "8", "Ball Draw RNG."}});
    for (const std::string &server : {std::string(), startHost()}) {
        for (const bool withWinners : {true, false}) {
            SCOPED_TRACE((server.empty() ? "in process" : server) + (withWinners ? ", winners" : ", none"));
            const auto print = platform::CreateObject("Inkroll.clsPrint", server);
            const platform::Recordset winners = withWinners ? kWinners : platform::Recordset();
            std::filesystem::remove(m_home / "translog" / "A1~3.txt");
            print->call("PrintTrans", {"VG", "11:00:00", "5", "2", "A1", "N", "8", "", "", "", "",
                                       "Reprint of the results of game 8"});
            if (withWinners) {
                print->call("PrintWinnersHeading", {" 8", "A1", "N"});
                print->call("PrintWinners", {winners, "A1", "N"});
            }
            print->call("PrintGameTotals", {" 8", "10", "2", "-5", "1", "0", "0", "5", "A1", "N", ""});
            print->call("PrintBallDraw", {"2,1", 2, "A1", "N"});
            print->call("PrintDrawerReport", {"A1", "N"});
            print->call("PrintTrans", {"VG", "11:00:01", "5", "2", "A1", "N", "8", "", "", "", "", "Ball Draw RNG."});
            const std::string oneByOne = dayFile();

            std::filesystem::remove(m_home / "translog" / "A1~3.txt");
            const platform::VariantList block{"A1", "N", before, winners, " 8", "10", "2", "-5", "1", "0", "0", "5",
                                              "", "2,1", 2, after};
            EXPECT_EQ(print->call("PrintResultsBlock", block), Variant(""));
            EXPECT_EQ(dayFile(), oneByOne);

            // Room for its first lines, not for the block: nothing of it.
            std::filesystem::remove(m_home / "translog" / "A1~3.txt");
            inkroll::setFreeSpaceForTests(400);
            try {
                print->call("PrintResultsBlock", block);
                ADD_FAILURE() << "the block did not fit";
            } catch (const ComError &error) {
                EXPECT_EQ(error.number(), 61);
            }
            inkroll::setFreeSpaceForTests(std::nullopt);
            EXPECT_EQ(dayFile(), "");
        }
    }
}
