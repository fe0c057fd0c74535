// The compiled-in engine: template names, the page read back from the PDF, the print job, and the
// end-of-day reports when one of them fails midway.

#include <reports/ConsoleReportPrinting.h>
#include <reports/ReportEngine.h>

#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <spool/Spool.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns everything it wrote to standard output. A pipe that can't be
// opened gives an empty string, and the exit status is dropped, so a command that fails shows up
// as expected text missing in the calling test.
std::string output(const std::string &command)
{
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        // A read of 0 bytes, at end of output or on error, ends the loop. Only the bytes just read
        // are appended, so a short last block brings no stale buffer content with it.
        while (const std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
            text.append(buffer.data(), read);
        pclose(pipe);
    }
    return text;
}

// Sorted because a directory iterator gives entries in no set order, and the callers compare whole
// lists. With the error code, a folder that can't be opened gives an empty list instead of an
// exception.
std::vector<fs::path> filesIn(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ReportTemplates, APathNamesAReportByItsFileNameInAnyCase)
{
    // The backslash has to count as a separator here as well, which std::filesystem doesn't do on
    // Linux.
    EXPECT_EQ(reports::reportForTemplate("c:\\reports\\BigWins.rpt"), "BigWins");
    EXPECT_EQ(reports::reportForTemplate("/srv/reports/bigwins.RPT"), "BigWins");
    // The answer has the spelling of the known report, not that of the path, so BALLFREQUENCY
    // comes back in lower case. An unknown name gives an empty string.
    EXPECT_EQ(reports::reportForTemplate("BALLFREQUENCY.rpt"), "ballfrequency");
    EXPECT_EQ(reports::reportForTemplate("/srv/reports/Nope.rpt"), "");
    reports::KenoReportEngine engine;
    try {
        engine.OpenReport("c:\\reportsdev\\Nope.rpt");
        // Without this, an OpenReport that didn't throw would let the test pass.
        ADD_FAILURE() << "opened";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.description(), "Report template Nope.rpt not found.");
    }
}

// Gives each test its own database with one location, one terminal and one transaction, and a
// default printer whose spool folder exists. The job counts in the tests hold only if that folder
// starts out empty.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(platform::spoolFolder() / "Inkroller");
        platform::setDefaultPrinter("Inkroller");
        db.exec("INSERT INTO keno_game_config (GameLocation, CasinoName) VALUES ('MAIN', 'Silver Star')");
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, TerminalLocation) VALUES (1, 'MAIN', 'North')");
        // Terminal 1 ties this row to the North location above, and its amount of 10 is the $10.00
        // looked for on the printed page.
        db.exec("INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount) VALUES (1, 'CT', 'MAIN', 10)");
    }
    testsupport::TestDatabase db;
};

