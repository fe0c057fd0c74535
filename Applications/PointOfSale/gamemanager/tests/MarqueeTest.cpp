/*
 * Checks the marquee editor and clsBlobLoad, which stores marquee lines, board themes, pictures,
 * the deploy flag and received board messages. The first fixture works directly on the test
 * database; the second sends the same writes through a running server, which demands a manager's
 * log-on. An editor shows fifteen lines: on a master station 1 to 5 belong to SYSTEM and 6 to 15
 * to the display location, while on a writer station all fifteen belong to the location. The
 * station type must therefore be set before an editor is opened.
 */
#include "ConsoleFixture.h"

#include <clsBlobLoad.h>
#include <frmMarquis.h>

#include <component/CreateObject.h>
#include <core/rules/ServerLogOn.h>
#include <testsupport/Kenohost.h>
#include <testsupport/SiteTls.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include <fstream>

namespace {

using gamemanager::clsBlobLoad;
using gamemanager::frmMarquis;

// A site with its five SYSTEM lines, a station whose BallBoard.ini names the display location
// "Lobby", and the editor opened from the console.
class Marquee : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The console's button opens the editor by way of the registered forms, so this precedes
        // any click on it.
        gamemanager::registerGameManagerForms();
        for (int line = 1; line <= 5; ++line)
            db.exec("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (?, ?, 'TRUE', 'SYSTEM')",
                    {line, "System " + std::to_string(line)});
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\n[Marquee]\nTerminalLocation=Lobby\n");
    }
    void TearDown() override
    {
        // The editor goes before the base fixture is torn down. Deleting a null pointer does
        // nothing, so tests that never open one are fine.
        delete frmMarquis::loaded();
        ConsoleFixture::TearDown();
    }

    // Opens a fresh editor that reads the table again. The previous one is deleted first, so a
    // reference from an earlier call must not be used after this.
    frmMarquis &editor()
    {
        delete frmMarquis::loaded();
        console().cmdMarquis->click();
        return *frmMarquis::loaded();
    }

    // Location|line|value|active of every row, in that order.
    std::vector<std::string> rows()
    {
        // The fixed order lets tests address rows by index: the location's lines come first, then
        // those of SYSTEM.
        platform::Recordset rs = db.query("SELECT Location, MarqueeID, Value, Active FROM keno_Marquee "
                                          "ORDER BY Location, MarqueeID");
        std::vector<std::string> text;
        for (; !rs.eof(); rs.MoveNext())
            text.push_back(rs.field("Location").text() + "|" + vb::CStr(rs.field("MarqueeID")) + "|"
                           + rs.field("Value").text() + "|" + rs.field("Active").text());
        return text;
    }

    static void type(frmMarquis &form, int line, const std::string &text, bool active)
    {
        form.txtMarquee1[static_cast<std::size_t>(line - 1)]->setText(QString::fromStdString(text));
        form.chkActive[static_cast<std::size_t>(line - 1)]->setChecked(active);
    }
};

// A location saved from a master station, then from a writer station, then loaded on both: every
// line lands where it is shown, nothing typed is dropped.
TEST_F(Marquee, ALocationSavedFromAMasterThenFromAnotherStation)
{
    frmMarquis &master = editor();
    EXPECT_FALSE(master.Frame2->isHidden());
    EXPECT_EQ(master.txtMarquee1[0]->text().toStdString(), "System 1");
    EXPECT_EQ(master.txtMarquee1[5]->text().toStdString(), "");
    EXPECT_FALSE(master.chkActive[5]->isChecked());
    type(master, 1, "  Welcome  ", true);
    // Both kinds of quote must reach the table unchanged.
    type(master, 6, "It's a \"lucky\" day", true);
    type(master, 15, "   ", false);
    master.cmdMarquee->click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Update Sucessful"});
    // A first save by a master writes ten rows for the location, 6 to 15, even where nothing was
    // typed, and updates the five SYSTEM rows.
    std::vector<std::string> expected{"Lobby|6|It's a \"lucky\" day|TRUE"};
    for (int line = 7; line <= 15; ++line)
        expected.push_back("Lobby|" + std::to_string(line) + "||FALSE");
    expected.push_back("SYSTEM|1|Welcome|TRUE");
    for (int line = 2; line <= 5; ++line)
        expected.push_back("SYSTEM|" + std::to_string(line) + "|System " + std::to_string(line) + "|TRUE");
    EXPECT_EQ(rows(), expected);

    // Another station edits the location's lines 1 to 5 and sees the master's line 6.
    core::g_strTerminalType = "W";
    // From here on the master reference is dangling, as opening this editor deleted that one.
    frmMarquis &writerStation = editor();
    EXPECT_TRUE(writerStation.Frame2->isHidden());
    EXPECT_EQ(writerStation.txtMarquee1[0]->text().toStdString(), "");
    EXPECT_EQ(writerStation.txtMarquee1[5]->text().toStdString(), "It's a \"lucky\" day");
    type(writerStation, 2, "Local two", true);
    script.clear();
    writerStation.cmdMarquee->click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Update Sucessful"});
    const auto after = rows();
    EXPECT_EQ(after.size(), 20u);
    EXPECT_EQ(after[1], "Lobby|2|Local two|TRUE");
    EXPECT_EQ(after[15], "SYSTEM|1|Welcome|TRUE");

    core::g_strTerminalType = "M";
    EXPECT_EQ(editor().txtMarquee1[1]->text().toStdString(), "System 2");
}

