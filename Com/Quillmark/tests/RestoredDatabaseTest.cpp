// A site whose database is brought back from last night's backup: the day's files beside it still
// hold the morning, and the customers hold the morning's papers. No number a paper carries may be
// given out again, no payment the files show made again, until the restore command has moved the
// database past the files, and after it the afternoon sells on.
#include "QuillmarkFixture.h"

#include <Quillmark/TicketNumbering.h>

#include <core/ConnectionPool.h>
#include <core/DataSource.h>
#include <core/DatabaseConnection.h>
#include <core/RestoredDatabase.h>
#include <vb/Conversions.h>

namespace {

class RestoredDatabaseTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        // The converter makes the day's PDF, which marks the day ended.
        prepareDayEnd("touch \"$2\"");
    }
    // Ends the location's day and switches wagering back on, as the manager does for the next day.
    std::string endDay()
    {
        const std::string ended = answerOf([] {
            return platform::CreateObject("Purgewell.clsPurgewell")->call("EndOfDay", {"2", "40", "", "N", kLocation}).text();
        });
        m_db.exec("update keno_game_config set ShutdownGame = 'N'");
        return ended;
    }
    static std::string ticketNumber(const std::string &sale) { return "0012 " + sequenceOf(sale); }
    static long long seqOf(const std::string &number) { return std::stoll(number.substr(5)); }

    std::string save()
    {
        return call("save_ticket", {2, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, "N", kLocation, "12", "5", "S"}).text();
    }
    // The ticket has finished its game a $40 winner.
    void wins(const std::string &number)
    {
        m_db.exec("update keno_child set ValueOfTicket = 40 where SeqNumber = ?", {seqOf(number)});
        m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seqOf(number)});
    }
    std::string pay(const std::string &number)
    {
        logOn(5, 12);
        return dec(call("paid_ticket", {enc(number), "5", 999, "12", "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    }
    // The game's close as the console prints it, and the next game's opening.
    void closeGame(long long game)
    {
        const auto printer = platform::CreateObject("Inkroll.clsPrint");
        const platform::Variant none;
        printer->call("PrintTrans", {"CG", "12:30:00", "40", "2", kLocation, "N", std::to_string(game), none, none, none,
                                     none, ""});
        printer->call("PrintTrans", {"OG", "12:30:00", "40", "2", kLocation, "N", std::to_string(game + 1), none,
                                     none, none, none, ""});
        openGame(game + 1);
    }
    // Last night's backup, and the host started again in the morning: its numbers are reserved anew.
    void backUpAndStart()
    {
        m_db.backUp();
        quillmark::detail::forgetReservedNumbersForTests();
    }
    // The host stopped, the database brought back from the backup, the host started again.
    void restoreAndStart()
    {
        quillmark::detail::forgetReservedNumbersForTests();
        m_db.restoreBackup();
    }
    std::vector<std::string> refusalsAtStart()
    {
        return core::checkEveryLocation(core::resolveDataSource("FILEDSN=" + m_db.dsnFile().string()));
    }
    std::vector<std::string> restoreCommand()
    {
        const auto connection = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + m_db.dsnFile().string()));
        return core::settleRestoredDatabase(*connection, kLocation);
    }
    // What a call was answered, or the error it raised: its number and text.
    template <class Call>
    static std::string answerOf(Call &&callIt)
    {
        try {
            return callIt();
        } catch (const platform::ComError &error) {
            return "error " + std::to_string(error.number()) + ": " + error.description();
        }
    }
};

bool mentions(const std::vector<std::string> &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

} // namespace

TEST_F(RestoredDatabaseTest, NoNumberThePapersCarryIsGivenAgainAndNoPaymentMadeTwice)
{
    // Last night: a ticket sold, then the backup.
    const std::string lastNight = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    backUpAndStart();

    // The morning: game 10 played, last night's ticket paid $40, three sales and a saved ticket.
    closeGame(10);
    wins(lastNight);
    ASSERT_EQ(pay(lastNight).rfind("-40", 0), 0u);
    std::vector<std::string> morning;
    for (int sale = 0; sale < 3; ++sale)
        morning.push_back(ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0)));
    const std::string morningSaved = save();
    ASSERT_GT(std::stoll(morningSaved), 0) << morningSaved;

    restoreAndStart();
    const std::string olderText = "The site's database is older than the day's files of location A1";
    const std::vector<std::string> atStart = refusalsAtStart();
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_NE(atStart[0].find(olderText), std::string::npos) << atStart[0];

    // Until the restore command has run nothing is sold, saved or paid, and the game is not closed.
    const std::string expectedError = "error " + std::to_string(core::kDatabaseOlderThanDayFiles) + ": " + olderText;
    for (const auto &[what, answer] : std::vector<std::pair<std::string, std::string>>{
             {"sale", answerOf([&] { return sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0); })},
             {"save", answerOf([&] { return save(); })},
             {"payment", answerOf([&] { return pay(lastNight); })}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answer.rfind(expectedError, 0), 0u) << answer;
    }
    EXPECT_EQ(count("select count(*) from keno_parent"), 1);

    const std::vector<std::string> manager = restoreCommand();
    EXPECT_TRUE(mentions(manager, "Ticket " + std::to_string(seqOf(lastNight)) + " was paid $40.00"));
    for (const std::string &lost : morning)
        EXPECT_TRUE(mentions(manager, "Ticket " + std::to_string(seqOf(lost)) + " was sold")) << lost;
    EXPECT_TRUE(mentions(manager, "Saved ticket " + morningSaved + " was saved"));
    EXPECT_TRUE(mentions(manager, "Game 10 was drawn before the restore; the open game is numbered 11."));
    EXPECT_EQ(restoreCommand(), std::vector<std::string>{}) << "a second run changes nothing";
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});

    // The afternoon: new numbers past every morning number, the morning's payment not made again,
    // the morning's papers told apart, and game 11 open.
    const std::string afternoon = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    EXPECT_GT(seqOf(afternoon), seqOf(morning.back()));
    EXPECT_EQ(count("select absGameNumber from keno_parent where SeqNumber = ?", {seqOf(afternoon)}), 11);
    const std::string afternoonSaved = save();
    EXPECT_GT(std::stoll(afternoonSaved), std::stoll(morningSaved));
    EXPECT_EQ(pay(lastNight).rfind("-25+", 0), 0u) << "already paid";
    EXPECT_EQ(pay(morning.front()), "-31");
    logOn(5, 12);
    EXPECT_EQ(dec(call("void_ticket", {enc(morning.front()), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation})),
              "-24");
}

