#include "DisplayBoardProcess.h"
#include "SiteUnderTest.h"
#include "StationDataSource.h"

#include <administration/clsTerminalConfig.h>
#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/modINIRdWr.h>

#include <process/Process.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *kOutputFile = "board-output.txt";

using e2e::scalar;

// A theme as a display station holds it, in the folders the board reads by default: a picture
// per number for each of the board's uses, PNG data under ".gif" names, a colour per folder.
void writeTheme(const fs::path &display)
{
    const struct { const char *folder; Qt::GlobalColor colour; } uses[] = {
        {"Primary", Qt::white}, {"Secondary", Qt::red}, {"x", Qt::gray},
        {"Last", Qt::blue},     {"Splash", Qt::yellow}, {"Final", Qt::green},
    };
    for (const auto &use : uses) {
        const fs::path folder = display / use.folder;
        fs::create_directories(folder);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(use.colour));
        for (int number = 1; number <= 80; ++number) {
            const fs::path file = folder / (std::to_string(number) + ".gif");
            if (!picture.save(QString::fromStdString(file.string()), "PNG"))
                throw std::runtime_error("cannot write the board's picture " + file.string());
        }
    }
}

// The environment of this process with the given variables set to the given values.
std::vector<std::string> environmentWith(const std::map<std::string, std::string> &set)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!set.contains(text.substr(0, text.find('='))))
            result.push_back(text);
    }
    for (const auto &[name, value] : set)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> list;
    for (auto &text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Whether something on this machine listens on the IPv4 address and port, as the kernel lists it.
bool listensOn(const std::string &address, int port)
{
    in_addr binary{};
    if (inet_pton(AF_INET, address.c_str(), &binary) != 1)
        return false;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X", binary.s_addr, static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") // 0A: listening
            return true;
    }
    return false;
}

// The order the board wrote its log in. The table has no key of its own, and its times are whole
// seconds. PostgreSQL gives its rows in the order of the pages they landed on, and rows written on
// two of the board's connections land on two pages, so a later row of a second may come before an
// earlier one: the rows go in the order of the transactions that wrote them (the board writes each
// row on its own, one after the other). SQLite gives them in the order they were written.
std::string inWrittenOrder(const core::ADOUtility &ado)
{
    return ado.dialect() == core::Dialect::PostgreSQL ? "xmin::text::bigint, ctid" : "rowid";
}

} // namespace

DisplayBoardProcess::DisplayBoardProcess(const fs::path &siteFolder, const std::string &hostName,
                                         const std::string &location, const std::string &address, bool withPictures)
    : m_address(address), m_terminalLocation("BOARD " + address)
{
    std::string folder = (fs::temp_directory_path() / "keno-board-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        m_problem = "no temporary folder for the board's station";
        return;
    }
    m_folder = folder;
    try {
        // The site's board-message port, where the relay sends: never the machine's real one.
        const std::string siteIni = (siteFolder / "BallBoard.ini").string();
        m_port = static_cast<int>(vb::Val(core::ReadIniValue(siteIni, "General", "BoardMessagePort", "0")));
        if (m_port <= 0) {
            m_port = testsupport::freeTcpPort();
            core::WriteIniValue(siteIni, "General", "BoardMessagePort", std::to_string(m_port));
        }

        // The station's row, as an administrator adds a display at the location from the master.
        // The master station's own receiver (a writer form of the test) listens at the master's
        // row address, where the relay sends to it, and leaves the board's address to the board.
        const std::string master = std::to_string(
            scalar("SELECT TerminalNum FROM keno_terminal_config WHERE GameLocation = ? AND TerminalType = 'M'",
                   {location})
                .integer());
        const std::string masterAddress = vb::CStr(
            scalar("SELECT IPAddress FROM keno_terminal_config WHERE TerminalNum = ?", {std::stol(master)}));
        if (vb::Trim(core::ReadIniValue(siteIni, "General", "BoardMessageAddress", "")).empty() && !masterAddress.empty())
            core::WriteIniValue(siteIni, "General", "BoardMessageAddress", masterAddress);
        const std::string administrator =
            std::to_string(scalar("SELECT LogId FROM keno_writer WHERE UserName = 'admin'").integer());
        m_terminal = administration::clsTerminalConfig().create_terminal(
            address, "", "", "", "V", masterAddress, "", "", m_terminalLocation, "A", "N", "0", "", "N", location,
            hostName, "", "", "", "N", "", "", "0", "", "1", "Y", "", "", "", "N", "E", "N", administrator, master,
            hostName, "N", "N");
        if (m_terminal <= 0) {
            m_problem = "the terminal store did not add the board's station: " + std::to_string(m_terminal);
            return;
        }

        // The station's own settings: the site's (link key, component host), its address, the
        // port it listens on there, and the name its log rows go under.
        const fs::path ini = m_folder / "BallBoard.ini";
        fs::copy_file(siteIni, ini);
        if (fs::exists(siteFolder / "site-ca.pem"))
            fs::copy_file(siteFolder / "site-ca.pem", m_folder / "site-ca.pem");
        const auto set = [&](const char *section, const char *key, const std::string &value) {
            core::WriteIniValue(ini.string(), section, key, value);
        };
        set("General", "StationAddress", address);
        set("General", "BoardMessagePort", std::to_string(m_port));
        set("General", "BoardMessageAddress", address);
        set("General", "VexaPort", "/dev/no-vexa-board");
        set("Marquee", "TerminalLocation", m_terminalLocation);
        set("Marquee", "TerminalNum", std::to_string(m_terminal));
        if (withPictures)
            writeTheme(m_folder / "display");

        const std::string program = vb::CStr(scalar("SELECT Value FROM Keno_Desktop_Config WHERE Name = 'DisplayExe'"));
        if (program.empty()) {
            m_problem = "the site names no display program (Keno_Desktop_Config DisplayExe)";
            return;
        }
        m_program = program;
        if (start(program))
            waitUntilListening();
    } catch (const std::exception &error) {
        m_problem = std::string("the board's station was not set up: ") + error.what();
    }
}

