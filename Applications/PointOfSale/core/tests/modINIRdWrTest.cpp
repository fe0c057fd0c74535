/*
 * Runs the ini reading and writing functions of core against a real file in a temporary folder.
 * The reading tests compare two views of one value: ReadIniString, which answers "Unknown" when it
 * finds nothing, and ReadIniValue, which gives the caller's default instead. The writing tests
 * compare the file's whole bytes, so a lost line or a changed line end shows. One test alternates
 * writes, time stamps and reads, and there the order of the steps is what is being tested.
 */
#include <core/modINIRdWr.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own, but no ini file: until a test writes one, it works on a
// missing file.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/ini-test-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        m_file = (m_folder / "BallBoard.ini").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next read. It truncates the existing file rather than replacing it, which keeps the inode.
    void write(const std::string &content) { std::ofstream(m_file, std::ios::binary) << content; }
    std::string content() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_folder;
    std::string m_file;
};

TEST_F(IniFile, ReadsKeysTheWayWindowsReadsThem)
{
    const std::string lines[] = {
        "; site settings",
        "[General]",
        ";TerminalNum=99",
        "TerminalNum = 12 ",
        "\tDebugPath=\t/var/lib/keno/debug/\t",
        "Title=\"  Keno Hall  \"",
        "Single='x'",
        "Half=\"open",
        "Expr=a=b",
        "Empty=",
        "Flag=Unknown",
        "Padded=  Unknown  ",
        "Spaced=two words",
        "[ other ]",
        "TerminalNum=34",
        "[GENERAL]",
        "Late=1",
    };
    // The string column is ReadIniString's answer, the value column ReadIniValue's. They differ
    // for Title, where quotes protect the outer spaces from the first but the second trims them,
    // and wherever the first gives "Unknown", even when the file holds that very word.
    const struct { const char *section; const char *key; const char *string; const char *value; } cases[] = {
        {"General", "TerminalNum", "12", "12"},
        {"general", "TERMINALNUM", "12", "12"},
        {"General", "DebugPath", "/var/lib/keno/debug/", "/var/lib/keno/debug/"},
        {"General", "Title", "  Keno Hall  ", "Keno Hall"},
        {"General", "Single", "x", "x"},
        {"General", "Half", "\"open", "\"open"},
        {"General", "Expr", "a=b", "a=b"},
        {"General", "Spaced", "two words", "two words"},
        {"General", "Empty", "Unknown", "dflt"},
        {"General", "Flag", "Unknown", "dflt"},
        {"General", "Padded", "Unknown", "dflt"},
        {"General", "Missing", "Unknown", "dflt"},
        {"General", ";TerminalNum", "Unknown", "dflt"},
        {"Other", "TerminalNum", "34", "34"},
        {"Nowhere", "TerminalNum", "Unknown", "dflt"},
        {"General", "Late", "Unknown", "dflt"},   // only the first section of a name is read
    };
    for (const char *lineEnd : {"\r\n", "\n"}) {
        std::string text;
        for (const auto &line : lines)
            text += line + lineEnd;
        write(text);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.section) + "/" + c.key + (lineEnd[0] == '\r' ? " CRLF" : " LF"));
            EXPECT_EQ(core::ReadIniString(m_file, c.section, c.key), c.string);
            EXPECT_EQ(core::ReadIniValue(m_file, c.section, c.key, "dflt"), c.value);
        }
    }
}

TEST_F(IniFile, CutsLongValuesAndToleratesAMissingFile)
{
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "Unknown");
    EXPECT_EQ(core::ReadIniValue(m_file, "General", "Key", "7"), "7");
    // The value is 256 characters long and comes back as its first 254, without "bc". The byte
    // order mark in front must not hide the section header.
    write("\xEF\xBB\xBF[General]\nKey=" + std::string(254, 'a') + "bc\n");
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), std::string(254, 'a'));
}

