// The record of committed calls beside the day's files, as the end of day trims it.
#include "PurgewellFixture.h"

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <sys/stat.h>

namespace {

void writeRecord(const std::filesystem::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary) << text;
    std::filesystem::permissions(file, std::filesystem::perms(0644));
}

} // namespace

// With CommittedRecordDays 2, the day end of day 41 keeps the lines of days 40 and 41 (a database
// brought back from the backup of the night before is at day 40) and drops day 39's, and a line no
// day's file shows; the record stays the service account's alone. Another location's is its own.
TEST_F(PurgewellTest, EndOfDayTrimsTheRecordOfCommittedCallsToTheDaysARestoreStillReads)
{
    addLocation("B2");
    core::WriteIniValue(core::iniFile().string(), "General", "CommittedRecordDays", "2");
    auto printer = platform::CreateObject("Inkroll.clsPrint");
    const auto printOnDay = [&](long long day, const platform::VariantList &line) {
        m_db.exec("update keno_game_config set TransLogNum = ? where GameLocation = 'A1'", {day});
        printer->call("PrintTrans", line);
    };
    const auto sale = [](const char *ticket) {
        return platform::VariantList{"CT", "10:59:00", "5", "12", PurgewellTest::kLocation, "N", "10", "12", ticket,
                                     "1", "2", ""};
    };
    printOnDay(39, sale("1"));
    printOnDay(40, sale("2"));
    printOnDay(41, {"CG", "11:00:00", "5", "2", kLocation, "N", "10", "", "", "", "", ""});
    printOnDay(41, sale("3"));
    const std::filesystem::path folder = m_home / "translog";
    writeRecord(folder / "A1.committed", "CT 1\nCT 2\nCG 10\nCT 3\nPT 99\n");
    // The day's committed lines have their rows: the database lost none of them.
    m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, absGameNumber, Trans_Type, GameLocation, "
              "t_stamp_time) values (2, 0, 10, 'CG', 'A1', '11:00:00'), (12, 3, 10, 'CT', 'A1', '10:59:00')");
    writeRecord(folder / "B2.committed", "CT 1\n");

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(readFile(folder / "A1.committed"), "CT 2\nCG 10\nCT 3\n");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "A1.committed").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(folder / "B2.committed"), "CT 1\n");
}
