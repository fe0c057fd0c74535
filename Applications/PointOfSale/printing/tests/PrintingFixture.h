#pragma once

#include <printing/TicketLayouts.h>

#include <clock/Clock.h>
#include <testsupport/PrintSpool.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace printing::test {

namespace fs = std::filesystem;

// A spool folder with a TicketPrinter queue (and no CUPS server), and the station's clock at
// 03/14/2026 09:05:00.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/printing-test-XXXXXX";
        m_spool = ::mkdtemp(pattern);
        testsupport::beginSpooledPrinting(m_spool, {"TicketPrinter"});
        testsupport::setPrintingClock();
        platform::setSleeperForTests([this](std::int64_t ms) { sleeps.push_back(ms); });
    }
    void TearDown() override
    {
        platform::setNowSourceForTests({});
        platform::setSleeperForTests({});
        testsupport::endSpooledPrinting();
        fs::remove_all(m_spool);
    }

    // The jobs the ticket printer received, in order.
    std::vector<std::string> jobs() const { return testsupport::spooledJobs(m_spool / "TicketPrinter"); }
    void removeTicketPrinter() { fs::remove_all(m_spool / "TicketPrinter"); }

    static std::string golden(const std::string &name)
    {
        std::ifstream in(fs::path(PRINTING_GOLDEN_DIR) / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static StationSetup station()
    {
        StationSetup setup;
        setup.casinoName = "Golden \"Q\" Keno"; // the quote must not end an EPL2 field
        setup.terminalNum = "0003";
        return setup;
    }

    std::vector<std::int64_t> sleeps;

private:
    fs::path m_spool;
};

// Way rows of maxNumsInGroup rows, all unpriced but the ones given: {spots, ways, price, name}.
struct Priced {
    int spots;
    double ways;
    double price;
    const char *name;
};
inline std::vector<composition::GcaRow> rows(std::initializer_list<Priced> priced, int maxNumsInGroup = 15)
{
    std::vector<composition::GcaRow> gca(static_cast<std::size_t>(maxNumsInGroup));
    for (const auto &p : priced) {
        auto &row = gca[std::size_t(p.spots - 1)];
        row.ways = p.ways;
        row.pricePerWay = p.price;
        row.rowName = p.name;
    }
    return gca;
}

// The first line where two jobs differ, for a readable failure.
inline std::string firstDifference(const std::string &actual, const std::string &expected)
{
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::size_t start = expected.rfind('\r', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return "at byte " + std::to_string(at) + ": expected [" + expected.substr(from, 60) + "] got [" +
           actual.substr(from, 60) + "]";
}

} // namespace printing::test
