// A site whose database is brought back from last night's backup: the day's files beside it still
// hold the morning, and the customers hold the morning's papers. No number a paper carries may be
// given out again, no payment the files show made again, until the restore command has moved the
// database past the files, and after it the afternoon sells on.
#include "QuillmarkFixture.h"

#include <Quillmark/TicketNumbering.h>
#include <Quillmark/quillmark_p.h>
#include <Servers.h>

#include <component/CallJournal.h>
#include <component/ComponentHost.h>
#include <component/ComponentWire.h>
#include <component/ObjectContext.h>
#include <core/rules/CallOutcomes.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/RestoredDatabase.h>
#include <testsupport/SiteTls.h>
#include <vb/Conversions.h>

#include <httplib.h>

#include <chrono>
#include <thread>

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
    // The game closed, drawn and verified as the console does it: the lines and their rows, each
    // line noted for its commit.
    void closeAndDraw(long long game, const std::vector<int> &balls)
    {
        const auto printer = platform::CreateObject("Inkroll.clsPrint");
        const platform::Variant none;
        const auto logged = [&](const char *code, const std::string &notes) {
            m_db.exec("insert into keno_trans_log (TerminalNum, GameNumber, absGameNumber, Trans_Type, GameLocation, "
                      "t_stamp_time, notes) values (40, ?, ?, ?, ?, '12:30:00', ?)",
                      {game, game, code, kLocation, notes});
            const platform::VariantList line{code, "12:30:00", "40", "2", kLocation, "N", std::to_string(game),
                                             none, none, none, none, notes};
            platform::runInContext(platform::TransactionAttribute::Required, [&] {
                core::notePrintedForCommit(line);
                printer->call("PrintTrans", line);
                return platform::Variant();
            });
        };
        logged("CG", "");
        for (std::size_t i = 0; i < balls.size(); ++i)
            logged("NR", "Ball Position = " + std::to_string(i + 1) + " Ball Number = " + std::to_string(balls[i]));
        logged("VG", "");
        openGame(game + 1);
    }
    // The game closed and drawn on the balls as the console does it (the draw's row, the lines and
    // their rows, each line noted for its commit), the next game opened, then verified by the pay
    // calculation, which prints its line once it has committed. Without the verification when
    // verified is false.
    void playGame(long long game, const std::vector<int> &balls, bool verified = true)
    {
        const auto printer = platform::CreateObject("Inkroll.clsPrint");
        const platform::Variant none;
        const auto logged = [&](const char *code, long long number, const std::string &notes) {
            m_db.exec("insert into keno_trans_log (TerminalNum, GameNumber, absGameNumber, Trans_Type, GameLocation, "
                      "T_stamp_date, t_stamp_time, logid, notes) values (2, ?, ?, ?, ?, '2026-12-12', '12:30:00', 40, ?)",
                      {number, number, code, kLocation, notes});
            const platform::VariantList line{code, "12:30:00", "40", "2", kLocation, "N", std::to_string(number),
                                             none, none, none, none, notes};
            platform::runInContext(platform::TransactionAttribute::Required, [&] {
                core::notePrintedForCommit(line);
                printer->call("PrintTrans", line);
                return platform::Variant();
            });
        };
        std::string draw;
        for (const int ball : balls)
            draw += (draw.empty() ? "" : ",") + std::to_string(ball);
        m_db.exec("update keno_ball_draw set GameStatus = 'C', BallDrawString = ? where absGameNumber = ?", {draw, game});
        logged("CG", game, "");
        for (std::size_t i = 0; i < balls.size(); ++i)
            logged("NR", game,
                   "Ball Position = " + std::to_string(i + 1) + " Ball Number = " + std::to_string(balls[i]));
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (?, ?, 'A1', 'O')",
                  {game + 1, game + 1});
        logged("OG", game + 1, "");
        if (verified)
            verify();
    }
    void verify()
    {
        ASSERT_EQ(platform::CreateObject("Winreckon.clsWinreckon")
                      ->call("CalculateTickets", {kLocation, "2", "40", "", 999, "N"})
                      .text(),
                  "0");
    }
    // The location draws twenty balls a game and its limits let the pay calculation run.
    void drawTwenty()
    {
        m_db.exec("update keno_game_config set BallsDrawnPerGame = 20, MinWinGMVideo = 2000, "
                  "MaxAggregateWinAmount = 1000000, MinAmountInAggregateCalc = 0, AutoGame = 0");
        m_db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus, intGameNumber) values ('A1', 1, 10)");
    }
    // Twenty balls: those given, then 41 on.
    static std::vector<int> twentyWith(std::initializer_list<int> picks)
    {
        std::vector<int> balls(picks);
        for (int ball = 41; balls.size() < 20; ++ball)
            balls.push_back(ball);
        return balls;
    }
    std::string voidIt(const std::string &number)
    {
        logOn(5, 12);
        return dec(call("void_ticket", {enc(number), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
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
    // A standby that had received what the database held at the last backUp, promoted, and the
    // data source edited to name it while the host runs: no link to the old server is lost.
    void pointAtStandby()
    {
        std::string standby = (m_db.homeFolder() / "backup.db").string();
        if (m_db.isPostgreSQL()) {
            std::ifstream in(m_db.dsnFile());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("Database=", 0) == 0)
                    standby = line.substr(9) + "_backup";
        }
        std::ofstream(m_db.dsnFile(), std::ios::trunc) << m_db.dataSourceText(standby);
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
// rolled back, and says the day's totals do not cover them; a payment whose row the restore command
// wrote again from its line is counted, not named.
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
             std::string("The day's totals do not cover the "),
         })
        EXPECT_NE(file.find(note), std::string::npos) << note << "\n" << file;
    EXPECT_EQ(file.find("Payment of ticket " + std::to_string(seqOf(lastNight)) + " printed"), std::string::npos)
        << "the restore wrote the payment's row again\n" << file;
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

// The day end run as the first call on a database that lost a payment and a sale (a standby
// promoted without its last seconds): it would take them for rolled back, and the next day the
// ticket would be paid again. It is refused, naming them, and the day stays open.
TEST_F(RestoredDatabaseTest, TheDayEndIsRefusedWhileTheDatabaseLacksWorkItsFilesShow)
{
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(10, {1, 2, 3});
    wins(paid);
    m_db.backUp();
    pay(paid);
    m_db.restoreBackup();

    const std::string ended = endDay();
    EXPECT_EQ(ended.rfind("error " + std::to_string(core::kDatabaseOlderThanDayFiles), 0), 0u) << ended;
    EXPECT_NE(ended.find("payment of ticket " + std::to_string(seqOf(paid))), std::string::npos) << ended;
    EXPECT_EQ(count("select TransLogNum from keno_game_config where GameLocation = 'A1'"), 3);
    EXPECT_EQ(dayFile("A1~3.txt").find("rolled back"), std::string::npos) << dayFile("A1~3.txt");
}

namespace {

constexpr const char *kHostKey = "restored-database-key";

// kenohost as the stations reach it, with the site database's journal of calls.
class HostOfTheSite {
public:
    HostOfTheSite()
    {
        kenohost::registerServers();
        platform::setCallJournal(std::make_shared<core::CallOutcomes>());
    }
    ~HostOfTheSite() { platform::setCallJournal(nullptr); }
    void start()
    {
        platform::ComponentHostOptions options;
        options.siteKey = kHostKey;
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_port = m_host->start();
    }
    void stop() { m_host.reset(); }

    // The body of the host's answer, as a station's client sends the request.
    std::string post(const char *path, const std::string &body)
    {
        // With the host's own certificate, as a site server calls another: the host tells what became
        // of a call only to a caller whose certificate it knows.
        httplib::SSLClient client("127.0.0.1", m_port, testsupport::siteTls().certificate, testsupport::siteTls().key);
        client.set_ca_cert_path(testsupport::siteTls().authority);
        client.enable_server_certificate_verification(true);
        const auto answer = client.Post(path, {{"X-Keno-Key", kHostKey}}, body, "application/json");
        if (!answer || answer->status != 200)
            throw std::runtime_error(std::string("no answer on ") + path);
        return answer->body;
    }
    // A member of the ticket server called under the identity, as the writer station sends it.
    std::string invoke(const std::string &member, const platform::VariantList &args, const std::string &callId)
    {
        return post("/invoke", platform::wire::encodeCall({"Quillmark.clsTicketCreate", member, args, callId}));
    }
    platform::wire::SettledCall ask(const std::string &callId, const std::string &sent)
    {
        return platform::wire::decodeSettled(post("/outcome", platform::wire::encodeOutcomeQuestion({callId, sent})),
                                             "Quillmark.clsTicketCreate");
    }

private:
    std::unique_ptr<platform::ComponentHost> m_host;
    int m_port = 0;
};

// The moment of the test day's local time as a station stamps the moment it sent a call.
std::string sentAt(int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 12;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

std::string outcomeText(const platform::wire::SettledCall &settled)
{
    switch (settled.outcome) {
    case platform::wire::Outcome::Kept:
        return "kept";
    case platform::wire::Outcome::NotKept:
        return "not kept";
    case platform::wire::Outcome::NotKnown:
        return settled.final ? "not known, for good: " + settled.answer.substr(0, settled.answer.find(':'))
                             : "not known yet";
    }
    return "?";
}

} // namespace

// A station that lost the answer of a call the morning kept asks after the site's database was
// brought back from last night's backup: the restored database holds nothing of the call, and the
// station is told so for good with the way to settle it, never "not kept" (which it would take for
// a sale not made while its ticket stands in the day's file). The restore is known once kenohost
// has found the database older as it started, or the restore command has run.
TEST_F(RestoredDatabaseTest, ACallTheRestoredDatabaseCannotAccountForIsNotKnownNeverNotKept)
{
    HostOfTheSite host;
    host.start();
    logOn(5, 12);
    const platform::VariantList sale{1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N",
                                     kLocation, "5", 999, "S"};
    const std::string lastNight = "0123456789abcdef0123456789abcd01";
    const std::string morning = "0123456789abcdef0123456789abcd02";
    setClock(11, 0, 0);
    host.invoke("write_ticket", sale, lastNight);
    backUpAndStart();
    setClock(12, 0, 0);
    host.invoke("write_ticket", sale, morning);
    ASSERT_EQ(host.ask(morning, sentAt(12, 0, 0)).outcome, platform::wire::Outcome::Kept);

    host.stop();
    restoreAndStart();
    setClock(13, 0, 0);
    ASSERT_EQ(refusalsAtStart().size(), 1u) << "kenohost finds the database older as it starts";
    host.start();
    const struct {
        const char *name;
        std::string callId;
        std::string sent;
        std::string expected;
    } cases[] = {
        {"the morning's sale, which the restore lost", morning, sentAt(12, 0, 0), "not known, for good: restored"},
        {"last night's sale, which the backup holds", lastNight, sentAt(11, 0, 0), "kept"},
        {"a call sent since the restore that never came", "0123456789abcdef0123456789abcd03", sentAt(13, 30, 0),
         "not kept"},
        {"a call sent within the clocks' tolerance of the restore", "0123456789abcdef0123456789abcd04",
         sentAt(12, 59, 57), "not kept"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeText(host.ask(c.callId, c.sent)), c.expected);
    }
    const platform::wire::SettledCall lost = host.ask(morning, sentAt(12, 0, 0));
    EXPECT_NE(lost.answer.find("recall the ticket by the serial"), std::string::npos) << lost.answer;
    EXPECT_NE(lost.answer.find("not on file"), std::string::npos) << lost.answer;
    EXPECT_EQ(count("select count(*) from keno_call_outcome where CallId = ?", {morning}), 0)
        << "nothing is settled under the morning's identity";

    // The restore command alone, with kenohost stopped as the site guide has it, makes it known too.
    host.stop();
    ASSERT_FALSE(restoreCommand().empty());
    host.start();
    const std::string afternoon = "0123456789abcdef0123456789abcd05";
    setClock(14, 0, 0);
    host.invoke("write_ticket", sale, afternoon);
    host.stop();
    restoreAndStart(); // the same night's backup again
    setClock(15, 0, 0);
    ASSERT_FALSE(restoreCommand().empty());
    host.start();
    EXPECT_EQ(outcomeText(host.ask(afternoon, sentAt(14, 0, 0))), "not known, for good: restored");
}

// A paper of a ticket the restore lost is told so at every counter: a recall and a replay as a
// payment and a void, never "no such ticket" alone. The day's files are the witness, so a number
// the backup's own block held and the morning printed is told so as well as one past its numbering;
// a sale printed after the restore and rolled back, or a number never printed, is no such ticket.
TEST_F(RestoredDatabaseTest, APaperTheRestoreLostIsNotOnFileAtEveryCounter)
{
    const std::string lastNight = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    m_db.backUp(); // the host runs through the night and sells on from its block
    const std::string fromTheBackupsBlock = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    quillmark::detail::forgetReservedNumbersForTests(); // restarted in the morning: a new block
    const std::string pastTheBackup = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    restoreAndStart();
    ASSERT_FALSE(restoreCommand().empty());
    const std::string afternoon = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    const std::string rolledBack = "0012 " + std::to_string(seqOf(afternoon) + 1);
    platform::CreateObject("Inkroll.clsPrint")
        ->call("PrintTrans", {"CT", "13:00:00", "5", "12", kLocation, "N", "10", "12", rolledBack.substr(5), "1",
                              "2.00", ""});
    const std::string neverPrinted = "0012 " + std::to_string(seqOf(afternoon) + 50);

    const auto recall = [&](const std::string &number) { return dec(call("recall_ticket", {enc(number), kLocation})); };
    const auto replay = [&](const std::string &number) {
        return dec(call("replay_ticket", {enc(number), "N", kLocation, "12", "5", "999", ""}));
    };
    const auto voidIt = [&](const std::string &number) {
        logOn(5, 12);
        return dec(call("void_ticket", {enc(number), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
    };
    const struct {
        const char *name;
        std::string number;
        const char *recalled, *replayed, *paid, *voided;
    } cases[] = {
        {"the morning's, from the backup's block", fromTheBackupsBlock, "-5", "-30", "-31", "-24"},
        {"the morning's, past the backup's numbering", pastTheBackup, "-5", "-30", "-31", "-24"},
        {"printed after the restore and rolled back", rolledBack, "-1.5", "-1.5", "-1", "-1"},
        {"never printed", neverPrinted, "-1.5", "-1.5", "-1", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recall(c.number), c.recalled);
        EXPECT_EQ(replay(c.number), c.replayed);
        EXPECT_EQ(pay(c.number), c.paid);
        EXPECT_EQ(voidIt(c.number), c.voided);
    }
    EXPECT_EQ(recall(afternoon).rfind("1+S+", 0), 0u) << "the afternoon's ticket stands";
    EXPECT_EQ(recall(lastNight).rfind("1+S+", 0), 0u) << "last night's ticket stands";
}

// A database that lost its last seconds (a standby promoted before they reached it, a recovery to a
// moment before them) holds the numbers handed out since: only the lines of the day's files tell
// what it lost. The host refuses the location's money calls naming them, and the restore command
// marks the payment and the void so that neither is made again, names their amounts and the lost
// game's balls, and opens the next game past the one drawn, which is not drawn again.
TEST_F(RestoredDatabaseTest, LostSecondsInsideANumberBlockAreFoundLineByLine)
{
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(10, {1, 2, 3});
    wins(paid);
    const std::string voided = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    m_db.backUp(); // all the database keeps: the process holds its block of numbers on

    pay(paid);
    voidIt(voided);
    ASSERT_EQ(count("select count(*) from keno_trans_log where Trans_Type in ('PT', 'VT')"), 2);
    const std::string sold = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(11, {7, 19, 33});
    m_db.restoreBackup();

    const std::vector<std::string> atStart = refusalsAtStart();
    ASSERT_EQ(atStart.size(), 1u) << testing::PrintToString(atStart);
    for (const std::string &named :
         {"payment of ticket " + std::to_string(seqOf(paid)) + " at 12:00:00",
          "void of ticket " + std::to_string(seqOf(voided)), "ticket " + std::to_string(seqOf(sold)) + " sold",
          std::string("close of game 11"), std::string("verification of game 11")})
        EXPECT_NE(atStart[0].find(named), std::string::npos) << named << "\n" << atStart[0];
    const std::string refused = "error " + std::to_string(core::kDatabaseOlderThanDayFiles) + ": ";
    EXPECT_EQ(answerOf([&] { return pay(paid); }).rfind(refused, 0), 0u) << "not paid twice";
    EXPECT_EQ(answerOf([&] { return voidIt(voided); }).rfind(refused, 0), 0u) << "not refunded twice";
    EXPECT_EQ(answerOf([&] { return sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0); }).rfind(refused, 0), 0u);

    const std::vector<std::string> manager = restoreCommand();
    for (const std::string &named : {
             "Ticket " + std::to_string(seqOf(paid)) + " was paid $40.00",
             "Ticket " + std::to_string(seqOf(voided)) + " was voided at 12:00:00 (day 3), $2.00 refunded",
             "Ticket " + std::to_string(seqOf(sold)) + " was sold",
             std::string("Game 11 was closed at 12:30:00 (day 3) and drawn on 7, 19, 33"),
             std::string("the open game is numbered 12"),
         })
        EXPECT_TRUE(mentions(manager, named)) << named << "\n" << testing::PrintToString(manager);
    EXPECT_FALSE(mentions(manager, "The drawers' rows miss")) << testing::PrintToString(manager);

    // The lost payment's and void's rows are written again from their lines, so that the drawer's
    // rows hold what left it.
    const platform::Recordset rows = m_db.query(
        "select Trans_Type, TerminalNum, SeqNumber, amount, logid, shift, T_stamp_date, t_stamp_time, absGameNumber "
        "from keno_trans_log where Trans_Type in ('PT', 'VT', 'QR') order by SeqNumber");
    ASSERT_EQ(rows.rows().size(), 2u);
    const struct {
        const char *code;
        std::string number;
        double amount;
    } written[] = {{"PT", paid, -40.0}, {"VT", voided, -2.0}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(written[i].code);
        const auto &row = rows.rows()[i];
        EXPECT_EQ(row[0].text(), written[i].code);
        EXPECT_EQ(row[1].integer(), 12);
        EXPECT_EQ(row[2].integer(), seqOf(written[i].number));
        EXPECT_DOUBLE_EQ(vb::CDbl(row[3]), written[i].amount);
        EXPECT_EQ(row[4].integer(), 5);
        EXPECT_EQ(row[5].integer(), 1);
        EXPECT_EQ(row[6].text(), "2026-12-12");
        EXPECT_EQ(row[7].text(), "12:00:00");
        EXPECT_EQ(row[8].integer(), 11);
    }
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    EXPECT_EQ(pay(paid).rfind("-25+", 0), 0u) << "already paid";
    EXPECT_EQ(voidIt(voided), "-3") << "already settled";
    EXPECT_EQ(dec(call("recall_ticket", {enc(sold), kLocation})), "-5") << "not on file";
    const std::string afternoon = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    EXPECT_EQ(count("select absGameNumber from keno_parent where SeqNumber = ?", {seqOf(afternoon)}), 12)
        << "game 11 is not drawn again";
}

// A database that lost a payment and a void and then took more work (a game closed on the standby
// promoted in its place): the rows that follow do not make the lost lines rolled back. The host
// refuses naming them, and the restore command writes their rows back.
TEST_F(RestoredDatabaseTest, ALostLineIsLostWhateverRowsFollowIt)
{
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(10, {1, 2, 3});
    wins(paid);
    const std::string voided = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    m_db.backUp();
    pay(paid);
    voidIt(voided);
    m_db.restoreBackup();
    closeAndDraw(11, {7, 19, 33});

    const std::vector<std::string> atStart = refusalsAtStart();
    ASSERT_EQ(atStart.size(), 1u) << testing::PrintToString(atStart);
    for (const std::string &named : {"payment of ticket " + std::to_string(seqOf(paid)),
                                      "void of ticket " + std::to_string(seqOf(voided))})
        EXPECT_NE(atStart[0].find(named), std::string::npos) << named << "\n" << atStart[0];
    EXPECT_EQ(atStart[0].find("game 11"), std::string::npos) << "its rows are held: " << atStart[0];

    const std::vector<std::string> manager = restoreCommand();
    for (const std::string &named : {"Ticket " + std::to_string(seqOf(paid)) + " was paid $40.00",
                                     "Ticket " + std::to_string(seqOf(voided)) + " was voided"})
        EXPECT_TRUE(mentions(manager, named + " at 12:00:00 (day 3)")) << named << "\n" << testing::PrintToString(manager);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type in ('PT', 'VT')"), 2);
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
}

// A standby promoted without the last seconds, or a recovery to an earlier moment, reached through
// a data source edited while the host runs: no link was lost, yet the first money call on the
// database the host has not written to finds what it lacks, and nothing is paid or refunded twice.
TEST_F(RestoredDatabaseTest, ADatabaseTheHostHasNotWrittenToIsComparedBeforeItPays)
{
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(10, {1, 2, 3});
    wins(paid);
    const std::string voided = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    ASSERT_EQ(refusalsAtStart(), std::vector<std::string>{}) << "the host started on the primary";
    m_db.backUp(); // what the standby had received
    ASSERT_EQ(pay(paid).rfind("-40", 0), 0u);
    voidIt(voided);
    pointAtStandby();

    const std::string refused = "error " + std::to_string(core::kDatabaseOlderThanDayFiles) + ": ";
    const struct {
        const char *what;
        std::string answer;
        std::string named;
    } calls[] = {{"payment", answerOf([&] { return pay(paid); }), "payment of ticket " + std::to_string(seqOf(paid))},
                 {"void", answerOf([&] { return voidIt(voided); }), "void of ticket " + std::to_string(seqOf(voided))}};
    for (const auto &call : calls) {
        SCOPED_TRACE(call.what);
        EXPECT_EQ(call.answer.rfind(refused, 0), 0u) << call.answer;
        EXPECT_NE(call.answer.find(call.named), std::string::npos) << call.answer;
    }
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type in ('PT', 'VT')"), 0)
        << "neither paid nor refunded twice";
}

// A standby promoted while the host runs: the host never starts again, but its links to the lost
// server break, and the first call of the location on a new session finds the lost payment.
TEST_F(RestoredDatabaseTest, TheFirstCallOnANewSessionComparesTheDatabaseAgain)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "the link to a database server";
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    closeAndDraw(10, {1, 2, 3});
    wins(paid);
    ASSERT_EQ(refusalsAtStart(), std::vector<std::string>{}) << "the host started on the primary";
    m_db.backUp(); // what the standby had received
    pay(paid);
    m_db.restoreBackup(); // the standby promoted in the primary's place

    // The host's pooled link reaches the lost server's end (told on a link of the test's own).
    const core::DataSource source = core::resolveDataSource("FILEDSN=" + m_db.dsnFile().string());
    core::ConnectionPool::release(core::ConnectionPool::acquire(source));
    const auto admin = core::DatabaseConnection::open(source);
    const char *others = "from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid()";
    admin->query(std::string("select pg_terminate_backend(pid) ") + others);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (admin->query(std::string("select count(*) ") + others).field(std::size_t{0}).integer() > 0 &&
           std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const std::string answer = answerOf([&] { return pay(paid); });
    EXPECT_EQ(answer.rfind("error " + std::to_string(core::kDatabaseOlderThanDayFiles), 0), 0u) << answer;
    EXPECT_NE(answer.find("payment of ticket " + std::to_string(seqOf(paid))), std::string::npos) << answer;
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT'"), 0) << "not paid twice";
}

// A host held up inside a sale past the database's bound on a transaction: the database ends the
// sale's session, so the sale is not made and a station that asks is told so. No line of it may
// stand in the day's file, the witness of what was done.
TEST_F(RestoredDatabaseTest, NoLineIsPrintedForATransactionTheDatabaseEnded)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "a database server's bound on a transaction";
    sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
    const core::DataSource source = core::resolveDataSource("FILEDSN=" + m_db.dsnFile().string());
    // The bound runs out: the server ends the session that sits in its transaction.
    quillmark::detail::holdUpBeforePrintingForTests([&] {
        const auto admin = core::DatabaseConnection::open(source);
        const char *held = "from pg_stat_activity where datname = current_database() and state = 'idle in transaction'";
        admin->query(std::string("select pg_terminate_backend(pid) ") + held);
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (admin->query(std::string("select count(*) ") + held).field(std::size_t{0}).integer() > 0 &&
               std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const std::string answer = answerOf([&] { return sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0); });
    quillmark::detail::holdUpBeforePrintingForTests(nullptr);

    EXPECT_EQ(answer.rfind("error " + std::to_string(core::kTransactionEndedBeforePrint), 0), 0u) << answer;
    const auto lines = transactionLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const DayLine &line) { return line.fields[1] == "CT"; }), 1)
        << dayFile();
    EXPECT_EQ(count("select count(*) from keno_parent"), 1);
}

// A game the database lost the close and draw of (a standby promoted without its last seconds) is
// written back from the day's file and verified on the file's balls, never drawn again: its ticket
// wins as it won before, and the payment the file shows made on it stands with its row.
TEST_F(RestoredDatabaseTest, ALostGameIsWrittenBackAndVerifiedOnTheFilesBalls)
{
    drawTwenty();
    const std::string ticket = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    const std::string loser = ticketNumber(sell(kOneWayGCA, 3, "3;1;2;4;?", "3|1|2|4|?", 0));
    m_db.backUp();

    const std::vector<int> balls = twentyWith({33, 3, 12, 5});
    playGame(10, balls);
    const double won = number("select sum(ValueOfTicket) from keno_child where SeqNumber = ?", {seqOf(ticket)});
    ASSERT_GT(won, 0);
    ASSERT_EQ(pay(ticket).rfind("-", 0), 0u);
    m_db.restoreBackup();

    const std::vector<std::string> manager = restoreCommand();
    std::string drawn;
    for (const int ball : balls)
        drawn += (drawn.empty() ? "" : ",") + std::to_string(ball);
    EXPECT_TRUE(mentions(manager, "Game 10 was closed at 12:30:00 (day 3) and drawn on 33, 3, 12, 5, 41"))
        << testing::PrintToString(manager);
    EXPECT_TRUE(mentions(manager, "Game 11 is open.")) << testing::PrintToString(manager);
    EXPECT_EQ(m_db.scalar("select BallDrawString from keno_ball_draw where absGameNumber = 10").text(), drawn);
    EXPECT_EQ(m_db.scalar("select GameStatus from keno_ball_draw where absGameNumber = 10").text(), "C");
    for (const auto &[code, rows] : std::vector<std::pair<std::string, long long>>{{"CG", 1}, {"NR", 20}, {"OG", 1},
                                                                                   {"VG", 1}, {"PT", 1}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = ?", {code}), rows);
    }
    EXPECT_DOUBLE_EQ(number("select sum(ValueOfTicket) from keno_child where SeqNumber = ?", {seqOf(ticket)}), won);
    EXPECT_DOUBLE_EQ(number("select amount from keno_trans_log where Trans_Type = 'PT'"), -won);
    EXPECT_EQ(m_db.scalar("select status from keno_parent where SeqNumber = ?", {seqOf(ticket)}).text(), "P");
    EXPECT_EQ(m_db.scalar("select status from keno_parent where SeqNumber = ?", {seqOf(loser)}).text(), "F");
    EXPECT_EQ(count("select count(*) from keno_ball_draw where GameStatus = 'O' and absGameNumber = 11"), 1);
    EXPECT_EQ(count("select intGameNumber from KENO_BDRAWPARAM2"), 11);
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    EXPECT_EQ(pay(ticket).rfind("-25+", 0), 0u) << "already paid";
    const std::string afternoon = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    EXPECT_EQ(count("select absGameNumber from keno_parent where SeqNumber = ?", {seqOf(afternoon)}), 11);
}

// A standby promoted without a payment, a void and the close of the voided ticket's game: the
// restore command settles the lost lines as the database lost them before it writes anything back,
// so the game written back and verified neither judges nor pays the voided ticket, the payment's
// row is written again, and the manager is told what left the drawers.
TEST_F(RestoredDatabaseTest, TheRestoreSettlesTheLostLinesBeforeItWritesTheLostGameBack)
{
    drawTwenty();
    const std::vector<int> balls = twentyWith({33, 3, 12, 5});
    const std::string paid = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    playGame(10, balls);
    const std::string voided = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0)); // game 11
    m_db.backUp();
    ASSERT_EQ(pay(paid).rfind("-", 0), 0u);
    const double won = -number("select amount from keno_trans_log where Trans_Type = 'PT'");
    voidIt(voided);
    playGame(11, balls); // the voided ticket's picks drawn
    m_db.restoreBackup();

    const std::vector<std::string> manager = restoreCommand();
    EXPECT_TRUE(mentions(manager, "Game 11 was closed")) << testing::PrintToString(manager);
    EXPECT_EQ(m_db.scalar("select status from keno_parent where SeqNumber = ?", {seqOf(voided)}).text(), "V");
    EXPECT_DOUBLE_EQ(number("select coalesce(sum(ValueOfTicket), 0) from keno_child where SeqNumber = ?",
                            {seqOf(voided)}),
                     0)
        << "a voided ticket wins nothing";
    for (const auto &[code, sequence] : {std::pair{"PT", seqOf(paid)}, std::pair{"VT", seqOf(voided)}})
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = ? and SeqNumber = ?",
                        {std::string(code), sequence}),
                  1)
            << code;
    char drawers[160];
    std::snprintf(drawers, sizeof drawers, "The drawers paid out $%.2f and refunded $2.00 in the payments and voids "
                                           "the database had lost", won);
    EXPECT_TRUE(mentions(manager, drawers)) << drawers << "\n" << testing::PrintToString(manager);
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    EXPECT_EQ(voidIt(voided), "-3") << "already settled";
    EXPECT_EQ(pay(voided).rfind("-26", 0), 0u) << "a voided ticket is not paid";
}

