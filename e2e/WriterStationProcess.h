#pragma once

// A writer station of the site as a process of its own: the e2e_writer_station program, logged on
// through the log-on form, its writer form driven by the commands of station/StationProtocol.h.
// It runs as a second machine of the site would: its own settings file (the site's, with this
// terminal's address), its own ticket printer queue, the site's data source. It shares the test's
// runtime folder, as two station programs of one user on one machine do: its folder keeps its locks
// apart.
// Every call waits at most answerTimeout for the station's answer, so a station that hangs fails
// the test instead of holding it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct StationSale {
    bool sold = false;
    std::string serial;  // as printed, e.g. "0003 17"
    std::string message; // the boxes the station showed, one per line; else why nothing was sold
};

struct StationAnswer {
    bool done = false;
    std::string message; // the boxes the station showed, one per line
    std::string detail;  // the paid label; the drawer report's lines ("name amount"), one per line
};

class WriterStationProcess {
public:
    // Starts e2e_writer_station for this terminal of the site named by KENO_HOME and logs on with
    // the log id and password through the log-on form.
    WriterStationProcess(int terminal, const std::string &user, const std::string &password);
    // The same in a station folder made beforehand, as a technician makes one on a station PC: its
    // settings, data source, print queues and working folders are all its own, nothing is lent from
    // the site's folder or changed in it, and the folder stays when the station ends.
    WriterStationProcess(const std::filesystem::path &stationFolder, int terminal, const std::string &user,
                         const std::string &password);
    ~WriterStationProcess(); // quits, waits, kills it when it hangs
    WriterStationProcess(const WriterStationProcess &) = delete;
    WriterStationProcess &operator=(const WriterStationProcess &) = delete;

    bool loggedOn() const { return m_loggedOn; }
    // What the log-on showed (or why the station did not start).
    const std::string &logOnMessage() const { return m_logOnMessage; }
    // Whether the process still runs.
    bool running() const;

    // numbers: the marked numbers; groups: empty for a straight ticket, else the group (1, 2, ...)
    // of each number; ways: the spot counts to play (empty: every way the groups make); games: the
    // games of a multi-game ticket; amount: the price of each way played, in cents.
    StationSale sell(const std::vector<int> &numbers, long amountCents, int games = 1,
                     const std::vector<int> &groups = {}, const std::vector<int> &ways = {});
    StationAnswer pay(const std::string &serial);
    // A win over the approval limit is paid once a manager approved it, after a first payment asked
    // for the approval. The approval is given through the game manager's console, which the writer
    // form opens only for a user of level 300 or more: this station's user must be a manager. The
    // manager logs on for the console and again for Authorize Win, and types the serial on the keypad.
    StationAnswer approve(const std::string &serial, const std::string &manager, const std::string &password);
    // approve, then pay; the messages of both.
    StationAnswer payWithApproval(const std::string &serial, const std::string &manager, const std::string &password);
    // A writer station's row at the address, made on the Terminal Configuration screen of the game
    // manager's console; done with the new terminal's number in detail. This station's user must be
    // a manager, as for approve.
    StationAnswer createTerminal(const std::string &address, const std::string &manager, const std::string &password);
    StationAnswer voidTicket(const std::string &serial);
    StationAnswer drawerReport();

    void kill(); // SIGKILL, for fault runs
    // Ends the program as a power cut or SIGKILL would (nothing of its own end runs) and starts it
    // again in the same folder, logged on by the same user: what it kept there is found again.
    void endAndStartAgain();

    // The folder this station keeps its settings and printer queue in (its KENO_HOME).
    const std::filesystem::path &folder() const { return m_folder; }
    std::filesystem::path ticketQueue() const { return m_folder / "spool" / "TicketPrinter"; }

    std::chrono::milliseconds answerTimeout{60000};

private:
    struct Reply {
        bool answered = false;
        bool ok = false;
        std::string value, messages, detail;
    };
    Reply ask(const std::string &request);
    bool readLine(std::string &line, std::chrono::milliseconds timeout);
    void reap(std::chrono::milliseconds grace);
    void prepareFolder(int terminal);
    // Starts the program with this environment and logs on.
    void start(int terminal, const std::string &user, const std::string &password,
               const std::vector<std::string> &environment);

    int m_terminal = 0;
    std::string m_user, m_password;
    std::vector<std::string> m_environment;
    std::filesystem::path m_folder;
    bool m_ownFolder = true; // made for this station, and removed with it
    pid_t m_pid = -1;
    int m_channel = -1; // the station's standard input and output
    std::string m_buffer;
    bool m_loggedOn = false;
    std::string m_logOnMessage;
};

} // namespace e2e
