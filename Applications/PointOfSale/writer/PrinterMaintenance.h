#pragma once

#include <functional>
#include <optional>
#include <string>

// The writer's maintenance commands that need no widgets: the ticket printer's reset jobs and the
// messages of the daily wager roll-up.
namespace writer {

// The reset job of the station's printer language. DataMax printers get their three "#" lines
// only after a wait of three seconds each (waitSeconds runs it, with the screen alive).
std::string printerResetJob(bool eltron, const std::function<void(int seconds)> &waitSeconds);

// The memory reset: EPL2 only; a DataMax printer gets nothing.
std::optional<std::string> printerMemoryResetJob(bool eltron);

// "prn", the device the commands also open: the site's default printer, to which what the command
// prints there goes as one raw job; nothing when no default printer is set. Raises ComError 57 when
// the job does not reach that printer.
void printToDefaultPrinter(const std::string &text);

// The message of BuildKeno_RolledUp_DailyWagers' answer ("0", "-1" to "-8"), or nothing.
std::optional<std::string> rollUpMessage(const std::string &result);

} // namespace writer
