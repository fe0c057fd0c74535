// The results of verified games that the day's transaction file does not hold whole, printed again.
//
// A calculation prints its game's results once it has committed: a host killed in between, or a
// disk that filled up, leaves the game verified and its results out of the day's file. Whoever
// reads the file next (the next calculation, the end of day) compares it with the day's verified
// games and prints each game's block that is missing, marked as a reprint. The file is read once
// in a host's life and then only as far as it grew, so the check after each game costs what that
// game printed, never what the day did.
#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <core/KenoHome.h>
#include <core/rules/LocationDayFile.h>
#include <core/rules/StampOffset.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winreckon {

namespace detail {

const char *const kReprintNote = "Reprint of the results of game ";

namespace {

std::optional<long> gameNumberOf(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// How far the reading of one day's file has come: the file read, the end of its last whole line
// read, the bytes just before that end (to know it is still the file that was read), and the reading.
struct DayFileReadSoFar {
    dev_t device = 0;
    ino_t inode = 0;
    off_t end = 0;
    std::string lastBytes;
    DayFileReading reading;
};

// Bytes kept before the end of what was read, to recognise the file again.
constexpr std::size_t kRecognisedBytes = 64;
// Day files remembered at once (a host serves a few locations, each a file a day): past this the
// memory starts again, and the next check of each file reads it whole once.
constexpr std::size_t kFilesRemembered = 32;

std::mutex g_readSoFarMutex;
std::map<std::string, DayFileReadSoFar> g_readSoFar;

bool readAt(int fd, off_t offset, std::size_t count, std::string &into)
{
    into.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, into.data() + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The size of the file at a moment when no log printer is inside a call: a call that the disk cuts
// short is cut back under its lock to where its text began, so every byte before this size stays.
std::optional<struct stat> settledSize(int fd)
{
    while (::flock(fd, LOCK_SH) != 0)
        if (errno != EINTR)
            break; // not lockable here: read what stands
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::flock(fd, LOCK_UN);
    if (!known)
        return std::nullopt;
    return info;
}

} // namespace

void DayFileReading::endOfBlock(bool reprintMark)
{
    // The VG line ends a game's block: the block is whole when the game's totals came before it.
    if (!reprintMark && m_totalsWaiting[*m_vgLine] > 0) {
        --m_totalsWaiting[*m_vgLine];
        ++m_found.wholeBlocks[*m_vgLine];
    }
    m_vgLine.reset();
    m_notesNext = false;
}

void DayFileReading::readLine(std::string_view raw)
{
    // Carriage returns are no part of a line. A printed line has one, at its end, and is read where
    // it stands rather than copied: the check after a game reads every line its sales printed.
    std::string_view text = raw;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    std::string withoutReturns;
    if (text.find('\r') != std::string_view::npos) {
        withoutReturns.reserve(text.size());
        for (const char c : text)
            if (c != '\r')
                withoutReturns += c;
        text = withoutReturns;
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return;
    const std::string_view line = text.substr(first);
    if (m_vgLine) {
        if (m_notesNext) {
            endOfBlock(line.rfind(kReprintNote, 0) == 0);
            return;
        }
        if (line == "Notes") {
            m_notesNext = true;
            return;
        }
        endOfBlock(false);
    }
    if (line.rfind("Game Number =", 0) == 0) {
        if (const auto game = gameNumberOf(vb::Trim(std::string(line.substr(13))))) {
            ++m_totalsWaiting[*game];
            m_found.highestGame = std::max(m_found.highestGame, *game);
        }
        return;
    }
    if (line.rfind("Term TCode", 0) == 0) {
        m_underHeading = true;
        // A day's file begun by an earlier version holds lines without a date.
        m_dated = line.rfind("Term TCode Date", 0) == 0;
        return;
    }
    // A transaction line stands right under its heading: terminal, code, date, time, log id, game.
    if (!m_underHeading)
        return;
    m_underHeading = false;
    if (line.find(" VG ") == std::string_view::npos)
        return;
    const std::size_t gameAt = m_dated ? 5 : 4;
    std::istringstream words{std::string(line)};
    std::vector<std::string> fields;
    for (std::string word; fields.size() <= gameAt && words >> word;)
        fields.push_back(word);
    if (fields.size() <= gameAt || fields[1] != "VG")
        return;
    if (const auto game = gameNumberOf(fields[gameAt])) {
        m_found.highestGame = std::max(m_found.highestGame, *game);
        m_vgLine = game;
    }
}

void DayFileReading::readLines(std::string_view text)
{
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            readLine(text.substr(start));
            return;
        }
        readLine(text.substr(start, end - start));
        start = end + 1;
    }
}

DayFileResults DayFileReading::results() const
{
    // A VG line at the end of what was read ends its block; more lines may yet say it is a reprint's
    // mark, so the reading itself stays where it is.
    if (!m_vgLine)
        return m_found;
    DayFileReading ended = *this;
    ended.endOfBlock(false);
    return ended.m_found;
}

DayFileResults resultsInDayFile(const std::string &path)
{
    // A calculation checks the file after every game: only what was appended since the last check is
    // read, so the check costs what the game printed, not what the day did. A file read for the
    // first time in this process (after a host's start) is read whole once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const std::optional<struct stat> info = settledSize(fd);
    if (!info)
        return {};

    std::lock_guard lock(g_readSoFarMutex);
    auto known = g_readSoFar.find(path);
    if (known != g_readSoFar.end()) {
        // The same file, no shorter than what was read, ending what was read with the same bytes.
        const DayFileReadSoFar &so = known->second;
        std::string lastBytes;
        const off_t from = so.end - static_cast<off_t>(so.lastBytes.size());
        if (so.device != info->st_dev || so.inode != info->st_ino || info->st_size < so.end
            || !readAt(fd, from, so.lastBytes.size(), lastBytes) || lastBytes != so.lastBytes) {
            g_readSoFar.erase(known);
            known = g_readSoFar.end();
        }
    }
    if (known == g_readSoFar.end()) {
        if (g_readSoFar.size() >= kFilesRemembered)
            g_readSoFar.clear();
        known = g_readSoFar.emplace(path, DayFileReadSoFar{info->st_dev, info->st_ino, 0, "", {}}).first;
    }
    DayFileReadSoFar &so = known->second;

    // What came since, in slices; the reading keeps whole lines only, a line still without its end is
    // read again next time.
    constexpr std::size_t kSlice = 1 << 20;
    std::string pending;
    std::string slice;
    off_t at = so.end;
    while (at < info->st_size) {
        const auto count = static_cast<std::size_t>(std::min<off_t>(kSlice, info->st_size - at));
        if (!readAt(fd, at, count, slice))
            break;
        at += static_cast<off_t>(count);
        pending += slice;
        const std::size_t lastEnd = pending.rfind('\n');
        if (lastEnd == std::string::npos)
            continue;
        so.reading.readLines(std::string_view(pending).substr(0, lastEnd + 1));
        so.end += static_cast<off_t>(lastEnd + 1);
        so.lastBytes += pending.substr(lastEnd + 1 - std::min(kRecognisedBytes, lastEnd + 1),
                                       std::min(kRecognisedBytes, lastEnd + 1));
        if (so.lastBytes.size() > kRecognisedBytes)
            so.lastBytes.erase(0, so.lastBytes.size() - kRecognisedBytes);
        pending.erase(0, lastEnd + 1);
    }
    if (pending.empty())
        return so.reading.results();
    DayFileReading withTornLine = so.reading;
    withTornLine.readLines(pending);
    return withTornLine.results();
}

} // namespace detail


long clsWinreckon::reprintMissingResults(const std::string &location, const std::string &inkrolling,
                                         const std::string &server)
{
    // The day's file as the log printing server names it on this host.
    const platform::Recordset config = m_ado.OpenClientRecordSet(
        "select TransLogNum, BallsDrawnPerGame from keno_game_config where GameLocation = ?", {location});
    const long number = config.RecordCount() < 1 || config.field(std::size_t{0}).isNull()
                            ? 0
                            : vb::CLng(config.field(std::size_t{0}));
    const std::int16_t ballsPerGame = config.RecordCount() < 1 || config.field(std::size_t{1}).isNull()
                                          ? 20
                                          : vb::CInt(config.field(std::size_t{1}));
    const std::string folder = core::siteFolderSetting("TranslogPath", "translog");
    const detail::DayFileResults present =
        detail::resultsInDayFile(core::siteLocationDayFile(m_ado, folder, location, number) + ".txt");
    // The day's log may still hold the games of days whose files are closed (a day end whose log was
    // not cleaned): they belong to the files before this one, and the last game of the nearest earlier
    // day that had one says where this day's games begin. A day without a verified game says nothing,
    // and a file that is gone ends the search: every game of the log is then checked.
    long firstGame = 0;
    for (long earlier = number - 1; earlier >= 0; --earlier) {
        const std::string file = core::siteLocationDayFile(m_ado, folder, location, earlier) + ".txt";
        std::error_code ignored;
        if (!std::filesystem::exists(file, ignored))
            break;
        if (const long highest = detail::resultsInDayFile(file).highestGame; highest > 0) {
            firstGame = highest + 1;
            break;
        }
    }

    // Each calculation of a game wrote one VG row (an edit of the draw renames it EV); each printed
    // one block.
    const platform::Recordset games = m_ado.OpenClientRecordSet(
        "select absGameNumber, count(*) from keno_trans_log where GameLocation = ? and trans_type in ('VG', 'EV') "
        "and GameNumber is not null and absGameNumber >= ? group by absGameNumber order by absGameNumber",
        {location, firstGame});
    long reprinted = 0;
    for (const auto &row : games.rows()) {
        const std::int32_t game = vb::CLng(row[0]);
        const auto whole = present.wholeBlocks.find(game);
        if (whole != present.wholeBlocks.end() && whole->second >= vb::CLng(row[1]))
            continue;
        const platform::Recordset vg = m_ado.OpenClientRecordSet(
            "select TerminalNum, logid, notes, t_stamp_time from keno_trans_log where GameLocation = ? "
            "and trans_type in ('VG', 'EV') and absGameNumber = ? and GameNumber is not null order by " +
                core::utcStampSql(m_ado.dialect()) + " desc limit 1",
            {location, static_cast<long>(game)});
        const auto &stamp = vg.rows().at(0);
        platform::Recordset draw = m_ado.OpenClientRecordSet(
            "select BallDrawString from keno_ball_draw where GameLocation = ? and absGameNumber = ? union all "
            "select BallDrawString from keno_ball_draw_hist where GameLocation = ? and absGameNumber = ?",
            {location, static_cast<long>(game), location, static_cast<long>(game)});
        const std::string balls = draw.RecordCount() > 0 ? detail::trimmedText(draw.field(std::size_t{0})) : "";
        const std::int32_t terminal = vb::CLng(stamp[0]);
        const std::string logId = detail::trimmedText(stamp[1]);
        const std::string gameText = vb::CStr(static_cast<long>(game));
        GameResults results = gatherGameResults(location, " " + gameText);
        printGameResults(results, location, inkrolling, " " + gameText, balls, server, ballsPerGame, "",
                         detail::transactionLines(game, "VG", terminal, logId,
                                                  detail::kReprintNote + gameText + ", verified at "
                                                      + detail::trimmedText(stamp[3])
                                                      + ": they were missing from this file."),
                         detail::transactionLines(game, "VG", terminal, logId, detail::trimmedText(stamp[2])));
        ++reprinted;
    }
    return reprinted;
}

std::string clsWinreckon::PrintMissingResults(const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                              const std::string &pstrMTSServer)
{
    try {
        return platform::runInContext(platform::TransactionAttribute::Required, [&] {
                   if (!detail::isLocationText(pstrGameLocation) || !detail::isInkrollingFlag(pstrInkrolling)
                       || !detail::isServerText(pstrMTSServer))
                       throw platform::ComError(codes::BadArgument, "clsWinreckon",
                                                std::string(codes::kFailurePrefix) + "  " + codes::kBadArgumentText);
                   if (m_ado.OpenClientRecordSet("select GameLocation from keno_game_config where GameLocation = ?",
                                                 {pstrGameLocation})
                           .RecordCount()
                       == 0)
                       throw platform::ComError(codes::NoGameConfiguration, "clsWinreckon",
                                                "PopulateGameConfiguration: Could not find the Game Configuration "
                                                " for location " + pstrGameLocation + ".");
                   return platform::Variant(
                       vb::CStr(reprintMissingResults(pstrGameLocation, pstrInkrolling, pstrMTSServer)));
               })
            .text();
    } catch (...) {
        raiseFrom("PrintMissingResults");
    }
}

} // namespace winreckon
