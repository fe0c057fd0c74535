/*
 * Runs a station program as a child process and drives it with one-line commands over a socket
 * pair that serves as its standard input and output. Both constructors and endAndStartAgain lead
 * to start, which forks the program and sends the log-on as its first command. Each public command
 * builds one line of text for ask, which sends it, waits in readLine for one line back and has
 * station::parseAnswer split it into a Reply. Failures come back as text in the reply or the
 * log-on message. The process id and the channel decide whether a command is tried at all, so a
 * station that did not start or was killed answers at once.
 */
#include "WriterStationProcess.h"

#include "StationDataSource.h"
#include "station/StationProtocol.h"

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The environment of the test with these variables set to their values, and those with an empty
// value left out.
std::vector<std::string> environmentWith(const Variables &own)
{
    // Copies the test's own environment without the named variables, then adds those that have a
    // value. An empty value therefore removes a variable the test itself runs with, instead of
    // passing it on as an empty one.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        // The equals sign is part of the comparison, so KENO_HOME replaces "KENO_HOME=/a" but
        // leaves a variable such as "KENO_HOME_X=/a" alone.
        for (const auto &[name, value] : own)
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto &[name, value] : own)
        if (!value.empty())
            environment.push_back(name + "=" + value);
    return environment;
}

// The station's own folders in place of the site's, with the data source of the station's kind.
std::vector<std::string> stationEnvironment(const fs::path &folder, int terminal)
{
    // The data source folder is looked up here in the test's process, so the terminal's row is
    // read before the station starts. Qt's offscreen platform lets the forms run without a
    // display.
    return environmentWith({{"KENO_HOME", folder.string()},
                            {"KENO_DSN_DIR", stationDataSourceFolder(terminal).string()},
                            {"KENO_SPOOL_DIR", (folder / "spool").string()},
                            {"QT_QPA_PLATFORM", "offscreen"}});
}

std::string listOf(const std::vector<int> &values)
{
    return station::joinList(values);
}

} // namespace

// When the folder cannot be made, start is not reached: the process id stays -1, loggedOn is false
// and later commands answer that the station is not running. The object still exists, so its
// destructor removes whatever part of the folder was made.
WriterStationProcess::WriterStationProcess(int terminal, const std::string &user, const std::string &password)
{
    try {
        prepareFolder(terminal);
    } catch (const std::exception &error) {
        m_logOnMessage = std::string("the station's folder could not be made: ") + error.what();
        return;
    }
    start(terminal, user, password, stationEnvironment(m_folder, terminal));
}

// The folder belongs to the caller: m_ownFolder is false, so the destructor leaves it in place,
// and prepareFolder, which would empty a folder first, is not called.
WriterStationProcess::WriterStationProcess(const fs::path &stationFolder, int terminal, const std::string &user,
                                           const std::string &password)
    : m_folder(stationFolder), m_ownFolder(false)
{
    // Only the station folder: no data-source or spool folder of the test's site.
    start(terminal, user, password,
          environmentWith({{"KENO_HOME", m_folder.string()},
                           {"KENO_DSN_DIR", ""},
                           {"KENO_SPOOL_DIR", ""},
                           {"QT_QPA_PLATFORM", "offscreen"}}));
}

void WriterStationProcess::endAndStartAgain()
{
    // The kill comes before the channel is closed, otherwise the station could see the end of its
    // input and finish in its own way.
    kill();
    if (m_channel >= 0)
        ::close(m_channel);
    m_channel = -1;
    // Bytes left over from the ended process would otherwise be read as the answer to the new
    // log-on.
    m_buffer.clear();
    m_loggedOn = false;
    // start assigns its arguments to the members they are taken from here. The environment goes in
    // as a copy; the user and password are assigned to themselves, which leaves a std::string
    // unchanged.
    const std::vector<std::string> environment = m_environment;
    start(m_terminal, m_user, m_password, environment);
}

