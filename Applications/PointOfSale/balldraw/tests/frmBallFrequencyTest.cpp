/*
 * Apart from the one on leaving the form, these tests type a number of games, press submit and
 * read the outcome from the keno_ball_frequency table, the PDF and .prn files written, and the
 * recorded message boxes. Each test gets a new fixture with one open game and five drawn ones. The
 * last test points the station at a server host started inside the test and runs the same count
 * through it.
 */
#include <balldraw/frmBallFrequency.h>

#include <core/KenoHome.h>
#include <core/rules/ServerLogOn.h>
#include <core/screens/Globals.h>
#include <core/security/PasswordHash.h>

#include <component/CreateObject.h>

#include <spool/Spool.h>
#include <testsupport/Kenohost.h>
#include <testsupport/SiteTls.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using balldraw::frmBallFrequency;

// Makes twenty consecutive balls from `first`, wrapping from 80 to 1. A game number can serve as
// the start: 99 gives (99 - 1) % 80 + 1 = 19, so the draw is 19 to 38.
std::string fullDraw(int first)
{
    std::string s;
    for (int k = 0; k < 20; ++k)
        s += (k ? "," : "") + std::to_string((first + k - 1) % 80 + 1);
    return s;
}

// A folder that does not exist counts as 0, because directory_iterator would throw on it. Each
// matching entry adds 1 through the bool.
std::size_t filesIn(const fs::path &folder, const std::string &extension)
{
    std::size_t n = 0;
    if (fs::exists(folder))
        for (const auto &entry : fs::directory_iterator(folder))
            n += entry.path().extension() == extension;
    return n;
}

class frmBallFrequencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::g_strGameLocation = "A1";
        core::g_strEnvironment = "P";
        core::g_strReportsPath = "/srv/keno/reports/";
        fs::create_directories(platform::spoolFolder() / "Inkroller");
        // Game 100 is open and has no draw, so a request for 3 games counts back over 97, 98 and
        // 99.
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "VALUES (100, 100, 'A1', '', 'O')");
        for (int game = 95; game <= 99; ++game)
            db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                    "VALUES (?, ?, 'A1', ?, 'C')",
                    {game, game, fullDraw(game)});
        // The form comes last, so that Form_Load runs with the globals and the games already in
        // place.
        form = new frmBallFrequency;
        form->Form_Load();
    }
    // Runs before the fixture's members are destroyed, so the form goes while the database and the
    // scripted UI still exist. The resets undo process-wide settings that would otherwise carry
    // over into the next test.
    void TearDown() override
    {
        delete form;
        core::resetGlobals();
        platform::setComponentSettings({});
        core::setPasswordCostForTests(std::nullopt);
    }

    void submit(const std::string &games)
    {
        form->txtNumOfGames->setText(QString::fromStdString(games));
        form->cmdSubmit->click();
    }
    fs::path reportsFolder() const { return db.homeFolder() / "reports"; }
    fs::path inkroller() const { return platform::spoolFolder() / "Inkroller"; }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    frmBallFrequency *form = nullptr;
};

TEST_F(frmBallFrequencyTest, SubmitCountsTheGamesAndPrintsOneReportOnTheLogPrinter)
{
    submit("3");
    EXPECT_TRUE(ui.boxes().empty());
    // Row 81 is no ball: it holds the number of games counted.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 81")), 3);
    // Games 97 to 99 start at balls 17, 18 and 19: ball 19 is in all three.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 19")), 3);
    // Only game 97 has ball 17, since game 98 runs from 18 to 37. A count of 1 shows that neither
    // an extra earlier game nor a wrong draw was taken in.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 17")), 1);
    EXPECT_EQ(filesIn(reportsFolder(), ".pdf"), 1u);
    EXPECT_EQ(filesIn(inkroller(), ".prn"), 1u);
    EXPECT_EQ(platform::defaultPrinter(), "Inkroller");
    // The template is looked up under g_strReportsPath from SetUp, while the PDF is counted in the
    // reports folder under the database's home.
    EXPECT_EQ(frmBallFrequency::templatePath(), "/srv/keno/reports/ballfrequency.rpt");
}

TEST_F(frmBallFrequencyTest, RefusalsAndFailuresPrintNothing)
{
    const struct { const char *name; std::string games; std::string sql; std::vector<std::string> boxes; } cases[] = {
        {"not a number", "ten", "", {"You must enter a number in the text box."}},
        {"no game in the range", "0", "", {}},
        {"no game at the location", "5", "UPDATE keno_ball_draw SET GameLocation = 'B2'", {}},
    };
    // The cases share one fixture and run in order. The one that moves the games to B2 has to stay
    // last, because its UPDATE is not undone and would leave later cases without games at A1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        if (!c.sql.empty())
            db.exec(c.sql);
        submit(c.games);
        EXPECT_EQ(ui.texts(), c.boxes);
        EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM keno_ball_frequency")), 0);
        EXPECT_EQ(filesIn(reportsFolder(), ".pdf"), 0u);
    }
}

