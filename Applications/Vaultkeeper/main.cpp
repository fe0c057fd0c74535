// Vaultkeeper: one step of moving a site's archived day to the archive server per run.

#include "Vaultkeeper.h"

#include <commandline/CommandLine.h>
#include <core/data/ConnectionPool.h>
#include <runtime/RuntimeFolder.h>

#include <iostream>

#include <syslog.h>

namespace {

// Built anew on each call: main passes it to answerCommandLine on every run and prints its usage
// part again when no step matched.
platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "Vaultkeeper";
    help.summary = "moves a keno site's archived day to the archive server, one step a run";
    // The mode words and the order of their operands must agree with the comparisons and word
    // positions in vaultkeeper::Main.
    help.usage = {"loc TRANSFER-FOLDER LOCATION DATE", "stage LOCATION DATE", "rem TRANSFER-FOLDER", "rem2 TRANSFER-FOLDER LOCATION",
                  "rem3 TRANSFER-FOLDER LOCATION"};
    // The eleven tables are those of kArchiveCountedTables, which rem3 counts again for the
    // comparison, so a table added there changes this text as well. LOCATION within a script name
    // is replaced by the location word: rem2 for MAIN starts bat/archiveMAIN.bat.
    help.description = {
        "An operator or a scheduler runs the steps in order, carrying the site's zip file to the archive "
        "server's transfer folder in between: loc on the site counts every row of the location in eleven "
        "tables and announces them for the day with the size of TRANSFER-FOLDER/LOCATION.zip (run again "
        "for a day, it sends that day again, refusing while the staging tables hold another day's tickets); stage "
        "on the site puts the tickets its day end archived on DATE back into the staging tables, for the site's "
        "archive script to make that day's zip file again; rem on the archive server checks each zip file that arrived "
        "against the days its location announced, confirms the day whose size it has and starts "
        "bat/unzip.bat; rem2, for a location with a confirmed day, clears the location's working tables of "
        "its archive database and starts bat/archiveLOCATION.bat; rem3 loads the confirmed day from the "
        "staging tables, compares the counts with the site's (rolling the load back when they differ) and "
        "starts bat/move.bat. The words are read as one line cut at every blank. A location is 1 to 30 "
        "letters, digits, '.', '-' or '_'; a date is ISO, m/d/yyyy or m/d/yy (the year of those two digits "
        "nearest to this one).",
        "It shows nothing."};
    help.environment = {
        {"KENO_HOME", "the site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"}};
    help.files = {
        {"$KENO_HOME/dsn/KENO.DSN", "the site database the site step counts in"},
        {"$KENO_HOME/dsn/ARCHIVE.DSN", "the archive server's log database, which every step records in"},
        {"$KENO_HOME/dsn/ARCHIVELOCATION.DSN", "the site's archive database of rem2 and rem3"},
        {"debug/error.txt", "the error lines, in the site folder ([Vaultkeeper] SiteFolder of BallBoard.ini)"},
        {"TRANSFER-FOLDER/bat/", "the scripts the steps start; refused unless owned by root or the running "
                                 "user and writable by no one else"}};
    // These are the numeric values of StepEnd, which main returns as they are; change both
    // together.
    help.exitStatus = {{"0", "the step ran to its end"},
                       {"1", "it could not do its work: it wrote an error line to debug/error.txt or a row of "
                             "keno_archive_failures"},
                       {"2", "the command line named no step, or is not one it takes"}};
    help.examples = {
        {"Vaultkeeper loc /srv/transfer MAIN 2026-12-14", "on the site: announces the day 2026-12-14 of MAIN"},
        {"Vaultkeeper stage MAIN 2026-12-14", "on the site: stages the day 2026-12-14 of MAIN again"},
        {"Vaultkeeper rem /srv/transfer", "on the archive server: checks the zip file that arrived"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    // A value here is the exit status of a run that is already answered, so main ends before it
    // prepares the runtime folder, opens the log or runs a step.
    if (const auto end = platform::answerCommandLine(argc, argv, help(), platform::Operands::Any))
        return *end;
    platform::prepareRuntimeFolder();
    // openlog may keep the pointer to the name instead of copying it, so the name must outlive
    // every later log call; a string literal does.
    openlog("Vaultkeeper", LOG_PID, LOG_USER);
    // The object needs a name: a nameless temporary would be destroyed at the end of this
    // statement, whereas this one lives until main returns, after the step has ended.
    const core::PooledConnectionsScope connections;
    // The program name is left out, so the mode is the first argument. Without arguments the list
    // is empty, commandWords makes four empty words of it, and the run ends as NotRun.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const vaultkeeper::StepEnd end = vaultkeeper::Main(arguments);
    // Only an unmatched mode is reported on the terminal; a failed step is told here by its exit
    // status alone.
    if (end == vaultkeeper::StepEnd::NotRun)
        std::cerr << "Vaultkeeper: the command line names no step\n" << platform::usageText(help());
    return static_cast<int>(end);
}
