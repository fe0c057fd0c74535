/*
 * Tests the main menu form in its two roles: starting the station and logging people on. The
 * start-up tests prepare a terminal row, desktop settings, an ini file or a data source, run
 * Form_Load, and check the globals it filled, the messages and whether the program was ended. The
 * log-on tests begin with a form already loaded and press Enter with an id and password;
 * g_intLogonPurpose decides whether that opens the writer station or authorises one action. They
 * check the form, the globals and the last keno_trans_log row together. Program ends and waits are
 * recorded by the fixture, so a test can go on after them.
 */
#include <core/screens/frmMainMenu.h>

#include "StationFixture.h"

#include <core/data/ADOUtility.h>
#include <core/screens/ConsoleSession.h>
#include <core/KenoHome.h>
#include <core/SYSGetComputerName.h>
#include <core/rules/ServerLogOn.h>
#include <core/screens/TouchPad.h>

#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <clock/Clock.h>
#include <testsupport/SiteTls.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

using core::frmMainMenu;

// Messages are compared whole, so this text must equal the form's own, down to the two spaces
// between sentences.
constexpr const char *kNoRow = "This terminal is not entered in the database.  Please contact a system administrator.";
constexpr const char *kTwoRows =
    "There are two terminals on the network with the same IP Address.  Please contact the system administrator.";

// Adds no set-up, because each test has to arrange its rows, files and locks before it calls
// Form_Load itself.
class StartUp : public StationFixture {};

TEST_F(StartUp, WithoutAStationRowTheProgramEnds)
{
    // The only row carries another address than this machine's, so the lookup by address finds
    // nothing.
    addStation("10.0.0.1");
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), std::vector<std::string>{kNoRow});
    EXPECT_EQ(ends, 1);
}

TEST_F(StartUp, ASecondInstanceEndsAtOnce)
{
    addStation(kAddress);
    // The test plays the first copy by holding the lock file the program uses in its runtime
    // folder. tryLock(0) does not wait, so a lock already held elsewhere fails the test at once.
    QLockFile running(QString::fromStdString((core::stationRuntimeFolder() / "drawhall.lock").string()));
    ASSERT_TRUE(running.tryLock(0));
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), std::vector<std::string>{"The program is already running on this machine. This second copy "
                                                "ends by itself in 10 seconds."});
    EXPECT_EQ(ends, 1);
    // Still empty, although a matching row exists: the second copy stops before it reads the
    // station's row.
    EXPECT_EQ(core::g_strGameLocation, "");
}

// A second station folder on the machine (another KENO_HOME) is another station: its program
// running does not stop this one, with no settings beyond the folder.
TEST_F(StartUp, TheProgramOfAnotherStationFolderDoesNotStopThisOne)
{
    addStation(kAddress);
    const std::filesystem::path home = core::kenoHome();
    const std::filesystem::path other = home / "other-station";
    std::filesystem::create_directories(other);
    // KENO_HOME is switched just long enough to work out the other station's runtime folder. It
    // must be back before Form_Load, or the form would start as the other station and meet the
    // lock.
    setenv("KENO_HOME", other.c_str(), 1);
    const std::filesystem::path otherFolder = core::stationRuntimeFolder();
    setenv("KENO_HOME", home.c_str(), 1);
    ASSERT_NE(otherFolder, core::stationRuntimeFolder());
    // Both stations' folders lie under the same runtime folder, so it is the folder's name that
    // keeps their locks apart.
    EXPECT_EQ(otherFolder.parent_path(), runtimeFolder());
    QLockFile running(QString::fromStdString((otherFolder / "drawhall.lock").string()));
    ASSERT_TRUE(running.tryLock(0));
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), std::vector<std::string>{});
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(core::g_strGameLocation, "MAIN");
}

TEST_F(StartUp, TwoRowsGoOnWithoutStationData)
{
    // Terminals 3 and 4 share one address, so neither row can be chosen. Unlike the case with no
    // row, the program is not ended: it shows the message and leaves the row's globals empty.
    addStation(kAddress, "", 3);
    addStation(kAddress, "", 4);
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), std::vector<std::string>{kTwoRows});
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(core::g_strGameLocation, "");
    EXPECT_EQ(core::g_strTerminalNum, "");
    EXPECT_EQ(core::g_strMTSServer, "");
    EXPECT_EQ(core::g_intVexaPort, 3);
    EXPECT_EQ(core::g_intLogonPurpose, 0);
}

