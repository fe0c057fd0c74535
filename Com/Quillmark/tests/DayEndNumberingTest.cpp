// The day end names the numbers of its location's blocks that no ticket carries as reserved and not
// used: a process that sold before the day end and sells after it must number the new day's tickets
// from a block of the new day, never from the rest of the old one.
#include "QuillmarkFixture.h"

#include <Purgewell/clsPurgewell.h>
#include <Quillmark/TicketNumbering.h>
#include <Servers.h>
#include <Winreckon/clsWinreckon.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentWire.h>
#include <core/rules/CallOutcomes.h>
#include <core/data/ConnectionPool.h>
#include <testsupport/SiteTls.h>
#include <vb/Conversions.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

// A run of numbers a day end named.
struct NamedRange {
    long long first = 0;
    long long last = 0;
};

class DayEndNumberingTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        prepareDayEnd();
    }

    // Ends the location's day 3 (its file A1~3.txt) and switches wagering back on, as the manager
    // does for the next day.
    void endDay()
    {
        ASSERT_EQ(platform::CreateObject("Purgewell.clsPurgewell")->call("EndOfDay", {"2", "40", "", "N", kLocation}).text(),
                  "0");
        m_db.exec("update keno_game_config set ShutdownGame = 'N'");
        ASSERT_EQ(count("select TransLogNum from keno_game_config where GameLocation = 'A1'"), 4);
    }

    // The numbers the day end of day 3 named, under the heading of the table's notes.
    std::vector<NamedRange> namedRanges(const std::string &heading) const
    {
        std::vector<NamedRange> ranges;
        std::istringstream lines(dayFile("A1~3.txt"));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find(heading);
            if (at == std::string::npos || (at > 0 && line[at - 1] != ' '))
                continue;
            std::istringstream list(line.substr(at + heading.size()));
            for (std::string item; std::getline(list, item, ',');) {
                const auto dash = item.find('-');
                const long long first = std::stoll(item.substr(0, dash));
                ranges.push_back({first, dash == std::string::npos ? first : std::stoll(item.substr(dash + 1))});
            }
        }
        return ranges;
    }

    // Every key of the table that lies in a range the day end named.
    std::vector<long long> namedKeysCarried(const std::string &table, const std::string &heading)
    {
        std::vector<long long> carried;
        for (const NamedRange &range : namedRanges(heading)) {
            const platform::Recordset rows =
                m_db.query("select SeqNumber from " + table + " where SeqNumber between ? and ?", {range.first, range.last});
            for (const auto &row : rows.rows())
                carried.push_back(row.at(0).integer());
        }
        return carried;
    }
};

enum class SellingMember { Sale, Replay, Save };

std::string writerName(const testing::TestParamInfo<SellingMember> &info)
{
    const char *names[] = {"Sale", "Replay", "Save"};
    return names[static_cast<int>(info.param)];
}

class DayEndEachWriterTest : public DayEndNumberingTest, public testing::WithParamInterface<SellingMember> {
protected:
    // The member's call: the new ticket's number.
    std::string writeOne(SellingMember member, const std::string &replayed)
    {
        if (member == SellingMember::Save)
            return call("save_ticket", {2, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, "N", kLocation, "12", "5", "S"}).text();
        if (member == SellingMember::Replay)
            return vb::Trim(sequenceOf(dec(call("replay_ticket", {enc(replayed), "N", kLocation, "12", "5", "999"}))));
        return sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    }
};

} // namespace

// The process keeps the rest of its block across the day end; the next day's ticket must not take a
// number of it, whichever member writes it. Another location's blocks are not its day end's.
TEST_P(DayEndEachWriterTest, TheNewDaysTicketTakesNoNumberTheDayEndNamed)
{
    const SellingMember member = GetParam();
    const bool saves = member == SellingMember::Save;
    const std::string table = saves ? "keno_parent_saved" : "keno_parent";
    const std::string heading = saves ? "Saved ticket numbers reserved and not used: " : "Ticket numbers reserved and not used: ";
    m_db.exec("insert into keno_game_config (GameLocation, ShutdownGame, TransLogNum) values ('B2', 'N', 7)");
    core::ADOUtility ado(core::Deliverable::Quillmark);
    const auto takeAtB2 = [&] {
        return quillmark::detail::claimNumber(ado, quillmark::detail::NumberedTable::Tickets, "B2", "write_ticket")
            .take(7);
    };
    const long long b2Before = takeAtB2();

    logOn(5, 12);
    // A replay plays again a ticket whose games are over.
    const std::string replayed = "0012 " + sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    openGame(11);
    const std::string before = writeOne(member, replayed);
    ASSERT_GT(std::stoll(before), 0) << before;

    endDay();
    const std::vector<NamedRange> named = namedRanges(heading);
    ASSERT_FALSE(named.empty()) << dayFile("A1~3.txt");

    const std::string after = writeOne(member, replayed);
    ASSERT_GT(std::stoll(after), 0) << after;
    EXPECT_EQ(namedKeysCarried(table, heading), std::vector<long long>{}) << "a number the day end named was used";
    // From a block of the new day: reserved after the day end, named by none yet.
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where NumberedTable = ? and GameLocation = 'A1' "
                    "and DayEnded is null and ? between FirstNumber and FirstNumber + Numbers - 1",
                    {table, std::stoll(after)}),
              1);
    // The next one of the same day comes from that block, as before.
    EXPECT_EQ(std::stoll(writeOne(member, replayed)), std::stoll(after) + 1);

    // B2's day goes on: its block is kept.
    EXPECT_EQ(takeAtB2(), b2Before + 1);
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where GameLocation = 'B2'"), 1);
}

