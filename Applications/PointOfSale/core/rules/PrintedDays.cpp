#include "PrintedDays.h"

#include "LocationFiles.h"

#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace core {

namespace {

// Where the fields after the time begin, counted from the time's end: the log id (4 wide), the game
// (6), the number of games (6), the amount (13) and the ticket number last.
constexpr std::size_t kGameFrom = 6;
constexpr std::size_t kGameWidth = 6;
constexpr std::size_t kAmountFrom = 19;
constexpr std::size_t kAmountWidth = 13;
constexpr std::size_t kTicketFrom = 33;

bool isDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string withoutCarriageReturns(const std::string &raw)
{
    std::string text = raw;
    std::erase(text, '\r');
    return text;
}

std::string field(const std::string &text, std::size_t from, std::size_t width)
{
    return text.size() <= from ? std::string() : vb::Trim(text.substr(from, width));
}

// The digits of the field at [from, from + width) of text; empty when it holds anything else.
std::string numberField(const std::string &text, std::size_t from, std::size_t width)
{
    const std::string value = field(text, from, width);
    return isDigits(value) ? value : std::string();
}

// Reads a day's file line by line: only the line right under a heading is a transaction (a note
// below a line may say anything).
class LineReader {
public:
    // The transaction the line is, if it is one.
    std::optional<PrintedLine> read(const std::string &raw)
    {
        const std::string full = withoutCarriageReturns(raw);
        const std::string text = vb::Trim(full);
        if (text.empty())
            return std::nullopt;
        if (text.rfind("Term TCode", 0) == 0) {
            m_underHeading = true;
            // Lines print their date before their time; a day's file begun by an earlier version
            // holds lines without one.
            m_dated = text.rfind("Term TCode Date", 0) == 0;
            return std::nullopt;
        }
        if (!m_underHeading)
            return std::nullopt;
        m_underHeading = false;
        std::istringstream words(text);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        const std::size_t timeAt = m_dated ? 3 : 2;
        if (fields.size() <= timeAt || fields[1] == "ED")
            return std::nullopt;
        const std::string &code = fields[1];
        const std::string &time = fields[timeAt];
        const std::size_t codeAt = full.find(code);
        const std::size_t dateEnd =
            m_dated ? full.find(fields[2], codeAt + code.size()) + fields[2].size() : codeAt + code.size();
        const std::string afterTime = full.substr(full.find(time, dateEnd) + time.size());
        PrintedLine line{code,
                         m_dated ? fields[2] : std::string(),
                         time,
                         "",
                         numberField(afterTime, kGameFrom, kGameWidth),
                         field(afterTime, kAmountFrom, kAmountWidth),
                         "",
                         false,
                         "",
                         fields[0],
                         numberField(afterTime, 0, kGameFrom)};
        if (code == "CT" || code == "RT") {
            // A sale's number may be wider than its column: it is the line's last word.
            if (fields.size() < 4 || !isDigits(fields.back()))
                return std::nullopt;
            line.ticket = fields.back();
            line.beforeTicket = text.substr(0, text.find_last_not_of(' ', text.rfind(' ')) + 1);
        } else {
            line.ticket = numberField(afterTime, kTicketFrom, std::string::npos);
        }
        return line;
    }

private:
    bool m_underHeading = false;
    bool m_dated = false;
};

std::int64_t numberOf(const std::string &digits)
{
    std::int64_t number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

// The lines of a game that was closed: an opening's line alone (OG) may be a close's that was rolled
// back, and that game was never played.
bool namesPlayedGame(const std::string &code)
{
    for (const char *gameCode : {"CG", "NR", "EB", "VG", "EG", "EV"})
        if (code == gameCode)
            return true;
    return false;
}

void count(const PrintedLine &line, PrintedNumbers &numbers)
{
    if ((line.code == "CT" || line.code == "RT") && !line.ticket.empty())
        numbers.highestTicket = std::max(numbers.highestTicket, numberOf(line.ticket));
    else if (line.code == "ST" && !line.ticket.empty())
        numbers.highestSaved = std::max(numbers.highestSaved, numberOf(line.ticket));
    else if (namesPlayedGame(line.code) && !line.game.empty())
        numbers.highestGame = std::max(numbers.highestGame, numberOf(line.game));
}

// What was read of one file so far: its lines are only ever appended.
struct FileRead {
    std::uintmax_t offset = 0; // after the last whole line read
    LineReader reader;
    PrintedNumbers numbers;
};

// The numbers of one file, reading what was appended since the last call. A file shorter than what
// was read of it was made anew: it is read again from its start.
PrintedNumbers numbersOfFile(const std::string &path)
{
    static std::mutex mutex;
    static std::map<std::string, FileRead> files;
    std::lock_guard lock(mutex);
    FileRead &read = files[path];
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return {};
    if (size < read.offset)
        read = FileRead{};
    if (size == read.offset)
        return read.numbers;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read.offset));
    for (std::string raw; std::getline(in, raw);) {
        if (in.eof())
            break; // a line still being written is read whole next time
        read.offset += raw.size() + 1;
        if (const auto line = read.reader.read(raw))
            count(*line, read.numbers);
    }
    return read.numbers;
}

} // namespace