void WriterStationProcess::start(int terminal, const std::string &user, const std::string &password,
                                 const std::vector<std::string> &environment)
{
    m_terminal = terminal;
    m_user = user;
    m_password = password;
    m_environment = environment;
    int ends[2];
    // One socket pair carries both directions. Close-on-exec keeps these descriptors out of other
    // programs the test starts; the copies dup2 makes on the child's descriptors 0 and 1 do not
    // carry the flag and so survive execve.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        m_logOnMessage = "no channel to the station";
        return;
    }
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<char *> envp;
    // The pointers borrow the strings of the caller's environment, which must stay unchanged until
    // the fork.
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string terminalText = std::to_string(terminal);
    const char *program = WRITER_STATION_PATH;
    char *const argv[] = {const_cast<char *>("e2e_writer_station"), const_cast<char *>("--terminal"),
                          const_cast<char *>(terminalText.c_str()), nullptr};

    // The child leaves through _exit if execve fails, so no exit handler or buffered output of the
    // test runs twice. The parent closes its copy of the child's end, so that a station that dies
    // gives an end of stream at once instead of a wait for the timeout.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(ends[1], STDIN_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    if (m_pid < 0) {
        ::close(ends[0]);
        m_logOnMessage = "the station could not be started";
        return;
    }
    m_channel = ends[0];
    // The password goes over the channel, never on the command line where every user sees it.
    const Reply reply = ask("logon " + user + " " + password);
    m_loggedOn = reply.answered && reply.ok;
    m_logOnMessage = reply.answered ? reply.messages : reply.messages + " (no answer to the log-on)";
}

// Asks the station to quit, with the answer timeout cut to 5 seconds for this one request, then
// gives the process up to 5 more seconds to end before it is killed. The folder goes only after
// the process has, and an error in removing it is ignored because a destructor must not throw.
WriterStationProcess::~WriterStationProcess()
{
    if (m_pid > 0 && m_channel >= 0) {
        const std::chrono::milliseconds saved = answerTimeout;
        answerTimeout = std::chrono::milliseconds(5000);
        ask("quit");
        answerTimeout = saved;
    }
    reap(std::chrono::milliseconds(5000));
    if (m_channel >= 0)
        ::close(m_channel);
    std::error_code ignored;
    if (m_ownFolder && !m_folder.empty())
        fs::remove_all(m_folder, ignored);
}

bool WriterStationProcess::running() const
{
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

// Builds the station's folder anew from the site's files. What an earlier station of the same
// terminal left there is deleted first, so two stations of one terminal cannot use this
// constructor at the same time. Any failure throws, and the constructor turns it into the log-on
// message.
void WriterStationProcess::prepareFolder(int terminal)
{
    const fs::path site = core::kenoHome();
    m_folder = site / "stations" / ("terminal-" + std::to_string(terminal));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder / "spool" / "TicketPrinter");
    // The working folders a station PC has, where the site's settings name them.
    for (const char *folder : {"debug", "translog", "archive", "reports", "bat"})
        fs::create_directories(m_folder / folder);

    // The station finds its row by the address its settings give, as a second machine would.
    core::ADOUtility ado;
    platform::Recordset row =
        ado.OpenClientRecordSet("SELECT IPAddress FROM keno_terminal_config WHERE TerminalNum = ?", {terminal});
    if (row.eof())
        throw std::runtime_error("terminal " + std::to_string(terminal) + " has no row");
    const std::string address = row.field(std::size_t(0)).text();
    const fs::path ini = m_folder / "BallBoard.ini";
    fs::copy_file(site / "BallBoard.ini", ini, fs::copy_options::overwrite_existing);
    // The site's authority travels with the settings, as the site guide has it: the station verifies
    // the component host by it.
    if (fs::exists(site / "site-ca.pem"))
        fs::copy_file(site / "site-ca.pem", m_folder / "site-ca.pem", fs::copy_options::overwrite_existing);
    // Written after the copy, which would overwrite it, and into the station's own file, so the
    // site's settings keep their address.
    core::WriteIniValue(ini.string(), "General", "StationAddress", address);
    // And the station's own certificate, issued as the site guide has it, by which the host knows it.
    if (fs::exists(site / "tls" / "site-ca.key")) {
        const std::string command = std::string(KENOSETUP_PATH) + " station-certificate --home '" + site.string() +
                                    "' --station " + std::to_string(terminal) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("kenosetup issued terminal " + std::to_string(terminal) + " no certificate");
        // kenosetup leaves the files under the bare number, the station reads them from its own
        // folder: for terminal 7 they go from stations/7 to stations/terminal-7. The issued folder
        // is then removed, so the private key stays only with the station.
        const fs::path issued = site / "stations" / std::to_string(terminal);
        for (const char *file : {"station.pem", "station.key"})
            fs::copy_file(issued / file, m_folder / file, fs::copy_options::overwrite_existing);
        fs::remove_all(issued);
    }
}