INSTANTIATE_TEST_SUITE_P(EachWriter, DayEndEachWriterTest, testing::Values(SellingMember::Sale, SellingMember::Replay, SellingMember::Save),
                         writerName);

// A process that sold nothing since the day end finds out at its next claim, and no call then or
// later numbers a ticket from a named block, whether the claim was made before the day end or after.
TEST_F(DayEndNumberingTest, AClaimMadeBeforeTheDayEndTakesNoNumberOfItsBlock)
{
    core::ADOUtility ado(core::Deliverable::Quillmark);
    using quillmark::detail::NumberedTable;
    const long long first =
        quillmark::detail::claimNumber(ado, NumberedTable::Tickets, kLocation, "write_ticket").take(3);
    quillmark::detail::NumberClaim early =
        quillmark::detail::claimNumber(ado, NumberedTable::Tickets, kLocation, "write_ticket");
    endDay();
    // The call that held a claim of the old block reads the new day: it is to run again.
    EXPECT_THROW(early.take(4), platform::RunCallAgain);
    // Its run again claims afresh: a block of the new day, past the old one.
    const long long next =
        quillmark::detail::claimNumber(ado, NumberedTable::Tickets, kLocation, "write_ticket").take(4);
    EXPECT_GT(next, first + 99);
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where GameLocation = 'A1' and DayEnded is null and "
                    "? between FirstNumber and FirstNumber + Numbers - 1",
                    {next}),
              1);
}

// Stations selling side by side while the day ends (on PostgreSQL their calls interleave): each
// sale either commits before the day end, which waits for it, or reads the new day and takes a
// number of a block of the new day. Run with --gtest_repeat for the interleavings.
TEST_F(DayEndNumberingTest, StationsSellingAcrossTheDayEndUseNoNumberItNamed)
{
    constexpr int kStations = 4;
    constexpr int kSalesAfter = 5; // by each station once the day has ended
    logOn(5, 12);
    std::atomic<bool> ended{false};
    std::atomic<int> soldBefore{0};
    const auto station = [&]() -> std::string {
        const auto server = platform::CreateObject("Quillmark.clsTicketCreate");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int after = 0;
        while (after < kSalesAfter) {
            if (std::chrono::steady_clock::now() > deadline)
                return "no sale after the day end in time";
            const bool dayEnded = ended;
            const std::string answer =
                dec(server->call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12",
                                                  "N", kLocation, "5", 999, "S"}));
            if (answer.size() <= 3) // wagering off while the day ends
                continue;
            if (dayEnded)
                ++after;
            else
                ++soldBefore;
        }
        return "";
    };
    std::vector<std::future<std::string>> stations;
    for (int n = 0; n < kStations; ++n)
        stations.push_back(std::async(std::launch::async, station));
    while (soldBefore < kStations)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    endDay();
    ended = true;
    for (auto &sold : stations)
        EXPECT_EQ(sold.get(), "");

    EXPECT_FALSE(namedRanges("Ticket numbers reserved and not used: ").empty()) << dayFile("A1~3.txt");
    EXPECT_EQ(namedKeysCarried("keno_parent", "Ticket numbers reserved and not used: "), std::vector<long long>{})
        << "a number the day end named was used";
    // Each ticket once, with its one line in its day's file.
    std::set<std::string> printed;
    for (const char *file : {"A1~3.txt", "A1~4.txt"}) {
        for (const auto &line : transactionLines(file)) {
            if (line.fields[1] == "CT") {
                EXPECT_TRUE(printed.insert(line.fields.back()).second) << "printed twice: " << line.text;
            }
        }
    }
    EXPECT_EQ(static_cast<long long>(printed.size()), count("select count(*) from keno_parent"));
}

namespace {

constexpr const char *kSellingServer = "Quillmark.clsTicketCreate";
constexpr const char *kDayEndHostKey = "day-end-numbering-key";

// The sales come to a host with the call journal, as the stations' do.
class DayEndHostTest : public DayEndNumberingTest {
protected:
    void SetUp() override
    {
        DayEndNumberingTest::SetUp();
        kenohost::registerServers();
        platform::setCallJournal(std::make_shared<core::CallOutcomes>());
        platform::ComponentHostOptions options;
        options.siteKey = kDayEndHostKey;
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_port = m_host->start();
    }
    void TearDown() override
    {
        m_host.reset();
        platform::setCallJournal(nullptr);
        DayEndNumberingTest::TearDown();
    }