TEST_F(frmBallFrequencyTest, DatabaseFailureShowsTheErrorAndKeepsTheLastRun)
{
    // This run succeeds and leaves one .prn file, the baseline for the count at the end.
    submit("2");
    db.exec("DROP TABLE keno_ball_frequency");
    ui.clear();
    submit("2");
    // Stops the test here if there is no box, because the next line indexes the first text.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_NE(ui.texts()[0].find("keno_ball_frequency"), std::string::npos) << ui.texts()[0];
    EXPECT_EQ(filesIn(inkroller(), ".prn"), 1u) << "only the first run printed";
}

TEST_F(frmBallFrequencyTest, WriterStationReturnsToTheWriterAndUnloads)
{
    bool writerShown = false;
    core::setWriterStationHandler([&] { writerShown = true; });
    frmBallFrequency::Show();
    frmBallFrequency *shown = frmBallFrequency::loaded();
    ASSERT_NE(shown, nullptr);
    // Leaves text behind, so that the empty box after the second Show proves a new form was
    // loaded.
    shown->txtNumOfGames->setText("12");
    shown->cmdReturnToWriter->click();
    // No event loop runs in the test, so a deletion posted by the form would stay pending. Sending
    // the DeferredDelete events carries it out before loaded() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(writerShown);
    EXPECT_EQ(frmBallFrequency::loaded(), nullptr);
    frmBallFrequency::Show();
    EXPECT_TRUE(frmBallFrequency::loaded()->txtNumOfGames->text().isEmpty());
    frmBallFrequency::loaded()->close();
    // The handler holds a reference to the local writerShown, so it is dropped before that
    // variable goes out of scope.
    core::setWriterStationHandler({});
}

// On a site with a server the games are counted and the table written by the server, for the writer
// logged on at the station through it, whose certificate the station shows: before that log-on the
// station shows the server's refusal, and the table stays empty and nothing prints.
TEST_F(frmBallFrequencyTest, ASiteWithAServerCountsAndWritesTheTableForTheWriterLoggedOnThere)
{
    std::ofstream(core::iniFile()) << "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=frequency-host-key\n";
    db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, IPAddress, TerminalType) "
            "VALUES (3, 'A1', '10.0.0.3', 'W')");
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 1)");
    // Set before hashPassword below, so that the stored hash is made at the lowest cost and stays
    // quick to compute.
    core::setPasswordCostForTests(core::minimumPasswordCost());
    db.exec("INSERT INTO keno_writer (LogId, password, UserName, SecurityLevel, Active, GameLocation) "
            "VALUES (5, ?, 'user5', 100, 'A', 'A1')",
            {core::hashPassword("1111")});
    // As a local, the host is destroyed when the test body ends, before TearDown and before the
    // fixture's database.
    const testsupport::Kenohost host;
    ASSERT_TRUE(host.serving);
    // Station 3 has to match throughout: the terminal row, the TLS files, g_strTerminalNum and the
    // log-on all name it.
    testsupport::placeStationTls(db.homeFolder(), db.homeFolder(), 3);
    platform::ComponentSettings settings;
    settings.siteKey = "frequency-host-key";
    settings.callTimeout = std::chrono::seconds(20);
    testsupport::useStationTls(settings, 3);
    platform::setComponentSettings(settings);
    core::g_strMTSServer = host.server();
    core::g_strTerminalNum = "3";
    core::g_strLogId = "5";

    submit("3");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"70 Permission denied: the call names writer 5, but no writer is "
                                                  "logged on at station 3 through the server: log on at the station."});
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM keno_ball_frequency")), 0);
    EXPECT_EQ(filesIn(reportsFolder(), ".pdf"), 0u);

    // The level returned is the SecurityLevel of the writer row inserted above. Only this log-on
    // separates the refused submit from the accepted one.
    ASSERT_EQ(core::logOnAtServer(host.server(), "5", "1111", "A1", 0, "3").level, 100);
    ui.clear();
    submit("3");
    // front() is evaluated only when the expectation fails, and then there is at least one text.
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().front();
    // One row for each of the 80 balls, plus row 81 with the number of games.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM keno_ball_frequency")), 81);
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 81")), 3);
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 19")), 3);
    EXPECT_EQ(vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 17")), 1);
    EXPECT_EQ(filesIn(reportsFolder(), ".pdf"), 1u);
}

} // namespace