TEST_F(ReportEngineTest, ARunKeepsOnePdfAndPrintsIt)
{
    reports::KenoReportEngine engine;
    engine.OpenReport("DrawerReportByOverallSatellite.rpt");
    engine.SetParameterText(0, "GameLocation;MAIN;true");
    engine.PrintOut("");

    const fs::path pdf = engine.lastPdf();
    EXPECT_EQ(pdf.parent_path(), db.homeFolder() / "reports");
    // rfind with position 0 matches only at the start, so this is a prefix check; what follows the
    // location in the name is left open.
    EXPECT_EQ(pdf.filename().string().rfind("DrawerReportByOverallSatellite-MAIN-", 0), 0u);
    const std::string text = output("pdftotext -layout '" + pdf.string() + "' -");
    for (const char *expected : {"Silver Star", "Drawer Report By Satellite, All Satellites", "Location: MAIN", "North",
                                 "Write", "$10.00", "Net Handle", "Page 1 of 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    const std::string info = output("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("letter"), std::string::npos) << info;

    const auto jobs = filesIn(platform::spoolFolder() / "Inkroller");
    // Stops the test here on a wrong count, since jobs[0] is read next.
    ASSERT_EQ(jobs.size(), 1u);
    std::ifstream job(jobs[0], std::ios::binary);
    // A PDF file starts with the four bytes %PDF, so this shows that the spooled job is the PDF
    // itself.
    std::string head(4, '\0');
    job.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");

    // Exported under a name of the caller's, rendered once for the print and the copy.
    engine.SetExportFile((db.homeFolder() / "copy.pdf").string());
    engine.ExportPdf();
    EXPECT_TRUE(fs::exists(db.homeFolder() / "copy.pdf"));
    engine.SetParameterText(0, "");
}

TEST_F(ReportEngineTest, ALongReportRunsOverPagesNumberedNofM)
{
    // Each ball gets its own number as its count, ball 7 a count of 7. The 81 rows are more than
    // one page holds, and 81 is also the figure expected in "Last 81 games".
    for (int ball = 1; ball <= 81; ++ball)
        db.exec("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (?, ?)", {ball, ball});
    reports::KenoReportEngine engine;
    engine.OpenReport("ballfrequency.rpt");
    engine.SetExportFile((db.homeFolder() / "frequency.pdf").string());
    engine.ExportPdf();
    const std::string pages = output("pdfinfo '" + (db.homeFolder() / "frequency.pdf").string() + "'");
    // The line end in the pattern pins the whole number: "Pages: 2" matches, "Pages: 20" doesn't.
    EXPECT_TRUE(std::regex_search(pages, std::regex("Pages: +2\n"))) << pages;
    const std::string text = output("pdftotext -layout '" + (db.homeFolder() / "frequency.pdf").string() + "' -");
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(text.find("Last 81 games"), std::string::npos);
}

// An audit line is printed whole however long it is, wrapped in its column, and so is every header
// (a long note once cut the notes and narrowed "Terminal" and "Amount" to a few letters), and the
// casino's name in the title, wrapped when it is longer than the page.
TEST_F(ReportEngineTest, TheExceptionsLogPrintsEveryNoteAndHeaderWhole)
{
    const std::string casino = "The Golden Star Casino, Hotel, Racetrack and Conference Centre of the Northern Shore "
                               "and the Lakes of the Western Hills";
    db.exec("UPDATE keno_game_config SET CasinoName = ?", {casino});
    // A short note, one that must wrap between words, one with punctuation, and one whose long
    // last word offers no space to wrap at.
    const std::vector<std::string> notes = {
        "Min Win Game Manager Approval changed from 1500 to 10.",
        "Casino Name changed from \"The Silver Star Casino and Hotel of the Northern Shore\" to \"The Golden Star "
        "Casino, Hotel and Conference Centre of the Northern Shore\".",
        "Ball Draw Source = Auto Blower (was Manual)",
        "Averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongword.",
    };
    for (const std::string &note : notes)
        db.exec("INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, t_stamp_time, logid, notes) "
                "VALUES (3, 'UC', 'MAIN', '10:00:00', 41, ?)",
                {note});
    reports::KenoReportEngine engine;
    engine.OpenReport("Exceptions.rpt");
    engine.SetParameterText(0, "GameLocation;MAIN;true");
    engine.SetExportFile((db.homeFolder() / "exceptions.pdf").string());
    engine.ExportPdf();
    engine.SetParameterText(0, "");
    const std::string text = output("pdftotext -layout '" + (db.homeFolder() / "exceptions.pdf").string() + "' -");
    // Wrapping puts line breaks and padding inside a note, so whitespace is removed from both
    // sides before the search: "Auto Blower" split over two lines still becomes "AutoBlower". It
    // works only while no other column's text falls between the pieces of a note.
    const auto squeezed = [](std::string s) {
        // isspace is undefined for negative values, which a plain char can hold for the bytes of a
        // non-ASCII character; hence the cast.
        std::erase_if(s, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; });
        return s;
    };
    const std::string page = squeezed(text);
    for (const std::string &expected : notes)
        EXPECT_NE(page.find(squeezed(expected)), std::string::npos) << expected << " in\n" << text;
    EXPECT_NE(page.find(squeezed(casino)), std::string::npos) << casino << " in\n" << text;
    // Headers are looked up in the text as laid out, not squeezed, so one broken over two lines
    // fails.
    for (const char *header : {"Time", "Code", "Terminal", "Log Id", "Ticket", "Game", "Amount", "Notes"})
        EXPECT_NE(text.find(header), std::string::npos) << header << " in\n" << text;
    // An ellipsis anywhere on the page would mean that some text was cut short to fit.
    EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
}