    std::string invoke(const platform::VariantList &args, const std::string &callId)
    {
        httplib::SSLClient client("127.0.0.1", m_port);
        client.set_ca_cert_path(testsupport::siteTls().authority);
        client.enable_server_certificate_verification(true);
        const auto answer = client.Post("/invoke", {{"X-Keno-Key", kDayEndHostKey}},
                                        platform::wire::encodeCall({kSellingServer, "write_ticket", args, callId}),
                                        "application/json");
        if (!answer || answer->status != 200)
            throw std::runtime_error("no answer");
        return answer->body;
    }
    static platform::VariantList saleArgs()
    {
        return {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N", kLocation, "5", 999, "S"};
    }
    static long long numberOf(const std::string &answer)
    {
        return std::stoll(sequenceOf(dec(platform::wire::decodeAnswer(answer, kSellingServer))));
    }

    std::unique_ptr<platform::ComponentHost> m_host;
    int m_port = 0;
};

} // namespace

// The first identified sale after the day end runs again from its start, its claim then taking a
// block of the new day: the ticket, its line and its journal row are there once, and the same call
// sent again is answered from the journal.
TEST_F(DayEndHostTest, TheSaleThatRunsAgainKeepsOneTicketOneLineAndOneJournalRow)
{
    logOn(5, 12);
    const long long before = numberOf(invoke(saleArgs(), "0123456789abcdef0123456789abcdef"));
    endDay();
    const std::string identity = "fedcba9876543210fedcba9876543210";
    const std::string answer = invoke(saleArgs(), identity);
    const long long after = numberOf(answer);
    EXPECT_GT(after, before + 99) << "numbered from the block the day end named";

    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ?", {after}), 1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where SeqNumber = ? and Trans_Type = 'CT'", {after}), 1);
    EXPECT_EQ(count("select count(*) from keno_parent"), 2);
    EXPECT_EQ(count("select count(*) from keno_call_outcome where CallId = ?", {identity}), 1);
    std::size_t lines = 0;
    for (const auto &line : transactionLines("A1~4.txt"))
        lines += line.fields[1] == "CT" ? 1 : 0;
    EXPECT_EQ(lines, 1u) << dayFile("A1~4.txt");

    EXPECT_EQ(invoke(saleArgs(), identity), answer);
    EXPECT_EQ(count("select count(*) from keno_parent"), 2);
}

// An older PostgreSQL site without the record of reservations, whose account may not make tables:
// the sale is told in a few words, and the log names the table, the account and the statements.
TEST_F(DayEndNumberingTest, ASiteWhoseAccountMayNotMakeTheRecordIsToldHowToMendIt)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "accounts are PostgreSQL's";
    m_db.exec("drop table keno_ticket_number_block");
    static int made = 0;
    const std::string account = "keno_plain_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    m_db.exec("create role " + account + " login");
    {
        std::istringstream original(m_db.dataSourceText());
        std::string text;
        for (std::string line; std::getline(original, line);)
            text += (line.rfind("Username=", 0) == 0 ? "Username=" + account : line) + "\n";
        std::ofstream(m_db.dsnFolder() / "PLAIN.DSN", std::ios::binary | std::ios::trunc) << text;
    }
    core::ADOUtility ado(core::Deliverable::Quillmark);
    ado.DSN("FILEDSN=PLAIN.DSN");
    testing::internal::CaptureStderr();
    try {
        quillmark::detail::claimNumber(ado, quillmark::detail::NumberedTable::Tickets, kLocation, "write_ticket");
        ADD_FAILURE() << "a number was claimed without the record";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.description(),
                  "The server cannot reserve ticket numbers, so it did not do the call: its table "
                  "keno_ticket_number_block is missing and could not be made. The site's technician must mend this on "
                  "the server as kenohost's log there says; until then no ticket can be sold, replayed or saved.");
    }
    // Once a minute, not at every sale.
    EXPECT_THROW(quillmark::detail::claimNumber(ado, quillmark::detail::NumberedTable::Tickets, kLocation,
                                                "write_ticket"),
                 platform::ComError);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("the table keno_ticket_number_block is missing and could not be made (", 0), 0u) << log;
    EXPECT_NE(log.find("make it as the account " + account + " with the statements CREATE TABLE "
                       "keno_ticket_number_block and CREATE INDEX keno_ticket_number_block_day of the site's "
                       "schema.sql"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ALTER TABLE keno_ticket_number_block OWNER TO " + account + ")"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    core::closePooledConnections();
    m_db.exec("drop role " + account);
}
