#include <Inkroll/clsPrint.h>

#include <core/data/ArgumentText.h>

#include "LogOutput.h"

#include <core/data/Connection.h>
#include <core/rules/DayFileNoted.h>
#include <core/KenoHome.h>
#include <core/rules/LocationDayFile.h>
#include <core/rules/LocationFiles.h>
#include <core/RaisedError.h>
#include <core/rules/SiteClock.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <vb/Conversions.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <stdexcept>

namespace inkroll {

namespace {

constexpr std::size_t kLongestLocation = 20;
constexpr std::size_t kLongestText = 255;
constexpr std::size_t kLongestNotes = 1000;

// Most items carry this line end of their own before the CR LF every item gets, and the printer
// and the stored files have always had both, so readers of old files see the same bytes.
constexpr const char *kItemEnd = "\n\r";
constexpr const char *kLineEnd = "\r\n";

std::string item(const std::string &text)
{
    return text + kLineEnd;
}

std::string itemWithEnd(const std::string &text)
{
    return text + kItemEnd + kLineEnd;
}

std::size_t characterCount(const std::string &text)
{
    std::size_t count = 0;
    for (const unsigned char c : text)
        count += (c & 0xC0) != 0x80; // a UTF-8 continuation byte is no character of its own
    return count;
}

// Right-aligns text in width columns. A wider value is never cut: it pushes the rest of its line
// to the right, so nothing printed is ever lost.
std::string fmt(const std::string &text, std::size_t width)
{
    const std::size_t length = characterCount(text);
    return length < width ? std::string(width - length, ' ') + text : text;
}

std::string currencyOfText(const std::string &text)
{
    return vb::FormatCurrency(vb::CDbl(platform::Variant(text)));
}

std::string currencyOfValue(const platform::Variant &value)
{
    return currencyOfText(vb::CStr(value));
}

// The local date and time as the log has always shown them on this site's stations, with the offset
// in the hour the change back from daylight saving repeats.
std::string dateTimeText()
{
    const platform::TimePoint at = core::siteNow();
    const std::time_t t = platform::Clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text +
           core::repeatedHourMark(platform::localDateTimeText(at), std::optional<int>(core::utcOffsetMinutes(at)));
}

// The date of a line whose time of day its caller read: the day it is printed, but a time read just
// before midnight and printed after it is the day before's, and one read just after midnight on a
// clock a little ahead, printed before it, the day after's. A time that is no "HH:MM:SS" (a
// twelve-hour one) takes the day it is printed.
std::string lineDateText(const std::string &time)
{
    const std::time_t printed = platform::Clock::to_time_t(core::siteNow());
    std::tm day{};
    ::localtime_r(&printed, &day);
    int hour = 0;
    int minute = 0;
    int second = 0;
    char rest = 0;
    if (std::sscanf(vb::Trim(time).c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &rest) == 3 && hour < 24 &&
        minute < 60 && second < 60) {
        constexpr long kDay = 86400;
        constexpr long kNearMidnight = 3600;
        const long apart =
            (hour * 3600L + minute * 60L + second) - (day.tm_hour * 3600L + day.tm_min * 60L + day.tm_sec);
        const int days = apart > kDay / 2 ? -1 : apart < -(kDay - kNearMidnight) ? 1 : 0;
        if (days != 0) {
            day.tm_mday += days;
            day.tm_hour = 12; // clear of any change of daylight saving
            day.tm_isdst = -1;
            platform::localMakeTime(day);
        }
    }
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%Y", &day);
    return text;
}

// Splits a ball-draw string at commas into at most limit parts, the last keeping the rest of the
// text; -1 gives every part, an empty text none.
std::vector<std::string> splitBalls(const std::string &text, long limit)
{
    if (limit < -1)
        throw platform::ComError(5, "Split", "Invalid procedure call or argument");
    std::vector<std::string> parts;
    if (text.empty() || limit == 0)
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos || static_cast<long>(parts.size()) + 1 == limit) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// The rules of the argument table in clsPrint.h. A text that breaks one is refused before anything
// is written: a line break in it would put a line of the caller's making into the day's log.
bool isPrintableText(std::string_view text, std::size_t longest) { return core::isPlainText(text, longest); }

[[noreturn]] void refuseArgument(const char *name)
{
    throw platform::ComError(5, "clsPrint", std::string("Invalid procedure call or argument: ") + name);
}

void checkTexts(std::initializer_list<std::pair<const char *, std::string_view>> texts)
{
    for (const auto &[name, text] : texts)
        if (!isPrintableText(text, std::string_view(name) == "pstrNotes" ? kLongestNotes : kLongestText))
            refuseArgument(name);
}

} // namespace

// Every printed line makes a new server object; the settings file is read again only when it has
// changed (ReadIniString keeps what it read).
clsPrint::clsPrint()
    : m_strDebugPath(core::siteFolderSetting("DebugPath", "debug")),
      m_strTranslogPath(core::siteFolderSetting("TranslogPath", "translog"))
{
}

void clsPrint::raiseFrom(const char *member)
{
    core::RaisedError error = core::currentError();
    m_lngErrNum = error.number;
    m_strErrDesc = std::move(error.description);
    throw platform::ComError(m_lngErrNum, std::string("clsPrint.") + member, m_strErrDesc);
}

// Inkroll reads on a connection of its own, outside the caller's transaction: it must not join the
// caller's work, and on SQLite a second transaction of this thread would wait for the write lock
// its own caller holds until the busy timeout gave up.
platform::Recordset clsPrint::openRecordset(const std::string &statement, const platform::VariantList &params)
{
    core::Connection connection;
    connection.Open(m_ado.DSN());
    return m_ado.OpenClientRecordSet(statement, params, &connection);
}

// Read on every call: the day end moves the location on to the next day's file. It is read as
// committed, on a connection of its own: the day end prints the day's last lines after it has moved
// the number on in its still open transaction, and those lines belong to the day it closes. A
// money call that read the number under the location's lock has noted it (core::DayFileNoted):
// no day end can have moved it since, and the call's ticket is numbered in that day.
long clsPrint::transLogNum(const std::string &location)
{
    if (const std::optional<std::int64_t> noted = core::DayFileNoted::of(location))
        return static_cast<long>(*noted);
    platform::Recordset rs =
        openRecordset("select TransLogNum from keno_game_config where gamelocation = ?", {location});
    // A location without its configuration row has no day's file: a line printed for it would make
    // a file of its own (any text a caller sends, "5" or " A1") that no report or day end reads.
    rs.MoveFirst(); // raises 3021, no current record
    return vb::CLng(rs.field(std::size_t{0}));
}

template <typename Build>
void clsPrint::printCall(const char *member, const std::string &location, const std::string &inkrolling,
                         Build &&build)
{
    try {
        const std::string fileLocation = vb::Trim(location);
        // The location is a caller's text that becomes part of a file name: it must not lead out of
        // the transaction folder, nor be empty or longer than a location's name.
        if (fileLocation.empty() || fileLocation.size() > kLongestLocation || !isPrintableText(location, kLongestText)
            || fileLocation.find('/') != std::string::npos || fileLocation == "." || fileLocation == "..")
            throw platform::ComError(52, "clsPrint", "Bad file name or number");
        // Only "Y" prints; any other word does not, but it is text a station could send.
        if (!isPrintableText(inkrolling, kLongestText))
            refuseArgument("pstrInkrolling");
        const long number = transLogNum(location);
        // The site's locations on a connection of its own, as the number above.
        AppendFile file(core::locationDayFile(m_strTranslogPath, fileLocation, number, [this] {
                            core::Connection connection;
                            connection.Open(m_ado.DSN());
                            return core::siteLocations(m_ado, &connection);
                        })
                        + ".txt");
        const bool toPrinter = inkrolling == "Y";
        const std::string queue = toPrinter ? logPrinterQueue() : std::string();
        // The whole text first: a value that does not convert leaves nothing half-written.
        const std::string text = build();
        file.append(text);
        if (toPrinter)
            printOnLogPrinter(queue, text, std::string("Inkroll ") + member);
    } catch (...) {
        raiseFrom(member);
    }
}

std::string clsPrint::transText(const std::string &pstrTransType, const std::string &pstrTime,
                                const std::string &pstrLogId, const std::string &pstrTerminalNum,
                                const std::string &pstrGameNumber, const std::string &pstrTicketTerminal,
                                const std::string &pstrTicketNum, const std::string &pstrNumberOfGames,
                                const std::string &pstrAmount, const std::string &pstrNotes)
{
    checkTexts({{"pstrTransType", pstrTransType}, {"pstrTime", pstrTime}, {"pstrLogId", pstrLogId},
                {"pstrTerminalNum", pstrTerminalNum}, {"pstrGameNumber", pstrGameNumber},
                {"pstrTicketTerminal", pstrTicketTerminal}, {"pstrTicketNum", pstrTicketNum},
                {"pstrNumberOfGames", pstrNumberOfGames}, {"pstrAmount", pstrAmount}, {"pstrNotes", pstrNotes}});
    // Each line stands under its own heading, so a line read alone still says what it holds.
    // The date stands before the time, so the columns after the time are where readers of the
    // earlier lines without dates find them.
    std::string text = itemWithEnd(std::string("Term TCode") + " Date       " + "Time    " + "   LogId " + " Game# " +
                                   "NumOfGames " + "  Amount " + "Ticket Number");
    const std::string amount = vb::Trim(pstrAmount).empty() ? pstrAmount : currencyOfText(pstrAmount);
    const std::string date = lineDateText(pstrTime);
    // A time of the hour the change back from daylight saving repeats names its run at the line's
    // end, where it moves none of the columns: the run the site's clock lived nearest.
    const std::string reading =
        date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + " " + vb::Trim(pstrTime);
    const std::string mark = core::repeatedHourMark(reading, core::stampOffset(reading));
    // The ticket's terminal is not printed: the sequence number alone names the ticket here.
    text += itemWithEnd(fmt(pstrTerminalNum, 4) + " " + fmt(pstrTransType, 3) + "   " + date + " " +
                        fmt(pstrTime, 9) +
                        " " + fmt(pstrLogId, 4) + " " + fmt(pstrGameNumber, 6) + " " +
                        fmt(pstrNumberOfGames, 6) + fmt(amount, 13) + " " + fmt(pstrTicketNum, 14) + mark);
    if (!vb::Trim(pstrNotes).empty())
        text += itemWithEnd("Notes") + itemWithEnd(pstrNotes);
    return text;
}

std::string clsPrint::PrintTrans(const std::string &pstrTransType, const std::string &pstrTime,
                                 const std::string &pstrLogId, const std::string &pstrTerminalNum,
                                 const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                 const std::string &pstrGameNumber, const std::string &pstrTicketTerminal,
                                 const std::string &pstrTicketNum, const std::string &pstrNumberOfGames,
                                 const std::string &pstrAmount, const std::string &pstrNotes)
{
    printCall("PrintTrans", pstrGameLocation, pstrInkrolling, [&] {
        return transText(pstrTransType, pstrTime, pstrLogId, pstrTerminalNum, pstrGameNumber, pstrTicketTerminal,
                         pstrTicketNum, pstrNumberOfGames, pstrAmount, pstrNotes);
    });
    return "";
}

void clsPrint::PrintWinnersHeading(const std::string &pstrGameNumber, const std::string &pstrGameLocation,
                                   const std::string &pstrInkrolling)
{
    printCall("PrintWinnersHeading", pstrGameLocation, pstrInkrolling, [&] { return winnersHeadingText(pstrGameNumber); });
}

std::string clsPrint::winnersHeadingText(const std::string &pstrGameNumber)
{
    checkTexts({{"pstrGameNumber", pstrGameNumber}});
    return itemWithEnd("Winners for Game Number " + pstrGameNumber);
}

std::string clsPrint::PrintWinners(platform::Recordset poRs, const std::string &pstrGameLocation,
                                   const std::string &pstrInkrolling)
{
    const long last = calclastgame(pstrGameLocation);
    printCall("PrintWinners", pstrGameLocation, pstrInkrolling, [&] { return winnersText(poRs, last); });
    return "";
}

std::string clsPrint::winnersText(platform::Recordset &poRs, long last)
{
    std::string text;
    poRs.MoveFirst();
    do {
        checkTexts({{"poRs", vb::CStr(poRs.field("terminalnum"))}, {"poRs", vb::CStr(poRs.field("seqnumber"))},
                    {"poRs", vb::CStr(poRs.field("tickettype"))}});
        std::string line = fmt(vb::CStr(poRs.field("terminalnum")), 6) + " " +
                           fmt(vb::CStr(poRs.field("seqnumber")), 18) + " " +
                           fmt(currencyOfValue(poRs.field(std::size_t{5})), 18) + " " +
                           fmt(currencyOfValue(poRs.field(std::size_t{6})), 18);
        // A ticket with games still to play after the last closed game is marked, so the
        // cashier knows it is not settled yet: parlays and daily doubles by their type.
        const double lastGameOfTicket =
            vb::CDbl(poRs.field("absgamenumber")) + vb::CDbl(poRs.field("numberofgames")) - 1;
        if (lastGameOfTicket > static_cast<double>(last)) {
            const std::string type = vb::CStr(poRs.field("tickettype"));
            line += (type == "P" || type == "D") ? "   " + type : std::string("   M");
        }
        text += item(line);
        poRs.MoveNext();
    } while (!poRs.eof());
    return text;
}

std::string clsPrint::PrintGameTotals(const std::string &pstrGameNumber, const std::string &pstrHandle,
                                      const std::string &pstrTicketCount, const std::string &pstrPaids,
                                      const std::string &pstrPaidCount, const std::string &pstrVoids,
                                      const std::string &pstrVoidCount, const std::string &pstrNet,
                                      const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                      const std::string &pstrReEvalFlag)
{
    printCall("PrintGameTotals", pstrGameLocation, pstrInkrolling, [&] {
        return gameTotalsText(pstrGameNumber, pstrHandle, pstrTicketCount, pstrPaids, pstrPaidCount, pstrVoids,
                              pstrVoidCount, pstrNet, pstrReEvalFlag);
    });
    return "";
}

std::string clsPrint::gameTotalsText(const std::string &pstrGameNumber, const std::string &pstrHandle,
                                     const std::string &pstrTicketCount, const std::string &pstrPaids,
                                     const std::string &pstrPaidCount, const std::string &pstrVoids,
                                     const std::string &pstrVoidCount, const std::string &pstrNet,
                                     const std::string &pstrReEvalFlag)
{
    checkTexts({{"pstrGameNumber", pstrGameNumber}, {"pstrHandle", pstrHandle}, {"pstrTicketCount", pstrTicketCount},
                {"pstrPaids", pstrPaids}, {"pstrPaidCount", pstrPaidCount}, {"pstrVoids", pstrVoids},
                {"pstrVoidCount", pstrVoidCount}, {"pstrNet", pstrNet}, {"pstrReEvalFlag", pstrReEvalFlag}});
    // A blank total stays blank: it is not the same as a total of zero.
    const auto money = [](const std::string &value) {
        return vb::Trim(value).empty() ? value : currencyOfText(value);
    };
    const struct {
        const char *label;
        std::string value;
    } lines[] = {
        {"Game Number =  ", pstrGameNumber}, {"Handle =       ", money(pstrHandle)},
        {"Ticket Count = ", pstrTicketCount}, {"Paid =         ", money(pstrPaids)},
        {"Paid Count =   ", pstrPaidCount},  {"Void =         ", money(pstrVoids)},
        {"Void Count =   ", pstrVoidCount},  {"Net =          ", money(pstrNet)},
    };
    std::string text;
    if (pstrReEvalFlag == "RE")
        text += itemWithEnd("Re Evaluation following an Edit Ball Draw. ");
    for (const auto &line : lines)
        text += item(line.label + fmt(line.value, 20));
    return text;
}

void clsPrint::PrintBallDraw(const std::string &pstrBallDraw, std::int16_t pintNumOfBallsDrawn,
                             const std::string &pstrGameLocation, const std::string &pstrInkrolling)
{
    const std::string when = dateTimeText();
    printCall("PrintBallDraw", pstrGameLocation, pstrInkrolling,
              [&] { return ballDrawText(pstrBallDraw, pintNumOfBallsDrawn, when); });
}

std::string clsPrint::ballDrawText(const std::string &pstrBallDraw, std::int16_t pintNumOfBallsDrawn,
                                   const std::string &when)
{
    checkTexts({{"pstrBallDraw", pstrBallDraw}});
    if (pintNumOfBallsDrawn < -1 || pintNumOfBallsDrawn > 80)
        refuseArgument("pintNumOfBallsDrawn");
    std::vector<std::string> balls = splitBalls(pstrBallDraw, pintNumOfBallsDrawn);
    const std::string sorted = SelectionSort(balls);
    return itemWithEnd("Ball Draw Order Called " + when) + itemWithEnd(pstrBallDraw) + itemWithEnd("Ball Draw Sorted") +
           itemWithEnd(sorted);
}

void clsPrint::PrintDrawerReport(const std::string &pstrGameLocation, const std::string &pstrInkrolling)
{
    printCall("PrintDrawerReport", pstrGameLocation, pstrInkrolling, [&] { return drawerReportText(pstrGameLocation); });
}

std::string clsPrint::drawerReportText(const std::string &pstrGameLocation)
{
    double handle = 0;
    double paid = 0;
    double voids = 0;
    // Every row the location holds, whatever its day, shift or writer.
    platform::Recordset rs =
        openRecordset("select trans_type, sum(amount) from keno_trans_log where GameLocation = ? "
                      "group by trans_type",
                      {vb::Trim(pstrGameLocation)});
    for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
        const std::string code = vb::CStr(rs.field(std::size_t{0}));
        const platform::Variant &sum = rs.field(std::size_t{1});
        if (sum.isNull()) // a code whose rows carry no amount adds nothing
            continue;
        if (code == "CT" || code == "RT")
            handle += vb::CDbl(sum);
        else if (code == "PT" || code == "HP")
            paid += vb::CDbl(sum);
        else if (code == "VT" || code == "HV" || code == "QR")
            voids += vb::CDbl(sum);
    }
    // Paid and void rows are stored negative, so they reduce the net.
    const double net = paid + handle + voids;
    const auto money = [](double total) { return fmt(currencyOfText(vb::CStr(total)), 10); };
    return itemWithEnd(std::string("    Handle") + "      Paid" + "      Void" + "       Net") +
           itemWithEnd(money(handle) + money(paid) + money(voids) + money(net));
}

