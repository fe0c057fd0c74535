/*
 * Gives the members of clsPurgewell their shared groundwork: time stamps from the site's clock,
 * checks on the callers' arguments, the failure log, and the choosing and starting of the PDF
 * converter. The argument checks answer with false or an empty optional and leave the failure code
 * to the caller, while the file and program helpers raise a ComError. No state is kept here
 * between calls; what lasts is in the database and in purgewell.txt. The column lists at the end
 * are plain text for building statements.
 */
#include "purgewell_p.h"

#include "DayReports.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/rules/SiteClock.h>
#include <process/Process.h>
#include <vb/Conversions.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <spool/SiteFile.h>

namespace purgewell::detail {

namespace {

// The site's clock, which stamps every record of the site and never goes back within a game.
std::tm localNow()
{
    const std::time_t seconds = platform::Clock::to_time_t(core::siteNow());
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

} // namespace

Stamp stampNow()
{
    // The site's clock, as every other record of the site: a day end or a switch of wagering after
    // this machine's clock stepped back is stamped after the day's rows, and judged by that clock.
    const core::SiteStamp stamp = core::siteStamp();
    // Month and year are cut from the date by position, so it must stay YYYY-MM-DD: "2007-03-15"
    // gives 3 from offset 5 and 2007 from offset 0.
    return {stamp.date, stamp.time, stamp.dateTime(), std::stoi(stamp.date.substr(5, 2)),
            std::stoi(stamp.date.substr(0, 4)), stamp.offsetMinutes};
}

std::string daysBeforeNow(int days)
{
    std::tm at = localNow();
    // The day may fall to zero or below: 3 March less 5 days gives day -2, and localMakeTime is
    // relied on to carry that back into February.
    at.tm_mday -= days;
    at.tm_isdst = -1; // the same wall-clock time on that day, whatever the daylight-saving shift
    return platform::localDateTimeText(platform::Clock::from_time_t(platform::localMakeTime(at)));
}

std::optional<long long> wholeNumber(const std::string &text)
{
    // Only spaces are trimmed, so a tab or a line break around the digits makes the text no
    // number.
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const char *begin = text.data() + first;
    const char *end = text.data() + last + 1;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The stop check refuses trailing characters, as in "12a" or a "5" followed by a NUL. A run of
    // 300 digits overflows and sets error, and the last two tests hold the value to 32 bits
    // although it is parsed as 64.
    if (error != std::errc() || stop != end || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

// Both reads are bound to the location, so a terminal of another location does not count. The
// writer must also be active, and is looked up only once the terminal is found.
bool isStationAndWriter(core::ADOUtility &ado, const std::string &location, long long terminal, long long logId)
{
    return ado.OpenClientRecordSet("select TerminalNum from keno_terminal_config where GameLocation = ? and TerminalNum = ?",
                                   {location, terminal})
               .RecordCount()
        > 0
        && ado.OpenClientRecordSet("select LogId from keno_writer where GameLocation = ? and LogId = ? and Active = 'A'",
                                   {location, logId})
               .RecordCount()
        > 0;
}

bool isSafeLocationName(const std::string &location)
{
    // Without this an empty name would pass, as the loop below would find nothing to refuse.
    if (location.empty())
        return false;
    // Taken as unsigned char because isalnum is undefined for the negative values a plain char may
    // hold.
    for (const unsigned char c : location)
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    return true;
}

std::string describeStatement(const std::string &statement, const platform::VariantList &params)
{
    if (params.empty())
        return statement;
    std::string text = statement + " (";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0)
            text += ", ";
        const platform::Variant &value = params[i];
        if (value.isNull())
            text += "Null";
        else if (value.type() == platform::Variant::Type::Text)
            text += "'" + value.text() + "'";
        else
            text += vb::CStr(value);
    }
    return text + ")";
}

void writeFailureLogLine(const std::string &debugFolder, bool startsAnew, const std::string &code,
                         const std::string &statementText)
{
    const std::string path = debugFolder + "purgewell.txt";
    platform::prepareSiteFile(path);
    // Binary mode keeps the CR LF written below as it stands on every platform.
    std::ofstream file(path, std::ios::binary | (startsAnew ? std::ios::trunc : std::ios::app));
    if (!file) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
            throw platform::ComError(76, "purgewell.txt", "Path not found");
        throw platform::ComError(75, "purgewell.txt", "Path/File access error");
    }
    file << code << " = " << statementText << "\r\n";
    // Closed before the last check, since buffered text may reach the disk only now and a full
    // disk would show up here.
    file.close();
    if (!file)
        throw platform::ComError(75, "purgewell.txt", "Path/File access error");
}

void checkRunnable(const std::string &path, const std::string &source)
{
    std::error_code ignored;
    // A directory can carry the execute permission too, so the file type is tested as well.
    if (!std::filesystem::is_regular_file(path, ignored) || ::access(path.c_str(), X_OK) != 0)
        throw platform::ComError(53, source, "File not found: " + path);
}

std::string pdfConverter(const std::string &batFolder, const std::string &installed)
{
    const std::string own = batFolder + "ConvertToPDF.bat";
    std::error_code ignored;
    // The link itself is looked at, not its target: a site's own converter that is a broken link
    // is still chosen, and checkRunnable then refuses it instead of the installed one quietly
    // taking over.
    return std::filesystem::exists(std::filesystem::symlink_status(own, ignored)) ? own : installed;
}

void startDetached(const std::string &path, const std::vector<std::string> &arguments, const std::string &source)
{
    if (platform::startDetached(path, arguments).empty())
        throw platform::ComError(53, source, "File not found: " + path);
}

std::string reportNotMadeText(const std::string &converter, const std::vector<std::string> &arguments, int status)
{
    const std::string how = status == -1 ? "could not be started"
                            : status == -2 ? "was ended by a signal"
                                           : "ended with " + std::to_string(status);
    // The command makes the day's PDF alone: run after a later day end, it must not put this day
    // in place of the location's running copy.
    const std::string command = dayReportCommand(converter, arguments.at(0), arguments.at(1));
    // Needs at least two arguments, the second being the report's name; at() throws when there are
    // fewer.
    return "The day is ended, but its report " + arguments.at(1) + " was not made: " + converter + " " + how +
           ".  Once there is room on the disk, run " + command;
}

// The pieces are joined as they stand, so a line that another follows must end in a comma and a
// space.
const char *const kParentColumns =
    "TerminalNum, SeqNumber, GameLocation, Customer, GameNumber, absGameNumber, NumberOfGames, LogId, "
    "TicketType, shift, specialtype, progressive, status, prevstatus, authorized, excisetax, "
    "LastGameCalculated, unclaimed_date, unclaimed_month, unclaimed_year";
const char *const kChildColumns =
    "TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation, ValueOfTicket, "
    "ValueThisGame, RolloverValue, PrevValueOfTicket, PrevRolloverValue, LastGameCalculated, NumbersPosted, "
    "LastBallBonus, ProgressiveImpact, AggregateImpact";
const char *const kOriginalGroupColumns = "TerminalNum, SeqNumber, NumbersPlayed, GameLocation";
const char *const kWaysPlayedColumns = "TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping";

} // namespace purgewell::detail
