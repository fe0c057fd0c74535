#include "UnsoldLines.h"

#include <core/rules/PrintedDays.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace purgewell::detail {

namespace {

// Rows and lines further apart than this are not one call's. A line's time is the row's, or taken
// a moment after it.
constexpr long kSecondsApart = 5;

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::optional<std::int64_t> wholeNumber(const std::string &text)
{
    std::int64_t number = 0;
    if (text.empty() || std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
        return std::nullopt;
    return number;
}

std::optional<long> secondsOfDay(const std::string &time)
{
    int hours = 0, minutes = 0, seconds = 0;
    char colon1 = 0, colon2 = 0;
    std::istringstream in(vb::Trim(time));
    if (!(in >> hours >> colon1 >> minutes >> colon2 >> seconds) || colon1 != ':' || colon2 != ':')
        return std::nullopt;
    return hours * 3600L + minutes * 60L + seconds;
}

// A row of the day's log as a line is matched with it.
struct LogRow {
    std::string code;
    std::optional<std::int64_t> ticket;
    std::optional<std::int64_t> cents;
    std::optional<std::int64_t> game;
    std::optional<std::int64_t> absGame;
    std::string time;
    bool taken = false;
};

std::optional<std::int64_t> wholeOrNone(const platform::Variant &value)
{
    if (value.isNull())
        return std::nullopt;
    return std::llround(vb::CDbl(value));
}

// The row codes that stand for a line of the code: a verification's row becomes EV when its game
// is edited, and the edit's EV line goes with the edit's own row (EG).
std::vector<std::string> rowCodesFor(const std::string &lineCode)
{
    if (lineCode == "VG")
        return {"VG", "EV"};
    if (lineCode == "EV")
        return {"EG"};
    return {lineCode};
}

// A verification's line stands for its game's row whatever its time (the results, closed by their
// VG line, are printed once the calculation has committed, and printed again when missing); the
// edit's EV line shares the edit's row with its EG line.
bool matchedByGameAlone(const std::string &lineCode)
{
    return lineCode == "VG" || lineCode == "EV";
}

bool sameGame(const LogRow &row, std::int64_t game)
{
    return row.absGame == game || row.game == game;
}

// The seconds of a time of day from midnight, within one day; none when it is unreadable.
std::optional<long> secondOfDay(const std::string &time)
{
    const auto seconds = secondsOfDay(time);
    if (!seconds)
        return std::nullopt;
    return ((*seconds % 86400) + 86400) % 86400;
}

// The day's rows other than sales and replays, found by code and second: a line looks only at the
// rows of its codes within seconds of its own time (a verification's line at the rows of its game),
// so a busy day's file is matched in one pass over its lines, not each line against every row. A
// row's time that cannot be read stands only for a line that prints the same text.
class RowIndex {
public:
    explicit RowIndex(std::vector<LogRow> rows)
        : m_rows(std::move(rows))
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const LogRow &row = m_rows[i];
            if (const auto second = secondOfDay(row.time))
                m_bySecond[{row.code, *second}].push_back(i);
            else
                m_byText[{row.code, row.time}].push_back(i);
            if (row.absGame)
                m_byGame[{row.code, *row.absGame}].push_back(i);
            if (row.game && row.game != row.absGame)
                m_byGame[{row.code, *row.game}].push_back(i);
        }
    }

    // Whether a row of the log at most maxApart seconds from the line stands for it; the nearest
    // such row is taken, of rows as near the first the log returned.
    bool stands(const UnsoldLine &line, long maxApart)
    {
        const std::vector<std::string> codes = rowCodesFor(line.code);
        const auto ticket = wholeNumber(line.ticket);
        const auto game = wholeNumber(line.game);
        const bool byGame = matchedByGameAlone(line.code);
        const auto fits = [&](const LogRow &row) {
            ++m_rowsLookedAt;
            if (row.taken && !byGame)
                return false;
            if (!line.ticket.empty() && row.ticket != ticket)
                return false;
            return line.game.empty() || (game && sameGame(row, *game));
        };
        if (byGame && game) {
            for (const std::string &code : codes)
                if (const auto found = m_byGame.find({code, *game}); found != m_byGame.end())
                    for (const std::size_t i : found->second)
                        if (fits(m_rows[i]))
                            return true;
            return false;
        }
        // The first row of a group that fits, as the log returned them.
        const auto firstFitting = [&](const std::vector<std::size_t> *group, std::optional<std::size_t> &best) {
            if (!group)
                return;
            for (const std::size_t i : *group)
                if (fits(m_rows[i])) {
                    if (!best || i < *best)
                        best = i;
                    return;
                }
        };
        std::optional<std::size_t> nearest;
        const auto second = secondOfDay(line.time);
        if (!second) {
            for (const std::string &code : codes) {
                const auto found = m_byText.find({code, line.time});
                firstFitting(found == m_byText.end() ? nullptr : &found->second, nearest);
            }
        } else {
            for (long apart = 0; apart <= maxApart && !nearest; ++apart)
                for (const long at : {*second - apart, *second + apart}) {
                    for (const std::string &code : codes) {
                        const auto found = m_bySecond.find({code, ((at % 86400) + 86400) % 86400});
                        firstFitting(found == m_bySecond.end() ? nullptr : &found->second, nearest);
                    }
                    if (apart == 0)
                        break; // one second only
                }
        }
        if (!nearest)
            return false;
        m_rows[*nearest].taken = true;
        return true;
    }