std::string clsPrint::PrintResultsBlock(const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                        platform::Recordset poRsLinesBefore, platform::Recordset poRsWinners,
                                        const std::string &pstrGameNumber, const std::string &pstrHandle,
                                        const std::string &pstrTicketCount, const std::string &pstrPaids,
                                        const std::string &pstrPaidCount, const std::string &pstrVoids,
                                        const std::string &pstrVoidCount, const std::string &pstrNet,
                                        const std::string &pstrReEvalFlag, const std::string &pstrBallDraw,
                                        std::int16_t pintNumOfBallsDrawn, platform::Recordset poRsLinesAfter)
{
    const long last = poRsWinners.RecordCount() > 0 ? calclastgame(pstrGameLocation) : 0;
    const std::string when = dateTimeText();
    printCall("PrintResultsBlock", pstrGameLocation, pstrInkrolling, [&] {
        const auto lines = [this](platform::Recordset &rows) {
            std::string text;
            for (const auto &row : rows.rows()) {
                if (row.size() != 6)
                    refuseArgument("poRsLines");
                text += transText(vb::CStr(row[0]), vb::CStr(row[1]), vb::CStr(row[2]), vb::CStr(row[3]),
                                  vb::CStr(row[4]), "", "", "", "", vb::CStr(row[5]));
            }
            return text;
        };
        std::string text = lines(poRsLinesBefore);
        if (poRsWinners.RecordCount() > 0)
            text += winnersHeadingText(pstrGameNumber) + winnersText(poRsWinners, last);
        text += gameTotalsText(pstrGameNumber, pstrHandle, pstrTicketCount, pstrPaids, pstrPaidCount, pstrVoids,
                               pstrVoidCount, pstrNet, pstrReEvalFlag);
        text += ballDrawText(pstrBallDraw, pintNumOfBallsDrawn, when);
        text += drawerReportText(pstrGameLocation);
        return text + lines(poRsLinesAfter);
    });
    return "";
}

