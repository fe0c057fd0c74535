// The rows GameRecords writes for the master station, in the station's own process as on a site
// without a server. (Through the site's kenohost: gamemanager's DayEndHostTest.)
#include "EngineFixture.h"

#include <engine/GameRecords.h>
#include <core/rules/SaleEnd.h>
#include <testsupport/MovedClocks.h>

#include <component/TypedCall.h>
#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <chrono>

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

// The console's clock start on a site database made before the server kept the end of a game's
// sale: the column is added, the game sells again (its stopped sale taken back) and the end is the
// clock's length from the server's now.
TEST_F(EngineTest, TheClockStartKeepsTheEndOfTheGamesSaleOnTheServer)
{
    openGame(1002);
    m_db.exec("ALTER TABLE keno_ball_draw DROP COLUMN t_stamp_sale_end");
    m_db.exec("UPDATE keno_ball_draw SET t_stamp_finish = '12/12/2026 11:59:00 AM' WHERE absGameNumber = 1002");
    testsupport::setLocalClock(2026, 12, 12, 12, 0, 0);
    const platform::TimePoint start = platform::now();
    platform::callMember(*engine::stationGameRecords(), "StartGameClock", &engine::GameRecords::StartGameClock,
                         "A1", std::int32_t{300});
    platform::setNowSourceForTests({});
    EXPECT_EQ(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002").text(), "");
    EXPECT_EQ(vb::CDbl(m_db.scalar("SELECT t_stamp_sale_end FROM keno_ball_draw WHERE absGameNumber = 1002")),
              static_cast<double>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() + 300000));
}

// The game's clock runs its selling time on the server whatever the server's own clock does: a step
// ahead (NTP after a bad start) neither ends the sale at once, nor does a step back, carried or
// followed, keep it selling past its time.
TEST_F(EngineTest, AStepOfTheServersClockNeitherShortensNorLengthensTheGamesSale)
{
    openGame(1002);
    using namespace std::chrono_literals;
    for (const std::chrono::seconds step : {std::chrono::seconds(2h), std::chrono::seconds(-30min), std::chrono::seconds(-2h)}) {
        SCOPED_TRACE(step.count());
        testsupport::MovedClocks clocks;
        platform::callMember(*engine::stationGameRecords(), "StartGameClock", &engine::GameRecords::StartGameClock,
                             "A1", std::int32_t{300});
        const platform::Variant end =
            m_db.scalar("SELECT t_stamp_sale_end FROM keno_ball_draw WHERE absGameNumber = 1002");
        clocks.pass(100s);
        clocks.step(step);
        EXPECT_FALSE(core::saleEnded(end));
        clocks.pass(199s);
        EXPECT_FALSE(core::saleEnded(end));
        clocks.pass(1s);
        EXPECT_TRUE(core::saleEnded(end));
    }
}

} // namespace
} // namespace enginetest
