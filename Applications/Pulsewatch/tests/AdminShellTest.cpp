/*
 * Drives the launcher, its log-on and the Admin Shell by calling their button handlers directly,
 * then checks the message boxes caught in script, the waits and the programs started. The usual
 * path is cmdAdmin_Click, the password typed into loginForm(), cmdOK_Click, then adminShell();
 * shell() takes it for tests that only need the open window. The password is checked against the
 * PASSWORD row of KENO_CTRL, by the station itself or, in one test, through a component host run
 * in this same process. The failure count, the registered class and the component settings outlive
 * a test, so SetUp and TearDown reset them.
 */
#include "PulsewatchFixture.h"

#include <Pulsewatch/Form1.h>
#include <Pulsewatch/frmLogin.h>
#include <Pulsewatch/frmMain.h>

#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/PeerIdentity.h>
#include <core/KenoHome.h>
#include <core/StationComponentSettings.h>
#include <core/rules/AdminShellLogOn.h>
#include <core/security/Security.h>
#include <testsupport/SiteTls.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <mutex>
#include <set>

namespace {

using pulsewatch::Form1;
using pulsewatch::frmLogin;
using pulsewatch::frmMain;

class AdminShellTest : public PulsewatchFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it installs the test clock, the sleeper and the low password
        // cost that the log-ons below rely on.
        PulsewatchFixture::SetUp();
        core::PasswordAttempts::station().succeeded("Admin Shell"); // no failures of another test count
        m_launcher.watched().setSearchTimings(20, 3000);
        m_launcher.watched().setProbeDeadlineMs(300);
    }

    void storePassword(const platform::Variant &value)
    {
        // Deleting first leaves a single PASSWORD row however often a test stores one. The value
        // is bound as a parameter, so a null Variant can be stored as well as a hash.
        db.exec("DELETE FROM KENO_CTRL WHERE Name = 'PASSWORD'");
        db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('PASSWORD', ?, '')", {value});
    }

    // Logs on with the right password and answers the Admin Shell.
    Form1 &shell()
    {
        // Logs on only when no shell is open, so repeated calls give the same window. After a
        // Quit, run flushDeletes first, or the closing window may still be found here.
        if (!m_launcher.adminShell()) {
            storePassword(core::hashPassword("2468"));
            m_launcher.cmdAdmin_Click();
            m_launcher.loginForm()->txtPassword->setText("2468");
            m_launcher.loginForm()->cmdOK_Click();
        }
        return *m_launcher.adminShell();
    }

    void TearDown() override
    {
        // Registered by the first log-on checked in this process, or by a test as its server.
        platform::unregisterClass("Keno.AdminShell");
        // The server test points these at its own host, which is gone when that test ends; left in
        // place they would carry over to the next test in the process.
        platform::setComponentSettings({});
        PulsewatchFixture::TearDown();
    }

    // Deletes at once the objects that wait for deleteLater. The tests call handlers without a
    // running event loop, so a closed form would otherwise still exist when its pointer is
    // checked.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Built after the base's database and scripted boxes and destroyed before them, so both exist
    // for as long as the launcher does.
    frmMain m_launcher;
};