    std::size_t rowsLookedAt() const { return m_rowsLookedAt; }

private:
    std::vector<LogRow> m_rows;
    std::map<std::pair<std::string, long>, std::vector<std::size_t>> m_bySecond;
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> m_byText;
    std::map<std::pair<std::string, std::int64_t>, std::vector<std::size_t>> m_byGame;
    std::size_t m_rowsLookedAt = 0;
};

// Whether a row of the day's sales and replays stands for the line: its code and ticket number at
// the amount printed. The row it takes is taken from held.
bool soldInLog(const core::PrintedLine &sale, std::unordered_map<std::int64_t, std::vector<LogRow>> &held)
{
    const auto number = wholeNumber(sale.ticket);
    const auto found = number ? held.find(*number) : held.end();
    if (found == held.end())
        return false;
    auto &candidates = found->second;
    const auto row = std::find_if(candidates.begin(), candidates.end(), [&](const LogRow &r) {
        return r.code == sale.code &&
               endsWith(sale.beforeTicket, vb::FormatCurrency(static_cast<double>(*r.cents) / 100));
    });
    if (row == candidates.end())
        return false;
    candidates.erase(row);
    return true;
}

// The line as the day end names it: a sale's game is not part of its note.
UnsoldLine unsoldLine(const core::PrintedLine &line)
{
    const bool sale = line.code == "CT" || line.code == "RT";
    return {line.code, line.time, line.ticket, sale ? std::string() : line.game, line.beforeRestore};
}

} // namespace

std::vector<UnsoldLine> unsoldLines(core::ADOUtility &ado, const std::string &location, const std::string &dayFile,
                                     MatchWork *work)
{
    const std::vector<core::PrintedLine> printed = core::printedLines(dayFile);
    if (printed.empty())
        return {};

    // The day's log: its sales and replays by ticket number, every other row by itself.
    std::unordered_map<std::int64_t, std::vector<LogRow>> sales;
    std::vector<LogRow> others;
    platform::Recordset rows = ado.OpenClientRecordSet(
        "select Trans_Type, SeqNumber, amount, GameNumber, absGameNumber, t_stamp_time from keno_trans_log "
        "where GameLocation = ?",
        {location});
    for (; !rows.eof(); rows.MoveNext()) {
        LogRow row{vb::Trim(vb::CStr(rows.field(std::size_t{0}))),
                   wholeOrNone(rows.field(std::size_t{1})),
                   std::nullopt,
                   wholeOrNone(rows.field(std::size_t{3})),
                   wholeOrNone(rows.field(std::size_t{4})),
                   vb::Trim(vb::CStr(rows.field(std::size_t{5}))),
                   false};
        if (row.code == "CT" || row.code == "RT") {
            const platform::Variant &amount = rows.field(std::size_t{2});
            if (!row.ticket || amount.isNull())
                continue;
            row.cents = std::llround(vb::CDbl(amount) * 100);
            sales[*row.ticket].push_back(std::move(row));
        } else {
            others.push_back(std::move(row));
        }
    }

    // From the last line back: of a number printed twice, the later line is the sale that stands.
    // The other lines take the rows of their own moment first, then those a moment before them.
    RowIndex index(std::move(others));
    std::vector<bool> stands(printed.size(), false);
    for (const long maxApart : {0L, kSecondsApart})
        for (std::size_t i = printed.size(); i-- > 0;) {
            const core::PrintedLine &line = printed[i];
            const bool sale = line.code == "CT" || line.code == "RT";
            if (stands[i] || (sale && maxApart > 0))
                continue;
            stands[i] = sale ? soldInLog(line, sales) : index.stands(unsoldLine(line), maxApart);
        }
    if (work)
        work->rowsLookedAt = index.rowsLookedAt();
    std::vector<UnsoldLine> unsold;
    for (std::size_t i = 0; i < printed.size(); ++i)
        if (!stands[i])
            unsold.push_back(unsoldLine(printed[i]));
    return unsold;
}