TEST_F(StartUp, ReadsTheRowTrimmedWithDefaultsForColumnsWithoutValue)
{
    addStation(kAddress);
    frmMainMenu form;
    form.Form_Load();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(core::g_strIPAddress, kAddress);
    EXPECT_EQ(core::g_strGameLocation, "MAIN");
    EXPECT_EQ(core::g_strTerminalNum, "3");
    EXPECT_EQ(core::g_strTerminalLocation, "Bar 2");
    EXPECT_EQ(core::g_strProdMTSServer, "mts1");
    // Holds the same server as g_strProdMTSServer, with the environment at "P".
    EXPECT_EQ(core::g_strMTSServer, "mts1");
    EXPECT_EQ(core::g_strTerminalType, "W");
    EXPECT_EQ(core::g_strStandalone, "N");
    EXPECT_EQ(core::g_intNumOfMonitors, 1);
    EXPECT_FALSE(core::g_fEnableScreen);
    EXPECT_EQ(core::g_strPrinterSpeed, "G");
    EXPECT_EQ(core::g_intPrinterHeat, 10);
    EXPECT_EQ(core::g_strSideBarCode, "N");
    EXPECT_EQ(core::g_strEnvironment, "P");
    EXPECT_EQ(core::g_strDisplayExe, "BALL_BOARD");   // empty desktop settings
    // The pad's keys are indexed by their digit, so key 7 must read "7".
    EXPECT_EQ(form.touchPad->cmdNumPad[7]->text(), "7");
}

TEST_F(StartUp, ColumnValuesAndTheirConversions)
{
    addStation(kAddress);
    // One form is loaded again for every case. Reloading must not be taken for a second copy of
    // the program, which the empty message list at the end confirms.
    frmMainMenu form;
    // EnableScreen is on only for the word true in any letter case. "yes" and "1" are off, and so
    // is "TRUE " with its trailing space, since the value is not trimmed. A null number of
    // monitors becomes 1.
    const struct {
        const char *enableScreen;
        const char *monitors;
        bool fEnableScreen;
        int numOfMonitors;
    } cases[] = {
        {"True", "2", true, 2}, {"TRUE", "1", true, 1}, {"true", nullptr, true, 1},
        {"yes", "3", false, 3}, {"1", nullptr, false, 1}, {"TRUE ", nullptr, false, 1}, {nullptr, nullptr, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.enableScreen ? c.enableScreen : "(none)");
        // The update has no WHERE clause because the table holds this one row. An empty Variant
        // stores NULL. The two padded values behave differently: SideBarCode keeps the leading
        // space of ' Y', while standalone ' Y ' is trimmed to "Y".
        db.exec("UPDATE keno_terminal_config SET EnableScreen = ?, NumOfMonitors = ?, SideBarCode = ' Y', "
                "PrinterHeat = 7, standalone = ' Y '",
                {c.enableScreen ? platform::Variant(c.enableScreen) : platform::Variant(),
                 c.monitors ? platform::Variant(std::stoi(c.monitors)) : platform::Variant()});
        form.Form_Load();
        EXPECT_EQ(core::g_fEnableScreen, c.fEnableScreen);
        EXPECT_EQ(core::g_intNumOfMonitors, c.numOfMonitors);
        EXPECT_EQ(core::g_strSideBarCode, " Y");
        EXPECT_EQ(core::g_strStandalone, "Y");
        EXPECT_EQ(core::g_intPrinterHeat, 7);
    }
    EXPECT_TRUE(texts().empty());
}

TEST_F(StartUp, DesktopSettingsChooseTheLookupByHostName)
{
    std::string host = core::GetMachineName();
    // The row stores the host name in upper case, whatever case the machine reports. The cast to
    // unsigned char matters because toupper is undefined for negative char values.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::toupper(c); });
    addStation("10.1.1.1", host);   // the row's address differs from the machine's
    db.exec("INSERT INTO Keno_Desktop_Config (Name, value) VALUES ('PrinterControl', '/bat/'), "
            "('displayexe', 'other'), ('fUseHostName', 'True')");
    frmMainMenu form;
    form.Form_Load();
    EXPECT_TRUE(texts().empty());
    // The address comes from the row that was found by name, not from the machine.
    EXPECT_EQ(core::g_strIPAddress, "10.1.1.1");
    EXPECT_EQ(core::g_strPrinterControl, "/bat/");
    EXPECT_EQ(core::g_strDisplayExe, "");   // names are compared exactly; no default once rows exist
    EXPECT_TRUE(core::g_fUseHostName);
}

