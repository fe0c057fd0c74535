// The rows GameRecords writes for the master station, in the station's own process as on a site
// without a server. (Through the site's kenohost: gamemanager's DayEndHostTest.)
#include "EngineFixture.h"

#include <engine/GameRecords.h>

#include <component/TypedCall.h>

namespace enginetest {
namespace {

// A blower draw starting afresh empties the game's draw and the state's count of it together: where
// the state cannot be written the draw stays as it stood, so the console never goes on counting the
// balls of a draw that is gone.
TEST_F(EngineTest, TheBlowersFreshDrawEmptiesTheDrawAndTheStateTogether)
{
    openGame(1002);
    m_db.exec("UPDATE keno_ball_draw SET BallDrawString = '7,8,9,' WHERE absGameNumber = 1002");
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intBallCount = 3, strBallDrawString = '7,8,9,'");
    if (m_db.isPostgreSQL()) {
        m_db.exec("CREATE FUNCTION keno_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                  "'BEGIN RAISE EXCEPTION ''the state is not written''; END'");
        m_db.exec("CREATE TRIGGER keno_test_refuse BEFORE UPDATE ON KENO_BDRAWPARAM2 FOR EACH ROW "
                  "EXECUTE FUNCTION keno_test_refuse()");
    } else {
        m_db.exec("CREATE TRIGGER keno_test_refuse BEFORE UPDATE ON KENO_BDRAWPARAM2 "
                  "BEGIN SELECT RAISE(ABORT, 'the state is not written'); END");
    }
    const auto clearForBlower = [] {
        return platform::callMember(*engine::stationGameRecords(), "ClearBlowerDraw",
                                    &engine::GameRecords::ClearBlowerDraw, "A1", "5", "7", 20, 999);
    };
    EXPECT_THROW(clearForBlower(), platform::ComError);
    EXPECT_EQ(gameDraw(1002), "7,8,9,");
    EXPECT_EQ(stateNumber("intBallCount"), 3);

    m_db.exec("DROP TRIGGER keno_test_refuse" + std::string(m_db.isPostgreSQL() ? " ON KENO_BDRAWPARAM2" : ""));
    EXPECT_TRUE(clearForBlower());
    EXPECT_EQ(gameDraw(1002), "");
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "");
    EXPECT_EQ(stateNumber("intGameNumber"), 1002);
}

} // namespace
} // namespace enginetest
