// A number printed in the day's file for a ticket whose call then rolled back is never given to
// another ticket, by this process or by another on the same database. The log printer here takes
// the line into the file and then fails, as one whose printer jams after the file took the line
// does: the call rolls back with its line printed, as it does when its host dies before the commit.
#include "QuillmarkFixture.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <testsupport/Kenohost.h>
#include <testsupport/OwnPgCluster.h>
#include <core/data/ConnectionPool.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/PasswordHash.h>
#include <Quillmark/TicketNumbering.h>
#include <vb/Conversions.h>

#include <functional>
#include <map>
#include <set>

#include <unistd.h>

namespace {

constexpr const char *kSiteKey = "numbering-test-key";

// Inkroll's transaction lines: each is printed into the day's file, then handed to afterPrint,
// which may fail the call (a printer that jams once the file took the line) or end the database
// server before the call commits.
class LogPrinterThen {
public:
    static inline std::function<void(const std::string &transType)> afterPrint;

    std::string PrintTrans(const std::string &transType, const std::string &time, const std::string &logId,
                           const std::string &terminal, const std::string &location, const std::string &inkrolling,
                           const std::string &game, const std::string &ticketTerminal, const std::string &ticket,
                           const std::string &games, const std::string &amount, const std::string &notes)
    {
        m_print.PrintTrans(transType, time, logId, terminal, location, inkrolling, game, ticketTerminal, ticket, games,
                           amount, notes);
        afterPrint(transType);
        return "";
    }

    // Serves the log printer's calls of this process from now on, until inkroll::registerInkroll.
    static void serve(std::function<void(const std::string &transType)> then)
    {
        afterPrint = std::move(then);
        platform::registerClass<LogPrinterThen>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &LogPrinterThen::PrintTrans, platform::optionalArguments(6));
    }

private:
    inkroll::clsPrint m_print;
};

// The site of this test served by a kenohost of its own, another process on the same database:
// this process's calls reach it under the site key.
void serveSiteFromAnotherProcess(const std::filesystem::path &home)
{
    std::ofstream(home / "BallBoard.ini", std::ios::trunc)
        << "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" << kSiteKey << "\n";
    platform::ComponentSettings settings;
    settings.siteKey = kSiteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
}

// Station 12 shows its own certificate to the host and writer 5 logs on there through it, as at a
// site with a server: the host holds each call to the station and the writer it names.
void logOnAtStation12Through(const std::string &server, const std::filesystem::path &home,
                             testsupport::TestDatabase &db)
{
    core::setPasswordCostForTests(core::minimumPasswordCost());
    db.exec("update keno_writer set password = ? where LogId = 5", {core::hashPassword("5555")});
    core::setPasswordCostForTests(std::nullopt);
    testsupport::placeStationTls(home, home, 12);
    platform::ComponentSettings settings = platform::componentSettings();
    testsupport::useStationTls(settings, 12);
    platform::setComponentSettings(settings);
    ASSERT_EQ(core::logOnAtServer(server, "5", "5555", "A1", 0, "12").level, 200);
}

enum class Member { Sale, Replay, Save };
enum class NextBy { ThisProcess, AnotherProcess };

struct NumberingCase {
    Member member;
    NextBy next;
};

std::string caseName(const testing::TestParamInfo<NumberingCase> &info)
{
    const char *member[] = {"Sale", "Replay", "Save"};
    const char *next[] = {"ThisProcess", "AnotherProcess"};
    return std::string(member[static_cast<int>(info.param.member)]) + "Then" + next[static_cast<int>(info.param.next)];
}

class NumberingTest : public QuillmarkTest, public testing::WithParamInterface<NumberingCase> {
protected:
    void TearDown() override
    {
        platform::setComponentSettings({});
        QuillmarkTest::TearDown();
    }

    static const char *codeOf(Member member)
    {
        return member == Member::Sale ? "CT" : member == Member::Replay ? "RT" : "ST";
    }

    // The member's call on the ticket server: the new ticket's number, or the error it raised.
    static std::string writeOne(platform::ComObject &server, Member member, const std::string &replayed)
    {
        try {
            if (member == Member::Save)
                return server.call("save_ticket", {2, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, "N", kLocation, "12", "5", "S"})
                    .text();
            if (member == Member::Replay) // its number comes as the station's Str wrote it, after a blank
                return vb::Trim(sequenceOf(dec(server.call("replay_ticket", {enc(replayed), "N", kLocation, "12", "5", "999"}))));
            return sequenceOf(dec(server.call("write_ticket", {2, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG),
                                                               0, "12", "N", kLocation, "5", 999, "S"})));
        } catch (const platform::ComError &error) {
            return "error " + std::to_string(error.number());
        }
    }
};

} // namespace

