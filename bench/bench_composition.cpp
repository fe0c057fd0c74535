// Way tickets from the writer's grid to the three strings a sale sends: the explosion of the
// groups into combinations, the pricing of the rows and the roll-up. A large way ticket must be
// ready to send well within a touch (aim: 10,000 ways in under 50 ms).
#include <composition/TicketComposition.h>

#include <benchmark/benchmark.h>

namespace {

composition::CompositionConfig config(int maxWager)
{
    composition::CompositionConfig c;
    c.maxNumsInGroup = 15;
    c.maxWager = maxWager;
    c.minWaysFifty = 10;
    c.minWaysQuarter = 50;
    c.minWaysDime = 100;
    return c;
}

composition::WagerTables tables()
{
    composition::WagerTables t;
    t.types = {{"RG", "S", "N", "Regular", 1.0, ""}};
    for (int spots = 1; spots <= 15; ++spots)
        t.info.push_back({"RG", spots, "Regular", "N"});
    return t;
}

// `groups` groups of `size` numbers each, closed on the grid as a writer would.
void compose(composition::TicketComposition &ticket, int groups, int size)
{
    int number = 1;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < size; ++i)
            ticket.cmdNums_Click(number++ - 1);
        ticket.cmdGroup_Click();
    }
}

void run(benchmark::State &state, int groups, int size, int maxWager)
{
    composition::OsRandomSource random;
    composition::TicketComposition ticket(config(maxWager), tables(), {"RG", 1.0, "Regular"}, random);
    compose(ticket, groups, size);
    for (auto _ : state) {
        ticket.ExplodeGroups();
        ticket.Build_GCA();
        ticket.DisplayGCA();
        benchmark::DoNotOptimize(ticket.RollUpGCAArray());
        ticket.RollUpOGArray();
        ticket.RollUpEGArray();
        benchmark::DoNotOptimize(ticket.EGArrayString().data());
    }
    const int ways = ticket.EGArrayColCount() + 1;
    state.counters["ways"] = ways;
    state.counters["combinations/s"] = benchmark::Counter(double(ways), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["EG bytes"] = double(ticket.EGArrayString().size());
}

// 14 one-number groups, every spot count: 16,383 ways.
void BM_AllWaysOfFourteenSingles(benchmark::State &state) { run(state, 14, 1, 10000); }
// 13 one-number groups: 8,191 ways, the size of ticket the aim is set for.
void BM_AllWaysOfThirteenSingles(benchmark::State &state) { run(state, 13, 1, 10000); }
// 20 groups of 2 with every k the limits allow (up to 7 groups, 14 spots): 137,979 ways.
void BM_TwentyGroupsOfTwo(benchmark::State &state) { run(state, 20, 2, 10000); }
// The same ticket with a 1000 wager limit: spot counts above 10,000 ways are not made (6,195 ways).
void BM_TwentyGroupsOfTwoWithinTheWagerLimit(benchmark::State &state) { run(state, 20, 2, 1000); }

BENCHMARK(BM_AllWaysOfThirteenSingles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllWaysOfFourteenSingles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyGroupsOfTwoWithinTheWagerLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyGroupsOfTwo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
