/*
 * Checks that a label reaches a named queue byte for byte, that UTF-8 text turns into Latin-1,
 * that part of a name picks the default printer, and that a printer entry splits into driver and
 * port. The fixture gives each of its tests a fresh temporary folder through environment
 * variables. A directory made in that folder counts as an installed printer, and each label sent
 * to it becomes a numbered file that the test reads back. The conversion and splitting tests work
 * on strings alone and need no fixture.
 */
#include <core/PrinterAPI.h>
#include <core/SetDefaultPrinter.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <spool/Spool.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

class Printers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/printer-test-XXXXXX";
        m_spool = ::mkdtemp(pattern);
        ::setenv("KENO_SPOOL_DIR", m_spool.c_str(), 1);
        // No CUPS server there: only the spool folder's queues are printers in these tests.
        ::setenv("CUPS_SERVER", (m_spool / "no-cups.sock").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_spool); }

    void addQueue(const std::string &name) { fs::create_directory(m_spool / name); }
    // A missing file fails the expectation but still returns an empty string, so that expectation
    // is what tells an empty job from no job at all.
    std::string job(const std::string &queue, const std::string &file = "0000000001.prn") const
    {
        std::ifstream in(m_spool / queue / file, std::ios::binary);
        EXPECT_TRUE(in) << queue << "/" << file;
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_spool;
};

TEST_F(Printers, LabelReachesItsPrinterOneBytePerCharacter)
{
    addQueue("TicketPrinter");
    // The literal is broken before the 5 because a hex escape would otherwise take that digit in.
    // The two bytes of the accented letter become the single byte e9, and the three of the euro
    // sign one question mark.
    EXPECT_EQ(core::sPrintLabel("TicketPrinter", "N\r\nA50,10,0,3,1,1,N,\"Caf\xc3\xa9 \xe2\x82\xac" "5\"\r\nP1\r\n"), "");
    EXPECT_EQ(job("TicketPrinter"), "N\r\nA50,10,0,3,1,1,N,\"Caf\xe9 ?5\"\r\nP1\r\n");
    // An empty label still makes a job and uses up a number, so the next one is 3.
    EXPECT_EQ(core::sPrintLabel("TicketPrinter", ""), "");
    EXPECT_EQ(job("TicketPrinter", "0000000002.prn"), "");
    EXPECT_EQ(core::sPrintLabel("TicketPrinter", 2.5), "");
    EXPECT_EQ(job("TicketPrinter", "0000000003.prn"), "2.5");
}

TEST_F(Printers, LabelFailuresAreRaisedNeverTakenForSuccess)
{
    // The link resolves to a directory, so this queue is found and fails only at writing: error 5
    // becomes 57.
    fs::create_directory_symlink("/proc/self", m_spool / "Broken");   // no file can be made there
    addQueue("TicketPrinter");
    const struct { const char *printer; platform::Variant data; long number; const char *description; } cases[] = {
        {"NoSuchPrinter", "N\r\n", 5, "Error in sPrintLabelInvalid procedure call or argument"},
        {"../TicketPrinter", "N\r\n", 5, "Error in sPrintLabelInvalid procedure call or argument"},
        {"Broken", "N\r\n", 57, "Error in sPrintLabelDevice I/O error: "},
        {"TicketPrinter", platform::Recordset(), 13, "Error in sPrintLabelType mismatch"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printer);
        try {
            core::sPrintLabel(c.printer, c.data);
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.source(), "sPrintLabel");
            EXPECT_EQ(e.description().substr(0, std::strlen(c.description)), c.description);
        }
    }
    // The type mismatch case named this queue, so a refused value must not leave even an empty job
    // file behind.
    EXPECT_TRUE(fs::is_empty(m_spool / "TicketPrinter"));
}

TEST(PrinterAPI, TextBecomesLatin1)
{
    const struct { std::string text; std::string bytes; } cases[] = {
        {"plain ~|;", "plain ~|;"},
        {"\xc3\xa9\xc3\xbf\xc2\xa3", "\xe9\xff\xa3"},
        {"\xe2\x82\xac\xf0\x9f\x8e\xb2!", "?" "?!"},        // outside Latin-1: one "?" per character
        {"a\xff" "b\xc3", "a?b?"},                       // stray and cut-off bytes
        {"\xc0\xa9", "??"},                              // an overlong form is no character
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::ToLatin1(c.text), c.bytes) << c.text;
}

TEST_F(Printers, SelectsTheFirstInstalledPrinterWhoseNameHoldsTheText)
{
    for (const char *name : {"TicketPrinter2", "Inkroller", "TicketPrinter"})
        addQueue(name);
    // The steps share one default printer, so their order matters: the third expects what the
    // second selected.
    const struct { const char *text; const char *selected; } steps[] = {
        {"Ticket", "TicketPrinter"},    // the first of two in the list of printers
        {"roll", "Inkroller"},
        {"ticket", "Inkroller"},        // the name is matched with its case: no printer, nothing changes
        {"Printer2", "TicketPrinter2"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.text);
        core::SelectDefaultPrinter(step.text);
        EXPECT_EQ(platform::defaultPrinter(), step.selected);
    }
    EXPECT_EQ(core::PrinterPortsEntry("Inkroller"), "spool," + (m_spool / "Inkroller").string() + ",");
    EXPECT_EQ(core::PrinterPortsEntry("Missing"), "");
}

TEST(SetDefaultPrinter, SplitsAPrinterPortsEntry)
{
    const struct { const char *entry; const char *driver; const char *port; } cases[] = {
        {"winspool,Ne00:,15,45", "winspool", "Ne00:"},
        {"winspool,Ne00:", "winspool", ""},
        {"winspool", "", ""},
        {",LPT1:,", "", "LPT1:"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Filled beforehand to prove that both outputs are overwritten, even where the part is
        // empty.
        std::string driver = "old";
        std::string port = "old";
        core::SplitPrinterPortsEntry(c.entry, driver, port);
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(port, c.port);
    }
}

} // namespace