TEST_F(AdminShellTest, TheSitePasswordAsTypedOpensTheShell)
{
    // An empty messages list marks a row whose password must be accepted. The rows show that
    // blanks around the stored hash are ignored while blanks in the typed text count, and that a
    // stored value that is not a hash matches nothing, not even itself.
    const struct {
        const char *what;
        platform::Variant stored;
        std::string typed;
        std::vector<std::string> messages;
    } cases[] = {
        {"right", core::hashPassword("2468"), "2468", {}},
        {"stored with blanks around", "  " + core::hashPassword("2468") + " ", "2468", {}},
        {"typed with blanks", core::hashPassword("2468"), " 2468", {"Invalid Password, try again!"}},
        {"wrong", core::hashPassword("2468"), "2469", {"Invalid Password, try again!"}},
        {"empty", core::hashPassword("2468"), "", {"Invalid Password, try again!"}},
        {"stored in the clear", "2468", "2468", {"Invalid Password, try again!"}},
        {"stored as null", platform::Variant(), "", {"Invalid Password, try again!"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storePassword(c.stored);
        // The boxes of the row before must go, since each row compares the whole list of texts.
        script.clear();
        frmMain launcher;
        launcher.cmdAdmin_Click();
        // A QPointer turns null when the form is deleted, which is how the row tells a log-on
        // closed for good from one merely hidden.
        QPointer<frmLogin> login = launcher.loginForm();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(login->txtPassword->echoMode(), QLineEdit::Password);
        login->txtPassword->setText(QString::fromStdString(c.typed));
        login->cmdOK_Click();
        flushDeletes();
        EXPECT_EQ(script.texts(), c.messages);
        const bool right = c.messages.empty();
        EXPECT_EQ(launcher.adminShell() != nullptr, right);
        EXPECT_EQ(login.isNull(), right); // a right password closes the log-on for good
        if (!right) {
            EXPECT_EQ(script.boxes()[0].title, "Login");
            // The refused text stays selected, so the next typing replaces it. In the empty row
            // both sides are empty.
            EXPECT_EQ(login->txtPassword->selectedText(), login->txtPassword->text());
        } else {
            EXPECT_TRUE(launcher.adminShell()->isVisible());
            EXPECT_TRUE(launcher.adminShell()->optApp[0]->isChecked());
            EXPECT_FALSE(launcher.adminShell()->txtpath->isEnabled());
        }
    }
}

TEST_F(AdminShellTest, WithoutAPasswordRowTheLogOnSaysSoAndStays)
{
    db.exec("DELETE FROM KENO_CTRL");
    m_launcher.cmdAdmin_Click();
    m_launcher.loginForm()->cmdOK_Click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"No Recordset Returned"});
    EXPECT_TRUE(m_launcher.loginForm()->isVisible());

    // The same form is used again with the table gone. The wording of the error belongs to the
    // database, so just the table's name is looked for, in either case of letters.
    db.exec("DROP TABLE KENO_CTRL");
    script.clear();
    m_launcher.loginForm()->cmdOK_Click();
    ASSERT_EQ(script.texts().size(), 1u);
    EXPECT_TRUE(names(script.texts()[0], "KENO_CTRL")) << script.texts()[0];
    EXPECT_TRUE(m_launcher.loginForm()->isVisible());
}

TEST_F(AdminShellTest, RepeatedWrongPasswordsWaitLonger)
{
    // SetUp cleared the failure count, so the waits start from the beginning: three wrong presses
    // give one wait of 1000 ms and one of 2000 ms. The sleeper only moves the test clock on, so no
    // real time passes.
    storePassword(core::hashPassword("2468"));
    m_launcher.cmdAdmin_Click();
    frmLogin &login = *m_launcher.loginForm();
    login.txtPassword->setText("1111");
    // A press during the wait (the wait lets events run) is the same attempt, not another.
    duringWait = [&](std::int64_t) { login.cmdOK_Click(); };
    for (int attempt = 0; attempt < 3; ++attempt)
        login.cmdOK_Click();
    // Taken out before the right password is entered: the lambda holds a reference to the log-on,
    // which is deleted once the password matches.
    duringWait = nullptr;
    EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000}));
    // Three boxes for three presses: had a press made during a wait counted, there would be more
    // boxes and more waits.
    EXPECT_EQ(script.texts().size(), 3u);
    login.txtPassword->setText("2468");
    login.cmdOK_Click();
    EXPECT_NE(m_launcher.adminShell(), nullptr);
}