// A query failing in the middle of the six end-of-day reports: one message, the reports before it
// printed and kept, nothing of the rest, and no half-written file under any name.
TEST_F(ReportEngineTest, AFailingEndOfDayReportLeavesTheOnesBeforeItWhole)
{
    // The first report that reads this table comes after two others, which is why two files and
    // two jobs are expected below.
    db.exec("DROP TABLE keno_writer");
    const fs::path translog = db.homeFolder() / "translog";
    fs::create_directories(translog);
    std::vector<std::string> messages;
    reports::ConsoleReportPrinting printing([] { return std::make_unique<reports::KenoReportEngine>(); },
                                            [&](const std::string &text) { messages.push_back(text); });
    // The file names are built from these values: SpotActionReport, then 20261211, a dash, MAIN
    // and 4 give SpotActionReport20261211-MAIN4.pdf.
    printing.PrintEndOfDayReports({"MAIN", "/r/", translog.string() + "/", "Y", "20261211", 4});

    ASSERT_EQ(messages.size(), 1u);
    // Compares the folder's full listing, so a leftover file under any other name fails the test
    // too.
    EXPECT_EQ(filesIn(translog), (std::vector<fs::path>{translog / "DrawerReportByOverallSatellite20261211-MAIN4.pdf",
                                                        translog / "SpotActionReport20261211-MAIN4.pdf"}));
    EXPECT_EQ(filesIn(platform::spoolFolder() / "Inkroller").size(), 2u);
}

// The end of day's PDFs in translog/ and a shift's reports in reports/ are the site group's to read
// and nobody else's, even when the console runs with a umask of 000.
TEST_F(ReportEngineTest, ReportsAreReadableByTheSiteGroupAloneWhateverTheUmask)
{
    const fs::path translog = db.homeFolder() / "translog";
    fs::create_directories(translog);
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 2)");
    // With a umask of 0 the system takes no permission bits away, so a file keeps exactly the mode
    // its writer asked for. The umask belongs to the whole process; the old one is put back before
    // the first assertion, so a failed check can't leave it at 0 for later tests.
    const mode_t saved = ::umask(0);
    reports::ConsoleReportPrinting printing([] { return std::make_unique<reports::KenoReportEngine>(); },
                                            [](const std::string &) {});
    printing.PrintEndOfDayReports({"MAIN", "/r/", translog.string() + "/", "N", "20261211", 4});
    printing.PrintShiftReports({"MAIN", "/r/", translog.string() + "/", "Y", "20261211", 4});
    ::umask(saved);
    std::vector<fs::path> written = filesIn(translog);
    const std::vector<fs::path> shift = filesIn(db.homeFolder() / "reports");
    // If nothing had been written, the loop below would have no file to check and would pass.
    EXPECT_FALSE(written.empty());
    EXPECT_FALSE(shift.empty());
    written.insert(written.end(), shift.begin(), shift.end());
    for (const fs::path &file : written) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // The mask drops the file type and keeps the permission and special bits: a regular file's
        // 0100640 becomes 0640, which is read and write for the owner, read for the group and
        // nothing for others.
        EXPECT_EQ(info.st_mode & 07777, 0640u) << file;
    }
}

} // namespace