TEST_P(NumberingTest, ANumberPrintedForARolledBackTicketIsNeverGivenAgain)
{
    const NumberingCase c = GetParam();
    // Open all day: the other process keeps the real clock.
    m_db.exec("update keno_game_config set GameStartTime = '00:00', GameFinishTime = '00:00'");
    logOn(5, 12);
    // A replay plays again a ticket whose games are over.
    const std::string replayed = "0012 " + sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    openGame(11);
    const std::size_t linesBefore = printedLines(codeOf(c.member)).size();

    LogPrinterThen::serve([](const std::string &) {
        throw platform::ComError(57, "clsPrint.PrintTrans", "Device I/O error");
    });
    const long long rowsBefore = ticketRows();
    EXPECT_EQ(writeOne(*m_server, c.member, replayed), "error 57");
    inkroll::registerInkroll();
    EXPECT_EQ(ticketRows(), rowsBefore); // rolled back whole
    const auto printedForNothing = printedLines(codeOf(c.member));
    ASSERT_EQ(printedForNothing.size(), linesBefore + 1);
    const std::string lost = printedForNothing.back().number;

    std::string next;
    if (c.next == NextBy::ThisProcess) {
        next = writeOne(*m_server, c.member, replayed);
    } else {
        serveSiteFromAnotherProcess(m_home);
        testsupport::Kenohost host;
        ASSERT_TRUE(host.serving) << host.output();
        logOnAtStation12Through(host.server(), m_home, m_db);
        next = writeOne(*platform::CreateObject("Quillmark.clsTicketCreate", host.server()), c.member, replayed);
    }
    ASSERT_EQ(next.rfind("error", 0), std::string::npos) << next;
    EXPECT_NE(next, lost);
    // Each number once in the day's file, and the rolled-back one stands for no ticket.
    std::set<std::string> numbers;
    for (const auto &line : printedLines(codeOf(c.member)))
        EXPECT_TRUE(numbers.insert(line.number).second) << "printed twice: " << line.number;
    const std::string table = c.member == Member::Save ? "keno_parent_saved" : "keno_parent";
    EXPECT_EQ(count("select count(*) from " + table + " where SeqNumber = ?", {std::stoll(lost)}), 0);
    // The rolled-back call's number stays on record as reserved for the location, for its day end.
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where NumberedTable = ? and GameLocation = ? "
                    "and ? between FirstNumber and FirstNumber + Numbers - 1",
                    {table, kLocation, std::stoll(lost)}),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    EachWriter, NumberingTest,
    testing::Values(NumberingCase{Member::Sale, NextBy::ThisProcess}, NumberingCase{Member::Sale, NextBy::AnotherProcess},
                    NumberingCase{Member::Replay, NextBy::ThisProcess},
                    NumberingCase{Member::Replay, NextBy::AnotherProcess},
                    NumberingCase{Member::Save, NextBy::ThisProcess}, NumberingCase{Member::Save, NextBy::AnotherProcess}),
    caseName);

