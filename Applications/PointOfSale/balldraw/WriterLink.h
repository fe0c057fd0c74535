#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QDialog;

namespace writer {
class frmTopTenWinners;
}

namespace balldraw {

// What the ball-draw console reads from the writer station's load of the location's configuration.
struct WriterValues {
    std::int16_t gameRange = 0;
    std::int16_t minGameTimeOpen = 0;  // seconds
    std::int16_t ballsDrawnPerGame = 20;
    std::int16_t numberOfBalls = 80;
    double minWinGMApproval = 0;
    double minWinGMVideo = 0;
    double minWinOfficialNotify = 0;
    std::string whereDrawTicketPrinted; // the terminal that prints the ball-draw ticket
    std::string vexaBoard;              // "Y": an outside keno board hangs on this station
    std::string topTenWinnersDisplay;   // "Y": show the top ten after a verification
};

// The writer station as the console uses it. The program sets it where the writer form lives; each
// hook left empty does nothing (the values are the defaults above).
struct WriterLink {
    std::function<WriterValues()> values;
    std::function<void()> showWriter;                      // shown, its replay box emptied and focused
    std::function<void(const std::string &text)> receive;  // a board message handed to the writer
    std::function<void()> exit;                            // the writer's Exit: log-out and end
    std::function<void()> reloadForRestart;                // the writer unloaded, shown and hidden
    std::function<writer::frmTopTenWinners *()> topTenWinners;
};

void setWriterLink(WriterLink link);
WriterLink &writerLink();
WriterValues writerValues();

} // namespace balldraw
