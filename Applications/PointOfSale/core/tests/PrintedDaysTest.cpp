#include <core/rules/PrintedDays.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string padded(const std::string &text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A transaction line under its heading, laid out as the log printing server lays it out: with its
// date, or as an earlier version printed it, without.
std::string transaction(const std::string &code, const std::string &game, const std::string &ticket,
                        const std::string &amount = "", const std::string &date = "12/16/2026")
{
    const std::string heading = date.empty() ? "Term TCode Time       LogId  Game# NumOfGames   Amount Ticket Number"
                                             : "Term TCode Date       Time       LogId  Game# NumOfGames   Amount "
                                               "Ticket Number";
    return heading + "\n\r\r\n" + padded("12", 4) + " " + padded(code, 3) + "   " + (date.empty() ? "" : date + " ") +
           padded("12:00:00", 9) + " " + padded("5", 4) + " " + padded(game, 6) + " " + padded("1", 6) +
           padded(amount, 13) + " " + padded(ticket, 14) + "\n\r\r\n";
}

class PrintedDaysTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("printed-days-" + std::to_string(::getpid()) + "-" +
                                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string folder() const { return m_folder.string() + "/"; }
    void append(long long day, const std::string &text) const
    {
        std::ofstream(core::dayFilePath(folder(), "A1", day), std::ios::binary | std::ios::app) << text;
    }

    std::filesystem::path m_folder;
};

} // namespace

// The highest numbers are read from the day given and the days after it that have a file; what is
// appended to a file after a first reading counts at the next, and a line still being written
// counts once it is whole.
TEST_F(PrintedDaysTest, ReadsTheHighestNumbersOfTheDaysFromTheOneGivenAsTheyGrow)
{
    append(2, transaction("CT", "10", "900", "$2.00")); // an earlier day: not read
    append(3, transaction("CT", "10", "101", "$2.00") + transaction("ST", "", "7") + transaction("CG", "10", ""));
    append(4, transaction("OG", "12", "") + transaction("RT", "11", "150", "$2.00"));

    core::PrintedNumbers numbers = core::printedNumbers(folder(), "A1", 3);
    EXPECT_EQ(numbers.highestTicket, 150);
    EXPECT_EQ(numbers.highestSaved, 7);
    EXPECT_EQ(numbers.highestGame, 10) << "an opening alone is no game played";
    EXPECT_EQ(numbers.lastDay, 4);

    const std::string later = transaction("NR", "11", "") + transaction("CT", "11", "151", "$2.00");
    append(4, later.substr(0, later.size() - 8));
    EXPECT_EQ(core::printedNumbers(folder(), "A1", 3).highestTicket, 150) << "half a line";
    append(4, later.substr(later.size() - 8));
    numbers = core::printedNumbers(folder(), "A1", 3);
    EXPECT_EQ(numbers.highestTicket, 151);
    EXPECT_EQ(numbers.highestGame, 11);

    EXPECT_EQ(core::printedNumbers(folder(), "A1", 5).lastDay, 4) << "no file from the day on";
}

// A site upgraded in the middle of a day goes on in the day's file begun without dates: the lines of
// either kind are read alike, each with what it printed.
TEST_F(PrintedDaysTest, ReadsADayBegunWithoutDatesAndGoneOnWithThem)
{
    append(3, transaction("CT", "10", "101", "$2.00", "") + transaction("CG", "10", "", "", "") +
                  transaction("RT", "11", "102", "$2.00") + transaction("PT", "10", "99", "($40.00)") +
                  transaction("CG", "11", ""));
    const struct {
        const char *code, *date, *ticket, *game, *amount;
    } expected[] = {
        {"CT", "", "101", "10", "$2.00"},        {"CG", "", "", "10", ""},
        {"RT", "12/16/2026", "102", "11", "$2.00"}, {"PT", "12/16/2026", "99", "10", "($40.00)"},
        {"CG", "12/16/2026", "", "11", ""},
    };
    const std::vector<core::PrintedLine> lines = core::printedLines(core::dayFilePath(folder(), "A1", 3));
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].code, expected[i].code);
        EXPECT_EQ(lines[i].date, expected[i].date);
        EXPECT_EQ(lines[i].time, "12:00:00");
        EXPECT_EQ(lines[i].ticket, expected[i].ticket);
        EXPECT_EQ(lines[i].game, expected[i].game);
        EXPECT_EQ(lines[i].amount, expected[i].amount);
    }
    const core::PrintedNumbers numbers = core::printedNumbers(folder(), "A1", 3);
    EXPECT_EQ(numbers.highestTicket, 102);
    EXPECT_EQ(numbers.highestGame, 11);
}

// The restore command's note marks the lines above it, and a note is no transaction.
TEST_F(PrintedDaysTest, TheRestoreNoteMarksTheLinesAboveIt)
{
    append(3, transaction("CT", "10", "101", "$2.00") + transaction("PT", "10", "99", "($40.00)"));
    core::noteRestore(core::dayFilePath(folder(), "A1", 3), "2026-12-12 13:00:00");
    append(3, transaction("CT", "11", "201", "$2.00"));

    const std::vector<core::PrintedLine> lines = core::printedLines(core::dayFilePath(folder(), "A1", 3));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].beforeRestore);
    EXPECT_TRUE(lines[1].beforeRestore);
    EXPECT_EQ(lines[1].amount, "($40.00)");
    EXPECT_EQ(lines[1].ticket, "99");
    EXPECT_FALSE(lines[2].beforeRestore);
    EXPECT_EQ(lines[2].ticket, "201");
}