namespace {

std::string nextByName(const testing::TestParamInfo<NextBy> &info)
{
    return info.param == NextBy::ThisProcess ? "ThisProcess" : "AnotherProcess";
}

// The cluster comes first: the site's database is made on it.
struct WithClusterOfItsOwn {
    testsupport::OwnPgCluster cluster;
};

// PostgreSQL does not keep what a transaction that never committed did to a sequence, once the
// server crashes before that was written out. These tests crash a cluster of their own, so the
// tests running beside them keep the shared one.
class ServerCrashNumberingTest : public WithClusterOfItsOwn,
                                 public QuillmarkTest,
                                 public testing::WithParamInterface<NextBy> {
protected:
    void SetUp() override
    {
        if (!cluster.started())
            GTEST_SKIP() << "a test of the PostgreSQL server's crash";
        // A busy server writes out late the log records that no commit waits for; this idle one
        // would write them within a fifth of a second. It is made to wait as long as it can, so the
        // crash finds unwritten what the sale did inside its transaction, as it did at the site.
        cluster.runAsSuperuser("alter system set wal_writer_delay = '10s'");
        cluster.runAsSuperuser("alter system set bgwriter_lru_maxpages = 0");
        cluster.runAsSuperuser("select pg_reload_conf()");
        QuillmarkTest::SetUp();
    }
    void TearDown() override
    {
        if (!cluster.started())
            return;
        platform::setComponentSettings({});
        inkroll::registerInkroll();
        QuillmarkTest::TearDown();
    }

    std::string sellOne(platform::ComObject &server)
    {
        try {
            return sequenceOf(dec(server.call("write_ticket", {2, enc(kOneWayGCA), 3, enc(kOneWayOG), 15,
                                                               enc(kOneWayEG), 0, "12", "N", kLocation, "5", 999, "S"})));
        } catch (const platform::ComError &error) {
            return "error " + std::to_string(error.number()) + " " + error.description();
        }
    }
};

} // namespace

TEST_P(ServerCrashNumberingTest, ANumberPrintedBeforeTheServerCrashedIsNeverGivenAgain)
{
    m_db.exec("update keno_game_config set GameStartTime = '00:00', GameFinishTime = '00:00'");
    logOn(5, 12);
    // Once the file has taken the sale's line, the database server crashes (and comes back after its
    // recovery) before the sale commits.
    LogPrinterThen::serve([this](const std::string &transType) {
        if (transType == "CT")
            cluster.crashAndRestart();
    });
    const std::string crashed = sellOne(*m_server);
    inkroll::registerInkroll();
    EXPECT_EQ(crashed.rfind("error", 0), 0u) << "the sale stood through the crash: " << crashed;
    // Every connection this process held died with the server.
    core::ConnectionPool::closeAll();
    const auto printed = printedLines("CT");
    ASSERT_EQ(printed.size(), 1u) << dayFile();
    const std::string lost = printed.front().number;
    EXPECT_EQ(count("select count(*) from keno_parent"), 0);

    std::vector<std::string> later;
    if (GetParam() == NextBy::ThisProcess) {
        for (int sale = 0; sale < 3; ++sale)
            later.push_back(sellOne(*m_server));
    } else {
        serveSiteFromAnotherProcess(m_home);
        testsupport::Kenohost host;
        ASSERT_TRUE(host.serving) << host.output();
        logOnAtStation12Through(host.server(), m_home, m_db);
        const auto server = platform::CreateObject("Quillmark.clsTicketCreate", host.server());
        for (int sale = 0; sale < 3; ++sale)
            later.push_back(sellOne(*server));
    }
    for (const std::string &number : later) {
        ASSERT_EQ(number.rfind("error", 0), std::string::npos) << number;
        EXPECT_NE(number, lost) << "the crashed sale's printed number was given to another ticket";
    }
    std::set<std::string> numbers;
    for (const auto &line : printedLines("CT"))
        EXPECT_TRUE(numbers.insert(line.number).second) << "printed twice: " << line.number;
    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ?", {std::stoll(lost)}), 0);
}

INSTANTIATE_TEST_SUITE_P(NextSale, ServerCrashNumberingTest,
                         testing::Values(NextBy::ThisProcess, NextBy::AnotherProcess), nextByName);

namespace {

enum class Site { Current, MadeBeforeTheRecord };

std::string siteName(const testing::TestParamInfo<Site> &info)
{
    return info.param == Site::Current ? "Current" : "MadeBeforeTheRecord";
}

class NumberBlockRecordTest : public QuillmarkTest, public testing::WithParamInterface<Site> {};

// From now on the site database refuses every reservation of numbers, in its own words "block
// refused".
void refuseEveryReservation(testsupport::TestDatabase &db)
{
    if (db.isPostgreSQL()) {
        db.exec("create function refuse_block() returns trigger as $$ begin raise exception 'block refused'; end $$ "
                "language plpgsql");
        db.exec("create trigger refuse_block before insert on keno_ticket_number_block for each row execute "
                "function refuse_block()");
    } else {
        db.exec("create trigger refuse_block before insert on keno_ticket_number_block begin "
                "select raise(abort, 'block refused'); end");
    }
}

} // namespace