// A verification's line is printed once it has committed, so no record beside the files names it:
// a database that lost the verification alone (its close and draw kept) is found older by its line,
// and the restore command verifies the game again on the file's balls.
TEST_F(RestoredDatabaseTest, ALostVerificationAloneIsFoundAndTheGameVerifiedAgain)
{
    drawTwenty();
    const std::string ticket = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    playGame(10, twentyWith({3, 5, 12, 33}), false);
    m_db.backUp();
    verify();
    const double won = number("select sum(ValueOfTicket) from keno_child where SeqNumber = ?", {seqOf(ticket)});
    ASSERT_GT(won, 0);
    m_db.restoreBackup();

    const std::vector<std::string> atStart = refusalsAtStart();
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_NE(atStart[0].find("verification of game 10"), std::string::npos) << atStart[0];
    EXPECT_EQ(answerOf([&] { return pay(ticket); }).rfind("error " + std::to_string(core::kDatabaseOlderThanDayFiles), 0),
              0u);

    const std::vector<std::string> manager = restoreCommand();
    EXPECT_TRUE(mentions(manager, "Game 10 was verified before the restore")) << testing::PrintToString(manager);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'VG' and absGameNumber = 10"), 1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CG'"), 1) << "not closed again";
    EXPECT_DOUBLE_EQ(number("select sum(ValueOfTicket) from keno_child where SeqNumber = ?", {seqOf(ticket)}), won);
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    EXPECT_EQ(pay(ticket).rfind("-", 0), 0u) << "the ticket wins on the file's balls";
    EXPECT_EQ(restoreCommand(), std::vector<std::string>{}) << "a second run changes nothing";

    // The file holds the game's first verification line and the restore's, against one row: the
    // check at the host's start and the day end take both for that row, neither as lost.
    const auto lines = transactionLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const DayLine &line) { return line.fields[1] == "VG"; }), 2)
        << dayFile();
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    setClock(12, 31, 0); // past the game's rows
    ASSERT_EQ(endDay(), "0");
    EXPECT_EQ(dayFile().find("Verification of game 10"), std::string::npos) << dayFile();
}