DisplayBoardProcess::~DisplayBoardProcess()
{
    end();
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

bool DisplayBoardProcess::restart()
{
    end();
    return start(m_program);
}

bool DisplayBoardProcess::restartAtPace(int pacePercent)
{
    end();
    core::WriteIniValue((m_folder / "BallBoard.ini").string(), "General", "PacePercent", std::to_string(pacePercent));
    return start(m_program) && waitUntilListening();
}

long DisplayBoardProcess::receivedCount(const std::string &text) const
{
    return scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE TerminalLocation = ? AND Action = 'RECEIVE' AND Data = ?",
                  {m_terminalLocation, text})
        .integer();
}

void DisplayBoardProcess::end()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        for (int attempt = 0; attempt < 500 && (ended = ::waitpid(m_pid, &status, WNOHANG)) == 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
}

bool DisplayBoardProcess::start(const std::string &commandLine)
{
    std::vector<std::string> arguments = platform::splitCommandLine(commandLine);
    if (arguments.empty()) {
        m_problem = "the site's display program is an empty command line";
        return false;
    }
    const fs::path runtime = m_folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> environment = environmentWith({
        {"KENO_HOME", m_folder.string()},
        {"KENO_DSN_DIR", stationDataSourceFolder(m_terminal).string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    });
    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);

    const std::string output = (m_folder / kOutputFile).string();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe between fork and exec. The board goes with the test that
        // started it, also when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0)
            ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (m_pid < 0) {
        m_problem = "the board program " + arguments[0] + " did not start";
        return false;
    }
    return true;
}

bool DisplayBoardProcess::waitUntilListening()
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (!running()) {
            m_problem = "the board ended as it started";
            return false;
        }
        if (listensOn(m_address, m_port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_problem = "the board does not listen on " + m_address + " port " + std::to_string(m_port);
    return false;
}

int DisplayBoardProcess::stop()
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

bool DisplayBoardProcess::leftALivenessSocket() const
{
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(m_folder / "runtime", error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().rfind("keno-live-", 0) == 0)
            return true;
    }
    return false;
}

bool DisplayBoardProcess::running() const
{
    if (m_pid <= 0)
        return false;
    siginfo_t info{};
    // Looks without collecting it: the destructor still waits for it.
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string DisplayBoardProcess::output() const
{
    std::ifstream file(m_folder / kOutputFile);
    std::stringstream text;
    text << file.rdbuf() << "\nthe board's log:\n";
    try {
        core::ADOUtility ado;
        for (platform::Recordset rows = ado.OpenClientRecordSet(
                 "SELECT ActionTime, Action, Data FROM KENO_SENT_DATA WHERE TerminalLocation = ? ORDER BY " +
                     inWrittenOrder(ado),
                 {m_terminalLocation});
             !rows.eof(); rows.MoveNext())
            text << vb::CStr(rows.field(std::size_t(0))) << " " << vb::CStr(rows.field(std::size_t(1))) << " "
                 << vb::CStr(rows.field(std::size_t(2))) << "\n";
    } catch (const std::exception &error) {
        text << "not read: " << error.what() << "\n";
    }
    return text.str();
}

std::vector<std::pair<std::string, std::string>> DisplayBoardProcess::log() const
{
    core::ADOUtility ado;
    std::vector<std::pair<std::string, std::string>> rows;
    for (platform::Recordset rs = ado.OpenClientRecordSet(
             "SELECT Action, Data FROM KENO_SENT_DATA WHERE TerminalLocation = ? ORDER BY " + inWrittenOrder(ado),
             {m_terminalLocation});
         !rs.eof(); rs.MoveNext())
        rows.emplace_back(vb::CStr(rs.field(std::size_t(0))), vb::CStr(rs.field(std::size_t(1))));
    return rows;
}

std::map<int, std::vector<int>> DisplayBoardProcess::ballsShown(std::size_t expectedBalls)
{
    static const std::regex row("Game ([0-9]*) ball ([0-9]+): ([0-9]+)");
    std::map<int, std::multimap<int, int>> byCount; // game: count, ball
    std::size_t shown = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    auto quietSince = Clock::now();
    while (true) {
        byCount.clear();
        core::ADOUtility ado;
        platform::Recordset rows = ado.OpenClientRecordSet(
            "SELECT Data FROM KENO_SENT_DATA WHERE Action = 'SHOWN' AND TerminalLocation = ?", {m_terminalLocation});
        for (; !rows.eof(); rows.MoveNext()) {
            const std::string data = vb::CStr(rows.field(std::size_t(0)));
            std::smatch match;
            if (!std::regex_match(data, match, row))
                throw std::runtime_error("the board logged a shown ball as \"" + data + "\"");
            const int game = match[1].length() ? std::stoi(match[1].str()) : 0;
            byCount[game].emplace(std::stoi(match[2].str()), std::stoi(match[3].str()));
        }
        const std::size_t now = static_cast<std::size_t>(rows.RecordCount());
        if (now != shown) {
            shown = now;
            quietSince = Clock::now();
        }
        const bool caughtUp = expectedBalls > 0 ? shown >= expectedBalls
                                                : Clock::now() - quietSince >= std::chrono::seconds(2);
        if (caughtUp || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::map<int, std::vector<int>> games;
    for (const auto &[game, balls] : byCount)
        for (const auto &[count, ball] : balls)
            games[game].push_back(ball);
    return games;
}

} // namespace e2e
