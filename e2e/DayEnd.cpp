#include "DayEnd.h"

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/KenoCodes.h>
#include <core/rules/ServerLogOn.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <vb/Conversions.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace e2e {

namespace {

namespace fs = std::filesystem;

// The log-on's purpose that opens the game manager console.
constexpr std::int16_t kConsoleLogOn = 5;

// One value of the site's database, "" for no row or Null.
std::string siteValue(const std::string &select, const platform::VariantList &params)
{
    core::ADOUtility ado;
    platform::Recordset rows = ado.OpenClientRecordSet(select, params);
    if (rows.eof() || rows.field(std::size_t(0)).isNull())
        return "";
    return vb::Trim(vb::CStr(rows.field(std::size_t(0))));
}

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A day-end call's answer as the console takes it: "0" done, anything else stops the day end there.
std::string call(platform::ComObject &server, const std::string &member, const platform::VariantList &args)
{
    try {
        const std::string answer = vb::Trim(server.call(member, args).text());
        return answer == "0" ? "" : member + " answered " + answer;
    } catch (const platform::ComError &error) {
        return member + " raised " + std::to_string(error.number()) + " " + error.description();
    }
}

// Runs a program, waits for it and answers its exit status (-1 when it could not start or did not
// end by itself).
int runAndWait(const std::string &program, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string endTheDay(const std::string &hostName, const fs::path &siteFolder, const DayEndCaller &given)
{
    DayEndCaller caller = given;
    std::string dateOfRecord;
    bool offSite = false;
    try {
        if (caller.terminal.empty())
            caller.terminal = siteValue("SELECT min(TerminalNum) FROM keno_terminal_config WHERE GameLocation = ? "
                                        "AND TerminalType = 'M'",
                                        {caller.location});
        if (caller.managerLogId.empty())
            caller.managerLogId = siteValue("SELECT LogId FROM keno_writer WHERE GameLocation = ? AND Active = 'A' "
                                            "ORDER BY SecurityLevel DESC, LogId LIMIT 1",
                                            {caller.location});
        // The console reads the date of record before it starts, from the day's first closed game.
        dateOfRecord = siteValue("SELECT min(T_stamp_date) FROM keno_trans_log WHERE GameLocation = ? "
                                 "AND Trans_Type = 'CG'",
                                 {caller.location});
        offSite = siteValue("SELECT OffSiteArchive FROM keno_game_config WHERE GameLocation = ?",
                            {caller.location}) == "Y";
    } catch (const platform::ComError &error) {
        return "the site's database: " + std::to_string(error.number()) + " " + error.description();
    }
    if (caller.terminal.empty() || caller.managerLogId.empty())
        return "no master station or manager at " + caller.location;
    if (dateOfRecord.empty())
        return "no closed game in the day at " + caller.location + ": the day end needs one";

    std::shared_ptr<platform::ComObject> purgewell;
    try {
        purgewell = platform::CreateObjectChecked("Purgewell.clsPurgewell", hostName);
    } catch (const platform::ComError &error) {
        return "Purgewell.clsPurgewell on " + hostName + ": " + std::to_string(error.number()) + " " +
               error.description();
    }
    // A day end over a long log outlasts a station's ordinary call time-out; the console allows it.
    purgewell->setCallTimeout(std::chrono::minutes(5));

    const std::string &location = caller.location;
    // The manager opens the console at the station: the host takes the day end's calls only under a
    // manager whose password it checked there.
    try {
        const core::LogOnAnswer console = core::logOnAtServer(hostName, caller.managerLogId, caller.managerPassword,
                                                              location, kConsoleLogOn, caller.terminal);
        if (console.level < core::kLevelGameManager || console.row != "0")
            return "the game manager console's log-on of " + caller.managerLogId + " answered level " +
                   std::to_string(console.level) + ", row " + console.row;
    } catch (const platform::ComError &error) {
        return "the game manager console's log-on raised " + std::to_string(error.number()) + " " +
               error.description();
    }
    const auto consoleSteps = [&]() -> std::string {
        if (std::string failed = call(*purgewell, "EndOfDay",
                                      {caller.terminal, caller.managerLogId, std::string(), std::string("N"), location});
            !failed.empty())
            return failed;
        if (!caller.emptyTheLog)
            return std::string();
        if (offSite) {
            if (std::string failed = call(*purgewell, "V2_CleanTickets", {location}); !failed.empty())
                return failed;
        }
        try {
            // The console logs the location's people out before the log is emptied, so the log-outs
            // are the day's, and the host takes no writer's call after the day end.
            const std::string loggedOut =
                core::dayEndLogOffAtServer(hostName, caller.managerLogId, location, caller.terminal);
            if (loggedOut != "0")
                return "the log-out before CleanTrans answered " + loggedOut;
        } catch (const platform::ComError &error) {
            return "the log-out before CleanTrans raised " + std::to_string(error.number()) + " " + error.description();
        }
        return call(*purgewell, "CleanTrans", {caller.terminal, caller.managerLogId, std::string(), location});
    };
    std::string failed = consoleSteps();
    try {
        // The manager closes the console, and the host's grant ends with it.
        core::managerLogOffAtServer(hostName);
    } catch (const platform::ComError &error) {
        failed += (failed.empty() ? "" : "; ") + std::string("closing the console raised ") +
                  std::to_string(error.number()) + " " + error.description();
    }
    if (!failed.empty())
        return failed;
    if (!offSite || !caller.emptyTheLog)
        return "";

    // Nothing in the system starts the transfer program: the site's archive job runs its site step
    // once the day is closed out, on the archive folder the day end's script filled.
    const fs::path errorFile = siteFolder / "debug" / "error.txt";
    const std::string errorsBefore = readText(errorFile);
    // The job makes the day's zip file first, which the site step measures.
    std::ofstream(siteFolder / "archive" / (location + ".zip"), std::ios::trunc) << "day " << dateOfRecord << "\n";
    const int status = runAndWait(VAULTKEEPER_PATH, {"loc", (siteFolder / "archive").string(), location, dateOfRecord});
    if (status != 0) {
        const std::string errors = readText(errorFile);
        return "Vaultkeeper loc ended with " + std::to_string(status) + ": " +
               (errors.size() > errorsBefore.size() ? errors.substr(errorsBefore.size()) : std::string("no error line"));
    }
    return "";
}

std::string archiveOffSite(const fs::path &siteFolder, const std::string &location)
{
    try {
        core::ADOUtility ado;
        if (ado.ExecuteSQL("UPDATE keno_game_config SET OffSiteArchive = 'Y', DaysBeforeArchive = 0 WHERE GameLocation = ?",
                           {location}))
            return "keno_game_config: " + ado.LastErrorDescription();

        // The day end starts it with the date of record and the location once the log is closed out;
        // a real site's copies the archive off to its archive server.
        const fs::path script = siteFolder / "archive" / "archive.bat";
        std::ofstream(script, std::ios::trunc) << "#!/bin/sh\nexit 0\n";
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);

        const fs::path logDatabase = siteFolder / "dsn" / "ARCHIVE.db";
        const fs::path dsn = siteFolder / "dsn" / "ARCHIVE.DSN";
        std::ofstream(dsn, std::ios::trunc) << "[ODBC]\nDriver=SQLite3\nDatabase=" << logDatabase.string()
                                            << "\nTimeout=10000\n";
        const auto connection = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + dsn.string()));
        std::stringstream schema(readText(fs::path(KENO_DATABASE_DIR) / "sqlite" / "archive-log.sql"));
        std::string statement;
        for (std::string line; std::getline(schema, line);) {
            if (line.rfind("--", 0) == 0)
                continue;
            statement += line + "\n";
            if (line.find(';') != std::string::npos) {
                connection->execute(statement);
                statement.clear();
            }
        }
    } catch (const std::exception &error) {
        return std::string("the archive's set-up: ") + error.what();
    }
    return "";
}

} // namespace e2e