// Sends the numbers, price, games, groups and ways in this fixed order, separated by spaces; a
// price of 100 with the default games goes out as "100 1" between the two lists. The serial of the
// sold ticket comes from the reply's value.
StationSale WriterStationProcess::sell(const std::vector<int> &numbers, long amountCents, int games,
                                       const std::vector<int> &groups, const std::vector<int> &ways)
{
    const Reply reply = ask("sell " + listOf(numbers) + " " + std::to_string(amountCents) + " " +
                            std::to_string(games) + " " + listOf(groups) + " " + listOf(ways));
    // A sale refused before the form showed anything says why in the detail.
    return {reply.ok, reply.value, reply.messages.empty() ? reply.detail : reply.messages};
}

StationAnswer WriterStationProcess::pay(const std::string &serial)
{
    const Reply reply = ask("pay " + serial);
    return {reply.ok, reply.messages, reply.detail};
}

// The serial stands last on the line, after the manager and password, as it can hold a space
// itself, such as "0003 17".
StationAnswer WriterStationProcess::approve(const std::string &serial, const std::string &manager,
                                            const std::string &password)
{
    const Reply reply = ask("approve " + manager + " " + password + " " + serial);
    return {reply.ok, reply.messages, reply.detail};
}

// A refused approval is returned as it is and no payment is tried. Otherwise done and detail are
// those of the payment, and the messages are joined with a line break only when both have text:
// "A" and "B" give two lines, an empty one and "B" just "B".
StationAnswer WriterStationProcess::payWithApproval(const std::string &serial, const std::string &manager,
                                                    const std::string &password)
{
    const StationAnswer approval = approve(serial, manager, password);
    if (!approval.done)
        return approval;
    StationAnswer paid = pay(serial);
    paid.message = approval.message + (approval.message.empty() || paid.message.empty() ? "" : "\n") + paid.message;
    return paid;
}

StationAnswer WriterStationProcess::createTerminal(const std::string &address, const std::string &manager,
                                                   const std::string &password)
{
    const Reply reply = ask("terminal " + manager + " " + password + " " + address);
    // The detail is filled from the reply's value here, which carries the new terminal's number,
    // not from its detail as in the other commands.
    return {reply.ok, reply.messages, reply.value};
}

StationAnswer WriterStationProcess::voidTicket(const std::string &serial)
{
    const Reply reply = ask("void " + serial);
    return {reply.ok, reply.messages, reply.detail};
}

StationAnswer WriterStationProcess::drawerReport()
{
    const Reply reply = ask("drawer");
    return {reply.ok, reply.messages, reply.detail};
}

// The blocking waitpid collects the ended child so that no zombie stays. Setting the id to -1
// makes a second kill or a later reap do nothing, and makes ask refuse although the channel is
// still open.
void WriterStationProcess::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

// Looks every 10 ms whether the child has ended, and falls back to kill once the grace has passed.
void WriterStationProcess::reap(std::chrono::milliseconds grace)
{
    if (m_pid <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
}

WriterStationProcess::Reply WriterStationProcess::ask(const std::string &request)
{
    Reply reply;
    if (m_channel < 0 || m_pid <= 0) {
        reply.messages = "the station is not running";
        return reply;
    }
    const std::string line = request + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line, so the loop goes on from what was sent. Without
        // MSG_NOSIGNAL, writing to a station that has ended would raise SIGPIPE and end the test
        // itself; this way it is an error to report.
        const ssize_t n = ::send(m_channel, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reply.messages = "the station took no command: " + std::string(std::strerror(errno));
            return reply;
        }
        sent += std::size_t(n);
    }
    std::string answer;
    if (!readLine(answer, answerTimeout)) {
        // Only the command's first word is quoted, since the rest of a logon or approve line holds
        // a password that would land in the test's output.
        reply.messages = "the station gave no answer to \"" + request.substr(0, request.find(' ')) + "\" within " +
                         std::to_string(answerTimeout.count()) + " ms";
        return reply;
    }
    const station::Answer parsed = station::parseAnswer(answer);
    reply.answered = true;
    reply.ok = parsed.ok;
    reply.value = parsed.value;
    reply.messages = parsed.messages;
    reply.detail = parsed.detail;
    return reply;
}

// Returns the text up to the next newline and keeps what came after it in m_buffer for the next
// call: from "one\ntw" it returns "one" and keeps "tw". False means a timeout, an error or the end
// of the station.
bool WriterStationProcess::readLine(std::string &line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        // The time left is worked out anew on each pass against one fixed deadline, so an answer
        // that arrives in pieces, or an interrupted poll, does not extend the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{m_channel, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_channel, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the station ended
        m_buffer.append(buffer, std::size_t(n));
    }
}

} // namespace e2e