// The desktop rows are the whole site's: a relative printer control folder, as kenosetup writes it,
// is the folder of the station folder this program runs in.
TEST_F(StartUp, ARelativePrinterControlFolderIsThisStationFoldersOwn)
{
    addStation(kAddress);
    db.exec("INSERT INTO Keno_Desktop_Config (Name, value) VALUES ('PrinterControl', 'bat/')");
    frmMainMenu form;
    form.Form_Load();
    EXPECT_TRUE(texts().empty());
    // Appending an empty path component gives the expected folder its closing slash, so the
    // strings match exactly.
    EXPECT_EQ(core::g_strPrinterControl, (core::kenoHome() / "bat" / "").string());
}

TEST_F(StartUp, ARequiredColumnWithoutValueIsShownAndTheStartUpGoesOn)
{
    addStation(kAddress);
    // Columns are read in order, and the null stops the reading at this one. What came earlier,
    // such as the production server, keeps its value; what comes later stays empty. The start-up
    // then carries on, and the program is not ended.
    db.exec("UPDATE keno_terminal_config SET DevMTSServer = NULL");
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), std::vector<std::string>{"94 Invalid use of Null"});
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(core::g_strProdMTSServer, "mts1");   // read before the failure
    EXPECT_EQ(core::g_strPrinterParameter, "");
    EXPECT_EQ(core::g_strMTSServer, "");
    EXPECT_EQ(core::g_intBallBlowerPort, 3);
}

// Without its data-source file the station's database is out of reach, but the network is not to
// blame: the message keeps the operator's text and names the file missing and where it was sought.
TEST_F(StartUp, WithoutItsDataSourceFileTheMessageNamesTheFile)
{
    addStation(kAddress);
    // Only the file is removed. The station's row is still in the database, so the message must
    // not say that the terminal is not entered.
    std::filesystem::remove(db.dsnFile());
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "-2147467259 Appears the network is down.  You should check your connection and reboot "
                           "your computer.  If the Automated Ball Blower is in use, the blower must be powered "
                           "down.  There is no data-source file KENO.DSN (nor KENO.DSN.dsn, in any case) in the "
                           "folder " + db.dsnFolder().string() + "."}));
    EXPECT_EQ(ends, 1);
}

