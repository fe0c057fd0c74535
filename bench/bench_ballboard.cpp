// The display board's intake of one text from the relay: decipher, the log row in KENO_SENT_DATA
// (a million rows already there, as after some weeks of games) and a TM message interpreted, with
// the screen left out. A board gets a TM a second; this is what it spends on each. On SQLite, and
// on PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <BallBoard/BoardInterpreter.h>
#include <BallBoard/BoardScreen.h>
#include <BallBoard/BoardSettings.h>
#include <BallBoard/clsDataAccess.h>

#include <core/security/CryptAll.h>

#include <vb/Conversions.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <fstream>

namespace {

// A screen that draws nothing: the figure is the intake's own work.
class NoScreen : public ballboard::BoardScreen {
public:
    bool setNumberPicture(int, const std::string &) override { return true; }
    bool setStripPicture(int, const std::string &) override { return true; }
    void showBoardState() override {}
    void setClockCaption(const std::string &) override {}
    void setClockAlignment(ballboard::ClockAlignment) override {}
    void setFinalClockCaption(const std::string &) override {}
    void showNoRead(const std::string &, const std::string &) override {}
    void hideNoRead() override {}
    void showFinalBalls() override {}
    void hideFinalBalls() override {}
    bool loadFinalBallPictures() override { return true; }
    bool displayBall(const std::string &) override { return true; }
    void hideBall() override {}
    void animateBall(const std::string &) override {}
    void sendKeyboardFrame(const std::string &) override {}
    void letEventsRun() override {}
};

void intake(benchmark::State &state, testsupport::Engine engine)
{
    if (engine == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return;
    }
    testsupport::TestDatabase db(engine);
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[Components]\nSiteKey=test-site-key\n[General]\nLinkCipherKey=47\n";
    const int logged = benchsite::scaled(1000000);
    db.exec(benchsite::numbered(logged) + "INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) "
            "SELECT 'HOLE', 'RECEIVE', 'TM;01:23;~;~!', '12/12/2026 8:00:00 PM' FROM n");
    ballboard::BoardSettings settings;
    settings.strTerminalLocation = "HOLE";
    ballboard::PictureTables pictures;
    NoScreen screen;
    ballboard::clsDataAccess access(settings);
    ballboard::BoardInterpreter interpreter(settings, pictures, screen, access);
    interpreter.state.fOpen = true;
    const std::string text = core::CryptAll("CryptAll").Encrypt("TM;04:59;~;~!", "47");
    for (auto _ : state)
        interpreter.receive(text, ballboard::Road::Socket);
    // A figure for texts that were not logged would measure nothing.
    if (vb::CDbl(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA")) != logged + state.iterations())
        state.SkipWithError("the texts were not all logged");
}

} // namespace

BENCHMARK_CAPTURE(intake, SQLite, testsupport::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK_CAPTURE(intake, PostgreSQL, testsupport::Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(500);

BENCHMARK_MAIN();