// The server's count of the Admin Shell's passwords, as kenohost keeps it, noting which station's
// certificate each check came with; it makes the next check wait as long as the test says.
class ServerChecks : public core::LogOnKeeper {
public:
    // The lock is needed here and below because the host can call from a thread of its own while
    // the test changes or reads the same fields.
    std::int64_t waitSecondsBeforeCheck(const std::string &) override
    {
        const std::lock_guard lock(m_mutex);
        return m_waitSeconds;
    }
    void checked(const std::string &name, bool matched) override
    {
        // Null when the call did not come through the host, which is noted as "this process". A
        // wrong password sent with the certificate of station 12 is noted as "Admin Shell wrong
        // from station 12".
        const platform::PeerIdentity *peer = platform::currentPeer();
        const std::lock_guard lock(m_mutex);
        m_seen.push_back(name + (matched ? " right" : " wrong") + " from " +
                         (peer && peer->station ? "station " + std::to_string(*peer->station) : "this process"));
    }
    // Writers and managers take no part in these tests, so their calls are accepted and dropped.
    void writerLoggedOn(long, const std::string &, int, const std::string &) override {}
    void writerLoggedOff(long, const std::string &) override {}
    void managerLoggedOn(long, const std::string &, int, core::ManagerGrant, const std::string &,
                         const std::string &) override
    {
    }
    void dayEnded(long, const std::string &) override {}
    void managerLoggedOff(long) override {}
    void adminShellOpened(long station) override
    {
        const std::lock_guard lock(m_mutex);
        m_open.insert(station);
    }
    void adminShellClosed(long station) override
    {
        const std::lock_guard lock(m_mutex);
        m_open.erase(station);
    }
    bool adminShellOpen(long station) override
    {
        const std::lock_guard lock(m_mutex);
        return m_open.count(station) > 0;
    }

    // Takes effect from the next check on; 0 lets checks through again.
    void makeWait(std::int64_t seconds)
    {
        const std::lock_guard lock(m_mutex);
        m_waitSeconds = seconds;
    }
    std::vector<std::string> seen()
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    // Guards the three fields below.
    std::mutex m_mutex;
    std::int64_t m_waitSeconds = 0;
    std::vector<std::string> m_seen;
    std::set<long> m_open; // the stations whose Admin Shell is open
};

// A station whose row names the site's server has the password checked there, showing its own
// certificate, and never reads the hash itself: the server's answer decides, its wait included.
TEST_F(AdminShellTest, AStationOfASiteWithAServerHasThePasswordCheckedThere)
{
    storePassword(core::hashPassword("2468"));
    const auto server = std::make_shared<ServerChecks>();
    core::registerAdminShellLogOn(server);
    const std::filesystem::path home = core::kenoHome();
    testsupport::placeSiteTls(home);
    // The station number in this certificate is the one the keeper must see in currentPeer(), and
    // the one its open sessions are kept under.
    testsupport::placeStationTls(home, home, 12);
    platform::ComponentHostOptions options;
    options.siteKey = "admin-shell-key";
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    // The host must be started before the ini file and the station row are written, because both
    // carry the port that start() returns. The site key in the ini file must equal the one in the
    // options.
    const int port = host.start();
    writeIni("[Components]\nPort=" + std::to_string(port) + "\nSiteKey=admin-shell-key\n");
    addStation("W");
    // addStation leaves ProdMTSServer empty; filling it is what sends the password check to the
    // host.
    db.exec("UPDATE keno_terminal_config SET ProdMTSServer = ?", {"127.0.0.1:" + std::to_string(port)});
    // As the launcher's start sets it.
    platform::setComponentSettings(core::stationComponentSettings(core::iniFile()));

    m_launcher.cmdAdmin_Click();
    frmLogin &login = *m_launcher.loginForm();
    login.txtPassword->setText("1357");
    login.cmdOK_Click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Invalid Password, try again!"});
    server->makeWait(3);
    script.clear();
    login.txtPassword->setText("2468");
    login.cmdOK_Click();
    EXPECT_EQ(script.texts(),
              std::vector<std::string>{"Too many wrong Admin Shell passwords: try again in 3 seconds."});
    EXPECT_EQ(m_launcher.adminShell(), nullptr);
    server->makeWait(0);
    // The password is still in the box from the refused press, so pressing OK again is enough.
    login.cmdOK_Click();
    ASSERT_NE(m_launcher.adminShell(), nullptr);
    // Two entries for three presses: the one refused for the 3 second wait never reached the
    // check, although its password was right.
    EXPECT_EQ(server->seen(),
              (std::vector<std::string>{"Admin Shell wrong from station 12", "Admin Shell right from station 12"}));

    // Each step asks the server whether the log-on's session is open: once it ended there (idle or
    // old past the site's limits), the step is refused and the Admin Shell closes, to be logged on
    // to again; Quit ends it at the server.
    EXPECT_TRUE(server->adminShellOpen(12));
    // With no program watched an accepted Check shows no box, so an empty list here means the step
    // was allowed.
    script.clear();
    m_launcher.adminShell()->cmdCheck_Click();
    EXPECT_TRUE(script.texts().empty());
    // Ends the session in the keeper alone; the shell learns of it at its next step.
    server->adminShellClosed(12);
    m_launcher.adminShell()->cmdCheck_Click();
    EXPECT_EQ(script.texts(),
              std::vector<std::string>{"Permission denied: the Admin Shell of station 12 is not logged on at the "
                                       "server (it was quit, or idle or open longer than the site allows): log on to "
                                       "the Admin Shell again."});
    flushDeletes();
    EXPECT_EQ(m_launcher.adminShell(), nullptr);
    m_launcher.cmdAdmin_Click();
    m_launcher.loginForm()->txtPassword->setText("2468");
    m_launcher.loginForm()->cmdOK_Click();
    ASSERT_NE(m_launcher.adminShell(), nullptr);
    EXPECT_TRUE(server->adminShellOpen(12));
    m_launcher.adminShell()->cmdQuit_Click();
    EXPECT_FALSE(server->adminShellOpen(12));
}

