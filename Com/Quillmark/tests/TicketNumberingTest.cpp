// A number printed in the day's file for a ticket whose call then rolled back is never given to
// another ticket, by this process or by another on the same database. The log printer here takes
// the line into the file and then fails, as one whose printer jams after the file took the line
// does: the call rolls back with its line printed, as it does when its host dies before the commit.
#include "QuillmarkFixture.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <testsupport/Kenohost.h>
#include <vb/Conversions.h>

#include <set>

namespace {

constexpr const char *kSiteKey = "numbering-test-key";

// Inkroll's transaction lines, each failing once the file has taken it.
class JammedLogPrinter {
public:
    std::string PrintTrans(const std::string &transType, const std::string &time, const std::string &logId,
                           const std::string &terminal, const std::string &location, const std::string &inkrolling,
                           const std::string &game, const std::string &ticketTerminal, const std::string &ticket,
                           const std::string &games, const std::string &amount, const std::string &notes)
    {
        m_print.PrintTrans(transType, time, logId, terminal, location, inkrolling, game, ticketTerminal, ticket, games,
                           amount, notes);
        throw platform::ComError(57, "clsPrint.PrintTrans", "Device I/O error");
    }

private:
    inkroll::clsPrint m_print;
};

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

    platform::registerClass<JammedLogPrinter>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
        .member("PrintTrans", &JammedLogPrinter::PrintTrans, platform::optionalArguments(6));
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
        std::ofstream(m_home / "BallBoard.ini", std::ios::trunc)
            << "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" << kSiteKey << "\n";
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
        testsupport::Kenohost host;
        ASSERT_TRUE(host.serving) << host.output();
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
}

INSTANTIATE_TEST_SUITE_P(
    EachWriter, NumberingTest,
    testing::Values(NumberingCase{Member::Sale, NextBy::ThisProcess}, NumberingCase{Member::Sale, NextBy::AnotherProcess},
                    NumberingCase{Member::Replay, NextBy::ThisProcess},
                    NumberingCase{Member::Replay, NextBy::AnotherProcess},
                    NumberingCase{Member::Save, NextBy::ThisProcess}, NumberingCase{Member::Save, NextBy::AnotherProcess}),
    caseName);
