/*
 * Computes where each number of the board stands on a label and writes the marks of a ticket's
 * groups or region into those records. A refresh function builds the grid first, then one of the
 * Populate functions marks it; the layouts afterwards read both from the same array. The marking
 * code is shared by both printer languages through templates, as it touches nothing but Mark.
 * Problems come back as messages instead of stopping the print, so the caller still holds a usable
 * board.
 */
#include "PrintArrays.h"

#include "Layout_p.h"

#include <component/ComError.h>
#include <component/Variant.h>
#include <composition/TicketArrays.h>
#include <vb/Conversions.h>

#include <algorithm>

namespace printing {

namespace {


// Every type other than empty, "N", "P" and "G" counts as a region here, even one that markRegion
// does not know.
bool isRegion(const std::string &specialType)
{
    return !specialType.empty() && specialType != "N" && specialType != "P" && specialType != "G";
}

// The ticket's groups in the original-group string, each row split into its fields as the stations
// have always split them; field 0 is the group's count.
std::vector<std::vector<std::string>> groupRows(const std::string &ogArray, int numberOfBalls, int maxNumsInGroup)
{
    std::vector<std::vector<std::string>> rows;
    const auto pieces = composition::splitLimited(ogArray, '?', numberOfBalls);
    for (const auto &piece : pieces) {
        // The first blank piece ends the list, so groups behind it are ignored.
        if (int(rows.size()) >= numberOfBalls || vb::Trim(piece).empty())
            break;
        // One field more than the numbers allowed, because field 0 holds the count.
        rows.push_back(composition::splitLimited(piece, ';', maxNumsInGroup + 1));
    }
    return rows;
}

template <typename Array>
void markGroups(Array &array, const std::string &specialType, const std::string &ogArray, int maxNumsInGroup)
{
    if (isRegion(specialType)) {
        array.at(0).Mark = specialType;
        return;
    }
    // The arrays have one record more than the board has numbers, so the ball count is derived and
    // needs no parameter.
    const int numberOfBalls = int(array.size()) - 1;
    const auto rows = groupRows(ogArray, numberOfBalls, maxNumsInGroup);
    for (std::size_t g = 0; g < rows.size(); ++g) {
        const std::string label = composition::GetGroupAssignment(int(g));
        // Starts at 1 to pass over the count. For "2;5;12;?" the records at index 4 and 11 receive
        // the label of group 0.
        for (int j = 1; j <= maxNumsInGroup && j < int(rows[g].size()); ++j) {
            std::string field = rows[g][std::size_t(j)];
            if (vb::Trim(field).empty())
                break;
            // A separator left on the field has to go before CInt, which would reject it as a type
            // mismatch.
            if (field.ends_with(';'))
                field.pop_back();
            const int number = vb::CInt(platform::Variant(field));
            // The upper bound equals the array's size, so the unchecked index below stays inside
            // it.
            if (number < 1 || number > numberOfBalls + 1)
                throw platform::ComError(detail::kSubscriptOutOfRange, "frmWriter", "Subscript out of range");
            array[std::size_t(number - 1)].Mark = label;
        }
    }
}

// True for the numbers a region plays, on the 8 x 10 board whatever the ball count.
bool inRegion(char region, int number)
{
    // Zero-based column on rows of ten: number 45 gives 4, the last column of the left half, and
    // 46 gives 5, the first of the right.
    const int column = (number - 1) % 10;
    switch (region) {
    case 'B': return number >= 41;
    case 'T': return number <= 40;
    case 'E': return number <= 10 || number >= 71 || number % 10 == 1 || number % 10 == 0;
    case 'L': return column <= 4;
    case 'R': return column >= 5;
    }
    return false;
}

template <typename Array>
Messages markRegion(Array &array, const std::string &specialType)
{
    // The length test comes first, so an empty type never reaches specialType[0]. On this return
    // the array is untouched.
    if (specialType.size() != 1 || std::string_view("BTELR").find(specialType[0]) == std::string_view::npos)
        return {"Not aware of select ticket type " + specialType + ".  Contact the Gaming Manager."};
    for (int number = 1; number <= 80 && number <= int(array.size()); ++number) {
        if (inRegion(specialType[0], number))
            array[std::size_t(number - 1)].Mark = specialType;
    }
    return {};
}

template <typename Array>
Messages trapped(const char *procedure, Array &array, const std::string &specialType, const std::string &ogArray,
                 int maxNumsInGroup)
{
    // Marking is not undone on an error. Only ComError is turned into a message; an empty list
    // means that every field was accepted.
    try {
        markGroups(array, specialType, ogArray, maxNumsInGroup);
    } catch (const platform::ComError &e) {
        return {trappedMessage(e.number(), procedure, e.description())};
    }
    return {};
}

// The DPL grids: numbers visited from the highest down, a new row of ten every tenth number and the
// gap between the halves after number 40.
DataMaxArray dataMaxGrid(int numberOfBalls, int boxRow, int textRow, int boxColumn0, int textColumn0)
{
    DataMaxArray array(std::size_t(numberOfBalls + 1));
    for (int n = numberOfBalls; n >= 1; --n) {
        // Steps left from the last column: 0 for 80, 5 for 75 and 9 for 71. With a first box
        // column of 340, number 71 stands at 340 - 35 * 9 = 25.
        const int k = (10 - n % 10) % 10;
        // The rows are running totals, so the loop must go downwards. The start value lies one row
        // below the first full ten: with 267, number 80 gets 314, 50 gets 455 and 40 gets 455 + 47
        // + 20 = 522.
        if (n % 10 == 0) {
            boxRow += 47;
            textRow += 47;
        }
        if (n == 40) {
            boxRow += 20;
            textRow += 20;
        }
        auto &record = array[std::size_t(n - 1)];
        record.BoxColumn = boxColumn0 - 35 * k;
        record.TextColumn = textColumn0 - 35 * k;
        record.BoxRow = boxRow;
        record.TextRow = textRow;
    }
    return array;
}

} // namespace

EltronArray refresh_EltronArray(int numberOfBalls)
{
    EltronArray array(std::size_t(numberOfBalls + 1));
    for (int i = 0; i < numberOfBalls; ++i) {
        auto &record = array[std::size_t(i)];
        record.BoxLeft = 70 * (i % 10);
        record.BoxRight = record.BoxLeft + 70;
        record.LineWidth = 1;
        // The lower half starts one box height below the upper one: the casino name stands there.
        record.BoxTop = 90 * (i / 10) + (i < 40 ? 30 : 120);
        record.BoxBottom = record.BoxTop + 90;
    }
    return array;
}

DataMaxArray refresh_DataMaxArray(int numberOfBalls)
{
    return dataMaxGrid(numberOfBalls, 267, 288, 340, 345);
}

DataMaxArray refresh_DataMaxArraySpecial(int numberOfBalls)
{
    // The same grid moved 45 rows down and 20 columns left of the ticket's.
    return dataMaxGrid(numberOfBalls, 222, 243, 320, 325);
}

Messages PopulateEltronArray(EltronArray &array, const std::string &specialType, const std::string &ogArray,
                             int maxNumsInGroup)
{
    return trapped("PopulateEltronArray", array, specialType, ogArray, maxNumsInGroup);
}

Messages PopulateDataMaxArray(DataMaxArray &array, const std::string &specialType, const std::string &ogArray,
                              int maxNumsInGroup)
{
    return trapped("PopulateDataMaxArray", array, specialType, ogArray, maxNumsInGroup);
}

Messages PopulateEltronArraySpecial(EltronArray &array, const std::string &specialType)
{
    return markRegion(array, specialType);
}

Messages PopulateDataMaxArraySpecial(DataMaxArray &array, const std::string &specialType)
{
    return markRegion(array, specialType);
}

std::vector<int> groupNumbers(const std::string &ogArray, int group)
{
    std::vector<int> numbers;
    const auto rows = composition::splitLimited(ogArray, '?');
    // A group that does not exist gives an empty list, not an error.
    if (group < 0 || group >= int(rows.size()))
        return numbers;
    const auto fields = composition::splitLimited(rows[std::size_t(group)], ';');
    for (std::size_t j = 1; j < fields.size(); ++j) {
        if (vb::Trim(fields[j]).empty())
            break;
        // Val reads text that is not a number as 0, whereas the marking code raises an error for
        // it.
        numbers.push_back(int(vb::Val(fields[j])));
    }
    return numbers;
}

int lastGroupIndex(const std::string &ogArray)
{
    int count = 0;
    for (const auto &row : composition::splitLimited(ogArray, '?')) {
        // Stops at the first blank row as groupRows does, so a trailing "?" adds no group.
        if (vb::Trim(row).empty())
            break;
        ++count;
    }
    return count - 1;
}

} // namespace printing