// No password row is needed, as OK is never pressed. The launcher must show the same form again,
// not a new one, for the typed text to survive.
TEST_F(AdminShellTest, CancelHidesTheLogOnWithWhatWasTyped)
{
    m_launcher.cmdAdmin_Click();
    frmLogin *login = m_launcher.loginForm();
    login->txtUserName->setText("admin");
    login->txtPassword->setText("24");
    login->cmdCancel_Click();
    EXPECT_FALSE(login->isVisible());
    m_launcher.cmdAdmin_Click();
    EXPECT_EQ(m_launcher.loginForm(), login);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->txtPassword->text(), "24");
}

TEST_F(AdminShellTest, ThePathIsForOtherAndMustNotBeBlank)
{
    Form1 &form = shell();
    form.optApp[2]->click();
    EXPECT_TRUE(form.txtpath->isEnabled());
    EXPECT_TRUE(form.lblpath->isEnabled());
    form.txtpath->setText("   ");
    form.cmdStart_Click();
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "Enter a path to the application to start.");
    EXPECT_EQ(script.boxes()[0].title, "Missing or Invalid Path");
    EXPECT_EQ(script.boxes()[0].style, platform::vbExclamation);
    // A process id of 0 means that nothing was started.
    EXPECT_EQ(m_launcher.watched().processId(), 0);

    form.txtpath->setText("/no/such/program");
    form.cmdStart_Click();
    EXPECT_EQ(script.texts().back(), "File not found");
    EXPECT_EQ(m_launcher.watched().processId(), 0);

    // The path box stays enabled for this choice too, although the Tapedeck start ignores it; the
    // first choice is the one that disables it.
    form.optApp[1]->click();
    EXPECT_TRUE(form.txtpath->isEnabled());
    form.optApp[0]->click();
    EXPECT_FALSE(form.txtpath->isEnabled());
    EXPECT_FALSE(form.lblpath->isEnabled());
}

