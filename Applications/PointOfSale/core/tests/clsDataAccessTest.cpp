/*
 * Runs core::clsDataAccess against a test database and checks game lookup, numbering, archiving
 * and the reporting of failures. The fixture inserts draw rows with plain SQL, the class reads or
 * moves them, and messages collects what it reports through its callback, so an empty list means
 * that nothing failed.
 */
#include <core/data/clsDataAccess.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class GameData : public ::testing::Test {
protected:
    void game(int number, const char *location, const platform::Variant &drawString)
    {
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString, "
                "GameStatus) VALUES (?, ?, 1, ?, ?, 'C')",
                {number, number, location, drawString});
    }

    testsupport::TestDatabase db;
    std::vector<std::string> messages;
};

TEST_F(GameData, GameExistsAndTheHighestGameNumber)
{
    core::clsDataAccess data([&](const std::string &text) { messages.push_back(text); });
    EXPECT_EQ(data.getNextGameNumber(), 1);
    game(5, "MAIN", "1,2,3");
    game(6, "MAIN", "");
    game(7, "MAIN", {});
    game(998, "EAST", "4");
    // Game 4 has no row and answers 0, game 5 has a draw and answers 1. An empty draw string (6)
    // answers 2, while the empty Variant of game 7 answers 1.
    EXPECT_EQ(data.GameExists(4), 0);
    EXPECT_EQ(data.GameExists(5), 1);
    EXPECT_EQ(data.GameExists(6), 2);
    EXPECT_EQ(data.GameExists(7), 1);
    // The highest number counts across locations and is answered as it stands: 998 from EAST. Once
    // 999 exists the answer is 1, as for an empty table.
    EXPECT_EQ(data.getNextGameNumber(), 998);
    game(999, "MAIN", "");
    EXPECT_EQ(data.getNextGameNumber(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GameData, ArchiveCopiesEveryGameAndKeepsTheHighestNumber)
{
    core::clsDataAccess data([&](const std::string &text) { messages.push_back(text); });
    game(3, "MAIN", "1");
    game(4, "MAIN", "2");
    game(4, "EAST", "3");
    game(2, "EAST", "it's");
    EXPECT_TRUE(data.archiveBallDraw());
    // All four rows reach the history, while both rows of game 4, the highest number, also stay
    // behind.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ball_draw_hist").integer(), 4);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ball_draw WHERE GameNumber = 4").integer(), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_ball_draw").integer(), 2);

    EXPECT_TRUE(data.insertTransaction(4, "2026-01-02", "10:00:00", "OG", "MAIN", 3));
    EXPECT_EQ(db.scalar("SELECT SeqNumber FROM keno_trans_log").integer(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GameData, FailuresAreShownAndAnswerNothing)
{
    core::clsDataAccess data([&](const std::string &text) { messages.push_back(text); });
    db.exec("DROP TABLE keno_game_config");
    EXPECT_EQ(data.getMinGameTime(), 0);
    db.exec("DROP TABLE keno_ball_draw");
    EXPECT_FALSE(data.updateGameStatus("C", 4));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(' '), std::string::npos);
}

} // namespace
