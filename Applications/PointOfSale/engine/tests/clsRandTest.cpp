/*
 * Checks which ten values engine::clsRand hands its generator, when it takes its seeds anew and
 * which failures it raises. The fixture swaps in a generator that records its input and answers
 * from a script, and fixes the clock so that the seed taken from the seconds is known. Tests fill
 * the transaction log and the draw table, call VBkiss_rnd and compare the recorded values. The
 * records are static and outlive a test, so SetUp has to empty them.
 */
#include <engine/clsRand.h>

#include <clock/Clock.h>
#include <component/ComError.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Records the ten values it is handed and answers from a script (1 once the script is used up).
struct ScriptedGenerator : engine::KissGenerator {
    // Static because the generator is created by the factory and owned elsewhere: a test has no
    // object to ask, only this shared list.
    static std::vector<Values> &calls()
    {
        static std::vector<Values> recorded;
        return recorded;
    }
    static std::vector<std::int32_t> &answers()
    {
        static std::vector<std::int32_t> queue;
        return queue;
    }
    std::int32_t NextNumber(const Values &values) override
    {
        calls().push_back(values);
        if (answers().empty())
            return 1;
        const std::int32_t next = answers().front();
        answers().erase(answers().begin());
        return next;
    }
};

class clsRandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedGenerator::calls().clear();
        ScriptedGenerator::answers().clear();
        // Must be in place before a test creates its clsRand, so that the scripted generator is
        // the one used.
        engine::setKissGeneratorForTests([] { return std::make_unique<ScriptedGenerator>(); });
        // 12:00:37 local time: seed 5 is 37.
        std::tm noon{};
        // Years count from 1900 and months from 0, so this is 1 June 2026.
        noon.tm_year = 126;
        noon.tm_mon = 5;
        noon.tm_mday = 1;
        noon.tm_hour = 12;
        noon.tm_sec = 37;
        // Lets mktime work out whether daylight saving applies, so that the local hour stays 12 in
        // any time zone.
        noon.tm_isdst = -1;
        const auto at = platform::Clock::from_time_t(std::mktime(&noon));
        platform::setNowSourceForTests([at] { return at; });
    }
    void TearDown() override
    {
        // Empty functions remove the replacements, which would otherwise stay active for later
        // tests in the same program.
        engine::setKissGeneratorForTests({});
        platform::setNowSourceForTests({});
    }
    void transactions(int count, const char *type = "SL", long game = 0)
    {
        for (int i = 0; i < count; ++i)
            m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber) VALUES ('A1', ?, ?)",
                      {std::string(type), game});
    }
    // A verified draw needs two rows: the VG entry that names the game and the draw row that holds
    // its balls. The VG entry also raises the transaction count by one.
    void verifiedDraw(long game, const std::string &draw)
    {
        transactions(1, "VG", game);
        m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "VALUES (?, ?, 'A1', ?, 'C')",
                  {game % 1000, game, draw});
    }

    testsupport::TestDatabase m_db;
};

TEST_F(clsRandTest, HandsTheGeneratorTheSeedsOfTheLastVerifiedDraw)
{
    transactions(3);
    verifiedDraw(41, "5,17,80");
    engine::clsRand source;
    EXPECT_EQ(source.VBkiss_rnd(80, "A1", 20, 1, 21), 1);
    ASSERT_EQ(ScriptedGenerator::calls().size(), 1u);
    // 4 rows (3 sales and the VG), sum 102, first 5, last 80, second 37, game 41.
    const engine::KissGenerator::Values expected{4, 102, 5, 80, 37, 41, 80, 1, (4 + 102 + 5 + 80 + 37 + 41) % 2000, 21};
    // The ninth value is the sum of the first six modulo 2000, here 269. The range 80, position 1
    // and sequence 21 come straight from the call.
    EXPECT_EQ(ScriptedGenerator::calls()[0], expected);
}

