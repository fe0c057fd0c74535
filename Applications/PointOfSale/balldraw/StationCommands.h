#pragma once

#include <functional>
#include <string>

namespace balldraw {

// The outside commands the console starts, and the station's memory load.

// Registers the command runner "RemoteShell.Execute" in this program: its member "Execute" starts
// the program a command line names, detached and without a shell, and raises error 53 ("File not
// found") when it cannot be started.
void registerRemoteShell();

// Starts the printer pause script of the printer control folder, without waiting; false when it
// could not be started.
bool startPrinterPause(const std::string &printerControlFolder);

// A folder and a file name joined with one separator (the folders come from settings that may or
// may not end in one).
std::string joinPath(const std::string &folder, const std::string &name);

// Percentage of physical memory in use (0..100), from the kernel's counters; tests set the source.
int memoryLoadPercent();
void setMemoryLoadSourceForTests(std::function<int()> source);

} // namespace balldraw
