#pragma once

#include <functional>
#include <string>

namespace writer {
class frmTopTenWinners;
}

namespace balldraw {

// The writer station as the console uses it (the values the writer loaded are core's globals). The
// program sets it where the writer form lives; a hook left empty does nothing.
struct WriterLink {
    std::function<void()> showWriter;                      // shown, its replay box emptied and focused
    std::function<void(const std::string &text)> receive;  // a board message handed to the writer
    std::function<void()> exit;                            // the writer's Exit: log-out and end
    std::function<void()> reloadForRestart;                // the writer unloaded, shown and hidden
    std::function<writer::frmTopTenWinners *()> topTenWinners;
};

void setWriterLink(WriterLink link);
// A board message for the writer station of this machine (a standalone station's display link):
// through the link's receive, else the engine's local link; dropped when neither is set.
void handToWriter(const std::string &text);
WriterLink &writerLink();

} // namespace balldraw
