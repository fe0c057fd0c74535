// The check of the day's transaction file for verified games' results blocks: read as the file
// grows, it finds what a reading of the whole file finds, and it reads only what came since.
#include <Winreckon/winreckon_p.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using winreckon::detail::DayFileReading;
using winreckon::detail::DayFileResults;
using winreckon::detail::resultsInDayFile;

// Lines print their date; a day's file begun by an earlier version holds lines without one.
bool g_linesDated = true;

std::string transactionLine(const std::string &code, int game, const std::string &notes = "")
{
    std::string text =
        g_linesDated
            ? "Term TCode Date       Time       LogId  Game# NumOfGames   Amount Ticket Number\r\n   5 " + code +
                  "   12/16/2026  10:00:00"
            : "Term TCode Time       LogId  Game# NumOfGames   Amount Ticket Number\r\n   5 " + code + "    10:00:00";
    text += "    21     " + std::to_string(game) + "      1        $1.00           101\r\n";
    if (!notes.empty())
        text += "Notes\r\n" + notes + "\r\n";
    return text;
}

std::string totals(int game)
{
    return "Game Number =  " + std::to_string(game) + "\r\nHandle =       $12.00\r\n";
}

// A day: sales, game 8's block whole, game 9's totals cut off by a full disk, sales, game 9's block
// reprinted, game 10's block, a block's VG line with notes, a line an older writer left torn.
std::string dayText()
{
    std::string text;
    for (int sale = 0; sale < 3; ++sale)
        text += transactionLine("CT", 8);
    text += "Winners for Game Number  8\r\n" + totals(8) + transactionLine("VG", 8, "Ball Draw RNG.");
    text += "Winners for Game Number  9\r\nGame Num";
    text += "\r\n" + transactionLine("CT", 10) + transactionLine("PT", 9);
    text += transactionLine("VG", 9, "Reprint of the results of game 9, verified at 10:05:00: they were missing.");
    text += totals(9) + transactionLine("VG", 9, "Ball Draw RNG.");
    text += totals(10) + transactionLine("VG", 10);
    text += transactionLine("CT", 11) + "   5 CT    10:0";
    return text;
}

std::string shown(const DayFileResults &results)
{
    std::ostringstream out;
    out << "highest game " << results.highestGame << ", whole blocks:";
    for (const auto &[game, blocks] : results.wholeBlocks)
        out << " " << game << "x" << blocks;
    return out.str();
}

DayFileResults readWhole(const std::string &text)
{
    DayFileReading reading;
    reading.readLines(text);
    return reading.results();
}

class DayFileReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string folder = (fs::temp_directory_path() / "keno-dayfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_folder = folder;
        m_path = (m_folder / "A11.txt").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    void append(const std::string &text) const { std::ofstream(m_path, std::ios::app | std::ios::binary) << text; }

    fs::path m_folder;
    std::string m_path;
};

TEST_F(DayFileReadingTest, TheDaysBlocksAreFoundWholeOrShortAsTheyStand)
{
    const DayFileResults found = readWhole(dayText());
    EXPECT_EQ(found.wholeBlocks, (std::map<long, int>{{8, 1}, {9, 1}, {10, 1}})) << shown(found);
    EXPECT_EQ(found.highestGame, 10); // the highest game whose totals or VG line stand
}

// A site upgraded in the middle of a day goes on in the day's file begun without dates: its lines
// of either kind, and either kind alone, read alike.
TEST_F(DayFileReadingTest, LinesWithAndWithoutTheirDatesReadAlike)
{
    const DayFileResults expected = readWhole(dayText());
    g_linesDated = false;
    const std::string undated = dayText();
    g_linesDated = true;
    EXPECT_EQ(readWhole(undated), expected) << shown(readWhole(undated));
    const std::string upgradedAt = "Winners for Game Number  9";
    const std::string dated = dayText();
    const DayFileResults mixed =
        readWhole(undated.substr(0, undated.find(upgradedAt)) + dated.substr(dated.find(upgradedAt)));
    EXPECT_EQ(mixed, expected) << shown(mixed);
}

