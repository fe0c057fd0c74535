// The money of a day under concurrency. Stations (threads, each with its own ticket server object
// through a component host over TLS, as writer stations reach kenohost) sell, pay, void, refund
// part-way, replay, approve, write hand pays and hand voids, checks, coupons and fills at once,
// while the master station closes each game, draws its balls and has it verified through the
// ball-draw server, as the ball-draw console does, and the close opens the next game; the game
// manager ends a shift in the middle of every other game, and ends the day while the stations
// still call. After each game, each end of shift and the end of the day:
//
// - every ticket of a closed game was committed before the close and is held by it (no ticket of
//   the game stands unsettled and unheld while the game is drawn);
// - every winner is paid at most once and never both paid and voided (a part-way refund pays what
//   the ticket won so far, once, with its refund), and a payment is the ticket's whole value;
// - every approval stands until its payment: no payment or void attempt sets an approved ticket
//   back to asking for approval;
// - the log's rows add up, writer by writer and code by code, to what the stations were told;
// - every row counts in the shift it was committed in: once a shift has ended, no row of it comes
//   later;
// - every line of the day's file has its row, or the end of day names it, and it names no line
//   whose row stands; every row has its line in the file of the day it was committed in, the day
//   ended or the next.
//
// Winners are frequent: every ticket plays numbers of 1 to 40 and the master draws its twenty balls
// from those, under a pay table that pays most catches, and the approval limits are low, so many
// payments and part-way refunds need a manager's approval.
//
// The run is seeded: the seed is printed, and KENO_CONCURRENT_MONEY_SEED sets it to repeat a run's
// choices (the interleaving of the threads is the machine's).

#include "QuillmarkFixture.h"

#include <Servers.h>
#include <Spokewire/Spokewire.h>

#include <component/ComError.h>
#include <component/CallJournal.h>
#include <component/ComponentHost.h>
#include <core/rules/CallOutcomes.h>
#include <component/ComponentRegistry.h>
#include <testsupport/Patience.h>
#include <testsupport/SiteTls.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <thread>

