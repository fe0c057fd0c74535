/*
 * Checks the arrays that hold a position and a mark for each number of the 80-number board, and
 * two small helpers for label text. A refresh function lays out an empty grid, and a Populate
 * function then writes marks into it, either from a group string or from a region letter. Populate
 * functions return their problems as messages and keep the marks written before the problem.
 * Number n sits at index n - 1 in all the arrays, and one spare record follows number 80.
 */
#include <printing/PrintArrays.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace printing {
namespace {

// Returns board numbers, not indexes, hence the + 1. The parameter is a template, so the Eltron
// and both DataMax arrays can be passed.
std::vector<int> marked(const auto &array, const std::string &mark)
{
    std::vector<int> numbers;
    for (std::size_t k = 0; k < array.size(); ++k) {
        if (array[k].Mark == mark)
            numbers.push_back(int(k) + 1);
    }
    return numbers;
}

TEST(PrintArrays, GridsPlaceTheBoardWithTheGapBetweenTheHalves)
{
    const auto eltron = refresh_EltronArray(80);
    const auto ticket = refresh_DataMaxArray(80);
    const auto receipt = refresh_DataMaxArraySpecial(80);
    // Boxes are 70 wide and 90 high, ten to a row, starting at top 30. Number 40 in the fourth row
    // has top 30 + 3 x 90 = 300; number 41 would follow at 390 but stands at 480, because the gap
    // between the halves adds another 90.
    const struct { int number, left, top, right, bottom; } boxes[] = {
        {1, 0, 30, 70, 120}, {10, 630, 30, 700, 120}, {40, 630, 300, 700, 390},
        {41, 0, 480, 70, 570}, {80, 630, 750, 700, 840}};
    for (const auto &c : boxes) {
        SCOPED_TRACE(c.number);
        const auto &r = eltron[std::size_t(c.number - 1)];
        EXPECT_EQ((std::vector{r.BoxLeft, r.BoxTop, r.LineWidth, r.BoxRight, r.BoxBottom}),
                  (std::vector{c.left, c.top, 1, c.right, c.bottom}));
    }
    // Here BoxRow falls as the numbers rise, by 47 a row: 663 for number 1, 663 - 3 x 47 = 522 for
    // number 40. The gap adds 20, so number 41 is at 522 - 67 = 455. Columns are 35 apart, from 25
    // to 340.
    const struct { int number, boxRow, boxColumn; } dataMax[] = {{1, 663, 25}, {80, 314, 340}, {40, 522, 340},
                                                                  {41, 455, 25}, {71, 314, 25}};
    for (const auto &c : dataMax) {
        SCOPED_TRACE(c.number);
        const auto &r = ticket[std::size_t(c.number - 1)];
        EXPECT_EQ((std::vector{r.BoxRow, r.BoxColumn, r.TextRow, r.TextColumn}),
                  (std::vector{c.boxRow, c.boxColumn, c.boxRow + 21, c.boxColumn + 5}));
    }
    // The receipt uses the ticket's grid moved by 45 in the row and 20 in the column: 663 becomes
    // 618 and 25 becomes 5.
    EXPECT_EQ(receipt[0].BoxRow, 618);
    EXPECT_EQ(receipt[0].BoxColumn, 5);
    EXPECT_EQ(receipt[79].BoxRow, 269);
    EXPECT_EQ(receipt[79].BoxColumn, 320);
    EXPECT_EQ(receipt[39].BoxRow - receipt[40].BoxRow, 67);
    // The record after the last number stays empty.
    EXPECT_EQ(eltron.size(), 81u);
    EXPECT_EQ(eltron[80].BoxRight, 0);
    EXPECT_EQ(ticket[80].BoxRow, 0);
}

TEST(PrintArrays, GroupMarksFollowTheOriginalGroupString)
{
    const struct {
        const char *what;
        std::string specialType;
        // Groups are lettered in order, and a later group overwrites an earlier mark: in
        // "2;7;8;?1;9;?2;7;10;?" number 7 is first A and ends as C. A blank first row ends the
        // reading, so the 5 in the row after it gets no mark.
        std::string ogArray;
        int maxNumsInGroup;
        std::vector<std::pair<int, std::string>> expected; // every mark written
        // The number 82 is out of range because the array has 81 records, the spare one included.
        // In both failing cases number 4 keeps the A it got before the bad field.
        const char *message;
    } cases[] = {
        {"empty string", "", "", 15, {}, nullptr},
        {"first row blank", "", " ?1;5;?", 15, {}, nullptr},
        {"a number in A and C carries C", "N", "2;7;8;?1;9;?2;7;10;?", 15,
         {{7, "C"}, {8, "A"}, {9, "B"}, {10, "C"}}, nullptr},
        {"a full row marks its last number", "", "3;1;2;3;?", 3, {{1, "A"}, {2, "A"}, {3, "A"}}, nullptr},
        {"region ticket marks number 1 only", "T", "5;3;17;25;44;80;?", 15, {{1, "T"}}, nullptr},
        {"a field that is no number", "", "2;4;x;?", 15, {{4, "A"}}, " 13 PopulateEltronArray: Type mismatch"},
        {"a number off the board", "", "2;4;82;?", 15, {{4, "A"}},
         " 9 PopulateEltronArray: Subscript out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh grid for each case, since marks from the previous string would otherwise remain.
        auto array = refresh_EltronArray(80);
        const Messages messages = PopulateEltronArray(array, c.specialType, c.ogArray, c.maxNumsInGroup);
        EXPECT_EQ(messages, c.message ? Messages{c.message} : Messages{});
        std::vector<std::pair<int, std::string>> marks;
        for (std::size_t k = 0; k < array.size(); ++k) {
            if (!array[k].Mark.empty())
                marks.emplace_back(int(k) + 1, array[k].Mark);
        }
        EXPECT_EQ(marks, c.expected);
    }
    // The DataMax array takes the same marks, under its own name in a message.
    auto dataMax = refresh_DataMaxArray(80);
    EXPECT_EQ(PopulateDataMaxArray(dataMax, "", "2;4;x;?", 15),
              Messages{" 13 PopulateDataMaxArray: Type mismatch"});
    EXPECT_EQ(marked(dataMax, "A"), std::vector<int>{4});
}

TEST(PrintArrays, RegionMarksCoverTheirPartOfTheBoard)
{
    std::vector<int> left, right, edgeCorners;
    // The last digit decides the half: 45 gives 44 % 10 = 4 and is left, 46 gives 5 and is right.
    for (int n = 1; n <= 80; ++n)
        ((n - 1) % 10 < 5 ? left : right).push_back(n);
    // The edge has 32 numbers: ten in the top row, ten in the bottom row and two in each of the
    // six rows between. For L and R the full lists together with the count fix the whole set.
    const struct { const char *type; std::size_t count; std::vector<int> some; std::vector<int> none; } cases[] = {
        {"B", 40, {41, 80}, {40}},
        {"T", 40, {1, 40}, {41}},
        {"E", 32, {1, 10, 11, 20, 61, 70, 71, 80}, {12, 19, 45}},
        {"L", 40, left, right},
        {"R", 40, right, left},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        auto array = refresh_DataMaxArraySpecial(80);
        EXPECT_TRUE(PopulateDataMaxArraySpecial(array, c.type).empty());
        const auto numbers = marked(array, c.type);
        EXPECT_EQ(numbers.size(), c.count);
        for (const int n : c.some)
            EXPECT_TRUE(std::count(numbers.begin(), numbers.end(), n)) << n;
        for (const int n : c.none)
            EXPECT_FALSE(std::count(numbers.begin(), numbers.end(), n)) << n;
    }
    // A letter that names no region is answered with a message, not an exception, and leaves the
    // grid unmarked.
    for (const char *type : {"G", "P", ""}) {
        auto array = refresh_EltronArray(80);
        EXPECT_EQ(PopulateEltronArraySpecial(array, type),
                  Messages{"Not aware of select ticket type " + std::string(type) + ".  Contact the Gaming Manager."});
        EXPECT_TRUE(std::all_of(array.begin(), array.end(), [](const auto &r) { return r.Mark.empty(); }));
    }
}

// Only exactly "E" is an Eltron printer; a text from the database or a person cannot end a field.
TEST(LabelJob, LanguageAndFieldData)
{
    EXPECT_EQ(languageOf("E"), Language::EPL2);
    for (const char *other : {"D", "", " E", "e", "E "})
        EXPECT_EQ(languageOf(other), Language::DPL) << "[" << other << "]";
    // Each quote or control character turns into one blank, so the length stays the same: the
    // quote, carriage return and line feed after Lucky become three blanks. The apostrophe is
    // kept.
    EXPECT_EQ(sanitize("Joe's \"Lucky\"\r\nKeno\x02!"), "Joe's  Lucky   Keno !");
}

} // namespace
} // namespace printing