// A database that cannot be opened says nothing about the station's row: the station shows the
// database's own reason and what to check, writes it to stderr (and the system log), and ends
// without claiming that its terminal is missing. The row is there all along.
TEST_F(StartUp, ADatabaseThatCannotBeOpenedIsNamedWithItsReasonAndTheRowIsNotCalledMissing)
{
    addStation(kAddress);
    const std::string text = db.dataSourceText();
    // The working data source without its SSLrootcert line. The certificate cases append their
    // own, so that line is all that differs from a connection that works.
    std::string withoutRoot;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("SSLrootcert=", 0) != 0)
            withoutRoot += line + "\n";
    // A database out of reach keeps the operator's text; a server reached but not let in (the site's
    // authority missing or another's) is told by its case alone, not as a network to reboot for.
    const struct {
        const char *name;
        bool postgreSQLOnly;
        std::string dataSource;
        std::string reason;     // the database's own words
        std::string mend;       // what the technician is told to check or do
        bool networkText;
    } cases[] = {
        {"database file out of reach", false,
         "[ODBC]\nDriver=SQLite3\nDatabase=" + (db.homeFolder() / "no-such-folder" / "keno.db").string() + "\n",
         "[SQLite]connect failed: unable to open database file", "", true},
        {"site-ca.pem missing", true,
         withoutRoot + "SSLrootcert=" + (db.homeFolder() / "site-ca.pem").string() + "\n",
         "root certificate file", "Copy site-ca.pem from the server's site folder", false},
        {"another authority's root", true, withoutRoot + "SSLrootcert=" + testsupport::siteTls().authority + "\n",
         "certificate verify failed",
         "its certificate was not made by that authority.  If this machine's site-ca.pem is not a copy of the "
         "server's, copy site-ca.pem from the server's site folder",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SQLite opens a file and checks no certificate, so the two root certificate cases apply
        // to PostgreSQL alone.
        if (c.postgreSQLOnly && !db.isPostgreSQL())
            continue;
        // Each case expects its own line on stderr, so the record of faults already logged is
        // emptied first.
        core::forgetLoggedDatabaseFaultsForTests();
        script.clear();
        ends = 0;
        {
            // The inner block closes the stream, so the file is written in full before Form_Load
            // reads it.
            std::ofstream file(db.dsnFile(), std::ios::trunc);
            file << c.dataSource;
        }
        testing::internal::CaptureStderr();
        frmMainMenu form;
        form.Form_Load();
        // Ends the capture before any check runs. A failing ASSERT returns from the test, and a
        // capture still open would swallow later output.
        const std::string stderrText = testing::internal::GetCapturedStderr();
        // Has to be an ASSERT, as front() on an empty list below would be undefined.
        ASSERT_EQ(texts().size(), 1u) << "one message, and no claim that the row is missing";
        const std::string shown = texts().front();
        if (c.networkText) {
            EXPECT_EQ(shown.rfind("-2147467259 Appears the network is down.", 0), 0u) << shown;
        } else {
            EXPECT_EQ(shown.find("Appears the network is down"), std::string::npos) << shown;
        }
        // rfind with position 0 tests for a prefix. Both kinds of message begin with the same
        // error number; only the text after it differs.
        EXPECT_EQ(shown.rfind("-2147467259 ", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.mend), std::string::npos) << shown;
        // libpq's own hint (to turn verification off) is no mend for a site.
        EXPECT_EQ(shown.find("sslmode"), std::string::npos) << shown;
        EXPECT_NE(stderrText.find("The site database could not be opened: "), std::string::npos) << stderrText;
        EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(StartUp, IniSettingsAndTheirDefaults)
{
    addStation(kAddress);
    // Numbers are taken from their leading digits: "4abc" gives 4, "2.5" gives 2, and "abc" gives
    // 0 rather than the default. 99999 is numeric but above the highest port, 65535, so the
    // default 1 is used. ReportsPath set to Unknown and the absent ArchivePath both fall back to
    // folders under the station's home.
    writeIni("[General]\nStationAddress=10.9.8.7\nVexaPort=4abc\nVCRPort=abc\nCustomerDisplayPort=99999\n"
             "BallBlowerPort=2.5\nDebugPath=/var/keno/debug/\nReportsPath=Unknown\nTranslogPath=translog/\n");
    frmMainMenu form;
    form.Form_Load();
    EXPECT_EQ(core::g_intVexaPort, 4);
    EXPECT_EQ(core::g_intVCRPort, 0);
    EXPECT_EQ(core::g_intCustomerDisplayPort, 1);   // no port has that number: the default
    EXPECT_EQ(core::g_intBallBlowerPort, 2);
    EXPECT_EQ(core::g_strDebugPath, "/var/keno/debug/");
    EXPECT_EQ(core::g_strReportsPath, (core::kenoHome() / "reports" / "").string());
    EXPECT_EQ(core::g_strArchivePath, (core::kenoHome() / "archive" / "").string());
    EXPECT_EQ(core::g_strTranslogPath, (core::kenoHome() / "translog" / "").string()); // relative: the site's own
}

// A station at MAIN with a shift, and a form that has run its start-up.
class LogOn : public StationFixture {
protected:
    // The terminal row and the shift must exist before Form_Load. Any start-up message stops the
    // set-up, so the tests can assume an empty script and terminal 3 at MAIN.
    void SetUp() override
    {
        StationFixture::SetUp();
        addStation(kAddress);
        sitetest::addShift(db, 1);
        form.Form_Load();
        ASSERT_TRUE(texts().empty());
        // Checked in the station's own process, as at an embedded site; the row's server is no host.
        core::g_strMTSServer.clear();
    }

    // The terminal is where the writer is already logged on, with 0 meaning nowhere. Every writer
    // made here has the password "2468".
    long writer(int level, int terminal = 0) { return sitetest::addWriter(db, "2468", level, "MAIN", terminal); }

    void enter(const std::string &id, const std::string &password)
    {
        form.txtId->setText(QString::fromStdString(id));
        form.txtPassword->setText(QString::fromStdString(password));
        form.cmdEnter_Click();
    }

    // The last keno_trans_log row: code and notes.
    std::string lastRow()
    {
        // An insert-only table reads back in the order of its inserts.
        platform::Recordset rows = db.query("SELECT Trans_Type, notes FROM keno_trans_log");
        // MoveLast needs a record, so an empty table gives an empty string. Null notes leave just
        // the code and the colon, as in "LO:".
        if (rows.RecordCount() == 0)
            return "";
        rows.MoveLast();
        return rows.field(0).text() + ":" + (rows.field(1).isNull() ? "" : rows.field(1).text());
    }

    long rowCount() { return static_cast<long>(db.scalar("SELECT count(*) FROM keno_trans_log").integer()); }

    frmMainMenu form;
};

TEST_F(LogOn, AWriterStartsTheApplication)
{
    const long id = writer(200);
    // The form has to be visible first; otherwise the later check that it was hidden would prove
    // nothing.
    form.show();
    enter(std::to_string(id), "2468");
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(writerShown, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(core::g_strLogId, std::to_string(id));
    EXPECT_EQ(core::g_intSecurityLevel, 200);
    EXPECT_EQ(lastRow(), "LI:Start Application");
    // The log-on claims this station in the writer's own row: terminal 0 becomes 3.
    EXPECT_EQ(sitetest::terminalOf(db, id), 3);
    EXPECT_EQ(form.txtId->text(), "");
    EXPECT_EQ(form.txtPassword->text(), "");
}

TEST_F(LogOn, RefusedLogOnsShowTheirMessagesAndWriteAnLFRow)
{
    const long id = writer(200);
    const std::string lf = std::string("LF:Start Application IP Address = ") + kAddress;
    // A malformed id or password shows its own message and then the general one, while a
    // well-formed but wrong pair shows the general one alone. "-7" counts as not numeric, so just
    // digits are accepted.
    const struct {
        std::string id, password;
        std::vector<std::string> messages;
    } cases[] = {
        {"  ", "2468", {"Please enter your ID", "Invalid id and password."}},
        {"7a", "2468", {"The id must be numeric.", "Invalid id and password."}},
        {"-7", "2468", {"The id must be numeric.", "Invalid id and password."}},
        {std::to_string(id), "24.68", {"The password must be numeric.", "Invalid id and password."}},
        {std::to_string(id), "1357", {"Invalid id and password."}},
        {"999", "2468", {"Invalid id and password."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id + "/" + c.password);
        script.clear();
        const long before = rowCount();
        enter(c.id, c.password);
        EXPECT_EQ(texts(), c.messages);
        // Exactly one row per refusal, even where two messages are shown.
        EXPECT_EQ(rowCount(), before + 1);
        EXPECT_EQ(lastRow(), lf);
        EXPECT_EQ(writerShown, 0);
        EXPECT_EQ(core::g_strLogId, "");
    }
    // The wrong password slowed the next try of that id, and only of that id. Enter pressed again
    // during the wait is ignored: the first press finishes its log-on alone.
    script.clear();
    const long before = rowCount();
    // Replaces the real wait: it records the length and presses Enter again from inside the first
    // press. If that second press were handled, there would be a second wait or a second row.
    platform::setSleeperForTests([this](std::int64_t ms) {
        waits.push_back(ms);
        form.cmdEnter_Click();
    });
    // The blanks around the id are trimmed, as the log-on succeeds and g_strLogId holds the bare
    // number.
    enter(" " + std::to_string(id) + " ", "2468");
    EXPECT_EQ(waits, std::vector<std::int64_t>{1000});
    EXPECT_EQ(rowCount(), before + 1);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(core::g_strLogId, std::to_string(id));
    EXPECT_EQ(writerShown, 1);
}

TEST_F(LogOn, AnIdFoundTwiceIsRefused)
{
    // keno_writer as a table that allows the same log id twice.
    db.exec("DROP TABLE keno_writer");
    db.exec("CREATE TABLE keno_writer (LogId INTEGER, password TEXT, SecurityLevel INTEGER, Active TEXT, "
            "GameLocation TEXT, TerminalNum INTEGER)");
    // Both copies accept the password, so the refusal can only come from the id being found twice.
    for (int copy = 0; copy < 2; ++copy)
        db.exec("INSERT INTO keno_writer (LogId, password, SecurityLevel, Active, GameLocation, TerminalNum) "
                "VALUES (7, ?, 200, 'A', 'MAIN', 0)",
                {core::hashPassword("2468")});
    enter("7", "2468");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Id found twice in the database.  Not a valid id.",
                                                 "Invalid id and password."}));
    EXPECT_EQ(lastRow(), std::string("LF:Start Application IP Address = ") + kAddress);
    EXPECT_EQ(form.txtPassword->text(), "");
    EXPECT_EQ(core::g_strLogId, "");
    EXPECT_EQ(writerShown, 0);
}

TEST_F(LogOn, AWriterLoggedInElsewhereStaysOnTheLogOnForm)
{
    // The password is right, but the writer's row says station 5 and this is station 3.
    const long id = writer(200, 5);
    enter(std::to_string(id), "2468");
    EXPECT_EQ(texts(), std::vector<std::string>{"Writer " + std::to_string(id) + " is logged into station 5."});
    EXPECT_EQ(lastRow(), "LF:Start Application Writer logged into terminal 5.");
    EXPECT_EQ(writerShown, 0);
    EXPECT_EQ(core::g_strLogId, "");   // so that Exit does not log him out of the other station
    // The id stays in its box, whereas a completed log-on empties it.
    EXPECT_EQ(form.txtId->text().toStdString(), std::to_string(id));
}

TEST_F(LogOn, WithoutItsAuditRowTheStationDoesNotOpen)
{
    const long id = writer(200);
    // Everything but the audit row would succeed, so this shows that a log-on counts only once its
    // row is written: no station opens and no id is kept.
    db.exec("DROP TABLE keno_trans_log");
    enter(std::to_string(id), "2468");
    EXPECT_EQ(texts(), std::vector<std::string>{"Write to keno_trans_log failed."});
    EXPECT_EQ(writerShown, 0);
    EXPECT_EQ(core::g_strLogId, "");
}

TEST_F(LogOn, EveryPurposeChecksItsLevel)
{
    const char *administrators =
        "Security level for pay table changes, game config, or ball blower controls must be 400 or higher (i.e. it "
        "must be an administrator).";
    // Level needed, the rows for a grant and a refusal, and the refusal's message. Purposes 2 and
    // 3 need no level, so their refusal texts are never used.
    const struct {
        int purpose;
        int required;
        const char *granted;
        const char *refusedRow;
        const char *refusal;
    } purposes[] = {
        {1, 400, "LE:Edit Ball Draw", "LF:Edit Ball Draw",
         "Security level for an edit ball draw must be 400 or higher (i.e. it must be an administrator)."},
        {2, 0, "LV:Game Verification", "", ""},
        {3, 0, "LW:Authorize Big Win", "", ""},
        {4, 400, "LB:Automated Ball Blower", "LF:Auto Ball Blower Security",
         "Security level for a for a ball blower restart must be 400 or higher (i.e. it must be an administrator)."},
        {5, 300, "LG:Game Manager", "LF:Game Manager Security",
         "Security level for a for opening the gaming manager screen must be 300 or higher (i.e. it must be an "
         "administrator or a gaming manager)."},
        {6, 400, "LT:Pay Tables", "LF:Pay Tables Security", administrators},
        {7, 400, "LC:Game Config", "LF:Game Config Security", administrators},
        {8, 400, "LB:Automated Ball Blower", "LF:Auto Ball Blower Security", administrators},
    };
    // With the purpose still 0, this log-on opens the writer station. The log-ons that follow run
    // on top of it and must leave it as it is.
    const long starter = writer(200);
    enter(std::to_string(starter), "2468");
    ASSERT_EQ(writerShown, 1);
    // The levels lie on both sides of the two limits: 200 fails both, 350 passes the 300 of
    // purpose 5 but not 400, and 400 passes everything.
    for (const int level : {200, 350, 400}) {
        const std::string id = std::to_string(writer(level));
        for (const auto &p : purposes) {
            SCOPED_TRACE("level " + std::to_string(level) + " purpose " + std::to_string(p.purpose));
            script.clear();
            // Put back for every case, because a granted purpose 5 raises the level and would
            // spill into the next purpose.
            core::g_intSecurityLevel = 200;
            core::g_intLogonPurpose = static_cast<std::int16_t>(p.purpose);
            form.show();
            enter(id, "2468");
            const bool granted = level >= p.required;
            EXPECT_EQ(core::g_fAuthorized, granted);
            // The id and level of whoever was checked are kept even when the level is too low.
            EXPECT_EQ(core::g_strAuthLogId, id);
            EXPECT_EQ(core::g_intAuthSecurityLevel, level);
            // A refusal row ends with the station's address and a grant does not. Level 350 with
            // purpose 1 is below 400 and gives the LF row; with purpose 5 it gives "LG:Game
            // Manager".
            EXPECT_EQ(lastRow(), granted ? p.granted : std::string(p.refusedRow) + " IP Address = " + kAddress);
            EXPECT_EQ(texts(), granted ? std::vector<std::string>{} : std::vector<std::string>{p.refusal});
            // A level refusal closes the form just as a grant does. It stays open only when the id
            // and password themselves fail.
            EXPECT_FALSE(form.isVisible());
            // A granted game manager log-on is the one purpose that changes the station's own
            // level: at 350 it becomes 350, while a refusal or another purpose leaves 200.
            EXPECT_EQ(core::g_intSecurityLevel, p.purpose == 5 && granted ? level : 200);
            core::g_fAuthorized = false;
        }
    }
    EXPECT_EQ(core::g_strLogId, std::to_string(starter));
    EXPECT_EQ(writerShown, 1);
    EXPECT_EQ(sitetest::terminalOf(db, starter), 3);   // authorisations take no station
}

// The form pumps events on its way out, where another window's timer may clear the global flag (the
// hidden ball-draw console clears it with its board for the next game): the requester still gets
// this log-on's outcome, from the form and from Authorize, and a new request starts ungranted.
TEST_F(LogOn, AGrantOutlivesAnotherWindowClearingTheFlagOnTheWayOut)
{
    enter(std::to_string(writer(200)), "2468");
    ASSERT_EQ(writerShown, 1);
    const std::string manager = std::to_string(writer(300));
    const std::string writerId = std::to_string(writer(200));
    // The events the form pumps run such a timer.
    const auto enterClearedOnTheWay = [this](const std::string &id) {
        // Stands in for the other window's timer: whenever the form pumps events, the global flag
        // is cleared. The pump is removed after the log-on so that it cannot clear the flag during
        // the checks.
        platform::setEventPump([] { core::g_fAuthorized = false; });
        enter(id, "2468");
        platform::setEventPump({});
    };

    core::g_intLogonPurpose = 5;
    form.show();
    enterClearedOnTheWay(manager);
    EXPECT_TRUE(form.granted());
    // Showing the form starts a new request, so the earlier grant must be gone before anyone has
    // logged on.
    form.show();
    EXPECT_FALSE(form.granted());

    // Authorize uses the form registered here. It is unregistered at the end because the form is
    // destroyed with the test.
    core::setLogOnForm(&form);
    for (const auto &[id, granted] : {std::pair{manager, true}, std::pair{writerId, false}}) {
        SCOPED_TRACE(id);
        script.clear();
        // Authorize opens the form modally, and this handler plays the person at it. The
        // init-capture copies id, since a structured binding cannot be captured directly before
        // C++20.
        script.onModal([&, id = id](QDialog &) {
            enterClearedOnTheWay(id);
            return 1;
        });
        EXPECT_EQ(core::Authorize(5), granted);
        // Authorize sets the global flag to its own result, although the pumped events cleared it
        // in between.
        EXPECT_EQ(core::g_fAuthorized, granted);
    }
    core::setLogOnForm(nullptr);
}

TEST_F(LogOn, AFailedAuthorisationKeepsTheDialogOpen)
{
    writer(400);
    core::g_intLogonPurpose = 1;
    form.show();
    // No account has this id, so nobody is identified. The purpose still selects the row's text,
    // and the form stays open for another try, unlike after a level refusal.
    enter("999", "2468");
    EXPECT_EQ(texts(), std::vector<std::string>{"Invalid id and password."});
    EXPECT_EQ(lastRow(), std::string("LF:Edit Ball Draw  IP Address = ") + kAddress);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(LogOn, ThePadTypesIntoTheFocusedBox)
{
    // The id box gets 1, 2 and a space that Backspace removes. After Tab the password gets 9 and
    // 0, is cleared, then gets 5. The second Tab returns to the id, where 3 makes "123".
    form.touchPad->cmdNumPad_Click(1);
    form.touchPad->cmdNumPad_Click(2);
    form.touchPad->cmdSpace_Click();
    form.touchPad->cmdBackSpace_Click();
    form.touchPad->cmdTab_Click();
    form.touchPad->cmdNumPad_Click(9);
    form.touchPad->cmdNumPad_Click(0);
    form.touchPad->cmdClear_Click();
    form.touchPad->cmdNumPad_Click(5);
    form.touchPad->cmdTab_Click();
    form.touchPad->cmdNumPad_Click(3);
    EXPECT_EQ(form.txtId->text(), "123");
    EXPECT_EQ(form.txtPassword->text(), "5");
    EXPECT_EQ(form.txtPassword->echoMode(), QLineEdit::Password);
    form.show();
    EXPECT_EQ(form.txtPassword->displayText(), "*");   // masked with "*", whatever the style's own mark
}

// The writer's Game Manager menu makes a log-on form of its own and never runs its start-up: the
// manager taps a box and its pad types digits all the same.
TEST_F(LogOn, APadOfAFormThatWasNeverLoadedTypesDigits)
{
    frmMainMenu authorisation;
    // The form is never shown, so real focus cannot reach the box. Sending the focus event
    // straight to it tells the pad where to type.
    QFocusEvent tap(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(authorisation.txtId, &tap);
    for (const int digit : {4, 0, 7})
        authorisation.touchPad->cmdNumPad[std::size_t(digit)]->click();
    EXPECT_EQ(authorisation.txtId->text(), "407");
}

// What a server was told of the log-ons, station by station.
class ToldKeeper : public core::LogOnKeeper {
public:
    // No wait is ever asked for, so the wrong password in the server test does not delay the right
    // one after it.
    std::int64_t waitSecondsBeforeCheck(const std::string &) override { return 0; }
    void checked(const std::string &, bool) override {}
    void writerLoggedOn(long station, const std::string &logId, int level, const std::string &) override
    {
        tell("writer " + logId + " (" + std::to_string(level) + ") on at " + std::to_string(station));
    }
    void writerLoggedOff(long station, const std::string &logId) override
    {
        tell("writer " + logId + " off at " + std::to_string(station));
    }
    // The grant decides the wording: a console grant lasts until it is closed, and the other kind
    // covers one call.
    void managerLoggedOn(long station, const std::string &managerId, int level, core::ManagerGrant grant,
                         const std::string &, const std::string &) override
    {
        tell("manager " + managerId + " (" + std::to_string(level) + ") at " + std::to_string(station) +
             (grant == core::ManagerGrant::Console ? " until closed" : " for one call"));
    }
    void managerLoggedOff(long station) override { tell("managers off at " + std::to_string(station)); }
    void dayEnded(long station, const std::string &location) override
    {
        tell("day ended at " + location + " by " + std::to_string(station));
    }

    // Returns a copy made under the lock, because the test reads the list while the host is still
    // running.
    std::vector<std::string> told()
    {
        std::lock_guard lock(m_mutex);
        return m_told;
    }

private:
    // Every notification passes through here, so the lock is taken in one place, whichever thread
    // the call arrives on.
    void tell(const std::string &line)
    {
        std::lock_guard lock(m_mutex);
        m_told.push_back(line);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_told;
};

TEST_F(LogOn, AStationOfASiteWithAServerLogsOnAndOffThroughIt)
{
    const auto keeper = std::make_shared<ToldKeeper>();
    core::registerStationLogOn(keeper);
    // The host runs in the test process and the form reaches it over loopback, using the port
    // start() returned. Both sides need the same site key, and the station certificate carries the
    // number 3 that appears in each line the keeper records.
    platform::ComponentHostOptions options;
    options.siteKey = "log-on-key";
    testsupport::useSiteTls(options);
    auto host = std::make_unique<platform::ComponentHost>(options);
    const int port = host->start();
    platform::ComponentSettings settings;
    settings.siteKey = "log-on-key";
    testsupport::useStationTls(settings, 3);
    platform::setComponentSettings(settings);
    core::g_strMTSServer = "127.0.0.1:" + std::to_string(port);

    const std::string id = std::to_string(writer(200));
    const std::string manager = std::to_string(writer(300));
    // The refused log-on must leave no trace with the keeper: the list checked below begins with
    // the successful one.
    enter(id, "1111");
    EXPECT_EQ(texts(), std::vector<std::string>{"Invalid id and password."});
    script.clear();
    enter(id, "2468");
    EXPECT_EQ(writerShown, 1);
    // Purpose 3 authorises a single action and purpose 5 a manager. The flag is cleared each time
    // so that the second check cannot pass on the first grant.
    for (const int purpose : {3, 5}) {
        core::g_intLogonPurpose = static_cast<std::int16_t>(purpose);
        form.show();
        enter(manager, "2468");
        EXPECT_TRUE(core::g_fAuthorized) << purpose;
        core::g_fAuthorized = false;
    }
    core::beginConsoleSession(manager, 200);
    core::endConsoleSession();
    form.cmdExit_Click();
    EXPECT_EQ(ends, 1);
    // Compared in order: the manager's access is closed before the writer logs off, and the
    // writer's line comes last, from Exit.
    EXPECT_EQ(keeper->told(), (std::vector<std::string>{
                                  "writer " + id + " (200) on at 3",
                                  "manager " + manager + " (300) at 3 for one call",
                                  "manager " + manager + " (300) at 3 until closed",
                                  "managers off at 3",
                                  "writer " + id + " off at 3",
                              }));
    // The host goes first, as it serves the class unregistered next. The settings and server name
    // are global and would otherwise reach later tests.
    host.reset();
    platform::unregisterClass("Keno.StationLogOn");
    platform::setComponentSettings({});
    core::g_strMTSServer.clear();
}

TEST_F(LogOn, ExitLogsOutAndEndsOnlyWhenTheRowIsWritten)
{
    const long id = writer(200);
    enter(std::to_string(id), "2468");
    // Without a shift the log-out row cannot be written. Exit must then leave the program running,
    // so that nobody leaves without a record.
    db.exec("DELETE FROM keno_shift");
    form.cmdExit_Click();
    EXPECT_EQ(texts(), std::vector<std::string>{"There is no record in the keno_shift table."});
    EXPECT_EQ(ends, 0);

    sitetest::addShift(db, 1);
    script.clear();
    // The same form can try again once the shift is back. This time the LO row is written, the
    // writer's terminal returns to 0 and the program ends.
    form.cmdExit_Click();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lastRow().substr(0, 3), "LO:");
    EXPECT_EQ(sitetest::terminalOf(db, id), 0);
}

} // namespace