TEST_F(Marquee, ALocationNamedInAnotherCaseIsANewLocation)
{
    db.exec("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (6, 'old', 'TRUE', 'LOBBY')");
    clsBlobLoad content;
    // The location is compared exactly: neither another case nor a trailing blank matches.
    EXPECT_TRUE(content.checkMarqueeLoc("LOBBY"));
    EXPECT_FALSE(content.checkMarqueeLoc("Lobby"));
    EXPECT_FALSE(content.checkMarqueeLoc("LOBBY "));
    frmMarquis &form = editor();
    EXPECT_EQ(form.txtMarquee1[5]->text().toStdString(), "");
    form.cmdMarquee->click();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_Marquee WHERE Location = 'Lobby'").integer(), 10);
    EXPECT_EQ(db.scalar("SELECT Value FROM keno_Marquee WHERE Location = 'LOBBY'").text(), "old");
}

TEST_F(Marquee, AFailedWriteIsReportedWhicheverLineItWas)
{
    // Opened before the table is replaced, because the editor loads its lines from it.
    frmMarquis &form = editor();
    db.exec("DROP TABLE keno_Marquee");
    // The CHECK makes the database refuse one particular text, so a single line fails while its
    // neighbours can be written.
    db.exec("CREATE TABLE keno_Marquee (MarqueeID INTEGER, Value TEXT CHECK (Value <> 'refused'), Active TEXT, "
            "Location TEXT)");
    type(form, 7, "refused", true);
    form.cmdMarquee->click();
    ASSERT_FALSE(script.texts().empty());
    EXPECT_EQ(script.texts().back(), "Update failed");
    EXPECT_EQ(script.texts().size(), 2u); // the refused line's own box, then the closing one
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_Marquee").integer(), 9);
}

TEST_F(Marquee, ThemesAreSwitchedInOneStepAndKeyedByTheirOwnInsert)
{
    clsBlobLoad content;
    // The returned number is the new theme's key, which the later calls use to address it.
    const std::int16_t first = content.InsertTheme(1, 2, 3, 4, 5, "Arial", 12, "True", "False", "ACTIVE", "P", "S");
    const std::int16_t second = content.InsertTheme(6, 7, 8, 9, 10, "Tahoma", 14, "False", "True", "NO", "P2", "S2");
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    platform::Recordset all = content.getOptions();
    all.MoveFirst();
    EXPECT_EQ(vb::CStr(all.field("Active")), "ACTIVE");
    // The second theme is the newest, so none follows it; the one before it is the first, whose
    // key is in the leading column.
    EXPECT_EQ(content.ViewNextTheme(second).RecordCount(), 0);
    EXPECT_EQ(vb::CStr(content.ViewPreviousTheme(second).rows().at(0).at(0)), std::to_string(first));

    EXPECT_EQ(content.SetActiveTheme(second), "ACTIVE");
    EXPECT_EQ(db.scalar("SELECT ThemeID FROM Ball_BoardProperties WHERE Active = 'ACTIVE'").integer(), second);
    // A theme that is not there: its box, "NO", and the active theme stays active.
    EXPECT_EQ(content.SetActiveTheme(999), "NO");
    EXPECT_EQ(script.texts().size(), 1u);
    EXPECT_EQ(db.scalar("SELECT ThemeID FROM Ball_BoardProperties WHERE Active = 'ACTIVE'").integer(), second);

    // The apostrophe in the font name has to be stored as text and must not end an SQL literal.
    EXPECT_TRUE(content.UpdateTheme(1, 1, 1, 1, 1, "O'Brien Sans", 10, "True", "True", "NO", first, "P", "S"));
    EXPECT_EQ(db.scalar("SELECT ScrollFont FROM Ball_BoardProperties WHERE ThemeID = ?", {first}).text(),
              "O'Brien Sans");
}