std::vector<PrintedLine> printedLines(const std::string &dayFile)
{
    std::vector<PrintedLine> lines;
    std::ifstream in(dayFile, std::ios::binary);
    LineReader reader;
    std::size_t restoredBelow = 0;
    // A line's notes stand under their own caption right below it.
    enum class Notes { None, Caption, Text } notes = Notes::None;
    for (std::string raw; std::getline(in, raw);) {
        const std::string text = vb::Trim(withoutCarriageReturns(raw));
        if (text.empty())
            continue; // each item of the file ends in an empty line of its own
        if (notes == Notes::Caption && text == "Notes") {
            notes = Notes::Text;
            continue;
        }
        if (notes == Notes::Text && !lines.empty()) {
            notes = Notes::None;
            lines.back().notes = text;
            continue;
        }
        notes = Notes::None;
        if (raw.rfind(kRestoreNote, 0) == 0) {
            restoredBelow = lines.size();
        } else if (auto line = reader.read(raw)) {
            lines.push_back(std::move(*line));
            notes = Notes::Caption;
        }
    }
    for (std::size_t i = 0; i < restoredBelow; ++i)
        lines[i].beforeRestore = true;
    return lines;
}

void noteRestore(const std::string &dayFile, const std::string &moment)
{
    if (!std::filesystem::exists(dayFile))
        return;
    std::ofstream out(dayFile, std::ios::binary | std::ios::app);
    out << "\r\n" << kRestoreNote << ", at " << moment
        << ": the lines above that the database has no row of were lost with it.\r\n";
    if (!out.flush())
        throw std::runtime_error("the restore could not be noted in " + dayFile);
}

std::string dayFilePath(const std::string &translogFolder, std::string_view location, long long day)
{
    return locationDayFile(translogFolder, location, day, [] { return std::vector<std::string>{}; }) + ".txt";
}

PrintedNumbers printedNumbers(const std::string &translogFolder, const std::string &location, long long fromDay)
{
    PrintedNumbers all;
    all.lastDay = fromDay - 1;
    for (long long day = fromDay;; ++day) {
        const std::string path = dayFilePath(translogFolder, location, day);
        if (!std::filesystem::exists(path)) {
            if (day == fromDay)
                continue;
            break;
        }
        const PrintedNumbers file = numbersOfFile(path);
        all.highestTicket = std::max(all.highestTicket, file.highestTicket);
        all.highestSaved = std::max(all.highestSaved, file.highestSaved);
        all.highestGame = std::max(all.highestGame, file.highestGame);
        all.lastDay = day;
    }
    return all;
}

} // namespace core