// Sorts the balls in place and joins them with ",". Each pass moves the largest remaining ball to
// the end and writes it in the form with the leading blank for a number that is not negative;
// balls already in place keep their own text. The printed sorted line has always looked so.
std::string clsPrint::SelectionSort(std::vector<std::string> &values)
{
    for (std::size_t i = values.size(); i-- > 0;) {
        std::int16_t max = vb::CInt(vb::Val(values[i]));
        std::size_t at = i;
        for (std::size_t j = 0; j <= i; ++j) {
            const double value = vb::Val(values[j]);
            if (value > max) {
                max = vb::CInt(value);
                at = j;
            }
        }
        if (at < i) {
            values[at] = values[i];
            values[i] = vb::Str(static_cast<int>(max));
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i)
        joined += (i ? "," : "") + values[i];
    return joined;
}

// The absolute number of the location's last closed game; 0 when it cannot be found, which marks
// every winner as still playing. Raises nothing: the printout goes on without it.
long clsPrint::calclastgame(const std::string &location)
{
    try {
        platform::Recordset rs = openRecordset(
            "select max(absGameNumber) from keno_ball_draw where gamestatus = 'C' and gamelocation = ?",
            {location});
        if (rs.RecordCount() == 1)
            return vb::CLng(rs.field(std::size_t{0}));
        AppendFile debug(m_strDebugPath + "inkroll.txt");
        debug.append(std::string("problem with function calclastgame - No max(absGameNumber)") + kLineEnd);
    } catch (const platform::ComError &error) {
        writeEventLog(vb::Str(error.number()) + " " + error.description());
    } catch (const std::exception &error) {
        writeEventLog(vb::Str(51) + " " + error.what());
    }
    return 0;
}

void registerInkroll()
{
    platform::registerClass<clsPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
        .member("PrintBallDraw", &clsPrint::PrintBallDraw)
        .member("PrintDrawerReport", &clsPrint::PrintDrawerReport)
        .member("PrintTrans", &clsPrint::PrintTrans, platform::optionalArguments(6))
        .member("PrintWinners", &clsPrint::PrintWinners)
        .member("PrintWinnersHeading", &clsPrint::PrintWinnersHeading)
        .member("PrintGameTotals", &clsPrint::PrintGameTotals, platform::optionalArguments(1))
        .member("PrintResultsBlock", &clsPrint::PrintResultsBlock);
}

} // namespace inkroll
