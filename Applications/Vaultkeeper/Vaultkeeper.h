#pragma once

#include <string>
#include <vector>

// Vaultkeeper moves a site's archived day to the archive server, one step per run:
//   loc  <transfer folder> <game location> <trans date of record>   on the site
//   stage <game location> <trans date of record>                      on the site, to send a day again
//   rem  <transfer folder>                                            on the archive server
//   rem2 <transfer folder> <game location>
//   rem3 <transfer folder> <game location>
// It shows nothing: a failure leaves a line in the step's error file or a row in
// keno_archive_failures of the archive server's log database.
namespace vaultkeeper {

// How a run ended, as the program's exit status, so a scheduler never takes a failure for success.
enum class StepEnd {
    Completed = 0, // the step ran to its end
    Failed = 1,    // it wrote an error line or a failure row
    NotRun = 2,    // no step matched the command line
};

// The words of a command line: the arguments joined with single blanks and cut again at every
// blank, so two blanks in a row give an empty word. Always at least four words (missing ones empty).
std::vector<std::string> commandWords(const std::vector<std::string> &arguments);

// Runs the one step the mode word names (matched exactly, case included).
StepEnd Main(const std::vector<std::string> &arguments);

StepEnd local_archive(const std::string &transferFolder, const std::string &gameLocation,
                      const std::string &transDateOfRecord);
StepEnd stage_day(const std::string &gameLocation, const std::string &transDateOfRecord);
StepEnd remote_archive(const std::string &transferFolder);
StepEnd remote_archive2(const std::string &transferFolder, const std::string &gameLocation);
StepEnd remote_archive3(const std::string &transferFolder, const std::string &gameLocation);

} // namespace vaultkeeper
