#pragma once

// A display board of the site under test: the real board program, started as a separate process
// the way a display station's launcher starts it (the site's DisplayExe), offscreen. It stands as
// a station of its own on this machine: a loopback address of its own (its station row, a "V"
// display of the location, is added through the terminal store), its own settings folder with a
// theme of pictures, its own runtime folder (so it holds no local link to a writer of the test),
// and the site's data source. It receives what the relay sends to the site's board-message port.
//
// Several receivers of the site's board messages on one machine (this board, a writer form) each
// need an address of their own on the site's one port (BoardMessageAddress): the board listens on
// its station address only, and the site's settings (the master station's) get the master row's
// address unless they name one. A writer station process that copies the site's settings needs
// an address of its own (the relay reaches it only at a local address its row names) or port 0.
// The relay reads the port when it starts: make the board before the first board message of the
// test starts the relay, and before the writers of the test start listening.
//
// What it showed is learnt from the board itself: each ball its round window showed is a "SHOWN"
// row of its log (KENO_SENT_DATA), under its own terminal location, with the game as the board
// shows it and the board's count.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace e2e {

class DisplayBoardProcess {
public:
    // siteFolder: the site (its BallBoard.ini names the board-message port, the link key and the
    // component host; a port of 0 or none is replaced by a free one); hostName: where kenohost serves the
    // site (the terminal store prints its audit row there); address: this station's own address,
    // a loopback address other than 127.0.0.1. Waits until the board listens; running() says
    // whether it does, problem() why not.
    // withPictures false: a station that has none of the site's pictures in its folder.
    DisplayBoardProcess(const std::filesystem::path &siteFolder, const std::string &hostName,
                        const std::string &location = "MAIN", const std::string &address = "127.0.0.2",
                        bool withPictures = true);
    ~DisplayBoardProcess(); // ends the board (SIGTERM, SIGKILL if it hangs) and removes its folder
    DisplayBoardProcess(const DisplayBoardProcess &) = delete;
    DisplayBoardProcess &operator=(const DisplayBoardProcess &) = delete;

    bool running() const;
    // Ends the board from outside as a launcher or a shutdown does (SIGTERM) and waits for it: its
    // exit status as waitpid gives it, or -1 when it did not end within ten seconds.
    int stop();
    // Whether a liveness socket of the board is left in its runtime folder.
    bool leftALivenessSocket() const;
    const std::string &problem() const { return m_problem; }
    // What the board wrote on its standard output and error, and its log rows (what it received
    // and showed), for a failure's message.
    std::string output() const;
    int terminal() const { return m_terminal; }
    int port() const { return m_port; }
    const std::string &terminalLocation() const { return m_terminalLocation; }

    // Each game the board showed (by the number it shows, 0 before it was told one), with its
    // balls in the order it showed them. Waits for the board to catch up: until it has shown at
    // least expectedBalls balls in all, or, with none expected, until it shows no further ball
    // for two seconds; at most a minute either way.
    std::map<int, std::vector<int>> ballsShown(std::size_t expectedBalls = 0);
    // How many texts the board logged as received with exactly this plain text.
    long receivedCount(const std::string &text) const;
    // The board's log in the order it wrote it, each row its action (RECEIVE, STATE, SHOWN,
    // REFUSED) and its data.
    std::vector<std::pair<std::string, std::string>> log() const;

    // Ends the board by SIGTERM, as its launcher does before starting it again, and starts it
    // again in the same folder, without waiting for it to listen.
    bool restart();
    // Ends the board, has it run its own pauses around each ball at pacePercent of their usual
    // length (BallBoard.ini PacePercent) and starts it again: true once it listens.
    bool restartAtPace(int pacePercent);

private:
    bool start(const std::string &commandLine);
    bool waitUntilListening();

    void end();

    std::filesystem::path m_folder; // the station's own folder
    std::string m_program;
    std::string m_address;
    std::string m_terminalLocation;
    std::string m_problem;
    int m_terminal = 0;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace e2e
