// The witness's reading of a location's day's files and of the record of committed calls kept
// beside them, and the noting of a call's line for that record.
#include "DayFilesWitness.h"
#include "SiteClock.h"

#include <core/KenoHome.h>
#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>

#include <component/ObjectContext.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace core {

using namespace witness;

namespace {

// The record, beside the location's day's files, of the lines whose call committed: "CT 1234" a
// line, written once the commit returned. Like the files it outlives the database, so a line
// without its row that it names was committed and then lost with the database; one it does not name
// was rolled back, or its host died before the commit (nothing of the call stands). (Not a .txt and
// no "~": nothing that reads the day's files takes it for one.)
std::string committedRecord(const std::string &location)
{
    return translogFolder() + location + ".committed";
}
std::mutex &committedRecordMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Appends a line to the record, which is created private as the site's other files are.
void appendToCommittedRecord(const std::string &record, const std::string &line)
{
    const int fd = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string whole = line + '\n';
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t wrote = ::write(fd, whole.data() + done, whole.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

} // namespace

namespace witness {

std::string translogFolder()
{
    return siteFolderSetting("TranslogPath", "translog");
}

std::vector<DayLine> linesSince(const DayFilesAndDatabase &found)
{
    std::vector<DayLine> lines;
    for (long long day = found.databaseDay; day <= found.printed.lastDay; ++day)
        for (PrintedLine &line : printedLines(dayFilePath(translogFolder(), found.location, day)))
            lines.push_back({day, std::move(line)});
    return lines;
}

bool namesTicketRow(const std::string &code)
{
    for (const char *ticketCode : {"CT", "RT", "ST", "PT", "VT", "QR"})
        if (code == ticketCode)
            return true;
    return false;
}

bool namesGameRow(const std::string &code)
{
    return code == "CG" || code == "VG";
}

std::string committedKey(const PrintedLine &line)
{
    return line.code + ' ' + (namesGameRow(line.code) ? line.game : line.ticket);
}
std::set<std::string> committedLines(const std::string &location)
{
    std::set<std::string> committed;
    std::lock_guard lock(committedRecordMutex());
    std::ifstream in(committedRecord(location), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        committed.insert(line);
    return committed;
}

bool holdsRestoreNote(const std::string &dayFile)
{
    std::ifstream in(dayFile, std::ios::binary);
    for (std::string raw; std::getline(in, raw);)
        if (raw.rfind(kRestoreNote, 0) == 0)
            return true;
    return false;
}

bool dayEnded(const std::string &location, long long day)
{
    std::filesystem::path report = dayFilePath(translogFolder(), location, day);
    report.replace_extension(".pdf");
    return std::filesystem::exists(report);
}

std::vector<std::string> ballsOf(const std::vector<DayLine> &lines, const std::string &game)
{
    std::vector<std::string> balls;
    constexpr std::string_view kBall = "Ball Number = ";
    for (const DayLine &each : lines) {
        const PrintedLine &line = each.line;
        if ((line.code != "NR" && line.code != "EB") || line.game != game)
            continue;
        const std::size_t at = line.notes.find(kBall);
        if (at == std::string::npos)
            continue;
        std::istringstream number(line.notes.substr(at + kBall.size()));
        std::string ball;
        if (number >> ball)
            balls.push_back(ball);
    }
    return balls;
}

std::string rowDate(const PrintedLine &line)
{
    const std::string &date = line.date;
    if (date.size() == 10 && date[2] == '/' && date[5] == '/')
        return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
    return siteStamp().date;
}

std::optional<std::pair<int, std::string>> placedBall(const PrintedLine &line)
{
    constexpr std::string_view kPlace = "Ball Position = ";
    constexpr std::string_view kBall = "Ball Number = ";
    const std::size_t place = line.notes.find(kPlace);
    const std::size_t ball = line.notes.find(kBall);
    if (place == std::string::npos || ball == std::string::npos)
        return std::nullopt;
    int position = 0;
    std::string number;
    std::istringstream(line.notes.substr(place + kPlace.size())) >> position;
    std::istringstream(line.notes.substr(ball + kBall.size())) >> number;
    if (position < 1 || number.empty())
        return std::nullopt;
    return std::pair{position, number};
}

bool printedAfterCommit(const std::string &code)
{
    return code == "VG";
}

std::string lostLineText(const LostLine &lost)
{
    const PrintedLine &line = lost.line;
    std::string what;
    if (line.code == "CT" || line.code == "RT")
        what = "ticket " + line.ticket + (line.code == "RT" ? " replayed" : " sold");
    else if (line.code == "ST")
        what = "saved ticket " + line.ticket;
    else if (line.code == "PT")
        what = "payment of ticket " + line.ticket;
    else if (line.code == "VT" || line.code == "QR")
        what = "void of ticket " + line.ticket;
    else if (line.code == "CG")
        what = "close of game " + line.game;
    else
        what = "verification of game " + line.game;
    return what + " at " + line.time;
}

std::int64_t centsOf(const std::string &amount)
{
    std::int64_t cents = 0;
    int decimals = -1;
    for (const char c : amount) {
        if (c == '.')
            decimals = 0;
        else if (c >= '0' && c <= '9' && decimals < 2) {
            cents = cents * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
        }
    }
    for (int missing = decimals < 0 ? 2 : 2 - decimals; missing > 0; --missing)
        cents *= 10;
    return cents;
}

std::string dollarsOf(std::int64_t cents)
{
    std::string text = std::to_string(cents % 100);
    return "$" + std::to_string(cents / 100) + "." + (text.size() < 2 ? "0" : "") + text;
}

} // namespace witness

std::unique_lock<std::mutex> holdCommittedRecord()
{
    return std::unique_lock(committedRecordMutex());
}

void notePrintedForCommit(const std::string &location, const std::string &code, const std::string &key)
{
    platform::ObjectContext *context = platform::ObjectContext::current();
    if (!context || !context->IsInTransaction() || key.empty() || (!namesTicketRow(code) && !namesGameRow(code)))
        return;
    platform::afterCommit([record = committedRecord(location), line = code + ' ' + key] {
        try {
            std::lock_guard lock(committedRecordMutex());
            appendToCommittedRecord(record, line);
        } catch (...) {
            // The call committed all the same: unrecorded, its line is not found should the
            // database lose it, as before the record was kept.
        }
    });
}

void refuseToPrintForEndedTransaction(const ADOUtility &ado, const char *source)
{
    if (ado.transactionEnded())
        throw platform::ComError(kTransactionEndedBeforePrint, source,
                                 "The database ended the call's transaction before its line was printed (the server "
                                 "was held up past the database's bound on a transaction, or the database went "
                                 "away): nothing of the call was done.");
}

void notePrintedForCommit(const platform::VariantList &printTrans)
{
    // PrintTrans's pstrTransType, pstrGameLocation, pstrGameNumber and pstrTicketNum.
    constexpr std::size_t kCode = 0, kLocation = 4, kGame = 6, kTicket = 8;
    const auto text = [&](std::size_t at) {
        return printTrans.size() <= at || printTrans[at].isNull() ? std::string() : vb::Trim(vb::CStr(printTrans[at]));
    };
    const std::string code = text(kCode);
    notePrintedForCommit(text(kLocation), code, text(namesGameRow(code) ? kGame : kTicket));
}

} // namespace core
