// Every ticket the ticket server sells can be settled by its game's calculation and is paid what its
// wager type's pay table says for its catch. Random tickets of every kind the writer's composition
// makes are composed by the composition itself and sold through the ticket server; random pay
// tables of the shape the pay-table editor saves (a row for every catch of each spot count) and
// random draws are settled by the pay calculation, and each way's value, each progressive pool and
// each game's payout are compared with what a plain reckoning from the tables below gives.
//
// The run is seeded: the seed is printed, and KENO_SOLD_TICKETS_SEED sets it to repeat a run.

#include "QuillmarkFixture.h"

#include <Winreckon/clsWinreckon.h>

#include <composition/TicketComposition.h>
#include <composition/WagerTablesLoader.h>
#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace soldtickets {
namespace {

constexpr int kBalls = 20;
constexpr long long kFirstGame = 10;
constexpr int kGamesSold = 6;         // games in which tickets are sold
constexpr int kTicketsPerGame = 40;
constexpr long long kRegionPriceCents = 500; // what the writer's region menu charges a way

// A wager type as the test sets it up: everything the reckoning needs of it.
struct TypeSpec {
    std::string code;
    std::string ticketType;
    std::string special;
    std::string description;
    std::vector<int> spots; // the spot counts its pay table covers
    int progressivePercent = 0; // with the progressive flag when above 0
    long long seedCents = 0;    // the pool it starts with
};

const std::vector<TypeSpec> &typeSpecs()
{
    static const std::vector<TypeSpec> specs = {
        {"RG", "S", "N", "REGULAR", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"PR", "S", "N", "PROGRES", {1, 2, 3, 4, 5, 6}, 20, 50000},
        {"OM", "S", "P", "ORDER", {2, 3, 4, 5, 6}, 40, 30000},
        {"PA", "P", "N", "PARLAY", {1, 2, 3, 4, 5, 6}, 20, 20000},
        {"PO", "P", "P", "PARORDER", {2, 3, 4, 5}},
        {"DD", "D", "N", "DAILY", {1, 2, 3, 4, 5, 6}},
        {"LT", "L", "N", "LOTTERY", {1, 2, 3, 4, 5, 6}, 20, 10000},
        {"LP", "L", "P", "LOTORDER", {2, 3, 4, 5}},
        {"BI", "S", "G", "ZIGBO", {4, 5, 8}},
        {"SB", "S", "B", "BOTTOM S", {40}},
        {"ST", "S", "T", "TOP S", {40}},
        {"SL", "S", "L", "LEFT S", {40}},
        {"SR", "S", "R", "RIGHT S", {40}},
        {"SE", "S", "E", "EDGE S", {32}},
    };
    return specs;
}

const TypeSpec &specOf(const std::string &code)
{
    for (const TypeSpec &spec : typeSpecs())
        if (spec.code == code)
            return spec;
    throw std::logic_error("no wager type " + code);
}

// One row of a pay table, in whole currency units per unit played (every base unit is 1).
struct PayRow {
    long long payout = 0, secondary = 0, rollover = 0, bonus = 0;
};

// A way as the composition sent it.
struct Way {
    std::string text; // "3|5|12|33|", as keno_child keeps it
    std::vector<int> numbers;
    int spots = 0;
    long long priceCents = 0;
    std::string wagerType;
    long long valueCents = 0;    // what the way has won so far
    long long rolloverCents = 0; // what a parlay way carries into its next game
};

struct Ticket {
    long long sequence = 0;
    std::string kind; // for the messages
    std::string ticketType;
    std::string special;
    std::string progressive;
    long long firstGame = 0;
    int games = 1;
    std::vector<Way> ways;
    long long lastGame() const { return firstGame + games - 1; }
};

class SeededRandom final : public composition::RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : m_engine(seed) {}
    std::uint32_t next32() override { return static_cast<std::uint32_t>(m_engine()); }
    // Uniform in lo..hi.
    int between(int lo, int hi) { return lo + static_cast<int>(m_engine() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::mt19937_64 m_engine;
};

std::uint64_t runSeed()
{
    if (const char *text = std::getenv("KENO_SOLD_TICKETS_SEED"); text && *text)
        return std::stoull(text);
    return std::random_device{}();
}

// ---- The reckoning: what the pay tables say a catch is paid ------------------------------------

bool isRegion(const std::string &special)
{
    return special == "B" || special == "T" || special == "L" || special == "R" || special == "E";
}

// How many drawn balls lie in a region of the 8 x 10 board.
int regionCount(const std::string &special, const std::vector<int> &draw)
{
    int n = 0;
    for (const int ball : draw) {
        const int column = (ball - 1) % 10 + 1;
        const int row = (ball - 1) / 10 + 1;
        const bool in = special == "T"   ? ball <= 40
                        : special == "B" ? ball > 40
                        : special == "L" ? column <= 5
                        : special == "R" ? column >= 6
                                         : row == 1 || row == 8 || column == 1 || column == 10;
        n += in ? 1 : 0;
    }
    return n;
}

int anyOrder(const std::vector<int> &numbers, const std::vector<int> &draw)
{
    int n = 0;
    for (const int number : numbers)
        n += std::count(draw.begin(), draw.end(), number) > 0 ? 1 : 0;
    return n;
}

// The way's numbers from its first on, each found in the draw after the one before it.
int inOrder(const std::vector<int> &numbers, const std::vector<int> &draw)
{
    int n = 0;
    std::size_t from = 0;
    for (const int number : numbers) {
        const auto at = std::find(draw.begin() + static_cast<long>(from), draw.end(), number);
        if (at == draw.end())
            break;
        ++n;
        from = static_cast<std::size_t>(at - draw.begin()) + 1;
    }
    return n;
}

// How many of the way's numbers are among the first balls, as many as it has numbers.
int amongFirst(const std::vector<int> &numbers, const std::vector<int> &draw)
{
    const std::vector<int> first(draw.begin(), draw.begin() + static_cast<long>(numbers.size()));
    return anyOrder(numbers, first);
}

// At how many positions the way's number is the ball drawn there.
int atTheirPositions(const std::vector<int> &numbers, const std::vector<int> &draw)
{
    int n = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        n += numbers[i] == draw[i] ? 1 : 0;
    return n;
}

class SoldTicketsSettleTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        winreckon::registerWinreckon();
        m_seed = runSeed();
        std::cout << "KENO_SOLD_TICKETS_SEED=" << m_seed << std::endl;
        RecordProperty("seed", std::to_string(m_seed));
        m_random = std::make_unique<SeededRandom>(m_seed);

        m_db.exec("delete from keno_pay_table");
        m_db.exec("delete from keno_wager_type");
        m_db.exec("delete from keno_ball_draw");
        m_db.exec("update keno_game_config set MaxWager = 1000, BallsDrawnPerGame = 20, MaxAggregateWinAmount = 100000000, "
                  "MinWinGMVideo = 2000, MinAmountInAggregateCalc = 0, AutoGame = 0");
        m_db.exec("update keno_terminal_config set rng = '0'");
        m_db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus) values ('A1', 1)");
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (?, ?, 'A1', 'O')",
                  {kFirstGame, kFirstGame});
        for (const TypeSpec &spec : typeSpecs())
            addWagerType(spec);
    }

    // The wager type and a random pay table for each of its spot counts, as the editors save them:
    // a row for every catch from 0 to the spots (to the balls drawn for a region); an order-matters
    // table's top row pays in order, and may pay nothing in any order.
    void addWagerType(const TypeSpec &spec)
    {
        auto &r = *m_random;
        const long long consolation = r.between(1, 5);
        m_consolation[spec.code] = consolation;
        m_db.exec("insert into keno_wager_type (WagerType, Description, Active, TicketType, SpecialType, Progressive, "
                  "ProgressiveFlag, ProgressiveAmount, BaseUOM, DDConsolation, GameLocation) "
                  "values (?, ?, 'A', ?, ?, ?, ?, ?, 1, ?, 'A1')",
                  {spec.code, spec.description, spec.ticketType, spec.special, spec.progressivePercent,
                   spec.progressivePercent > 0 ? "Y" : "N", static_cast<double>(spec.seedCents) / 100, consolation});
        m_poolCents[spec.code] = spec.seedCents;
        const bool orderMatters = spec.special == "P";
        for (const int spots : spec.spots) {
            const int top = std::min(spots, kBalls);
            for (int caught = 0; caught <= top; ++caught) {
                PayRow row;
                const bool full = caught == spots;
                if (isRegion(spec.special))
                    row.payout = caught >= 13 || caught <= 2 ? r.between(0, 20) : 0;
                else if (full)
                    row.payout = orderMatters && r.chance(50) ? 0 : r.between(1, 40);
                else if (2 * caught >= spots && caught > 0)
                    row.payout = r.chance(50) ? r.between(0, 4) : 0;
                if (full && (orderMatters || spec.ticketType == "L" || spec.ticketType == "P" || spec.ticketType == "D"))
                    row.secondary = r.between(orderMatters ? 10 : 0, 100);
                else if (r.chance(10))
                    row.secondary = r.between(0, 9); // read by no catch of a plain way
                if (full && (spec.ticketType == "P" || spec.ticketType == "D"))
                    row.rollover = r.between(1, 5);
                if (spec.special == "N" || spec.special == "G")
                    row.bonus = r.chance(30) ? r.between(1, 3) : 0;
                m_payTable[{spec.code, spots, caught}] = row;
                m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, "
                          "PayoutPerUOM, PayoutPerUOMSecondary, RolloverValue, LastBallBonus, Progressive, GameLocation) "
                          "values (?, ?, ?, 1, ?, ?, ?, ?, ?, 'A1')",
                          {spec.code, spots, caught, row.payout, row.secondary, row.rollover, row.bonus,
                           full && spec.progressivePercent > 0 ? "100" : "0"});
            }
        }
    }

    const PayRow &pay(const Way &way, int caught) const
    {
        return m_payTable.at({way.wagerType, way.spots, caught});
    }

    // ---- Composing and selling ------------------------------------------------------------------

    composition::CompositionConfig compositionConfig() const
    {
        composition::CompositionConfig config;
        config.numberOfBalls = 80;
        config.ballsDrawnPerGame = kBalls;
        config.maxNumsInGroup = 15;
        config.maxWager = 1000;
        config.minWaysFifty = 10;
        config.minWaysQuarter = 50;
        config.minWaysDime = 100;
        return config;
    }

    // Groups of these sizes, each touched number by number or quick picked.
    void markGroups(composition::TicketComposition &t, const std::vector<int> &sizes)
    {
        auto &r = *m_random;
        for (const int size : sizes) {
            if (r.chance(40)) {
                t.Generate_Quick_Pick(1, size);
                continue;
            }
            std::set<int> taken;
            for (const auto &group : t.groups())
                taken.insert(group.begin(), group.end());
            for (int n = 0; n < size;) {
                const int number = r.between(1, 80);
                if (!taken.insert(number).second)
                    continue;
                t.cmdNums_Click(number - 1);
                ++n;
            }
            t.cmdGroup_Click();
        }
    }
    // From one to `most` groups of one to three numbers, no more than `spots` numbers in all.
    std::vector<int> groupSizes(int most, int spots)
    {
        std::vector<int> sizes;
        for (int g = m_random->between(1, most); g > 0 && spots > 0; --g) {
            sizes.push_back(m_random->between(1, std::min(3, spots)));
            spots -= sizes.back();
        }
        return sizes;
    }

    // Chooses a wager type for the row of a spot count, as the row's wager-type button does.
    void chooseRowType(composition::TicketComposition &t, int spots, const std::string &code)
    {
        t.beginRowWagerTypeChoice(spots - 1);
        for (const std::string &caption : t.rowWagerTypeCaptions(spots))
            if (caption.substr(0, 2) == code) {
                t.chooseRowWagerType(caption);
                return;
            }
        FAIL() << "no button for " << code << " on row " << spots;
    }

    // The spot counts the ticket's ways play (with a priced row).
    static std::vector<int> playedSpots(const composition::TicketComposition &t)
    {
        std::set<int> spots;
        for (int c = 0; c < t.exploded().count(); ++c)
            spots.insert(t.exploded().spots(c));
        return {spots.begin(), spots.end()};
    }

    // A random ticket composed as a writer would, sold as the writer station sells it.
    void composeAndSell(long long game)
    {
        auto &r = *m_random;
        composition::TicketComposition t(compositionConfig(), composition::PopulateWagerTables(m_data, kLocation),
                                         composition::DefaultWager{"RG", 1.0, "REGULAR"}, r);
        std::string kind;
        std::string quickPick;
        const int choice = r.between(0, 99);
        if (choice < 30) {
            kind = "way ticket";
            markGroups(t, groupSizes(4, 12));
            // Rows may be played under the progressive type, or under the regular one chosen again.
            const auto spots = playedSpots(t);
            for (int n = r.between(0, 2); n > 0; --n) {
                const int row = spots[static_cast<std::size_t>(r.between(0, static_cast<int>(spots.size()) - 1))];
                if (row <= 6)
                    chooseRowType(t, row, r.chance(70) ? "PR" : "RG");
            }
            t.numOfGames = r.between(1, 3);
        } else if (choice < 42) {
            kind = "in order";
            markGroups(t, {r.between(2, 6)});
            chooseRowType(t, playedSpots(t).front(), "OM");
            t.numOfGames = r.between(1, 3);
        } else if (choice < 62) {
            const char *types[] = {"PA", "PO", "DD"};
            const std::string code = types[r.between(0, 2)];
            kind = "parlay " + code;
            // An order-matters parlay plays one group; the others any groups of up to six spots.
            markGroups(t, code == "PO" ? std::vector<int>{r.between(2, 5)} : groupSizes(3, 6));
            const auto spots = playedSpots(t);
            std::vector<int> offered;
            for (const int s : spots)
                if (std::count(specOf(code).spots.begin(), specOf(code).spots.end(), s) > 0)
                    offered.push_back(s);
            if (offered.empty())
                return; // no row the type pays: the writer would choose another
            chooseRowType(t, offered[static_cast<std::size_t>(r.between(0, static_cast<int>(offered.size()) - 1))], code);
        } else if (choice < 74) {
            const std::string code = r.chance(50) ? "LT" : "LP";
            kind = "lottery " + code;
            markGroups(t, {code == "LP" ? r.between(2, 5) : r.between(1, 6)});
            chooseRowType(t, playedSpots(t).front(), code);
            t.numOfGames = r.between(1, 3);
        } else if (choice < 88) {
            const struct {
                const char *code, *name, *letter;
            } regions[] = {{"SB", "BOTTOM S", "B"}, {"ST", "TOP S", "T"}, {"SL", "LEFT S", "L"},
                           {"SR", "RIGHT S", "R"}, {"SE", "EDGE S", "E"}};
            const auto &region = regions[r.between(0, 4)];
            kind = std::string("region ") + region.code;
            const auto refusal = t.setRegionWager(region.code, region.name, kRegionPriceCents / 100.0, region.letter, "", {});
            ASSERT_TRUE(refusal.empty());
            t.numOfGames = r.between(1, 3);
        } else {
            kind = "ZIGBO card";
            t.cardType = "B";
            t.specialType = "G";
            quickPick = "Y";
            t.Generate_Bingo_Quick_Pick();
            t.numOfGames = r.between(1, 3);
        }
        if (HasFatalFailure())
            return;
        sell(t, kind, quickPick, game);
    }

    void sell(composition::TicketComposition &t, const std::string &kind, const std::string &quickPick, long long game)
    {
        // As the writer station's Print does.
        if (t.ticketType == "P" || t.ticketType == "D")
            t.numOfGames = 2;
        if (!t.openGroup().empty())
            t.cmdGroup_Click();
        ASSERT_EQ(t.RollUpGCAArray(), "") << kind;
        const bool region = isRegion(t.specialType);
        if (!region) {
            t.RollUpOGArray();
            t.RollUpEGArray();
        }
        logOn(5, 12);
        const std::string answer = dec(call(
            "write_ticket", {t.numOfGames, enc(t.GCArrayString()), t.largestGrouping(),
                             enc(region ? "" : t.OGArrayString()), 15, enc(region ? "" : t.EGArrayString()),
                             region ? 0 : t.rolledEGArrayColCount(), "12", "N", kLocation, "5", 999, t.ticketType, "",
                             t.specialType, t.progressive, "", quickPick}));
        ASSERT_GT(answer.size(), 3u) << "the sale of a " << kind << " was refused with " << answer << " (GCA "
                                     << t.GCArrayString() << ", special type '" << t.specialType << "')";

        Ticket ticket;
        ticket.sequence = std::stoll(sequenceOf(answer));
        ticket.kind = kind;
        ticket.ticketType = t.ticketType;
        ticket.special = t.specialType;
        ticket.progressive = t.progressive;
        ticket.firstGame = game;
        ticket.games = t.numOfGames;
        if (region) {
            const auto &row = t.gca().front();
            ticket.ways.push_back({" ", {}, row.wagerType == "SE" ? 32 : 40, kRegionPriceCents, row.wagerType});
        } else {
            // The ways the composition sent: "s|n1|...|ns|?" each, priced and typed by their row.
            std::size_t start = 0;
            const std::string &eg = t.EGArrayString();
            for (std::size_t end = eg.find('?'); end != std::string::npos; start = end + 1, end = eg.find('?', start)) {
                Way way;
                way.text = eg.substr(start, end - start);
                std::vector<int> fields;
                for (std::size_t at = 0; at < way.text.size();) {
                    const std::size_t bar = way.text.find('|', at);
                    fields.push_back(std::stoi(way.text.substr(at, bar - at)));
                    at = bar + 1;
                }
                way.spots = fields.front();
                way.numbers.assign(fields.begin() + 1, fields.end());
                const auto &row = t.gca()[static_cast<std::size_t>(way.spots - 1)];
                way.priceCents = std::llround(row.pricePerWay * 100);
                way.wagerType = row.wagerType;
                ticket.ways.push_back(std::move(way));
            }
        }
        feedPools(ticket);
        m_tickets.push_back(std::move(ticket));
    }

    // A progressive ticket feeds each progressive type it plays by the type's own share of what is
    // played on it.
    void feedPools(const Ticket &ticket)
    {
        if (ticket.progressive != "Y")
            return;
        const int gamesCharged = ticket.ticketType == "P" || ticket.ticketType == "D" ? 1 : ticket.games;
        for (const Way &way : ticket.ways) {
            const TypeSpec &spec = specOf(way.wagerType);
            // Every stake is a multiple of 5 cents and every percentage a multiple of 20: whole cents.
            m_poolCents[way.wagerType] += way.priceCents * gamesCharged * spec.progressivePercent / 100;
        }
    }

    // ---- Settling a game ---------------------------------------------------------------------------

    std::vector<int> drawAndVerify(long long game)
    {
        std::vector<int> balls(80);
        for (int i = 0; i < 80; ++i)
            balls[static_cast<std::size_t>(i)] = i + 1;
        for (int i = 0; i < kBalls; ++i)
            std::swap(balls[static_cast<std::size_t>(i)], balls[static_cast<std::size_t>(m_random->between(i, 79))]);
        const std::vector<int> draw(balls.begin(), balls.begin() + kBalls);
        std::string text;
        for (const int ball : draw)
            text += (text.empty() ? "" : ",") + std::to_string(ball);
        m_db.exec("update keno_ball_draw set GameStatus = 'C', BallDrawString = ? where absGameNumber = ?", {text, game});
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (?, ?, 'A1', 'O')",
                  {game + 1, game + 1});
        const platform::Variant result =
            platform::CreateObject("Winreckon.clsWinreckon")->call("CalculateTickets", {kLocation, "2", "30", "", 999, "N"});
        EXPECT_EQ(result.text(), "0") << "game " << game << " drawn " << text;
        return draw;
    }

    // What the game pays each way of the tickets it plays, and what it adds to its payout total.
    long long reckonGame(long long game, const std::vector<int> &draw)
    {
        long long gamePayout = 0;
        std::map<std::string, std::vector<Way *>> fullCatches; // by progressive type
        for (Ticket &ticket : m_tickets) {
            if (game < ticket.firstGame || game > ticket.lastGame())
                continue;
            for (Way &way : ticket.ways) {
                const int posted = reckonWay(ticket, way, game, draw, gamePayout);
                const bool progressiveType = specOf(way.wagerType).progressivePercent > 0;
                if (ticket.progressive == "Y" && progressiveType && posted == way.spots && game == ticket.lastGame())
                    fullCatches[way.wagerType].push_back(&way);
            }
        }
        // Each jackpot is shared in whole cents among its full catches; what does not divide stays.
        for (auto &[type, ways] : fullCatches) {
            const long long share = m_poolCents[type] / static_cast<long long>(ways.size());
            for (Way *way : ways)
                way->valueCents += share;
            m_poolCents[type] -= share * static_cast<long long>(ways.size());
        }
        return gamePayout;
    }

    // Adds the way's win of the game to its value (a parlay's replaces it) and the game's payout;
    // answers the catch the calculation posts for it.
    int reckonWay(const Ticket &ticket, Way &way, long long game, const std::vector<int> &draw, long long &gamePayout)
    {
        const std::string &special = ticket.special;
        const long long price = way.priceCents;
        if (ticket.ticketType == "S") {
            if (isRegion(special)) {
                const int posted = regionCount(special, draw);
                const long long win = pay(way, posted).payout * price;
                way.valueCents += win;
                gamePayout += win;
                return posted;
            }
            const int caught = anyOrder(way.numbers, draw);
            const PayRow &row = pay(way, caught);
            long long win = 0;
            int posted = caught;
            if (special == "P") {
                posted = inOrder(way.numbers, draw);
                win = (posted == way.spots ? row.secondary : row.payout) * price;
            } else {
                const bool lastBall = std::count(way.numbers.begin(), way.numbers.end(), draw.back()) > 0;
                if (row.payout > 0)
                    win = (row.payout + (lastBall ? row.bonus : 0)) * price;
            }
            way.valueCents += win;
            gamePayout += win;
            return posted;
        }
        if (ticket.ticketType == "L") {
            const int caught = anyOrder(way.numbers, draw);
            const PayRow &row = pay(way, caught);
            const int posted = special == "P" ? atTheirPositions(way.numbers, draw) : amongFirst(way.numbers, draw);
            const long long win = (posted == way.spots ? row.secondary : row.payout) * price;
            way.valueCents += win;
            gamePayout += win;
            return posted;
        }
        // Parlay and daily double: a full catch pays, and carries a rollover into the last game.
        const int caught = anyOrder(way.numbers, draw);
        const PayRow &row = pay(way, caught);
        const int posted = special == "P" ? inOrder(way.numbers, draw) : caught;
        const bool full = caught == way.spots;
        const bool orderKept = special != "P" || posted == way.spots;
        if (game == ticket.firstGame) {
            if (full)
                way.valueCents = row.payout * price;
            way.rolloverCents = full && orderKept ? row.rollover * price : 0;
            return posted;
        }
        if (full && orderKept && way.rolloverCents > 0)
            way.valueCents = row.secondary * way.rolloverCents;
        else if (full)
            way.valueCents = (ticket.ticketType == "D" ? m_consolation.at(way.wagerType) : row.payout) * price;
        // The game's payout counts a parlay in its last game: what the way is worth then.
        gamePayout += way.valueCents;
        return posted;
    }

    // Every way's value, every pool and the game's payout as the calculation left them.
    void compare(long long game, long long gamePayout, const std::vector<int> &draw)
    {
        std::string drawText;
        for (const int ball : draw)
            drawText += std::to_string(ball) + " ";
        std::map<std::tuple<long long, std::string, std::string>, const Way *> expected;
        std::map<long long, const Ticket *> tickets;
        for (const Ticket &ticket : m_tickets) {
            tickets[ticket.sequence] = &ticket;
            for (const Way &way : ticket.ways)
                expected[{ticket.sequence, way.text, way.wagerType}] = &way;
        }
        int faults = 0;
        const platform::Recordset rows =
            m_db.query("select SeqNumber, NumbersPlayed, WagerType, Price, ValueOfTicket from keno_child");
        EXPECT_EQ(rows.rows().size(), expected.size()) << "ways written against ways composed";
        for (const auto &row : rows.rows()) {
            const long long sequence = row[0].integer();
            const auto found = expected.find({sequence, vb::CStr(row[1]), vb::CStr(row[2])});
            if (found == expected.end()) {
                ADD_FAILURE() << "ticket " << sequence << " has a way " << vb::CStr(row[1]) << " never composed";
                continue;
            }
            const Ticket &ticket = *tickets.at(sequence);
            const Way &way = *found->second;
            const long long price = std::llround(vb::CDbl(row[3]) * 100);
            const long long value = std::llround(vb::CDbl(row[4]) * 100);
            if ((price != way.priceCents || value != way.valueCents) && ++faults <= 10)
                ADD_FAILURE() << "after game " << game << " (drawn " << drawText << ") the " << ticket.kind << " "
                              << sequence << " (" << ticket.ticketType << "/'" << ticket.special << "'/'"
                              << ticket.progressive << "', games " << ticket.firstGame << "-" << ticket.lastGame()
                              << ") way " << way.text << " of " << way.wagerType << " at " << way.priceCents
                              << " cents holds " << value << " cents at " << price << ", the table says "
                              << way.valueCents;
        }
        for (const auto &[type, cents] : m_poolCents)
            EXPECT_EQ(std::llround(vb::CDbl(m_db.scalar("select ProgressiveAmount from keno_wager_type where WagerType = ?",
                                                        {type})) * 100),
                      cents)
                << "the pool of " << type << " after game " << game;
        EXPECT_EQ(std::llround(vb::CDbl(m_db.scalar("select amount from keno_trans_log where Trans_Type = 'GP' and "
                                                      "absGameNumber = ?",
                                                      {game})) *
                               100),
                  gamePayout)
            << "the payout of game " << game;
        EXPECT_EQ(m_db.scalar("select count(*) from keno_parent where status = 'F'").integer(),
                  std::count_if(m_tickets.begin(), m_tickets.end(), [&](const Ticket &t) { return t.lastGame() <= game; }))
            << "tickets finished by game " << game;
    }

    std::uint64_t m_seed = 0;
    std::unique_ptr<SeededRandom> m_random;
    core::ADOUtility m_data;
    std::map<std::tuple<std::string, int, int>, PayRow> m_payTable;
    std::map<std::string, long long> m_consolation;
    std::map<std::string, long long> m_poolCents;
    std::vector<Ticket> m_tickets;
};

} // namespace

TEST_F(SoldTicketsSettleTest, EveryTicketSoldIsSettledAsItsWagerTypesPayTableSays)
{
    long long game = kFirstGame;
    // Tickets are sold in the first games; the games after them settle the last multi-game tickets.
    for (; game < kFirstGame + kGamesSold + 2; ++game) {
        if (game < kFirstGame + kGamesSold)
            for (int n = 0; n < kTicketsPerGame; ++n) {
                composeAndSell(game);
                ASSERT_FALSE(HasFatalFailure()) << "seed " << m_seed;
            }
        const std::vector<int> draw = drawAndVerify(game);
        const long long payout = reckonGame(game, draw);
        compare(game, payout, draw);
        ASSERT_FALSE(HasFailure()) << "seed " << m_seed;
    }
    EXPECT_GT(m_tickets.size(), static_cast<std::size_t>(kGamesSold * kTicketsPerGame / 2));
}

} // namespace soldtickets
