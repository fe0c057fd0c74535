/*
 * Tests the spool through its public calls, on real folders under a temporary root. The fixture
 * points KENO_SPOOL_DIR at a fresh folder and CUPS_SERVER at a socket that does not exist, so jobs
 * take the folder way. Each test makes its queue folders itself, then checks the results, file
 * names, contents or access rights that come out.
 */
#include <spool/Spool.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Binary, so that line breaks and NUL bytes are compared as written. A file that cannot be opened
// reads as "".
std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sorted because a directory is listed in no set order.
std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Spool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp puts the real name in place of the X's.
        char pattern[] = "/tmp/spool-test-XXXXXX";
        m_root = ::mkdtemp(pattern);
        m_spool = m_root / "spool";
        fs::create_directories(m_spool);
        ::setenv("KENO_SPOOL_DIR", m_spool.c_str(), 1);
        // No CUPS server at this address: a job can never reach a real printer of the machine.
        ::setenv("CUPS_SERVER", (m_root / "no-cups.sock").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_spool;
};

TEST_F(Spool, WritesEachJobWholeInSubmissionOrder)
{
    fs::create_directory(m_spool / "TicketPrinter");
    // The three jobs hold line breaks, nothing at all, and bytes that are not text. The last is
    // given its length 4 because it begins with a NUL, which would otherwise end it at once.
    const std::string jobs[] = {std::string("N\r\nA50,50,0,4,1,1,N,\"1\"\r\nP1\r\n"), std::string(),
                                std::string("\x00\x02\xff\xe9", 4)};
    for (const auto &job : jobs)
        EXPECT_EQ(platform::PrintRaw("TicketPrinter", job, "LoadLabel").status, platform::SpoolStatus::Accepted);

    EXPECT_EQ(namesIn(m_spool / "TicketPrinter"),
              (std::vector<std::string>{"0000000001.prn", "0000000002.prn", "0000000003.prn"}));
    EXPECT_EQ(readFile(m_spool / "TicketPrinter/0000000001.prn"), jobs[0]);
    EXPECT_EQ(readFile(m_spool / "TicketPrinter/0000000002.prn"), jobs[1]);
    EXPECT_EQ(readFile(m_spool / "TicketPrinter/0000000003.prn"), jobs[2]);
}

// A job is as good as the ticket it prints: the printer's group may read it, nobody else, whatever
// the umask of the program that printed it.
TEST_F(Spool, AJobIsReadableByTheSiteGroupAloneWhateverTheUmask)
{
    fs::create_directory(m_spool / "TicketPrinter");
    // With umask 0 nothing is narrowed, so the exact 0640 below must come from the code: mkstemp
    // alone would leave 0600.
    const mode_t saved = ::umask(0);
    const auto result = platform::PrintRaw("TicketPrinter", "N\r\nP1\r\n", "LoadLabel");
    ::umask(saved);
    // The umask belongs to the whole process, so it is put back before this check can leave the
    // test.
    ASSERT_EQ(result.status, platform::SpoolStatus::Accepted);
    struct stat info {};
    ASSERT_EQ(::stat((m_spool / "TicketPrinter/0000000001.prn").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The number follows the highest job present, 41, and not the count of files, which would give
// another name. notes.txt has no job name and is passed over.
TEST_F(Spool, NumbersAJobAfterTheHighestStillWaiting)
{
    fs::create_directory(m_spool / "Inkroller");
    std::ofstream(m_spool / "Inkroller/0000000041.prn") << "old";
    std::ofstream(m_spool / "Inkroller/notes.txt") << "not a job";
    ASSERT_EQ(platform::PrintRaw("Inkroller", "new", "t").status, platform::SpoolStatus::Accepted);
    EXPECT_EQ(readFile(m_spool / "Inkroller/0000000042.prn"), "new");
    EXPECT_EQ(readFile(m_spool / "Inkroller/0000000041.prn"), "old");
}

TEST_F(Spool, RefusesQueuesThatDoNotExistOrLeaveTheSpoolFolder)
{
    // These folders exist, so "../Escaped" and ".hidden" must be refused for their names and not
    // because nothing is there.
    fs::create_directory(m_root / "Escaped");
    fs::create_directory(m_spool / ".hidden");
    for (const char *queue : {"Missing", "", ".", "..", "../Escaped", "x/../../Escaped", ".hidden"}) {
        // Names the queue in a failure message, as the same checks run for each one.
        SCOPED_TRACE(queue);
        EXPECT_FALSE(platform::queueExists(queue));
        const auto result = platform::PrintRaw(queue, "job", "t");
        EXPECT_EQ(result.status, platform::SpoolStatus::NoSuchQueue);
        EXPECT_FALSE(result.message.empty());
    }
    // A refusal must also leave no file behind, not even a temporary one.
    EXPECT_TRUE(fs::is_empty(m_root / "Escaped"));
    EXPECT_TRUE(fs::is_empty(m_spool / ".hidden"));
}

TEST_F(Spool, ReportsAJobThatCannotBeWrittenAsFailed)
{
    // A queue folder where nobody, not even root, can create a file.
    fs::create_directory_symlink("/proc/self", m_spool / "Broken");
    // The link leads to a folder, so the queue exists and the failure must come from writing the
    // job, as Failed and not NoSuchQueue.
    ASSERT_TRUE(platform::queueExists("Broken"));
    const auto result = platform::PrintRaw("Broken", "job", "t");
    EXPECT_EQ(result.status, platform::SpoolStatus::Failed);
    // The folder's path stands in the message, so the queue can be told from it.
    EXPECT_NE(result.message.find("Broken"), std::string::npos);
}

TEST_F(Spool, ListsSpoolQueuesByNameAndSkipsWhatIsNoQueue)
{
    for (const char *name : {"b", "TicketPrinter", "A", ".job-temp"})
        fs::create_directory(m_spool / name);
    // A plain file in the spool folder, which must not be listed as a queue.
    std::ofstream(m_spool / "default-printer") << "A\n";
    std::vector<std::string> names;
    for (const auto &printer : platform::installedPrinters()) {
        names.push_back(printer.name);
        EXPECT_EQ(printer.driver, "spool");
        EXPECT_EQ(printer.port, (m_spool / printer.name).string());
    }
    // Byte order: "A" and "TicketPrinter" come before "b", and ".job-temp" is left out for its
    // dot.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "TicketPrinter", "b"}));
}

TEST_F(Spool, KeepsTheDefaultPrinterAsASiteSetting)
{
    EXPECT_EQ(platform::defaultPrinter(), "");
    platform::setDefaultPrinter("TicketPrinter");
    EXPECT_EQ(readFile(m_spool / "default-printer"), "TicketPrinter\n");
    // The second name must replace the first, not be added to it.
    platform::setDefaultPrinter("Inkroller");
    EXPECT_EQ(platform::defaultPrinter(), "Inkroller");
    platform::setDefaultPrinter("");
    EXPECT_EQ(platform::defaultPrinter(), "");
    EXPECT_THROW(platform::setDefaultPrinter("a\nb"), std::system_error);
    // The cleared setting leaves no file, and neither the writes nor the refused name left a
    // temporary one.
    EXPECT_EQ(namesIn(m_spool), std::vector<std::string>{});
}

} // namespace