namespace concurrentmoney {
namespace {

constexpr int kStations = 6;
constexpr int kFirstTerminal = 101; // station s sells at terminal 101 + s, its writer is 201 + s
constexpr int kFirstWriter = 201;
constexpr long long kFirstGame = 10;
// Fewer games where every call is ten times slower: the races of the threads are what
// ThreadSanitizer is there for, and three games have them all.
constexpr int kGames = testsupport::kTimeScale >= 10 ? 3 : 6;
constexpr int kSalesPerGame = 12; // at least, before each close
// How long each game stays open at least: the time the stations have to void part-way the
// tickets still in play and to pay the last game's winners, before the next close holds them.
constexpr auto kGameOpen = std::chrono::milliseconds(1000);
constexpr int kPauseMs = 40;      // at most, between two calls of a station
constexpr int kHotWinners = 4;    // rushed after each game
constexpr const char *kMaster = "2";       // the master station
constexpr const char *kMasterLogId = "30"; // the manager who runs the draw
constexpr const char *kApprover = "40";    // level 400: approves any win
constexpr int kApproverLevel = 400;
constexpr int kHighestNumber = 40; // every ticket plays numbers up to it, every draw draws from them

std::uint64_t runSeed()
{
    if (const char *text = std::getenv("KENO_CONCURRENT_MONEY_SEED"); text && *text)
        return std::stoull(text);
    return std::random_device{}();
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

long long centsOf(const std::string &amount)
{
    return std::llround(std::stod(amount) * 100);
}

std::string enc(const std::string &text)
{
    return core::CryptAll().Encrypt(text, QuillmarkTest::kLocation);
}
std::string dec(const platform::Variant &value)
{
    return core::CryptAll().Decrypt(value.text(), QuillmarkTest::kLocation);
}

std::string ticketNumber(int terminal, const std::string &sequence)
{
    std::ostringstream text;
    text << std::setw(4) << std::setfill('0') << terminal << ' ' << sequence;
    return text.str();
}

// What the stations were told and saw, shared by every station and the master.
struct Day {
    std::mutex mutex;
    std::mt19937_64 random; // the master's: the draws
    // Ticket numbers ("0101 17") of every ticket sold or replayed, in the order told.
    std::vector<std::string> sold;
    std::set<std::string> soldSequences;
    std::vector<std::string> soldTwice;
    // As the last verification left them: the finished tickets that won and are not paid yet, and
    // all finished ones.
    std::vector<std::string> winners;
    std::vector<std::string> finished;
    // Tickets of several games with games still to play after the last verification.
    std::vector<std::string> inPlay;
    // A few winners of the last game that need approval, not yet seen paid: the stations rush
    // them.
    std::vector<std::string> hot;
    // Cents told, by writer and transaction code.
    std::map<std::pair<int, std::string>, long long> told;
    // Every answer, by member and code ("paid_ticket -18"), for the run's report.
    std::map<std::string, int> answers;
    // Calls that raised instead of answering.
    std::vector<std::string> raised;
    std::atomic<int> salesTold{0};
    std::atomic<bool> stop{false};
};

// One station: its terminal, its writer, its ticket server object on the host and its own random
// choices.
class Station {
public:
    Station(Day &day, int index, const std::string &server, std::uint64_t seed)
        : m_day(day)
        , m_terminal(kFirstTerminal + index)
        , m_writer(kFirstWriter + index)
        , m_terminalText(std::to_string(m_terminal))
        , m_writerText(std::to_string(m_writer))
        , m_random(seed + static_cast<std::uint64_t>(index) * 7919)
        , m_server(platform::CreateObject("Quillmark.clsTicketCreate", server))
    {
    }

    void run()
    {
        while (!m_day.stop) {
            bool rushing = false;
            {
                std::lock_guard lock(m_day.mutex);
                rushing = !m_day.hot.empty();
            }
            if (rushing && between(0, 2) > 0) {
                rush(pick(Pool::Hot));
                continue;
            }
            // A station's pace: a moment between a writer's transactions keeps the day's work
            // small enough to check after every game, and still many calls at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(between(0, kPauseMs)));
            const int choice = between(0, 99);
            if (choice < 33)
                sell();
            else if (choice < 56)
                pay(pick(between(0, 3) > 0 ? Pool::Winners : Pool::Sold));
            else if (choice < 70)
                voidTicket(between(0, 5) == 0 ? pick(Pool::Recent)
                                              : pick(between(0, 2) == 0 ? Pool::Recent : Pool::InPlay, Whose::Own));
            else if (choice < 77)
                replay(pick(Pool::Finished));
            else if (choice < 88)
                approve(pick(Pool::Winners));
            else if (choice < 92)
                handPay();
            else if (choice < 97)
                cashRow();
            else
                sell();
        }
    }

private:
    enum class Pool { Sold, Recent, InPlay, Winners, Hot, Finished };
    // A writer voids the tickets it sold itself, whole or part-way; another writer's void, which a
    // manager must approve, is tried now and then.
    enum class Whose { Anyone, Own };

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    std::string pick(Pool pool, Whose whose = Whose::Anyone)
    {
        std::lock_guard lock(m_day.mutex);
        const std::vector<std::string> &all = pool == Pool::Winners    ? m_day.winners
                                              : pool == Pool::Finished ? m_day.finished
                                              : pool == Pool::InPlay   ? m_day.inPlay
                                              : pool == Pool::Hot      ? m_day.hot
                                                                       : m_day.sold;
        std::vector<std::string> own;
        if (whose == Whose::Own) {
            const std::string prefix = ticketNumber(m_terminal, "");
            std::ranges::copy_if(all, std::back_inserter(own),
                                 [&](const std::string &number) { return number.starts_with(prefix); });
        }
        const std::vector<std::string> &from = whose == Whose::Own ? own : all;
        if (from.empty())
            return {};
        // The recent ones: the last forty sold, or the last ten this station sold, most of them
        // still in play.
        const int recent = whose == Whose::Own ? 10 : 40;
        const int first = pool == Pool::Recent ? std::max(0, static_cast<int>(from.size()) - recent) : 0;
        return from[static_cast<std::size_t>(between(first, static_cast<int>(from.size()) - 1))];
    }

    // The member's answer, or "" when it raised (kept in the day's list).
    std::string call(const char *member, const platform::VariantList &args, bool enciphered)
    {
        try {
            // As the stations call: each money call with an identity the host keeps with its work.
            const platform::Variant answer = m_server->callOnce(member, args);
            return enciphered ? dec(answer) : answer.text();
        } catch (const platform::ComError &error) {
            std::lock_guard lock(m_day.mutex);
            m_day.raised.push_back(std::string(member) + " at station " + m_terminalText + ": " +
                                   std::to_string(error.number()) + " " + error.description());
            return {};
        }
    }

    void count(const char *member, const std::string &what)
    {
        std::lock_guard lock(m_day.mutex);
        ++m_day.answers[std::string(member) + " " + (what.empty() ? "raised" : what)];
    }

    // A ticket sold or replayed: its number and money told to this writer.
    void told(const char *member, const char *code, const std::string &answer)
    {
        const auto fields = split(answer, '|');
        if (fields.size() < 5) {
            count(member, answer);
            return;
        }
        std::lock_guard lock(m_day.mutex);
        ++m_day.answers[std::string(member) + " done"];
        // A replay's number comes as Str writes it, after a blank.
        const std::string sequence = vb::Trim(fields[1]);
        m_day.told[{m_writer, code}] += centsOf(fields[0]);
        if (!m_day.soldSequences.insert(sequence).second)
            m_day.soldTwice.push_back(sequence);
        m_day.sold.push_back(ticketNumber(m_terminal, sequence));
        ++m_day.salesTold;
    }

    // One to three games of one way of one to three numbers of 1 to 40, at 1, 2 or 5 a way.
    void sell()
    {
        const int spots = between(1, 3);
        std::set<int> numbers;
        while (static_cast<int>(numbers.size()) < spots)
            numbers.insert(between(1, kHighestNumber));
        const char *prices[] = {"1.00", "2.00", "5.00"};
        std::string gca;
        for (int s = 1; s < spots; ++s)
            gca += "0;0;BI;?";
        gca += std::string("1;") + prices[between(0, 2)] + ";BI;?";
        std::string og = std::to_string(spots) + ";";
        std::string eg = std::to_string(spots) + "|";
        for (const int n : numbers) {
            og += std::to_string(n) + ";";
            eg += std::to_string(n) + "|";
        }
        og += "?";
        eg += "?";
        const std::string answer =
            call("write_ticket",
                 {between(1, 3), enc(gca), spots, enc(og), 15,
                  enc(eg), 0, m_terminalText, "N", QuillmarkTest::kLocation, m_writerText, 999, "S"},
                 true);
        told("write_ticket", "CT", answer);
    }

    void replay(const std::string &number)
    {
        if (number.empty())
            return;
        const std::string answer = call("replay_ticket",
                                        {enc(number), "N", QuillmarkTest::kLocation, m_terminalText,
                                         m_writerText, "999"},
                                        true);
        told("replay_ticket", "RT", answer);
    }

    // Pays the ticket once; answers "done" for a payment, else the code ("0" for a ticket that
    // won nothing, marked paid).
    std::string payOnce(const std::string &number)
    {
        const std::string answer = call("paid_ticket",
                                        {enc(number), m_writerText, 999, m_terminalText, "N", "N",
                                         QuillmarkTest::kLocation, 0.0, "W"},
                                        true);
        const auto fields = split(answer, '+');
        const std::string code = fields.size() == 9 ? "done" : fields[0];
        count("paid_ticket", code);
        if (code == "done") {
            std::lock_guard lock(m_day.mutex);
            m_day.told[{m_writer, "PT"}] += centsOf(fields[0]);
        }
        return code;
    }

    // A winner asking for approval is approved here at once half the time, and paid again; else it
    // waits for an approval from another station.
    void pay(const std::string &number)
    {
        if (number.empty())
            return;
        const std::string code = payOnce(number);
        if ((code == "-18" || code == "-19") && between(0, 1) == 0) {
            approve(number);
            payOnce(number);
        }
    }

    // The rush on the last game's big winners: the stations present them again and again, without
    // a pause, and now and then a manager approves one, until it is paid.
    void rush(const std::string &number)
    {
        if (number.empty())
            return;
        const std::string code = payOnce(number);
        if (code == "-18" || code == "-19") {
            if (between(0, 3) == 0)
                approve(number);
            return;
        }
        if (code == "done" || code == "0" || code == "-25" || code == "-26") {
            std::lock_guard lock(m_day.mutex);
            std::erase(m_day.hot, number);
        }
    }

    void voidTicket(const std::string &number)
    {
        if (number.empty())
            return;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string answer = call("void_ticket",
                                            {enc(number), m_writerText, 999, m_terminalText, "N", 0.0,
                                             0.0, 0.0, "W", QuillmarkTest::kLocation},
                                            true);
            const auto fields = split(answer, '+');
            count("void_ticket", fields.size() == 11 ? "done" : fields[0]);
            if (fields.size() == 11) {
                // The refund of the games to come, then what the games played have won.
                const bool partWay = std::stoi(fields[9]) > 0;
                std::lock_guard lock(m_day.mutex);
                m_day.told[{m_writer, partWay ? "QR" : "VT"}] += centsOf(fields[0]);
                if (fields[1] != "0")
                    m_day.told[{m_writer, "PT"}] += centsOf(fields[1]);
            }
            const bool asksApproval = fields[0] == "-20" || fields[0] == "-21";
            if (!asksApproval || attempt > 0 || between(0, 1) == 0)
                return;
            approve(number);
        }
    }

    // A manager's hand pay or hand void charged to this station's writer: the row carries the
    // value negated.
    void handPay()
    {
        const int cents = between(1, 40) * 25;
        const char *code = between(0, 3) == 0 ? "HV" : "HP";
        const std::string answer = call("write_hand_ticket",
                                        {m_writerText, kMasterLogId, centsText(cents), code, "N",
                                         QuillmarkTest::kLocation, m_terminalText},
                                        false);
        const bool done = answer.find('|') != std::string::npos;
        count("write_hand_ticket", done ? "done" : answer);
        if (done) {
            std::lock_guard lock(m_day.mutex);
            m_day.told[{m_writer, code}] -= cents;
        }
    }

    // A check, a coupon, a fill in or a fill out at this station's drawer, as the manager's cash
    // dialogs write them: coupons and fills out take money from the drawer.
    void cashRow()
    {
        const int kind = between(0, 3);
        const int cents = between(1, 40) * 25;
        std::string answer;
        std::string code;
        long long signedCents = cents;
        if (kind == 0) {
            code = "CH";
            answer = call("WriteCheck", {centsText(cents), m_terminalText, m_writerText, "N", QuillmarkTest::kLocation,
                                         kMasterLogId},
                          false);
        } else if (kind == 1) {
            code = "CO";
            signedCents = -cents;
            answer = call("WriteCoupon", {centsText(-cents), m_terminalText, m_writerText, "N", QuillmarkTest::kLocation},
                          false);
        } else {
            code = kind == 2 ? "FI" : "FO";
            signedCents = kind == 2 ? cents : -cents;
            answer = call("WriteAdjustment", {centsText(signedCents), code, m_terminalText, m_writerText, "N",
                                              QuillmarkTest::kLocation, kMasterLogId},
                          false);
        }
        count(code == "CH" ? "WriteCheck" : code == "CO" ? "WriteCoupon" : "WriteAdjustment",
              answer == "0" ? "done" : answer);
        if (answer == "0") {
            std::lock_guard lock(m_day.mutex);
            m_day.told[{m_writer, code}] += signedCents;
        }
    }
    static std::string centsText(long long cents)
    {
        std::ostringstream text;
        text << (cents < 0 ? "-" : "") << std::llabs(cents) / 100 << '.' << std::setw(2) << std::setfill('0')
             << std::llabs(cents) % 100;
        return text.str();
    }

    void approve(const std::string &number)
    {
        if (number.empty())
            return;
        const std::string answer = call("gmauthorize_ticket",
                                         {enc(number), kApprover, m_terminalText, kApproverLevel,
                                          QuillmarkTest::kLocation},
                                         false);
        count("gmauthorize_ticket", answer == "0" ? "done" : answer);
    }

    Day &m_day;
    const int m_terminal;
    const int m_writer;
    const std::string m_terminalText;
    const std::string m_writerText;
    std::mt19937_64 m_random;
    std::shared_ptr<platform::ComObject> m_server;
};

class ConcurrentMoneyTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        m_seed = runSeed();
        std::cout << "KENO_CONCURRENT_MONEY_SEED=" << m_seed << std::endl;
        RecordProperty("seed", std::to_string(m_seed));