// Carriage returns are no part of a line wherever they stand: a day's file without them, with two at
// a line's end or with one inside a line reads as the printed one does.
TEST_F(DayFileReadingTest, CarriageReturnsAnywhereInALineAreLeftOut)
{
    const std::string printed = dayText();
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = printed;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"no carriage returns", replaced("\r\n", "\n")},
        {"two at each line's end", replaced("\r\n", "\r\r\n")},
        {"one inside each line's words", replaced(" VG ", " V\rG ")},
        {"one before each line's first word", replaced("\n", "\n\r")},
    };
    const DayFileResults expected = readWhole(printed);
    for (const auto &variant : cases) {
        const DayFileResults found = readWhole(variant.text);
        EXPECT_EQ(found, expected) << variant.name << ": " << shown(found);
    }
}

// Read once up to every byte of the day, then again once the rest is there: each reading finds what a
// reading of the whole text up to there finds, a VG line parted from its notes and a line cut in two
// among the cuts.
TEST_F(DayFileReadingTest, ReadAgainAsTheFileGrowsItFindsWhatAReadingOfTheWholeFileFinds)
{
    const std::string text = dayText();
    const DayFileResults whole = readWhole(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        fs::remove(m_path);
        append(text.substr(0, cut));
        const DayFileResults before = resultsInDayFile(m_path);
        ASSERT_EQ(before, readWhole(text.substr(0, cut))) << "cut at " << cut << ": " << shown(before);
        append(text.substr(cut));
        const DayFileResults after = resultsInDayFile(m_path);
        ASSERT_EQ(after, whole) << "cut at " << cut << ": " << shown(after);
    }
}

// A file that is not the one read before, or shorter than what was read, is read again whole. (The
// log printer only appends: a call the disk cuts short is cut back to where it began.)
TEST_F(DayFileReadingTest, AFileReplacedOrCutBackIsReadAgainWhole)
{
    const std::string text = dayText();
    append(text);
    ASSERT_EQ(resultsInDayFile(m_path), readWhole(text));

    const std::string other = totals(12) + transactionLine("VG", 12);
    fs::remove(m_path);
    append(other);
    EXPECT_EQ(resultsInDayFile(m_path), readWhole(other)) << "a new file of the same name";

    fs::resize_file(m_path, other.size() - 10);
    EXPECT_EQ(resultsInDayFile(m_path), readWhole(other.substr(0, other.size() - 10))) << "a shorter file";

    fs::remove(m_path);
    EXPECT_EQ(resultsInDayFile(m_path), DayFileResults{}) << "no file";
}

// What this process has read from files so far (bytes).
long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// A day's check costs what was printed since the last check, never the day: 100,000 sale lines stand
// in the file (7 MB), the last check read them, a game's block follows, and the next check reads it.
TEST_F(DayFileReadingTest, ACheckReadsOnlyWhatWasPrintedSinceTheLastCheck)
{
    {
        std::string sales;
        for (int sale = 0; sale < 50000; ++sale)
            sales += transactionLine("CT", 10);
        append(sales);
    }
    ASSERT_EQ(resultsInDayFile(m_path), DayFileResults{});
    const std::string block = "Winners for Game Number  10\r\n" + totals(10) + transactionLine("VG", 10, "Ball Draw RNG.");
    append(block);
    const long long start = bytesRead();
    ASSERT_GE(start, 0) << "/proc/self/io has no rchar";
    const DayFileResults found = resultsInDayFile(m_path);
    const long long read = bytesRead() - start;
    EXPECT_EQ(found.wholeBlocks, (std::map<long, int>{{10, 1}})) << shown(found);
    EXPECT_LT(read, 4096) << "the check read " << read << " bytes for a block of " << block.size();
}

} // namespace