// A game whose close a day's file shows is never opened again, even where the restore command was
// not run: the close of the game before it is refused, and says why.
TEST_F(RestoredDatabaseTest, AGameTheFilesShowPlayedIsNotOpenedAgain)
{
    backUpAndStart();
    closeGame(10);
    closeGame(11);
    restoreAndStart();
    EXPECT_THROW(
        {
            try {
                core::ADOUtility ado(core::Deliverable::Quillmark);
                core::refuseGamePlayedBefore(ado, kLocation, 11, "clsMain.CloseGame");
            } catch (const platform::ComError &error) {
                EXPECT_EQ(error.number(), core::kDatabaseOlderThanDayFiles);
                EXPECT_NE(error.description().find("Game 11 is not opened at location A1"), std::string::npos)
                    << error.description();
                throw;
            }
        },
        platform::ComError);
    core::ADOUtility ado(core::Deliverable::Quillmark);
    EXPECT_NO_THROW(core::refuseGamePlayedBefore(ado, kLocation, 12, "clsMain.CloseGame"));
}

// The day end names the morning's lines the restored database lost as lost by the restore, not as
// rolled back, and says the day's totals do not cover them.
TEST_F(RestoredDatabaseTest, TheDayEndNamesTheLinesTheRestoreLost)
{
    const std::string lastNight = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    backUpAndStart();
    closeGame(10);
    wins(lastNight);
    ASSERT_EQ(pay(lastNight).rfind("-40", 0), 0u);
    const std::string morning = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    restoreAndStart();
    ASSERT_FALSE(restoreCommand().empty());
    sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);

    ASSERT_EQ(endDay(), "0");
    const std::string file = dayFile("A1~3.txt");
    for (const std::string &note : {
             "Ticket " + std::to_string(seqOf(morning)) + " printed at 12:00:00 (CT) was sold and has no row: it was "
             "lost by the restore of the site's database from a backup.",
             "Payment of ticket " + std::to_string(seqOf(lastNight)) + " printed at 12:00:00 (PT) has no row: it was "
             "lost by the restore of the site's database from a backup.",
             std::string("The day's totals do not cover the "),
         })
        EXPECT_NE(file.find(note), std::string::npos) << note << "\n" << file;
    EXPECT_EQ(file.find("rolled back after its line was printed"), std::string::npos) << file;
}

// A backup taken before the night's day end takes the day back: the restore command moves the
// location on past the ended day, whose file no later line is appended to.
TEST_F(RestoredDatabaseTest, AnEndedDaysFileIsNeverAppendedTo)
{
    sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
    backUpAndStart();
    ASSERT_EQ(endDay(), "0");
    const std::string ended = dayFile("A1~3.txt");
    sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0); // day 4's morning
    restoreAndStart();

    EXPECT_EQ(endDay().rfind("error " + std::to_string(core::kDatabaseOlderThanDayFiles), 0), 0u)
        << "a day end on the older database";
    const std::vector<std::string> manager = restoreCommand();
    EXPECT_TRUE(mentions(manager, "the location goes on with day 4")) << testing::PrintToString(manager);
    EXPECT_EQ(count("select TransLogNum from keno_game_config where GameLocation = 'A1'"), 4);
    const std::string afternoon = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    EXPECT_EQ(dayFile("A1~3.txt"), ended);
    EXPECT_NE(dayFile("A1~4.txt").find(" " + std::to_string(seqOf(afternoon)) + "\n"), std::string::npos);
}