        // Low approval limits: above 5.00 a manager approves, above 60.00 a higher level. The draw
        // is the ball-draw server's, the end of day the day-end server's.
        m_db.exec("update keno_game_config set MinWinGMApproval = 5, MinWinOfficialNotify = 60, LatePayAuthRequired = 'N', "
                  "BallsDrawnPerGame = 20, MaxAggregateWinAmount = 100000000, MinWinGMVideo = 2000, "
                  "MinAmountInAggregateCalc = 0, MinGameTimeOpen = 5, AutoStart = 1, AutoClose = 0, AutoBoardClear = 1, "
                  "BallDrawDelaySecs = 0, AutoGame = 2, LatePayLimit = 30, OffSiteArchive = 'N', DaysBeforeArchive = 7, "
                  "GamesNotArchived = 100");
        m_db.exec("update keno_terminal_config set rng = '0'");
        // A pay table that pays most catches of one to three spots (1 unit a way): 1 of 1 pays 3;
        // 1 of 2 pays 1, 2 of 2 pays 8; 2 of 3 pays 2, 3 of 3 pays 20.
        m_db.exec("delete from keno_pay_table where WagerType = 'BI' and NumofSpotsPlayed <= 3");
        const int payouts[3][4] = {{0, 3}, {0, 1, 8}, {0, 0, 2, 20}};
        for (int spots = 1; spots <= 3; ++spots)
            for (int caught = 0; caught <= spots; ++caught)
                m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, "
                          "PayoutPerUOM, PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) "
                          "values ('BI', ?, ?, 1, ?, 0, 0, 0, 'A1')",
                          {spots, caught, payouts[spots - 1][caught]});
        m_db.exec("delete from keno_ball_draw");
        testsupport::addDrawState(m_db, kLocation);
        testsupport::addOpenGame(m_db, kLocation, kFirstGame);
        for (int s = 0; s < kStations; ++s) {
            m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
                      "values (?, 'A1', 'A', 'W')",
                      {kFirstTerminal + s});
            logOn(kFirstWriter + s, kFirstTerminal + s);
        }
        std::filesystem::create_directories(m_home / "bat");
        std::ofstream(m_home / "bat" / "ConvertToPDF.bat") << "#!/bin/sh\n";
        std::filesystem::permissions(m_home / "bat" / "ConvertToPDF.bat", std::filesystem::perms::owner_all);

        // The servers as kenohost serves them; the ball-draw server's board messages go through a
        // relay of this process, to no board.
        kenohost::registerServers();
        platform::setCallJournal(std::make_shared<core::CallOutcomes>());
        spokewire::registerSpokewire();
        platform::ComponentHostOptions options;
        options.siteKey = "concurrent-money-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_hostAddress = "127.0.0.1:" + std::to_string(m_host->start());
        platform::ComponentSettings settings;
        settings.siteKey = options.siteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
        m_day.random.seed(m_seed);
    }

    void TearDown() override
    {
        m_host.reset();
        platform::setCallJournal(nullptr);
        platform::setComponentSettings({});
        spokewire::closePool();
        platform::unregisterClass("SpokewireHost.Spokewire");
        QuillmarkTest::TearDown();
    }

    std::shared_ptr<platform::ComObject> drumlink() const
    {
        return platform::CreateObject("prjDrumlink.clsDrumlink", m_hostAddress);
    }

    // The rows a query answers, each as its fields joined by blanks, for the messages.
    std::vector<std::string> rowsOf(const std::string &sql, const platform::VariantList &params = {})
    {
        std::vector<std::string> rows;
        const platform::Recordset found = m_db.query(sql, params);
        for (const auto &row : found.rows()) {
            std::string text;
            for (const platform::Variant &field : row)
                text += (text.empty() ? "" : " ") + (field.isNull() ? std::string("null") : vb::Trim(vb::CStr(field)));
            rows.push_back(text);
        }
        return rows;
    }
    // Fails with the rows of tickets not yet reported for that fault: a ticket found after one
    // game is not reported again after every later one.
    void expectNone(const std::string &fault, const std::vector<std::string> &rows)
    {
        std::vector<std::string> fresh;
        for (const std::string &row : rows) {
            const auto fields = split(row, ' ');
            if (m_reported[fault].insert(fields[0] + " " + (fields.size() > 1 ? fields[1] : "")).second)
                fresh.push_back(row);
        }
        if (!fresh.empty())
            ADD_FAILURE() << fresh.size() << " " << fault << ":" << listed(fresh);
    }
    static std::string listed(const std::vector<std::string> &rows)
    {
        std::string text;
        for (std::size_t i = 0; i < rows.size() && i < 12; ++i)
            text += "\n  " + rows[i];
        if (rows.size() > 12)
            text += "\n  ... and " + std::to_string(rows.size() - 12) + " more";
        return text;
    }

    // Closes the open game, draws twenty chosen balls of 1 to 40 into it and has it verified, as
    // the console does; between the draw and the verification, every ticket of the game must be
    // held by the close.
    void closeDrawAndVerify(long long game)
    {
        ASSERT_EQ(drumlink()->call("CloseGame", {kLocation, kMaster, kMasterLogId, "N", ""}).text(), "0")
            << "the close of game " << game;
        std::vector<int> balls(kHighestNumber);
        std::iota(balls.begin(), balls.end(), 1);
        {
            std::lock_guard lock(m_day.mutex);
            std::shuffle(balls.begin(), balls.end(), m_day.random);
        }
        for (int i = 0; i < 20; ++i)
            ASSERT_FALSE(drumlink()
                             ->call("DrawBall", {balls[static_cast<std::size_t>(i)] - 1, kLocation, kMasterLogId, kMaster})
                             .boolean())
                << "ball " << balls[static_cast<std::size_t>(i)] << " of game " << game;
        EXPECT_EQ(rowsOf("select count(*) from keno_ball_draw where absGameNumber = ? and GameStatus = 'C' and "
                         "BallDrawString is not null and BallDrawString <> ''",
                         {game}),
                  std::vector<std::string>{"1"})
            << "game " << game << " closed and drawn";
        // The close holds every ticket not yet settled; nothing releases one before the
        // verification. A ticket of the game or an earlier one that stands unheld now was
        // committed after the close.
        const auto unheld = rowsOf("select TerminalNum, SeqNumber, absGameNumber, NumberOfGames from keno_parent "
                                   "where GameLocation = 'A1' and status is null and absGameNumber <= ? "
                                   "order by SeqNumber",
                                   {game});
        expectNone("tickets (terminal, ticket, game, games) standing in game " + std::to_string(game) +
                       " or before, unheld by its close: committed after the close",
                   unheld);
        const platform::Variant verified =
            drumlink()->call("VerifyGame", {kLocation, kMaster, kMasterLogId, "", 999, false, "N"});
        ASSERT_EQ(verified.text(), "0") << "the verification of game " << game;
    }

    // What every committed state of the day keeps: each query one statement, so it reads one
    // moment of the day while the stations go on.
    void checkSettlements(const std::string &when)
    {
        SCOPED_TRACE(when);
        const auto twice = [&](const std::string &codes) {
            return rowsOf("select TerminalNum, SeqNumber, count(*) from keno_trans_log where GameLocation = 'A1' and "
                          "Trans_Type in (" + codes + ") and SeqNumber is not null group by TerminalNum, SeqNumber "
                          "having count(*) > 1");
        };
        expectNone("tickets (terminal, ticket, rows) paid more than once", twice("'PT'"));
        expectNone("tickets (terminal, ticket, rows) voided more than once", twice("'VT', 'QR'"));
        // A ticket's rows of a code.
        const auto has = [](const std::string &codes) {
            return "exists (select 1 from keno_trans_log t where t.GameLocation = p.GameLocation and t.TerminalNum = "
                   "p.TerminalNum and t.SeqNumber = p.SeqNumber and t.Trans_Type in (" + codes + "))";
        };
        // A whole void pays nothing; a part-way refund pays what the ticket has won with it (its PT
        // row); a voided ticket is never paid, a paid one never voided.
        const struct {
            const char *what;
            std::string where;
        } rules[] = {
            {"paid, and voided", "p.status = 'P' and " + has("'VT', 'QR'")},
            {"voided whole, and paid", has("'VT'") + " and " + has("'PT'")},
            {"with a void row, not void", "coalesce(p.status, '') <> 'V' and " + has("'VT', 'QR'")},
            {"void, without a void row", "p.status = 'V' and not " + has("'VT', 'QR'")},
            {"with a payment row, neither paid nor voided", "coalesce(p.status, '') not in ('P', 'V') and " + has("'PT'")},
        };
        for (const auto &rule : rules)
            expectNone(std::string("tickets (terminal, ticket, status) ") + rule.what,
                       rowsOf("select p.TerminalNum, p.SeqNumber, p.status from keno_parent p "
                              "where p.GameLocation = 'A1' and " + rule.where));
        const std::string won = "(select sum(c.ValueOfTicket) from keno_child c where c.GameLocation = p.GameLocation and "
                                "c.TerminalNum = p.TerminalNum and c.SeqNumber = p.SeqNumber)";
        expectNone("tickets (terminal, ticket, paid, won) paid another amount than they won",
                   rowsOf("select p.TerminalNum, p.SeqNumber, t.amount, " + won + " from keno_parent p "
                          "join keno_trans_log t on t.GameLocation = p.GameLocation and t.TerminalNum = "
                          "p.TerminalNum and t.SeqNumber = p.SeqNumber and t.Trans_Type = 'PT' "
                          "where p.GameLocation = 'A1' and abs(t.amount + " + won + ") > 0.005"));
        // Every approval is given at level 400, which every later payment or void accepts: a ticket
        // flagged again after its approval had it undone by a payment or void attempt.
        expectNone("tickets (terminal, ticket, approvals) approved more than once, their approval undone in between",
                   twice("'GA'"));
        expectNone("approved tickets (terminal, ticket, status) asking for approval again",
                   rowsOf("select p.TerminalNum, p.SeqNumber, p.status from keno_parent p where p.GameLocation = 'A1' "
                          "and p.authorized = -1 and " + has("'GA'")));
    }

    // The kinds of work the day is there to test that have no row in the log yet: payments,
    // approvals, whole and part-way voids, replays, hand pays, checks, coupons and fills ("" when
    // it has them all).
    std::string kindsNotDone()
    {
        std::set<std::string> missing{"PT", "GA", "VT", "QR", "RT", "HP", "CH", "CO", "FI"};
        const platform::Recordset done =
            m_db.query("select distinct Trans_Type from keno_trans_log where GameLocation = 'A1'");
        for (const auto &row : done.rows())
            missing.erase(vb::Trim(vb::CStr(row[0])));
        std::string text;
        for (const auto &code : missing)
            text += (text.empty() ? "" : " ") + code;
        return text;
    }

    // The finished tickets, those that won and are not paid yet, and those with games still to
    // play after the game just verified, for the stations to pay, approve, replay and void.
    void publishTickets(long long game)
    {
        std::vector<std::string> winners;
        std::vector<std::string> finished;
        std::vector<std::string> inPlay;
        std::vector<std::string> hot;
        const platform::Recordset big = m_db.query(
            "select p.TerminalNum, p.SeqNumber from keno_parent p where p.GameLocation = 'A1' and p.status = 'F' and "
            "p.absGameNumber + p.NumberOfGames - 1 = ? and (select sum(c.ValueOfTicket) from keno_child c where "
            "c.GameLocation = p.GameLocation and c.TerminalNum = p.TerminalNum and c.SeqNumber = p.SeqNumber) > 5 "
            "order by p.SeqNumber",
            {game});
        for (const auto &row : big.rows())
            if (hot.size() < kHotWinners)
                hot.push_back(ticketNumber(static_cast<int>(vb::CLng(row[0])), std::to_string(vb::CLng(row[1]))));
        const platform::Recordset playing = m_db.query("select TerminalNum, SeqNumber from keno_parent where GameLocation = 'A1' "
                                                       "and status is null and absGameNumber <= ?",
                                                       {game});
        for (const auto &row : playing.rows())
            inPlay.push_back(ticketNumber(static_cast<int>(vb::CLng(row[0])), std::to_string(vb::CLng(row[1]))));
        const platform::Recordset tickets =
             m_db.query("select p.TerminalNum, p.SeqNumber, (select sum(c.ValueOfTicket) from keno_child c where "
                        "c.GameLocation = p.GameLocation and c.TerminalNum = p.TerminalNum and c.SeqNumber = p.SeqNumber), p.status from keno_parent p "
                        "where p.GameLocation = 'A1' and p.status in ('F', 'P')");
        for (const auto &row : tickets.rows()) {
            const std::string number =
                ticketNumber(static_cast<int>(vb::CLng(row[0])), std::to_string(vb::CLng(row[1])));
            finished.push_back(number);
            if (!row[2].isNull() && vb::CDbl(row[2]) > 0 && vb::Trim(vb::CStr(row[3])) == "F")
                winners.push_back(number);
        }
        std::lock_guard lock(m_day.mutex);
        m_day.winners = std::move(winners);
        m_day.finished = std::move(finished);
        m_day.inPlay = std::move(inPlay);
        m_day.hot = std::move(hot);
    }

    // Each writer's rows of each code add up to what the writer's station was told.
    void checkDrawers()
    {
        std::map<std::pair<int, std::string>, long long> logged;
        const platform::Recordset sums =
            m_db.query("select logid, Trans_Type, sum(amount) from keno_trans_log where GameLocation = 'A1' "
                       "and Trans_Type in ('CT', 'RT', 'PT', 'VT', 'QR', 'HP', 'HV', 'CH', 'CO', 'FI', 'FO') "
                       "group by logid, Trans_Type");
        for (const auto &row : sums.rows())
            logged[{static_cast<int>(vb::CLng(row[0])), vb::Trim(vb::CStr(row[1]))}] =
                std::llround(vb::CDbl(row[2]) * 100);
        for (auto &[key, cents] : m_day.told)
            if (cents == 0)
                logged.try_emplace(key, 0);
        std::erase_if(m_day.told, [](const auto &entry) { return entry.second == 0; });
        std::erase_if(logged, [](const auto &entry) { return entry.second == 0; });
        EXPECT_EQ(logged, m_day.told) << "the log's sums (writer, code: cents) against what the stations were told";
        EXPECT_TRUE(m_day.soldTwice.empty()) << "ticket numbers told twice:" << listed(m_day.soldTwice);
        EXPECT_EQ(rowsOf("select count(*) from keno_parent where GameLocation = 'A1'"),
                  std::vector<std::string>{std::to_string(m_day.sold.size())})
            << "tickets in the database against tickets told";
    }

    // Every transaction line of the day's file has its row (a ticket's line the row of its code,
    // ticket and amount; a game's line a row of its code), or the end of day names it; and every
    // ticket's row has its line. The end of day's own notes (ED) stand for no row.
    void checkDayFile(const std::vector<std::string> &files)
    {
        std::map<std::pair<std::string, std::string>, std::vector<long long>> ticketRows; // by code and ticket
        std::map<std::string, int> otherRows;                                              // by code
        const platform::Recordset logged = m_db.query(
            "select Trans_Type, SeqNumber, amount from keno_trans_log where GameLocation = 'A1'");
        for (const auto &row : logged.rows()) {
            const std::string code = vb::Trim(vb::CStr(row[0]));
            if (isTicketCode(code))
                ticketRows[{code, std::to_string(vb::CLng(row[1]))}].push_back(std::llround(vb::CDbl(row[2]) * 100));
            else
                ++otherRows[code];
        }
        std::string file;
        std::vector<DayLine> lines;
        for (const std::string &name : files) {
            file += dayFile(name);
            for (DayLine &line : transactionLines(name))
                lines.push_back(std::move(line));
        }
        std::vector<std::string> unnamed;
        std::map<std::string, int> printed;
        for (const DayLine &dayLine : lines) {
            const std::vector<std::string> &fields = dayLine.fields;
            const std::string &line = dayLine.text;
            if (fields[1] == "ED")
                continue;
            const std::string &code = fields[1];
            const std::string &time = fields[2];
            ++printed[code];
            if (isTicketCode(code)) {
                auto &amounts = ticketRows[{code, fields.back()}];
                const std::string beforeNumber = vb::Trim(line.substr(0, line.rfind(' ')));
                const auto found = std::find_if(amounts.begin(), amounts.end(), [&](long long cents) {
                    const std::string amount = vb::FormatCurrency(static_cast<double>(cents) / 100);
                    return beforeNumber.size() >= amount.size() &&
                           beforeNumber.compare(beforeNumber.size() - amount.size(), amount.size(), amount) == 0;
                });
                if (found != amounts.end()) {
                    amounts.erase(found);
                    continue;
                }
                // "Ticket 17 printed at ...", "Void of ticket 17 printed at ..."
                if (file.find("icket " + fields.back() + " printed at " + time + " (" + code + ")") == std::string::npos)
                    unnamed.push_back(line);
                continue;
            }
            if (otherRows[code] > 0) {
                --otherRows[code];
                continue;
            }
            if (file.find(" printed at " + time + " (" + code + ")") == std::string::npos)
                unnamed.push_back(line);
        }
        std::string counts;
        for (const auto &[code, n] : printed)
            counts += " " + code + " " + std::to_string(n) + ";";
        std::cout << "lines of the day's file:" << counts << std::endl;
        EXPECT_GT(printed["CT"], 0);
        EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " lines of the day's file without their row, not named by "
                                     << "the end of day:" << listed(unnamed);
        std::vector<std::string> unprinted;
        for (const auto &[key, amounts] : ticketRows)
            for (const long long cents : amounts)
                unprinted.push_back(key.first + " " + key.second + " " + std::to_string(cents));
        EXPECT_TRUE(unprinted.empty()) << unprinted.size() << " rows (code, ticket, cents) without their line in the "
                                       << "day's file:" << listed(unprinted);
        // The end of day names only lines that no row stands for: a ticket it says was not sold, or
        // whose void or payment did not happen, has no row of that code.
        std::vector<std::string> wronglyNamed;
        std::istringstream notes(file);
        for (std::string note; std::getline(notes, note);) {
            const auto printedAt = note.find(" printed at ");
            const auto ticketAt = note.rfind("icket ", printedAt);
            if (printedAt == std::string::npos || ticketAt == std::string::npos || ticketAt + 6 >= printedAt)
                continue;
            const std::string ticket = note.substr(ticketAt + 6, printedAt - ticketAt - 6);
            const auto open = note.find('(', printedAt);
            const std::string code = note.substr(open + 1, 2);
            if (isTicketCode(code) && vb::IsNumeric(ticket) &&
                m_db.scalar("select count(*) from keno_trans_log where GameLocation = 'A1' and Trans_Type = ? and "
                            "SeqNumber = ?",
                            {code, std::stoll(ticket)})
                        .integer() > 0)
                wronglyNamed.push_back(note);
        }
        EXPECT_TRUE(wronglyNamed.empty()) << wronglyNamed.size() << " lines named by the end of day whose rows stand:"
                                          << listed(wronglyNamed);
    }

    // Each shift's rows, counted once the shift has ended: none may come later.
    void endShift()
    {
        const long long ended = m_db.scalar("select Shift from keno_shift where GameLocation = 'A1'").integer();
        const std::string answer = platform::CreateObject("Purgewell.clsPurgewell", m_hostAddress)
                                       ->call("EndOfShift", {kMaster, kMasterLogId, "", "N", kLocation})
                                       .text();
        ASSERT_EQ(answer, "0") << "the end of shift " << ended;
        countEndedShift(ended);
        std::cout << "shift " << ended << " ended with " << m_shiftRows[ended] << " rows" << std::endl;
    }
    void countEndedShift(long long shift)
    {
        m_shiftRows[shift] =
            m_db.scalar("select count(*) from keno_trans_log where GameLocation = 'A1' and shift = ?", {shift}).integer();
    }
    void checkShifts(const std::string &when)
    {
        for (const auto &[shift, rows] : m_shiftRows)
            EXPECT_EQ(m_db.scalar("select count(*) from keno_trans_log where GameLocation = 'A1' and shift = ?", {shift})
                          .integer(),
                      rows)
                << "rows of shift " << shift << " committed after it ended (" << when << ")";
    }
    static bool isTicketCode(const std::string &code)
    {
        return code == "CT" || code == "RT" || code == "PT" || code == "VT" || code == "QR";
    }

    void report()
    {
        std::lock_guard lock(m_day.mutex);
        std::cout << "answers on " << (m_db.isPostgreSQL() ? "PostgreSQL" : "SQLite") << ":";
        for (const auto &[what, times] : m_day.answers)
            std::cout << " [" << what << "] " << times << ";";
        std::cout << std::endl;
    }

    std::uint64_t m_seed = 0;
    std::map<std::string, std::set<std::string>> m_reported; // by fault, the tickets reported
    std::map<long long, long long> m_shiftRows;               // rows of each ended shift
    std::unique_ptr<platform::ComponentHost> m_host;
    std::string m_hostAddress; // the host the stations and the master reach
    Day m_day;
};

