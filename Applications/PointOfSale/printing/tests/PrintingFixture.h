#pragma once

#include <printing/TicketLayouts.h>

#include <clock/Clock.h>

#include <gtest/gtest.h>

#include <chrono>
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
        ::setenv("KENO_SPOOL_DIR", m_spool.c_str(), 1);
        ::setenv("CUPS_SERVER", (m_spool / "no-cups.sock").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        fs::create_directory(m_spool / "TicketPrinter");
        using namespace std::chrono;
        platform::setNowSourceForTests(
            [] { return platform::TimePoint(sys_days(year(2026) / 3 / 14) + hours(9) + minutes(5)); });
        platform::setSleeperForTests([this](std::int64_t ms) { sleeps.push_back(ms); });
    }
    void TearDown() override
    {
        platform::setNowSourceForTests({});
        platform::setSleeperForTests({});
        fs::remove_all(m_spool);
    }

    // The jobs the ticket printer received, in order.
    std::vector<std::string> jobs() const
    {
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(m_spool / "TicketPrinter"))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::vector<std::string> all;
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }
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
