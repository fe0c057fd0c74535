#pragma once

#include <composition/TicketComposition.h>

#include <deque>
#include <random>

namespace composition::test {

// Numbers a test chooses, then a fixed pseudo-random sequence once the script runs out.
class ScriptedRandom : public RandomSource {
public:
    std::deque<std::uint32_t> script;
    std::uint32_t next32() override
    {
        if (script.empty())
            return std::uint32_t(m_fallback());
        const std::uint32_t value = script.front();
        script.pop_front();
        return value;
    }
    // Makes the next draws of width w and base b come out as these numbers.
    void draw(std::initializer_list<int> numbers, int base = 1)
    {
        for (const int n : numbers)
            script.push_back(std::uint32_t(n - base));
    }

private:
    std::mt19937 m_fallback{12345};
};

inline CompositionConfig testConfig()
{
    CompositionConfig config;
    config.numberOfBalls = 80;
    config.ballsDrawnPerGame = 20;
    config.maxNumsInGroup = 15;
    config.maxWager = 1000;
    config.minWaysFifty = 10;
    config.minWaysQuarter = 50;
    config.minWaysDime = 100;
    return config;
}

// Regular ("RG", 1.00 a way) has pay tables for 1 to 15 spots; the parlay "PA" for 1 to 10; the
// card "BI" for 4, 5 and 8; "NP" is a straight type without any pay table.
inline WagerTables testTables()
{
    WagerTables tables;
    tables.types = {
        {"BI", "S", "G", "ZIGBO", 0.1, ""},
        {"NP", "S", "N", "No Pays", 2, ""},
        {"OM", "S", "P", "Order Matters", 1, ""},
        {"PA", "P", "N", "Parlay", 2, "Y"},
        {"RG", "S", "N", "Regular", 1, ""},
        {"SB", "S", "B", "Bottom", 1, ""},
        {"LT", "L", "N", "Lottery", 1, ""},
    };
    for (int spots = 1; spots <= 15; ++spots)
        tables.info.push_back({"RG", spots, "Regular", "N"});
    for (int spots = 1; spots <= 10; ++spots)
        tables.info.push_back({"PA", spots, "Parlay", "N"});
    for (const int spots : {4, 5, 8})
        tables.info.push_back({"BI", spots, "ZIGBO", "G"});
    tables.info.push_back({"OM", 4, "Order Matters", "P"});
    tables.info.push_back({"XX", 4, "Blank special", ""});
    return tables;
}

inline DefaultWager regular() { return {"RG", 1.0, "Regular"}; }

struct Fixture {
    ScriptedRandom random;
    TicketComposition ticket;
    explicit Fixture(CompositionConfig config = testConfig(), WagerTables tables = testTables())
        : ticket(config, std::move(tables), regular(), random)
    {
    }
    // Touches the numbers (1..80) and closes them into a group.
    void group(std::initializer_list<int> numbers)
    {
        for (const int n : numbers)
            ticket.cmdNums_Click(n - 1);
        ticket.cmdGroup_Click();
    }
};

} // namespace composition::test