TEST_F(ConcurrentMoneyTest, StationsSettlingAtOnceAcrossClosedDrawnAndVerifiedGamesKeepTheMoneyWhole)
{
    std::vector<std::thread> threads;
    // The stations stop however the test ends.
    struct StationsStop {
        Day &day;
        std::vector<std::thread> &threads;
        ~StationsStop()
        {
            day.stop = true;
            for (auto &thread : threads)
                if (thread.joinable())
                    thread.join();
        }
    } stationsStop{m_day, threads};
    for (int s = 0; s < kStations; ++s)
        threads.emplace_back([this, s] { Station(m_day, s, m_hostAddress, m_seed).run(); });

    long long game = kFirstGame;
    for (; game < kFirstGame + kGames; ++game) {
        const int before = m_day.salesTold;
        std::this_thread::sleep_for(kGameOpen / 2);
        // Every other game, the shift ends while the stations call.
        if ((game - kFirstGame) % 2 == 1) {
            endShift();
            ASSERT_FALSE(HasFatalFailure()) << "seed " << m_seed;
            checkShifts("after the end of shift in game " + std::to_string(game));
            checkSettlements("after the end of shift in game " + std::to_string(game));
        }
        std::this_thread::sleep_for(kGameOpen / 2);
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_day.salesTold >= before + kSalesPerGame; },
                                           std::chrono::seconds(30)))
            << "the stations hardly sold in game " << game;
        // What the stations do comes by their random choices, some only while a game is open (the
        // close holds the tickets in play until their game is verified) and some only on tickets
        // of games verified before (a busy machine may have sold hardly any before the first
        // close): the last game stays open until the day has done each, however slow the calls.
        if (game == kFirstGame + kGames - 1) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return kindsNotDone().empty(); }, std::chrono::seconds(60)))
                << "by the last close, the day has no row of: " << kindsNotDone();
        }
        const auto began = std::chrono::steady_clock::now();
        closeDrawAndVerify(game);
        std::cout << "game " << game << " closed, drawn and verified in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()
                  << " ms; " << m_day.salesTold << " tickets sold so far" << std::endl;
        ASSERT_FALSE(HasFatalFailure()) << "seed " << m_seed;
        checkSettlements("after game " + std::to_string(game));
        checkShifts("after game " + std::to_string(game));
        publishTickets(game);
    }
    // The day ends while the stations call: those under way commit into it, those that come after
    // count in the next day's file (sales refused, wagering disabled).
    const long long lastShift = m_db.scalar("select Shift from keno_shift where GameLocation = 'A1'").integer();
    EXPECT_EQ(platform::CreateObject("Purgewell.clsPurgewell", m_hostAddress)
                  ->call("EndOfDay", {kMaster, kMasterLogId, "", "N", kLocation})
                  .text(),
              "0");
    // The day end sets the shift back to 1: the rows of shift 1 go on in the next day.
    m_shiftRows.erase(1);
    if (lastShift != 1)
        countEndedShift(lastShift);
    std::this_thread::sleep_for(kGameOpen / 2);
    m_day.stop = true;
    for (auto &thread : threads)
        thread.join();
    report();
    checkShifts("after the end of day");

    EXPECT_TRUE(m_day.raised.empty()) << m_day.raised.size() << " calls raised, the first: " << m_day.raised.front();
    // Every answer came, so each call kept its answer with its work and none was asked about.
    EXPECT_GT(m_db.scalar("select count(*) from keno_call_outcome").integer(), 0);
    EXPECT_EQ(m_db.scalar("select count(*) from keno_call_outcome where Answer is null").integer(), 0);
    checkSettlements("at the end");
    // Every ticket whose last game was verified is settled: finished, paid or voided.
    const auto unsettled = rowsOf("select TerminalNum, SeqNumber, status, absGameNumber, NumberOfGames from keno_parent "
                                  "where GameLocation = 'A1' and (status is null or status = 'G') and "
                                  "absGameNumber + NumberOfGames - 1 < ?",
                                  {game});
    EXPECT_TRUE(unsettled.empty()) << "tickets whose games are all verified, still unsettled:" << listed(unsettled);
    checkDrawers();
    EXPECT_EQ(kindsNotDone(), "") << "the day ran what it is there to test";
    EXPECT_GE(m_shiftRows.size(), 1u) << "no shift ended with rows";
    // The day ended and the next day's file, in which the calls after the day end print.
    checkDayFile({"A1~3.txt", "A1~4.txt"});
    if (HasFailure())
        std::cout << "to repeat the run's choices: KENO_CONCURRENT_MONEY_SEED=" << m_seed << std::endl;
}

} // namespace
} // namespace concurrentmoney