// What a file held is kept between reads; each of these changes must show at the next read.
TEST_F(IniFile, ReadsTheFileAgainOnceItChanges)
{
    // Sets only the modification time; UTIME_OMIT leaves the access time alone. A failed ASSERT
    // leaves this lambda, not the test.
    const auto stamp = [&](long secondsFromNow) {
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + secondsFromNow, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_file.c_str(), times, 0), 0);
    };
    write("[General]\nKey=1\n");
    // A minute-old file counts as settled, so the next read may keep its content and the rewrite
    // below has something to outdate.
    stamp(-60);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "1");

    write("[General]\nKey=2\n");   // the same size, in place: only its time tells
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "2");

    // A file that may still be changing (its time recent, or ahead of the clock) is not kept: a
    // second change within the file system's tick could leave size, time and inode as they were.
    write("[General]\nKey=3\n");
    stamp(3600);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "3");
    write("[General]\nKey=4\n");
    stamp(3600);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "4");

    // Settled again, so that the read before WriteIniValue can keep "4".
    stamp(-120);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "4");
    core::WriteIniValue(m_file, "General", "Key", "5");   // a new file moved over the old one
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "5");
    stamp(-180);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "5");
    fs::remove(m_file);
    EXPECT_EQ(core::ReadIniString(m_file, "General", "Key"), "Unknown");
}

TEST_F(IniFile, WritesOneKeyAndKeepsEveryOtherLine)
{
    write("; site\r\n[General]\r\nPort=2700\r\nDebug=N\r\n\r\n[Printers]\r\nTicket=TicketPrinter\r\n");
    // Names match without regard to case, but the line takes the caller's spelling: Debug=N
    // becomes DEBUG=Y.
    core::WriteIniValue(m_file, "general", "DEBUG", "Y");
    // A new key goes after the section's last entry, ahead of the blank line before [Printers].
    core::WriteIniValue(m_file, "General", "LinkCipherKey", "4711");
    core::WriteIniValue(m_file, "Relay", "Port", "2701");
    EXPECT_EQ(content(), "; site\r\n[General]\r\nPort=2700\r\nDEBUG=Y\r\nLinkCipherKey=4711\r\n\r\n"
                         "[Printers]\r\nTicket=TicketPrinter\r\n[Relay]\r\nPort=2701\r\n");
    EXPECT_EQ(core::ReadIniValue(m_file, "General", "Debug", ""), "Y");

    fs::remove(m_file);
    core::WriteIniValue(m_file, "General", "TerminalNum", "3");
    EXPECT_EQ(content(), "[General]\r\nTerminalNum=3\r\n");
    // A file with bare line feeds keeps them, while the new file above got CRLF.
    write("[General]\nA=1\n");
    core::WriteIniValue(m_file, "General", "B", "2");
    EXPECT_EQ(content(), "[General]\nA=1\nB=2\n");
}

// BallBoard.ini holds the site key: a written file keeps the access rights it had, and a new one is
// its owner's alone, whatever the umask.
TEST_F(IniFile, AWrittenFileKeepsItsAccessRightsWhateverTheUmask)
{
    const auto modeOf = [this] {
        struct stat info {};
        EXPECT_EQ(::stat(m_file.c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    // With a umask of 0 nothing is masked off, so the 0600 below can only come from the writing
    // itself.
    const mode_t saved = ::umask(0);
    core::WriteIniValue(m_file, "General", "TerminalNum", "3");
    EXPECT_EQ(modeOf(), 0600u);
    ::chmod(m_file.c_str(), 0640);
    core::WriteIniValue(m_file, "Components", "SiteKey", "ab12");
    ::umask(saved);
    EXPECT_EQ(modeOf(), 0640u);
    EXPECT_EQ(content(), "[General]\r\nTerminalNum=3\r\n[Components]\r\nSiteKey=ab12\r\n");
}

TEST_F(IniFile, RefusesAWriteThatWouldAddOrBreakLines)
{
    write("[General]\r\nA=1\r\n");
    // Written as given, the first value would add an Admin line, and key "A=B" would read back as
    // key A with value "B=1".
    const struct { const char *section; const char *key; const char *value; } cases[] = {
        {"General", "A", "1\r\nAdmin=Y"}, {"General", "A\nB", "1"}, {"Gen]eral", "A", "1"},
        {"General", "A=B", "1"},          {"", "A", "1"},          {"General", "", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        try {
            core::WriteIniValue(m_file, c.section, c.key, c.value);
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError &e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    EXPECT_EQ(content(), "[General]\r\nA=1\r\n");
}

} // namespace