// A void of a ticket in progress pays what it has won (its PT line) and refunds the games to come
// (its QR line) in one call: written again from both lost lines, the ticket ends voided, as the
// void left it, and is neither paid nor voided again.
TEST_F(RestoredDatabaseTest, ALostVoidWithWinningsLeavesTheTicketVoided)
{
    const std::string ticket = ticketNumber(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0, 5));
    m_db.exec("update keno_child set ValueOfTicket = 40 where SeqNumber = ?", {seqOf(ticket)});
    openGame(12); // two of its five games drawn
    backUpAndStart();
    const std::string voided = voidIt(ticket);
    ASSERT_NE(voided.find("+-40+"), std::string::npos) << voided;
    restoreAndStart();

    const std::vector<std::string> manager = restoreCommand();
    EXPECT_TRUE(mentions(manager, "was voided")) << testing::PrintToString(manager);
    EXPECT_EQ(m_db.scalar("select status from keno_parent where SeqNumber = ?", {seqOf(ticket)}).text(), "V");
    EXPECT_TRUE(m_db.scalar("select prevstatus from keno_parent where SeqNumber = ?", {seqOf(ticket)}).isNull());
    for (const char *code : {"PT", "QR"})
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = ? and SeqNumber = ?",
                        {std::string(code), seqOf(ticket)}),
                  1)
            << code;
    EXPECT_EQ(refusalsAtStart(), std::vector<std::string>{});
    EXPECT_EQ(pay(ticket).rfind("-26", 0), 0u) << "a voided ticket is not paid";
}