TEST_F(clsRandTest, WithoutAVerifiedGameUsesTheDefaultSeeds)
{
    transactions(2);
    engine::clsRand source;
    source.VBkiss_rnd(80, "A1", 20, 1, 1);
    const auto &values = ScriptedGenerator::calls().at(0);
    EXPECT_EQ(values[1], 999);
    EXPECT_EQ(values[2], 1001);
    EXPECT_EQ(values[3], 2001);
    EXPECT_EQ(values[5], 1);
    // The three default seeds 999, 1001 and 2001 add up to 4001. With 2 rows, second 37 and game 1
    // the sum is 4041, which leaves 41.
    EXPECT_EQ(values[8], (2 + 4001 + 37 + 1) % 2000);
}

// Seeds are taken before position 1 and, in the first game after a load (sequence 1), before every
// ball; otherwise a draw keeps the seeds it took first, even when the table grows meanwhile.
TEST_F(clsRandTest, RenewsTheSeedsOnlyAtTheFirstBallOrTheFirstSequence)
{
    const struct {
        std::int16_t position;
        std::int64_t sequence;
        bool renewed;
    } cases[] = {{1, 41, true}, {2, 41, false}, {2, 1, true}, {20, 1, true}, {1, 40000, true}, {7, 40000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " sequence " << c.sequence);
        ScriptedGenerator::calls().clear();
        // The seeds live in the clsRand object, so each case needs a new one to start without any.
        engine::clsRand source;
        source.VBkiss_rnd(80, "A1", 20, 1, 41); // seeds taken with the table as it is
        // Five more rows change the count, so the first value differs between the two calls only
        // if the seeds were taken again. The table keeps growing from case to case, which is why
        // the calls are compared with each other and not with fixed numbers.
        transactions(5);
        source.VBkiss_rnd(80, "A1", 20, c.position, c.sequence);
        const auto &before = ScriptedGenerator::calls().at(0);
        const auto &after = ScriptedGenerator::calls().at(1);
        EXPECT_EQ(after[0] != before[0], c.renewed);
        // Position and sequence are passed on from each call, even when the seeds are kept.
        EXPECT_EQ(after[7], c.position);
        EXPECT_EQ(after[9], c.sequence);
    }
}

// A busy day passes 32,767 rows and a long run passes sequence 32,767: neither may end the draw.
TEST_F(clsRandTest, CountsAndSequencesPastSixteenBitsDoNotOverflow)
{
    // The recursive query builds all 33,000 rows in one statement.
    m_db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
              "INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber) SELECT 'A1', 'SL', 0 FROM n");
    engine::clsRand source;
    EXPECT_EQ(source.VBkiss_rnd(80, "A1", 20, 1, 32761), 1);
    const auto &values = ScriptedGenerator::calls().at(0);
    EXPECT_EQ(values[0], 33000);
    // The sum is 37039, itself past 16 bits, and leaves 1039.
    EXPECT_EQ(values[8], (33000 + 4001 + 37 + 1) % 2000);
    EXPECT_EQ(values[9], 32761);
}

TEST_F(clsRandTest, RaisesWhatStopsTheSeeds)
{
    transactions(1, "VG", 41); // verified, but its draw row is archived away
    engine::clsRand source;
    try {
        source.VBkiss_rnd(80, "A1", 20, 1, 1);
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsRand.VBkiss_rnd");
    }
    ScriptedGenerator::answers() = {70000};
    engine::clsRand other;
    // Without the VG row the default seeds apply, so the call gets as far as the generator and the
    // error comes from its answer of 70000, not from the lost draw row.
    m_db.exec("DELETE FROM keno_trans_log");
    EXPECT_THROW(other.VBkiss_rnd(80, "A1", 20, 1, 1), platform::ComError); // answer past 16 bits
}

TEST(clsRandSum, AddsEveryValue)
{
    EXPECT_EQ(engine::clsRand::SumOfArray({}), 0);
    // The 40000 takes the sum past 16 bits: 80 + 79 + 78 is 237, and the total 40237.
    EXPECT_EQ(engine::clsRand::SumOfArray({80, 79, 78, 40000}), 40237);
}

} // namespace
