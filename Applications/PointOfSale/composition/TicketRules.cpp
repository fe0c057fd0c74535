#include "TicketRules.h"

#include "Combinations.h"
#include "ZigboCard.h"

#include <array>
#include <charconv>
#include <memory>
#include <mutex>

namespace composition {
namespace {

// The board always has 80 numbers, whatever the location's configuration says.
constexpr int kBoardNumbers = 80;

// Plain digits only: no sign, blank or decimal point, as the roll-ups write whole numbers.
std::optional<int> wholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The fields of a row whose every field is followed by the separator; none when it is not.
std::optional<std::vector<int>> fieldsOf(std::string_view row, char separator)
{
    if (row.empty() || row.back() != separator)
        return std::nullopt;
    std::vector<int> fields;
    for (const auto &piece : splitLimited(row.substr(0, row.size() - 1), separator)) {
        const auto value = wholeNumber(piece);
        if (!value)
            return std::nullopt;
        fields.push_back(*value);
    }
    return fields;
}

// A count followed by that many numbers of the board, none of them already seen.
std::optional<std::vector<int>> countedNumbers(std::string_view row, char separator,
                                               std::array<bool, kBoardNumbers + 1> &seen)
{
    auto fields = fieldsOf(row, separator);
    if (!fields || fields->empty() || (*fields)[0] != int(fields->size()) - 1 || fields->size() < 2)
        return std::nullopt;
    std::vector<int> numbers(fields->begin() + 1, fields->end());
    for (const int number : numbers) {
        if (number < 1 || number > kBoardNumbers || seen[std::size_t(number)])
            return std::nullopt;
        seen[std::size_t(number)] = true;
    }
    return numbers;
}

// The board's combinations for the location's largest group, made once per size: the ticket
// server asks for them at every sale. A size no group can have is made for the one call.
const CombinationsTable &boardCombinations(int maxNumsInGroup, CombinationsTable &oneOff)
{
    static std::mutex mutex;
    static std::array<std::unique_ptr<CombinationsTable>, kBoardNumbers + 1> made;
    if (maxNumsInGroup < 0 || maxNumsInGroup > kBoardNumbers) {
        oneOff = CombinationsTable(kBoardNumbers, maxNumsInGroup);
        return oneOff;
    }
    std::lock_guard lock(mutex);
    auto &table = made[std::size_t(maxNumsInGroup)];
    if (!table)
        table = std::make_unique<CombinationsTable>(kBoardNumbers, maxNumsInGroup);
    return *table;
}

} // namespace

std::optional<std::vector<Group>> ReadGroups(std::string_view ogArray, int maxNumsInGroup)
{
    std::vector<Group> groups;
    if (ogArray.empty())
        return groups;
    if (ogArray.back() != '?')
        return std::nullopt;
    std::array<bool, kBoardNumbers + 1> seen{};
    for (const auto &row : splitLimited(ogArray.substr(0, ogArray.size() - 1), '?')) {
        auto group = countedNumbers(row, ';', seen);
        if (!group || int(group->size()) > maxNumsInGroup || int(groups.size()) == kMaxGroups)
            return std::nullopt;
        groups.push_back(std::move(*group));
    }
    return groups;
}

std::optional<std::vector<int>> ReadWay(std::string_view egRow)
{
    std::array<bool, kBoardNumbers + 1> seen{};
    return countedNumbers(egRow, '|', seen);
}

bool PlayableWays(const std::vector<Group> &groups, bool card, const CompositionConfig &config,
                  ExplodedCombinations &out)
{
    if (card) {
        if (!IsCard(groups))
            return false;
        BuildCardLines(groups, out);
        return true;
    }
    CombinationsTable oneOff;
    ExplodeGroups(groups, boardCombinations(config.maxNumsInGroup, oneOff), config, out);
    return true;
}

} // namespace composition
