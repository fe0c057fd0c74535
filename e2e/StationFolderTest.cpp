// Site folders as a site's machines have them: a station's folder made by the site guide's steps from
// copies of the server's settings, which the station then works in alone; and a site folder whose
// path is long, whose day's files stay inside it.
#include "MasterStationSite.h"
#include "SiteUnderTest.h"
#include "WriterStationProcess.h"

#include <core/rules/LocationFiles.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <component/CreateObject.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::kLocation;
namespace fs = std::filesystem;

std::string fileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, mode, fs::perm_options::replace);
}

// The commands of the site guide's code block that follows the marker line: its indented lines, as
// they stand, up to the first line of text.
std::vector<std::string> guideBlock(const std::string &marker)
{
    std::istringstream guide(fileText(KENO_SITE_GUIDE_PATH));
    std::vector<std::string> commands;
    std::string line;
    bool found = false;
    while (std::getline(guide, line)) {
        if (!found) {
            found = line == marker;
            continue;
        }
        if (line.rfind("    ", 0) == 0)
            commands.push_back(line.substr(4));
        else if (!line.empty() || !commands.empty())
            break;
    }
    return commands;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What the site guide's steps run, on this machine: the server is a folder here, scp copies from the
// home the server's steps hand the files to, sudo runs its command as the test's own user, and
// Pulsewatch only notes that the steps reached it (the test starts the station itself).
class GuideSteps {
public:
    explicit GuideSteps(const fs::path &folder)
        : m_folder(folder)
    {
        fs::create_directories(m_folder / "stand-ins");
        fs::create_directories(serverHome());
        const fs::perms program = fs::perms::owner_all;
        writeFile(m_folder / "stand-ins" / "sudo",
                  "#!/bin/sh\n"
                  "case \"$1\" in -*) echo \"sudo stand-in: no options\" >&2; exit 2;; esac\n"
                  "exec \"$@\"\n",
                  program);
        writeFile(m_folder / "stand-ins" / "scp",
                  "#!/bin/sh\n"
                  "keep=\n"
                  "while [ \"${1#-}\" != \"$1\" ]; do [ \"$1\" = -p ] && keep=-p; shift; done\n"
                  "[ $# -eq 2 ] && [ \"${1#*:}\" != \"$1\" ] ||\n"
                  "    { echo \"scp stand-in: host:file folder\" >&2; exit 2; }\n"
                  "exec cp $keep \"$KENO_TEST_SERVER_HOME/${1#*:}\" \"$2\"\n",
                  program);
        writeFile(m_folder / "stand-ins" / "Pulsewatch", "#!/bin/sh\necho started >\"$KENO_TEST_STARTED\"\n",
                  program);
    }

    fs::path serverHome() const { return m_folder / "server-home"; }
    bool pulsewatchStarted() const { return fs::exists(m_folder / "pulsewatch-started"); }

    // Runs the commands in bash, /var/lib/keno standing for `keno`, in a shell where KENO_HOME names
    // it as the guide has the technician set it; the exit status, and the output.
    int run(const std::vector<std::string> &commands, const fs::path &keno, std::string &output) const
    {
        std::string script = "set -euo pipefail\n";
        script += "export PATH='" + (m_folder / "stand-ins").string() + "':\"$PATH\"\n";
        // As in a root shell started otherwise than by "su -": no USER, so a step names no account by it.
        script += "export HOME='" + serverHome().string() + "'\nunset USER\n";
        script += "export KENO_TEST_SERVER_HOME=\"$HOME\"\n";
        script += "export KENO_HOME='" + keno.string() + "'\n";
        script += "export KENO_TEST_STARTED='" + (m_folder / "pulsewatch-started").string() + "'\n";
        for (const std::string &command : commands)
            script += replaced(command, "/var/lib/keno", keno.string()) + "\n";
        const fs::path file = m_folder / "steps.sh";
        writeFile(file, script);
        output.clear();
        FILE *pipe = ::popen(("bash '" + file.string() + "' 2>&1").c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        return ::pclose(pipe);
    }

private:
    fs::path m_folder;
};

using StationFolder = e2e::MasterStationSite;

// The site guide's station steps as they stand make a folder the master station runs in with the
// server's settings and the master station's data source copied unchanged: it starts, its
// administrator creates a station's row on Terminal Configuration and sells, and every file the
// station writes is in its own folder, none in the server's.
TEST_F(StationFolder, AStationFolderMadeAsTheSiteGuideSaysStartsCreatesAStationAndSells)
{
    const std::vector<std::string> handOver = guideBlock(
        "<!-- The server's hand-over: e2e/StationFolderTest.cpp runs this block as it stands. -->");
    const std::vector<std::string> stationSteps =
        guideBlock("<!-- The station's folder: e2e/StationFolderTest.cpp runs this block as it stands. -->");
    ASSERT_FALSE(handOver.empty());
    ASSERT_FALSE(stationSteps.empty());

    const GuideSteps steps(site->root() / "steps");
    const fs::path station = site->root() / "station-pc" / "keno";
    // The guide sets up a site on PostgreSQL, whose master station logs on with a role of its own; an
    // embedded site's stations open its one database file, whose data source stands in for it here.
    const fs::path masterSource = site->folder() / "dsn" / "stations" / "master" / "KENO.DSN";
    if (!site->onPostgreSQL()) {
        fs::create_directories(masterSource.parent_path());
        fs::copy_file(site->folder() / "dsn" / "KENO.DSN", masterSource);
    }
    ASSERT_TRUE(fs::exists(masterSource));
    std::string output;
    ASSERT_EQ(steps.run(handOver, site->folder(), output), 0) << e2e::joined(handOver) << output;
    ASSERT_EQ(steps.run(stationSteps, station, output), 0) << e2e::joined(stationSteps) << output;
    ASSERT_TRUE(steps.pulsewatchStarted()) << output;

    const std::string admin = site->adminId, password = site->adminPassword;
    ASSERT_FALSE(admin.empty()) << site->setupOutput;
    ASSERT_GT(engine.pubInsertBallDrawString(std::int16_t(std::stoi(core::g_strTerminalNum)), kLocation), 0);

    e2e::WriterStationProcess master(station, std::stoi(core::g_strTerminalNum), admin, password);
    ASSERT_TRUE(master.loggedOn()) << master.logOnMessage();

    const e2e::StationAnswer created = master.createTerminal("198.51.100.77", admin, password);
    ASSERT_TRUE(created.done) << created.message;
    EXPECT_EQ(e2e::scalar("SELECT IPAddress FROM keno_terminal_config WHERE TerminalNum = ?",
                          {std::stoll(created.detail)})
                  .text(),
              "198.51.100.77");
    // The new row is written by the site's server, which keeps its statement in its own debug
    // folder; the station's holds none.
    EXPECT_NE(fileText(site->folder() / "debug" / "insert.txt").find("198.51.100.77"), std::string::npos);
    EXPECT_FALSE(fs::exists(station / "debug" / "insert.txt"));

    const e2e::StationSale sale = master.sell({3, 17, 42}, 100);
    ASSERT_TRUE(sale.sold) << sale.message;
    EXPECT_FALSE(fs::is_empty(station / "spool" / "TicketPrinter"));
    EXPECT_TRUE(fs::is_empty(site->folder() / "spool" / "TicketPrinter"));
}

// A site folder of a long path (the day's transaction file's path well beyond what the settings
// reader keeps of a value): the day's file of the day end's wagering switch lands in the site's own
// transaction folder, and nowhere beside it.
TEST(LongSiteFolder, TheDaysTransactionFileStaysInTheSiteFolder)
{
    const std::string level(120, 'k');
    e2e::SiteUnderTest site(fs::path(level) / level / "site");
    ASSERT_EQ(site.setupStatus, 0) << site.setupOutput;
    ASSERT_GT((site.folder() / "translog" / "").string().size(), 260u);
    ASSERT_TRUE(site.startHost());

    // The wagering switch is the game manager's console's, opened at the master by the administrator.
    const std::string admin = site.adminId;
    ASSERT_EQ(site.logOnAtTheMaster(admin, site.adminPassword, 5), "");
    const auto purgewell = platform::CreateObject("Purgewell.clsPurgewell", site.hostName);
    const platform::VariantList wageringOff{std::string(kLocation), std::string("Y"), e2e::masterTerminal(), admin,
                                            std::string("N")};
    ASSERT_EQ(purgewell->call("Game_On_Off", wageringOff).integer(), 0);

    const std::string day =
        core::locationDayName(kLocation, e2e::scalar("SELECT TransLogNum FROM keno_game_config WHERE GameLocation = ?",
                                                     {std::string(kLocation)})
                                             .integer())
        + ".txt";
    EXPECT_NE(fileText(site.folder() / "translog" / day).find("Wagering Disabled"), std::string::npos);
    std::vector<std::string> elsewhere;
    for (const auto &entry : fs::recursive_directory_iterator(site.root())) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= day.size() && name.compare(name.size() - day.size(), day.size(), day) == 0
            && entry.path().parent_path() != site.folder() / "translog")
            elsewhere.push_back(entry.path().string());
    }
    EXPECT_TRUE(elsewhere.empty()) << e2e::joined(elsewhere);
}

} // namespace
