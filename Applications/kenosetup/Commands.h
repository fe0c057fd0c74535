#pragma once

// kenosetup's commands, each reading its own options after its word (argv[1]) and answering with
// the program's exit status: 0 done, 1 failed with the reason on standard error, 2 a command line
// that is not one, with its usage.

#include <commandline/CommandLine.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kenosetup {

// The program's help: every command's usage, options and files.
platform::CommandHelp commandHelp();

// The set-up of a new site, the command without a word of its own.
int setUpCommand(int argc, char **argv);
int renewCertificateCommand(int argc, char **argv);
int databaseCertificateCommand(int argc, char **argv);
int stationCertificateCommand(int argc, char **argv);
int addLocationCommand(int argc, char **argv);
int restoredCommand(int argc, char **argv);
int checkCommand(int argc, char **argv);

// The site folder and the names a certificate subcommand is given (each after nameOption), or
// nothing when its command line is not one.
std::optional<std::pair<std::filesystem::path, std::vector<std::string>>>
certificateArguments(int argc, char **argv, const std::string &nameOption);

} // namespace kenosetup
