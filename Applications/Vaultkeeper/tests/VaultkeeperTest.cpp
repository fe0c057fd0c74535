// The command line, the error line and the checks of what arrives from outside, without a database.

#include <Vaultkeeper/ArchiveStep.h>
#include <Vaultkeeper/Vaultkeeper.h>

#include <clock/Clock.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

using vaultkeeper::StepEnd;

TEST(Vaultkeeper, CommandWordsAreCutAtEveryBlank)
{
    using Words = std::vector<std::string>;
    const struct {
        Words arguments;
        Words words;
    } cases[] = {
        {{}, {"", "", "", ""}},
        {{"rem", "/srv/12"}, {"rem", "/srv/12", "", ""}},
        {{"loc", "/srv/12", "12", "2026-12-11", "extra"}, {"loc", "/srv/12", "12", "2026-12-11", "extra"}},
        // A shell hands one argument holding blanks; the old program saw one line and cut it.
        {{"rem2 /srv/12  12"}, {"rem2", "/srv/12", "", "12"}},
        {{" loc", "x"}, {"", "loc", "x", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vaultkeeper::commandWords(c.arguments), c.words);
}

TEST(Vaultkeeper, OnlyAnExactModeWordRunsAStep)
{
    for (const char *mode : {"", "LOC", "Rem", "rem4", "REM2", " rem"})
        EXPECT_EQ(vaultkeeper::Main({mode}), StepEnd::NotRun) << '"' << mode << '"';
}

TEST(Vaultkeeper, ErrorLinesAreWrittenByteForByte)
{
    const auto file = std::filesystem::temp_directory_path() / ("vaultkeeper-error-" + std::to_string(getpid()));
    std::filesystem::remove(file);
    vaultkeeper::log_error(76, "Path not found", file, "remote_archive2", "");
    vaultkeeper::log_error(-2147217900, "refused", file, "remote_archive2", "Deleted keno_child");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "remote_archive2:  76 Path not found \r\n"
                          "remote_archive2: -2147217900 refused Deleted keno_child\r\n");
    std::filesystem::remove(file);
}

TEST(Vaultkeeper, GameLocationsAreCheckedBeforeTheyNameAnything)
{
    const std::vector<std::string> good{"12", "X.", "MAIN", "a_b-c.d", "Z", std::string(30, 'L')};
    for (const auto &location : good)
        EXPECT_EQ(vaultkeeper::checkedLocation(location), location);
    const std::vector<std::string> bad{"", "A B", "12;", "../12", "1/2", ".hidden", "-rf", "12'", std::string(31, 'L')};
    for (const auto &location : bad) {
        try {
            vaultkeeper::checkedLocation(location);
            ADD_FAILURE() << "taken: " << location;
        } catch (const vaultkeeper::StepError &error) {
            EXPECT_EQ(error.number(), 5);
            EXPECT_NE(std::string(error.what()).find('"' + location + '"'), std::string::npos) << error.what();
        }
    }
}

TEST(Vaultkeeper, RecordDatesAreStoredAsIsoText)
{
    const struct {
        const char *text;
        const char *iso;
    } cases[] = {{"2026-12-11", "2026-12-11"},
                 {"12/11/2026", "2026-12-11"},
                 {"1/2/26", "2026-01-02"},
                 {"2/29/2024", "2024-02-29"},
                 {"12/31/99", "1999-12-31"}};
    for (const auto &c : cases)
        EXPECT_EQ(vaultkeeper::checkedRecordDate(c.text), c.iso) << c.text;
    for (const char *bad : {"", "yesterday", "2/30/2026", "2026-13-01", "13/1/2026", "1-2-2026", "2026-12-11';", " 1/2/26",
                            "1/2/130"})
        EXPECT_THROW(vaultkeeper::checkedRecordDate(bad), vaultkeeper::StepError) << bad;
}

// A day end of 2030 announces 1/2/30: a pivot year fixed in the code read it as 1930.
TEST(Vaultkeeper, TwoDigitYearsAreReadNearToday)
{
    const struct {
        int today;
        const char *text;
        const char *iso;
    } cases[] = {{2026, "1/2/30", "2030-01-02"}, {2030, "1/2/30", "2030-01-02"}, {2031, "12/31/29", "2029-12-31"},
                 {2026, "1/2/0030", "2030-01-02"}, {2026, "1/2/030", "2030-01-02"}, {2026, "1/2/7", "2007-01-02"},
                 {2026, "0030-01-02", "2030-01-02"},
                 {2026, "12/31/75", "2075-12-31"}, {2026, "1/1/77", "1977-01-01"},  {2081, "1/1/30", "2130-01-01"},
                 {2099, "12/31/00", "2100-12-31"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.today) + " " + c.text);
        platform::setNowSourceForTests([today = c.today] {
            std::tm local{};
            local.tm_year = today - 1900;
            local.tm_mon = 5;
            local.tm_mday = 15;
            local.tm_hour = 12;
            local.tm_isdst = -1;
            return platform::Clock::from_time_t(std::mktime(&local));
        });
        EXPECT_EQ(vaultkeeper::checkedRecordDate(c.text), c.iso);
    }
    platform::setNowSourceForTests({});
}

} // namespace
