/*
 * Keeps a writer's log-out as a small text file until the database has it, so that an ending
 * program leaves a record for the next start. writeLogOutOrOwe saves the file, tries the log-out
 * and removes the file on success, while oweLogOut only saves it. writeOwedLogOuts later walks the
 * folder, asks the database whether each account is still logged in at its terminal, and writes or
 * drops the entry accordingly. The files are the only state the two ends share, so the field order
 * in keepOwed and readOwed must stay the same.
 */
#include "OwedLogOuts.h"

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/KenoHome.h>
#include "ServerLogOn.h"
#include "clsExceptions.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <spool/SiteFile.h>
#include <vb/Conversions.h>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace core {

namespace {

namespace fs = std::filesystem;

struct OwedLogOut {
    std::string terminalNum;
    std::string logId;
    std::string gameLocation;
    std::string since; // the station's local time when it became owed
    std::string cause;
};

fs::path owedFolder()
{
    return kenoHome() / "owed-log-outs";
}

// One line each: what the file holds never spans lines.
std::string oneLine(std::string text)
{
    // Each break becomes one space, so "a\r\nb" turns into "a", two spaces and "b". A break left
    // in would shift every later field when readOwed reads by line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The name depends on writer and terminal alone, so a second log-out of the same pair lands on the
// same file. Log id " 12" at terminal "3" gives "writer-12-terminal-3". Any other character, a
// slash or dot included, becomes an underscore, which keeps the name a single path component
// without an extension.
fs::path owedFile(const std::string &logId, const std::string &terminalNum)
{
    std::string name = "writer-" + vb::Trim(logId) + "-terminal-" + vb::Trim(terminalNum);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    return owedFolder() / name;
}

// Written and flushed before the log-out is tried: a program ended during the try still owes it.
std::optional<std::string> keepOwed(const OwedLogOut &owed)
{
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(owedFolder(), error);
    if (error)
        return error.message();
    const fs::path file = owedFile(owed.logId, owed.terminalNum);
    const std::string text = oneLine(owed.terminalNum) + "\n" + oneLine(owed.logId) + "\n" +
                             oneLine(owed.gameLocation) + "\n" + owed.since + "\n" + oneLine(owed.cause) + "\n";
    if (const auto failure = platform::writeFileWhole(file.string(), text, 0600))
        return failure->why;
    return std::nullopt;
}

// Takes the five lines in the order keepOwed wrote them. A file that cannot be opened or holds
// fewer lines gives nothing, so a half-filled record is never acted on.
std::optional<OwedLogOut> readOwed(const fs::path &file)
{
    std::ifstream in(file);
    OwedLogOut owed;
    if (std::getline(in, owed.terminalNum) && std::getline(in, owed.logId) && std::getline(in, owed.gameLocation) &&
        std::getline(in, owed.since) && std::getline(in, owed.cause))
        return owed;
    return std::nullopt;
}

// Why the log-out was not written, or nothing when it was. A station of a site with a server has it
// written there, which ends the writer's session with it.
std::optional<std::string> writeLogOut(const OwedLogOut &owed, const std::string &dataSource,
                                       const std::string &serverName)
{
    try {
        std::string code;
        if (!serverName.empty()) {
            code = logOffAtServer(serverName, owed.logId, owed.gameLocation, owed.terminalNum);
        } else {
            clsExceptions events;
            // With an empty data source the events object keeps its own default.
            if (!dataSource.empty())
                events.useDataSource(dataSource);
            code = events.WriteLogout(owed.terminalNum, owed.logId, owed.gameLocation);
        }
        if (code == "0")
            return std::nullopt;
        const std::string message = logOutCodeMessage(code);
        // A code without a message is still reported, so "-9" reads "the log-out answered -9".
        return message.empty() ? "the log-out answered " + code : message;
    } catch (const platform::ComError &error) {
        return vb::Str(error.number()) + " " + error.description();
    }
}

// The station's data source with a busy wait of at most grace: SQLite waits that long for a write
// lock another program holds. A PostgreSQL source is used as it is.
std::string dataSourceWaitingAtMost(std::chrono::milliseconds grace)
{
    const std::string dsn = ADOUtility(Deliverable::drawhall).DSN();
    try {
        // The wait is in milliseconds and at least 1: a grace of 1500 appends ";Timeout=1500", a
        // grace of 0 appends ";Timeout=1".
        if (resolveDataSource(dsn).dialect == Dialect::SQLite)
            return dsn + ";Timeout=" + std::to_string(std::max<long long>(1, grace.count()));
    } catch (const platform::ComError &) {
        // Not readable: the log-out says why when it tries.
    }
    return dsn;
}

// Whether the account is still logged in at that terminal: a log-out that stood after all (the
// program ended between the log-out's commit and the file's removal) has set it to none.
std::optional<bool> stillLoggedIn(const OwedLogOut &owed)
{
    try {
        ADOUtility ado(Deliverable::drawhall);
        platform::Recordset row =
            ado.OpenClientRecordSet("select TerminalNum from keno_writer where LogId = ? and GameLocation = ?",
                                    {vb::Trim(owed.logId).empty() ? platform::Variant() : platform::Variant(vb::Val(owed.logId)),
                                     owed.gameLocation});
        if (row.eof())
            return false;
        const platform::Variant &terminal = row.field(std::size_t(0));
        // Both sides are compared as numbers, so "03" and "3" are the same terminal. A null
        // terminal counts as logged out.
        return !terminal.isNull() && vb::Val(vb::CStr(terminal)) == vb::Val(owed.terminalNum);
    } catch (const platform::ComError &) {
        return std::nullopt;
    }
}

} // namespace

std::string logOutCodeMessage(const std::string &code)
{
    if (code == "-1")
        return "Write to keno_trans_log failed.";
    if (code == "-2")
        return "There are multiple shift records in the keno_shift table.";
    if (code == "-3")
        return "There is no record in the keno_shift table.";
    if (code == "-4")
        return "Update to keno_writer table failed.  Call System Administrator.";
    return {};
}

std::optional<std::string> writeLogOutOrOwe(const std::string &terminalNum, const std::string &logId,
                                             const std::string &gameLocation, std::chrono::milliseconds grace,
                                             const std::string &cause, const std::string &serverName)
{
    const OwedLogOut owed{terminalNum, logId, gameLocation, platform::localDateTimeText(), cause};
    // A failure to save does not stop the log-out from being tried; it only changes the text
    // returned if that is refused too.
    const auto notKept = keepOwed(owed);
    // The bounded wait matters only when this process writes, so the data source is left
    // unresolved when a server does it.
    const auto refused =
        writeLogOut(owed, serverName.empty() ? dataSourceWaitingAtMost(grace) : std::string(), serverName);
    if (!refused) {
        std::error_code ignored;
        // If the removal fails, the leftover file is checked against the database at the next
        // start.
        fs::remove(owedFile(logId, terminalNum), ignored);
        return std::nullopt;
    }
    if (notKept)
        return *refused + "; it could not be kept as owed either (" + *notKept + ")";
    return *refused + "; it is owed and will be written at this station's next start";
}

std::optional<std::string> oweLogOut(const std::string &terminalNum, const std::string &logId,
                                     const std::string &gameLocation, const std::string &cause)
{
    return keepOwed(OwedLogOut{terminalNum, logId, gameLocation, platform::localDateTimeText(), cause});
}

std::vector<std::string> writeOwedLogOuts(const std::string &program, const std::string &serverName)
{
    std::vector<std::string> lines;
    std::error_code error;
    std::vector<fs::path> files;
    // A missing folder sets error and yields no entries, which means nothing is owed. Names from
    // owedFile contain no dot, so skipping ".partial" cannot hide a finished entry.
    for (const auto &entry : fs::directory_iterator(owedFolder(), error))
        if (entry.path().extension() != ".partial")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the reported order repeatable. It goes by
    // text, so writer 10 comes before writer 9.
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        const auto owed = readOwed(file);
        if (!owed) {
            lines.push_back(program + ": the owed log-out " + file.string() + " cannot be read; it is left in place");
            continue;
        }
        const std::string who = "the log-out of writer " + owed->logId + " at terminal " + owed->terminalNum +
                                ", owed since " + owed->since + " (" + owed->cause + ")";
        const auto loggedIn = stillLoggedIn(*owed);
        if (!loggedIn) {
            lines.push_back(program + ": " + who + " is still owed: the database cannot be read");
            continue;
        }
        if (!*loggedIn) {
            fs::remove(file, error);
            lines.push_back(program + ": " + who + " was written before that end after all");
            continue;
        }
        // The empty data source means no shortened wait is added here, unlike at a program's end.
        if (const auto refused = writeLogOut(*owed, {}, serverName)) {
            lines.push_back(program + ": " + who + " is still owed: " + *refused);
            continue;
        }
        // The file goes only after the log-out succeeded; removed earlier, a refusal would lose
        // it.
        fs::remove(file, error);
        lines.push_back(program + ": wrote " + who);
    }
    for (const std::string &line : lines)
        syslog(LOG_WARNING, "%s", line.c_str());
    return lines;
}

} // namespace core
