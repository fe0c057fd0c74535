#pragma once

#include <functional>
#include <string>

// The board's message boxes (OK button only). The board's logic has no widgets, so the program
// points this at its box routine; without one a box's text goes to the system log, since a
// display station may have nobody at it to read stderr.
namespace ballboard {

using BoxHandler = std::function<void(const std::string &text, const std::string &title)>;

void setBoxHandler(BoxHandler handler);
// Shows one box and returns when it is closed; an empty title is the program's own.
void showBox(const std::string &text, const std::string &title = {});

// One line in the system log, for what the board drops without a box.
void logLine(const std::string &text);
// Where the lines go instead (tests read them); none: the system log again.
using LogHandler = std::function<void(const std::string &text)>;
void setLogHandler(LogHandler handler);

} // namespace ballboard