// Each block is on record from the transaction that reserves it, before any number of it is used:
// whose location it serves, which process took it and when. A location's numbers come from its own
// blocks only. A site database made before the record gets it at the first reservation.
TEST_P(NumberBlockRecordTest, EachBlockIsRecordedForItsLocationAsItIsReserved)
{
    if (GetParam() == Site::MadeBeforeTheRecord)
        m_db.exec("drop table keno_ticket_number_block");
    core::ADOUtility ado(core::Deliverable::Quillmark);
    const auto take = [&](const std::string &location) {
        return quillmark::detail::claimNumber(ado, quillmark::detail::NumberedTable::Tickets, location, "write_ticket")
            .take(0);
    };
    std::map<std::string, std::vector<long long>> taken;
    for (int n = 0; n < 100; ++n)
        taken["A1"].push_back(take("A1"));
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block"), 1); // a block of 100
    taken["B2"].push_back(take("B2"));
    taken["A1"].push_back(take("A1")); // the 101st: a second block
    const std::vector<long long> savedNumbers{
        quillmark::detail::claimNumber(ado, quillmark::detail::NumberedTable::SavedTickets, "A1", "save_ticket")
            .take(0)};

    const std::string process = " process " + std::to_string(::getpid());
    const platform::Recordset blocks =
        m_db.query("select NumberedTable, FirstNumber, Numbers, GameLocation, ReservedBy, T_stamp, DayEnded "
                   "from keno_ticket_number_block order by NumberedTable, FirstNumber");
    std::map<std::string, int> blocksOf;
    for (const auto &row : blocks.rows()) {
        const std::string table = row.at(0).text();
        const long long first = row.at(1).integer();
        const std::string location = row.at(3).text();
        SCOPED_TRACE(table + " " + std::to_string(first) + " " + location);
        ++blocksOf[table + " " + location];
        EXPECT_EQ(row.at(2).integer(), 100);
        const std::string by = row.at(4).text();
        EXPECT_TRUE(by.size() > process.size() && by.compare(by.size() - process.size(), process.size(), process) == 0)
            << by;
        EXPECT_EQ(row.at(5).text(), "2026-12-12 12:00:00");
        EXPECT_TRUE(row.at(6).isNull());
    }
    EXPECT_EQ(blocksOf, (std::map<std::string, int>{
                            {"keno_parent A1", 2}, {"keno_parent B2", 1}, {"keno_parent_saved A1", 1}}));
    // Every number taken lies in a block of its own location, and was taken once.
    const auto inBlockOf = [&](const std::string &table, const std::string &location, long long number) {
        return count("select count(*) from keno_ticket_number_block where NumberedTable = ? and GameLocation = ? and "
                     "? between FirstNumber and FirstNumber + Numbers - 1",
                     {table, location, number});
    };
    std::set<long long> distinct;
    for (const auto &[location, numbers] : taken)
        for (const long long number : numbers) {
            EXPECT_EQ(inBlockOf("keno_parent", location, number), 1) << location << " " << number;
            EXPECT_TRUE(distinct.insert(number).second) << number;
        }
    EXPECT_EQ(inBlockOf("keno_parent_saved", "A1", savedNumbers.front()), 1);
}

INSTANTIATE_TEST_SUITE_P(EachSite, NumberBlockRecordTest, testing::Values(Site::Current, Site::MadeBeforeTheRecord),
                         siteName);