TEST_F(AdminShellTest, TapeDeckStartsTheVcrProgramWhateverThePathSays)
{
    Form1 &form = shell();
    form.setTapedeckProgram(recordingProgram("tapedeck") + " --from-shell");
    form.optApp[1]->click();
    form.txtpath->setText(QString::fromStdString(recordingProgram("other")));
    form.cmdStart_Click();
    EXPECT_EQ(recordedArgs("tapedeck"), std::vector<std::string>{"--from-shell"});
    // A short wait will do: recordedArgs has already waited for the right program to write its
    // arguments.
    EXPECT_FALSE(wasStarted("other", std::chrono::milliseconds(100)));
    // The script ends in exec, so this id is also that of the sleep it leaves behind, and the
    // fixture can kill it.
    own(m_launcher.watched().processId());
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(AdminShellTest, CheckAndKillWorkOnTheWatchedProgram)
{
    Form1 &form = shell();
    form.cmdCheck_Click();
    form.cmdStop_Click();
    EXPECT_TRUE(script.texts().empty()); // nothing watched: no box, nothing ended

    form.optApp[2]->click();
    form.txtpath->setText(QString::fromStdString(watchedProgram("other")));
    form.cmdStart_Click();
    // The start returns before the program is being watched, so the event loop has to run until
    // its endpoint is found.
    ASSERT_TRUE(eventually([&] { return m_launcher.watched().watching(); }));
    // Opened while the program runs, so that its end can be seen after Kill.
    const platform::ProcessHandle program = platform::ProcessHandle::open(m_launcher.watched().watchedId());
    own(program.pid());
    form.cmdCheck_Click();
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "Responding");
    EXPECT_EQ(script.boxes()[0].title, "Application Status");
    EXPECT_EQ(script.boxes()[0].style, platform::vbInformation);

    form.cmdStop_Click();
    ASSERT_TRUE(eventually([&] { return !program.isRunning(); }));
    form.cmdCheck_Click();
    // A watched program that has ended is still reported on, unlike the silence when nothing was
    // ever watched.
    EXPECT_EQ(script.texts().back(), "Not Responding");
    form.cmdStop_Click(); // gone: nothing happens
    m_launcher.Timer1_Timer();
    EXPECT_TRUE(m_launcher.isVisible());
}

TEST_F(AdminShellTest, TheBrowserIsWatchedWhileItRunsAndASecondReplacesIt)
{
    // Makes the browser command "sleep 30", a harmless process that lasts longer than the test
    // needs. It has no liveness endpoint, so Check answers "Responding" just because it runs.
    writeIni("[Pulsewatch]\nBrowserCommand=sleep\nBrowserPage=30\n");
    Form1 &form = shell();
    form.cmdStart_Click();
    ASSERT_TRUE(m_launcher.watched().watching());
    const long long first = m_launcher.watched().watchedId();
    own(first);
    // The browser is watched without being recorded as the started program, so this id stays 0.
    EXPECT_EQ(m_launcher.watched().processId(), 0);
    form.cmdCheck_Click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Responding"});

    form.cmdStart_Click();
    const long long second = m_launcher.watched().watchedId();
    own(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(platform::ProcessHandle::open(first).isRunning()); // let go, not ended
    form.cmdStop_Click();
    EXPECT_TRUE(eventually([&] { return !platform::ProcessHandle::open(second).isRunning(); }));

    // The shell is already open, so this also shows that the browser command is read at each
    // start. The failed start must leave the second browser as the watched one.
    writeIni("[Pulsewatch]\nBrowserCommand=/no/such/browser\n");
    script.clear();
    form.cmdStart_Click();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"File not found"});
    EXPECT_EQ(m_launcher.watched().watchedId(), second);
}

TEST_F(AdminShellTest, QuitClosesTheShellAndTheNextLogOnOpensItAfresh)
{
    Form1 &form = shell();
    form.optApp[2]->click();
    form.cmdQuit_Click();
    flushDeletes();
    EXPECT_EQ(m_launcher.adminShell(), nullptr);
    // The first form is deleted by now and its reference must not be used. adminShell() is null,
    // so shell() logs on again, and the earlier choice of optApp[2] must not carry over.
    Form1 &again = shell();
    EXPECT_TRUE(again.optApp[0]->isChecked());
    EXPECT_FALSE(again.txtpath->isEnabled());
}

} // namespace