TEST_F(Marquee, PicturesAreKeptByteForByteOnePerIdAndGroup)
{
    const std::string path = (spool() / "picture.bin").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // LoadBlob reads it.
    const auto write = [&](const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    clsBlobLoad content;
    // The length is passed because the bytes contain a zero, at which a plain C string would end.
    write(std::string("\x89PNG\0\x01\xff'", 8));
    EXPECT_TRUE(content.LoadBlob(" logo ", "G1", path, "first"));
    write(std::string("\0second\xfe", 8));
    // The id is trimmed, so " logo " and "logo" name the same picture and this call replaces the
    // first one, its description included.
    EXPECT_TRUE(content.LoadBlob("logo", "G1", path, " second "));
    // An unreadable file gives false without a message box, and the stored picture stays.
    EXPECT_FALSE(content.LoadBlob("logo", "G1", path + ".missing", "none"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_Images").integer(), 1);
    EXPECT_EQ(db.scalar("SELECT Description FROM keno_Images WHERE ID = 'logo'").text(), "second");
    // All eight bytes are there, so the leading zero did not cut the picture short.
    EXPECT_EQ(db.scalar("SELECT length(Image) FROM keno_Images").integer(), 8);
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(Marquee, TheDeployFlagCountsOnceDueAndBoardMessagesAreLogged)
{
    // The row is put in place first, for UpdateCrtl to set.
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('DEPLOY', 'FALSE', '')");
    clsBlobLoad content;
    // The fixture's clock stands between the two times: 09:00 has passed and is due, 09:10 is
    // still ahead. The value must be upper-case "TRUE"; "true" does not count even when the time
    // has passed.
    const struct {
        const char *value;
        const char *date;
        bool due;
    } cases[] = {{"TRUE", "2026-03-14 09:00:00", true}, {"TRUE", "2026-03-14 09:10:00", false},
                 {"true", "2026-03-14 09:00:00", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.date);
        EXPECT_TRUE(content.UpdateCrtl(c.value, c.date));
        EXPECT_EQ(content.getDeployValue(), c.due);
    }
    EXPECT_TRUE(content.logReceivedData("Lobby", "GAME", "a 'quoted' line", "09:05:00"));
    EXPECT_EQ(db.scalar("SELECT Data FROM KENO_SENT_DATA").text(), "a 'quoted' line");
}

// The board's content written through the site's server, as at a site with one: the console's
// station shows its own certificate and its manager logs on at the console through the server.
class MarqueeHost : public Marquee {
protected:
    void SetUp() override
    {
        Marquee::SetUp();
        // The marquee section is given again beside the new component settings, so the display
        // location remains "Lobby".
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\n[Marquee]\nTerminalLocation=Lobby\n"
                 "[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" + kHostSiteKey + "\n");
        // The console's own station row: a master station of the location.
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
                "VALUES (3, 'MAIN', 'A', 'M')");
        // The certificate, the terminal row above and the log-ons in the tests all use station
        // number 3; they have to agree for the server to connect a log-on with this station.
        testsupport::placeStationTls(db.homeFolder(), db.homeFolder(), 3);
        platform::ComponentSettings settings;
        settings.siteKey = kHostSiteKey;
        testsupport::useStationTls(settings, 3);
        platform::setComponentSettings(settings);
        // This starts the session on the console only. The server has not checked a password yet,
        // which the first test below relies on.
        core::beginConsoleSession(std::to_string(manager), 300);
    }
    void TearDown() override
    {
        // The server name and the component settings are global, so both are emptied before the
        // base tear-down; otherwise later tests would still be directed to this server.
        core::g_strMTSServer = "";
        platform::setComponentSettings({});
        Marquee::TearDown();
    }

    // Used for both the ini file and the component settings, so the two cannot drift apart.
    static constexpr const char *kHostSiteKey = "marquee-host-key";
};

// The editor saves through the server under the console's manager, the SYSTEM lines from the master
// station; without the manager's log-on at the console the server refuses every line and nothing is
// written.
TEST_F(MarqueeHost, TheEditorSavesThroughTheServerOnlyUnderTheConsolesManagerLoggedOnThere)
{
    testsupport::Kenohost host;
    ASSERT_TRUE(host.serving);
    // From here the writes go through the server; the rows are still read straight from the
    // database.
    core::g_strMTSServer = host.server();
    const auto before = rows();
    frmMarquis &refused = editor();
    type(refused, 1, "Welcome", true);
    type(refused, 6, "Lucky", true);
    refused.cmdMarquee->click();
    // Fifteen lines are refused with a box each, and the closing message makes sixteen.
    ASSERT_EQ(script.texts().size(), 16u);
    EXPECT_EQ(script.texts().front(),
              " 70 Permission denied: the password of manager " + std::to_string(manager)
                  + " was not checked by the server at station 3 for this call: the manager logs on at the station "
                    "for it.");
    EXPECT_EQ(script.texts().back(), "Update failed");
    EXPECT_EQ(rows(), before);

    // The manager's password is now checked by the server for station 3, which is what the refusal
    // asked for.
    ASSERT_EQ(core::logOnAtServer(host.server(), std::to_string(manager), kManagerPassword, "MAIN", 5, "3").level, 300);
    script.clear();
    // A new editor, since the refused one is deleted when this opens; the texts have to be typed
    // again.
    frmMarquis &saved = editor();
    type(saved, 1, "Welcome", true);
    type(saved, 6, "Lucky", true);
    saved.cmdMarquee->click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Update Sucessful"});
    const auto after = rows();
    ASSERT_EQ(after.size(), 15u);
    EXPECT_EQ(after[0], "Lobby|6|Lucky|TRUE");
    EXPECT_EQ(after[10], "SYSTEM|1|Welcome|TRUE");
}

// Themes, pictures and the DEPLOY row through the server: a picture's every byte value, and one of
// nearly the largest size the server's request limit (MaxRequestBytes, 4 MiB) lets through as hex
// digits, stored exactly; a theme switched in one step.
TEST_F(MarqueeHost, ThemesPicturesAndTheDeployRowAreWrittenThroughTheServerExactly)
{
    testsupport::Kenohost host;
    ASSERT_TRUE(host.serving);
    core::g_strMTSServer = host.server();
    ASSERT_EQ(core::logOnAtServer(host.server(), std::to_string(manager), kManagerPassword, "MAIN", 5, "3").level, 300);
    clsBlobLoad content;
    const std::string path = (spool() / "picture.bin").string();
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    // 1900 * 1024 is 1,945,600 bytes, or 3,891,200 hex digits, which leaves some room below the
    // limit of 4,194,304 for the rest of the request.
    std::string large(1900 * 1024, '\0');
    // The pattern repeats every 251 bytes, out of step with power-of-two block sizes, so a lost,
    // repeated or swapped block would change the result.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919) % 251);
    // The picture is read back as hex in the database's own dialect, in lower case either way so
    // that it compares with hexOf.
    const auto stored = [&](const std::string &id) {
        return db.scalar(db.isPostgreSQL() ? "SELECT encode(Image, 'hex') FROM keno_Images WHERE ID = ?"
                                           : "SELECT lower(hex(Image)) FROM keno_Images WHERE ID = ?",
                         {id})
            .text();
    };
    const auto hexOf = [](const std::string &bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // Unsigned, so that bytes from 128 up do not give a negative index: 0xAF becomes "af".
        for (const unsigned char b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    };
    // The pairs hold pointers, so the large picture is not copied into the list.
    for (const auto &[id, bytes] : {std::pair<std::string, const std::string *>{"every", &everyByte},
                                    std::pair<std::string, const std::string *>{"large", &large}}) {
        SCOPED_TRACE(id);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
        EXPECT_TRUE(content.LoadBlob(" " + id + " ", "G1", path, "picture"));
        EXPECT_EQ(stored(id), hexOf(*bytes));
    }
    // Past the server's request limit the picture is not stored, as a file that cannot be read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(2100 * 1024, 'x');
    // 2100 * 1024 bytes make 4,300,800 hex digits, more than the limit, and the count below stays
    // at two.
    EXPECT_FALSE(content.LoadBlob("too large", "G1", path, "picture"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_Images").integer(), 2);

    const std::int16_t first = content.InsertTheme(1, 2, 3, 4, 5, "Arial", 12, "True", "False", "ACTIVE", "P", "S");
    const std::int16_t second = content.InsertTheme(6, 7, 8, 9, 10, "Tahoma", 14, "False", "True", "NO", "P2", "S2");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(content.SetActiveTheme(second), "ACTIVE");
    EXPECT_EQ(content.SetActiveTheme(999), "NO");
    // The count proves that the switch also took the mark from the first theme, and that the
    // unknown id 999 did not clear it.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Ball_BoardProperties WHERE Active = 'ACTIVE'").integer(), 1);
    EXPECT_EQ(db.scalar("SELECT ThemeID FROM Ball_BoardProperties WHERE Active = 'ACTIVE'").integer(), second);
    EXPECT_TRUE(content.UpdateTheme(1, 1, 1, 1, 1, "O'Brien Sans", 10, "True", "True", "NO", first, "P", "S"));
    EXPECT_EQ(db.scalar("SELECT ScrollFont FROM Ball_BoardProperties WHERE ThemeID = ?", {first}).text(),
              "O'Brien Sans");
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('DEPLOY', 'FALSE', '')");
    EXPECT_TRUE(content.UpdateCrtl("TRUE", "2026-03-14 09:00:00"));
    EXPECT_TRUE(content.getDeployValue());
    EXPECT_EQ(script.texts().size(), 1u) << "only the missing theme's box";
}

} // namespace