// Calls claiming at once find the next block reserved while a block's worth of numbers is left, so
// that none of them waits for a reservation when the numbers run out; calls that come one at a time
// reserve only when the block is used up. A reservation ahead that the database refuses fails
// nothing: the claim that made it has its number, the log tells, and the numbers left are used
// before a claim that finds none is refused.
TEST_F(QuillmarkTest, CallsClaimingAtOnceFindTheNextBlockReservedBeforeTheNumbersRunOut)
{
    core::ADOUtility ado(core::Deliverable::Quillmark);
    using quillmark::detail::claimNumber;
    using quillmark::detail::NumberedTable;
    // A location of its own: the log tells a repeated line once a minute, and the other tests' lines
    // name theirs.
    const auto claim = [&] { return claimNumber(ado, NumberedTable::Tickets, "B2", "write_ticket"); };
    const auto blocks = [&] { return count("select count(*) from keno_ticket_number_block"); };
    std::set<long long> taken;
    const auto takeOf = [&](quillmark::detail::NumberClaim &held) {
        EXPECT_TRUE(taken.insert(held.take(0)).second);
    };

    quillmark::detail::NumberClaim first = claim();
    EXPECT_EQ(blocks(), 1);
    quillmark::detail::NumberClaim second = claim(); // 98 numbers unclaimed: the next block is reserved
    EXPECT_EQ(blocks(), 2);
    takeOf(first);
    takeOf(second);
    for (int n = 0; n < 100; ++n) {
        quillmark::detail::NumberClaim alone = claim();
        takeOf(alone);
    }
    EXPECT_EQ(blocks(), 2); // one at a time: the 98 numbers left wait for their calls

    refuseEveryReservation(m_db);
    testing::internal::CaptureStderr();
    quillmark::detail::NumberClaim third = claim();
    quillmark::detail::NumberClaim fourth = claim(); // reserves ahead, refused
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("could not be reserved ahead"), std::string::npos) << log;
    EXPECT_NE(log.find("block refused"), std::string::npos) << log;
    takeOf(third);
    takeOf(fourth);
    while (taken.size() < 200) {
        quillmark::detail::NumberClaim alone = claim();
        takeOf(alone);
    }
    testing::internal::CaptureStderr();
    EXPECT_THROW(claim(), quillmark::detail::NumberNotReserved);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(blocks(), 2);
    EXPECT_EQ(count("select count(*) from keno_ticket_number_block where ? between FirstNumber and "
                    "FirstNumber + Numbers - 1",
                    {*taken.rbegin()}),
              1);
}

// A row the reservation's check meets with a number that is no number is named, table, column and
// value, as the fault it is: no waiting mends it.
TEST_F(QuillmarkTest, ACorruptRowMetByTheReservationIsNamed)
{
    if (m_db.isPostgreSQL())
        GTEST_SKIP() << "PostgreSQL's column holds whole numbers only";
    logOn(5, 12);
    m_db.exec("update keno_ball_draw set absGameNumber = 'x15' where GameLocation = 'A1'");
    const std::string row = "the site database's keno_ball_draw holds absGameNumber 'x15' for location A1, which is "
                            "not a whole number; the site's technician must mend that row.";
    testing::internal::CaptureStderr();
    try {
        call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N", kLocation, "5",
                              999, "S"});
        ADD_FAILURE() << "sold on a corrupt row";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), core::kRowNotANumber);
        // Met by the check against the day's files before the sale, or by the reservation's own
        // check: either way the row is named and nothing else is made of it.
        EXPECT_TRUE(error.description().ends_with(row)) << error.description();
        EXPECT_EQ(error.description().find("Try again"), std::string::npos) << error.description();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(row), std::string::npos) << log;
    EXPECT_EQ(ticketRows(), 0);
}

// A number the site database will not reserve fails the sale, the replay or the save before it does
// anything, under the member's own source and in words a writer can act on; the database's own
// words go to the server's log, not to the station.
TEST_F(QuillmarkTest, ANumberTheDatabaseWouldNotReserveIsToldInTheMembersOwnWords)
{
    refuseEveryReservation(m_db);
    logOn(5, 12);
    const struct {
        const char *member;
        platform::VariantList args;
        const char *told;
    } cases[] = {
        {"write_ticket",
         {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N", kLocation, "5", 999, "S"},
         "The server could not reserve a ticket number for the sale in the site database, so nothing was sold."},
        {"replay_ticket",
         {enc("0012 1"), "N", kLocation, "12", "5", "999", ""},
         "The server could not reserve a ticket number for the replay in the site database, so nothing was replayed."},
        {"save_ticket",
         {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, "N", kLocation, "12", "5", "S"},
         "The server could not reserve a saved ticket number for the save in the site database, so nothing was saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        testing::internal::CaptureStderr();
        try {
            call(c.member, c.args);
            ADD_FAILURE() << "the call went on without its number";
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.source(), std::string("clsTicketCreate.") + c.member);
            EXPECT_EQ(error.description().rfind(c.told, 0), 0u) << error.description();
            EXPECT_EQ(error.description().find("block refused"), std::string::npos) << error.description();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("block refused"), std::string::npos) << log;
    }
    EXPECT_EQ(ticketRows(), 0);
    EXPECT_EQ(count("select count(*) from keno_parent_saved"), 0);
    EXPECT_EQ(dayFile(), "");
}