namespace {

// What a line of each code records, as its note names it, and whether a ticket's number or a
// game's follows.
enum class Names { Nothing, Ticket, Game };
struct LineKind {
    const char *code;
    const char *what;
    Names names;
};
constexpr LineKind kLineKinds[] = {
    {"ST", "Saving of", Names::Ticket},
    {"CP", "Copy of", Names::Ticket},
    {"VT", "Void of", Names::Ticket},
    {"QR", "Partial refund of", Names::Ticket},
    {"PT", "Payment of", Names::Ticket},
    {"HP", "Hand pay", Names::Nothing},
    {"HV", "Hand void", Names::Nothing},
    {"CO", "Coupon", Names::Nothing},
    {"CH", "Check", Names::Nothing},
    {"FI", "Fill in", Names::Nothing},
    {"FO", "Fill out", Names::Nothing},
    {"OG", "Opening of", Names::Game},
    {"CG", "Close of", Names::Game},
    {"NR", "Ball drawn in", Names::Game},
    {"EB", "Ball edited in", Names::Game},
    {"VG", "Verification of", Names::Game},
    {"EG", "Edit of", Names::Game},
    {"EV", "Verification undone by the edit of", Names::Game},
    {"NT", "New terminal", Names::Nothing},
    {"UT", "Change of a terminal", Names::Nothing},
    {"NW", "New writer", Names::Nothing},
    {"UW", "Change of a writer", Names::Nothing},
    {"NP", "New pay table", Names::Nothing},
    {"UP", "Change of a pay table", Names::Nothing},
    {"UC", "Change of the configuration", Names::Nothing},
    {"EW", "Wagering enabled", Names::Nothing},
    {"WD", "Wagering disabled", Names::Nothing},
};

} // namespace

std::string unsoldNote(const UnsoldLine &line)
{
    constexpr const char *kLost = " has no row: it was lost by the restore of the site's database from a backup.";
    if (line.lostByRestore && (line.code == "CT" || line.code == "RT"))
        return "Ticket " + line.ticket + " printed at " + line.time + " (" + line.code + ") was " +
               (line.code == "RT" ? "replayed" : "sold") + " and" + kLost;
    if (line.code == "CT" || line.code == "RT") {
        const std::string what = line.code == "RT" ? "replay" : "sale";
        return "Ticket " + line.ticket + " printed at " + line.time + " (" + line.code + ") was not sold: the " + what +
               " was rolled back after its line was printed.";
    }
    std::string what = "Transaction";
    Names names = Names::Nothing;
    for (const LineKind &kind : kLineKinds)
        if (line.code == kind.code) {
            what = kind.what;
            names = kind.names;
        }
    if (names == Names::Ticket)
        what += line.ticket.empty() ? " a ticket" : " ticket " + line.ticket;
    else if (names == Names::Game)
        what += line.game.empty() ? " a game" : " game " + line.game;
    else if (!line.ticket.empty())
        what += " for ticket " + line.ticket;
    if (line.lostByRestore)
        return what + " printed at " + line.time + " (" + line.code + ")" + kLost;
    return what + " printed at " + line.time + " (" + line.code +
           ") did not happen: it was rolled back after its line was printed.";
}

std::vector<std::string> dayFileNotes(const std::string &dayFile, const std::vector<UnsoldLine> &unsold)
{
    std::vector<std::string> notes;
    std::map<std::string, std::vector<std::string>> salesByNumber;
    std::vector<std::string> order;
    for (const core::PrintedLine &line : core::printedLines(dayFile)) {
        if (line.code != "CT" && line.code != "RT")
            continue;
        auto &times = salesByNumber[line.ticket];
        if (times.size() == 1)
            order.push_back(line.ticket);
        times.push_back(line.time);
    }
    for (const std::string &number : order) {
        std::string times;
        for (const std::string &time : salesByNumber[number])
            times += (times.empty() ? "" : ", ") + time;
        notes.push_back("Ticket number " + number + " was printed on more than one ticket, at " + times + ".");
    }
    const auto lost = std::count_if(unsold.begin(), unsold.end(), [](const UnsoldLine &line) { return line.lostByRestore; });
    if (lost > 0)
        notes.push_back("The day's totals do not cover the " + std::to_string(lost) +
                        (lost == 1 ? " line" : " lines") + " lost by the restore of the site's database: settle "
                        "them from this file.");
    return notes;
}

} // namespace purgewell::detail
