#pragma once

#include <functional>
#include <string>

namespace platform {

// Why this program refused a component host is told once, not once per call: a station whose clock
// is years ahead refuses every call it makes, and the technician needs the explanation once, not a
// box and a log line for each. Each refused call still fails with its own error; only the repeat of
// the explanation is held back.
//
// The rule: per host (host:port), a case is told again once the host has answered a call since
// (the refusal was mended, so a new one is news), or when the case changes (another reason, or the
// same reason with another certificate). A case is what the explanation says without what changes
// from call to call (the station's clock reading).

// A call to hostPort refused for the case given, with the text the call fails with. The first time
// the case is met it is written to stderr and the system log; the repeats are not.
void tellHostRefused(const std::string &hostPort, const std::string &caseKey, const std::string &text);

// A call that hostPort answered, whatever the answer: its next refusal is told again.
void noteHostAnswered(const std::string &hostPort);

// Whether a message box's text carries the explanation of a refusal already shown in a box since
// the case was met: the first box that carries it counts as shown and is shown; the repeats need
// not be. MsgBox asks it of every box, and does not show a repeat whose one button is OK.
bool refusalShownBefore(const std::string &boxText);

// Every call refused whose explanation is held back still says so, in one short line: "Server
// refused: reason shown at HH:MM, in the system log." (when this program's box showed it; one
// line of a station's message line, so the box alone names the server). refusalShownBefore tells it each time it holds a box back, on the calling thread,
// through the notice set here (a station's message line); without one on standard error.
void setRefusalRepeatNotice(std::function<void(const std::string &line)> notice);
std::string refusalRepeatLine(const std::string &shownAt);

} // namespace platform
