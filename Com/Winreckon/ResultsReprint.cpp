// The results of verified games that the day's transaction file does not hold whole, printed again.
//
// A calculation prints its game's results once it has committed: a host killed in between, or a
// disk that filled up, leaves the game verified and its results out of the day's file. Whoever
// reads the file next (the next calculation, the end of day) compares it with the day's verified
// games and prints each game's block that is missing, marked as a reprint.
#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <core/KenoHome.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace winreckon {

namespace detail {

namespace {

std::string withoutCarriageReturns(const std::string &raw)
{
    std::string text;
    text.reserve(raw.size());
    for (const char c : raw)
        if (c != '\r')
            text += c;
    return text;
}

std::optional<long> gameNumberOf(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

const char *const kReprintNote = "Reprint of the results of game ";

DayFileResults resultsInDayFile(const std::string &path)
{
    DayFileResults found;
    std::map<long, int> totalsWaiting; // games whose totals stand in the file without their VG line yet
    std::optional<long> vgLine;         // the game of the VG line just read, until its notes say what it is
    bool underHeading = false;
    bool notesNext = false;
    const auto endOfBlock = [&](bool reprintMark) {
        // The VG line ends a game's block: the block is whole when the game's totals came before it.
        if (!reprintMark && totalsWaiting[*vgLine] > 0) {
            --totalsWaiting[*vgLine];
            ++found.wholeBlocks[*vgLine];
        }
        vgLine.reset();
        notesNext = false;
    };
    std::ifstream in(path, std::ios::binary);
    for (std::string raw; std::getline(in, raw);) {
        const std::string text = withoutCarriageReturns(raw);
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const std::string_view line = std::string_view(text).substr(first);
        if (vgLine) {
            if (notesNext) {
                endOfBlock(line.rfind(kReprintNote, 0) == 0);
                continue;
            }
            if (line == "Notes") {
                notesNext = true;
                continue;
            }
            endOfBlock(false);
        }
        if (line.rfind("Game Number =", 0) == 0) {
            if (const auto game = gameNumberOf(vb::Trim(std::string(line.substr(13))))) {
                ++totalsWaiting[*game];
                found.highestGame = std::max(found.highestGame, *game);
            }
            continue;
        }
        if (line.rfind("Term TCode", 0) == 0) {
            underHeading = true;
            continue;
        }
        // A transaction line stands right under its heading: terminal, code, time, log id, game.
        if (!underHeading)
            continue;
        underHeading = false;
        if (line.find(" VG ") == std::string_view::npos)
            continue;
        std::istringstream words{std::string(line)};
        std::vector<std::string> fields;
        for (std::string word; fields.size() < 5 && words >> word;)
            fields.push_back(word);
        if (fields.size() < 5 || fields[1] != "VG")
            continue;
        if (const auto game = gameNumberOf(fields[4])) {
            found.highestGame = std::max(found.highestGame, *game);
            vgLine = game;
        }
    }
    if (vgLine)
        endOfBlock(false);
    return found;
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
    const std::string stem = core::siteFolderSetting("TranslogPath", "translog") + vb::Trim(location);
    const detail::DayFileResults present = detail::resultsInDayFile(stem + std::to_string(number) + ".txt");
    // The day's log may still hold the games of a day whose file is closed (a day end whose log was
    // not cleaned): they belong to the files before this one, and the last game of the day before
    // says where this day's games begin.
    const long firstGame =
        number > 0 ? detail::resultsInDayFile(stem + std::to_string(number - 1) + ".txt").highestGame + 1 : 0;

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
            "and trans_type in ('VG', 'EV') and absGameNumber = ? and GameNumber is not null "
            "order by T_stamp_date desc, t_stamp_time desc limit 1",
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
