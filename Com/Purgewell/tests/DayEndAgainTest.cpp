// The day end run again after one of its steps committed and its answer was lost (the host killed,
// the console closed): one business day, whatever was done before the cut; the next day, wagering
// switched back on, is a day of its own.
#include "PurgewellFixture.h"

namespace {

// A day of A1 that archives off site: games closed and verified, a sale, and a settled ticket
// sold long enough ago to be archived.
void arrangeOffSiteDay(PurgewellTest &t)
{
    t.m_db.exec("update keno_game_config set OffSiteArchive = 'Y'");
    t.logRow("2026-12-12", "09:00:00", "VG", 2, 0, 880);
    t.logRow("2026-12-12", "09:05:00", "CT", 12, 501);
    t.logRow("2026-12-12", "09:10:00", "CG", 2, 0, 881);
    t.logRow("2026-12-12", "09:11:00", "VG", 2, 0, 881);
    t.ticket(1, "P", {0});
    t.archivedSale(1, "2026-12-01");
}

// The console's calls of the day end, in its order, each with its arguments.
const std::pair<const char *, platform::VariantList> kDayEndSteps[] = {
    {"EndOfDay", {"2", "5", "", "N", PurgewellTest::kLocation}},
    {"V2_CleanTickets", {PurgewellTest::kLocation}},
    {"CleanTrans", {"2", "5", "", PurgewellTest::kLocation}},
};

} // namespace

TEST_F(PurgewellTest, ADayEndRunAgainAfterAnyStepCommittedEndsTheOneDayOnce)
{
    for (std::size_t cut = 1; cut <= std::size(kDayEndSteps); ++cut) {
        SCOPED_TRACE("cut after " + std::string(kDayEndSteps[cut - 1].first));
        FreshSite site;
        arrangeOffSiteDay(site);
        for (std::size_t step = 0; step < cut; ++step)
            ASSERT_EQ(site.code(kDayEndSteps[step].first, kDayEndSteps[step].second), "0");
        // Run again whole: each step done already answers as it did and does nothing.
        for (const auto &[member, arguments] : kDayEndSteps)
            EXPECT_EQ(site.code(member, arguments), "0") << member;

        EXPECT_EQ(site.count("select TransLogNum from keno_game_config"), 42);
        EXPECT_TRUE(std::filesystem::exists(site.m_home / "translog" / "A1~41.txt"));
        EXPECT_FALSE(std::filesystem::exists(site.m_home / "translog" / "A1~42.txt"));
        EXPECT_EQ(site.count("select count(*) from keno_archived_trans where Trans_Type = 'CG'"), 1);
        EXPECT_EQ(site.count("select count(*) from keno_archived_trans where Trans_Type = 'ED'"), 1);
        // The ticket the day archived stays staged for the archive script that carries it.
        EXPECT_EQ(site.count("select count(*) from keno_parent_archive_temp"), 1);
        EXPECT_EQ(site.count("select count(*) from keno_parent_archive"), 1);
        EXPECT_EQ(site.text("select Trans_Type || notes from keno_trans_log"), "VGEnd Day");

        // The next business day, wagering switched back on, ends as a day of its own.
        ASSERT_EQ(site.call("Game_On_Off", {kLocation, "N", "2", "5", "N"}).integer(), 0);
        site.setClock(2026, 12, 13, 12, 0, 0);
        site.logRow("2026-12-13", "09:10:00", "CG", 2, 0, 882);
        site.logRow("2026-12-13", "09:11:00", "VG", 2, 0, 882);
        for (const auto &[member, arguments] : kDayEndSteps)
            EXPECT_EQ(site.code(member, arguments), "0") << member;
        EXPECT_EQ(site.count("select TransLogNum from keno_game_config"), 43);
        EXPECT_EQ(site.count("select count(*) from keno_archived_trans where Trans_Type = 'CG'"), 2);
    }
}

// A day end whose answer was lost is run again for the same day even when someone tried to switch
// wagering back on meanwhile: the switch refuses until the day end has finished.
TEST_F(PurgewellTest, WageringStaysOffUntilACutDayEndIsRunAgain)
{
    arrangeOffSiteDay(*this);
    for (std::size_t cut = 1; cut < std::size(kDayEndSteps); ++cut) {
        ASSERT_EQ(code(kDayEndSteps[cut - 1].first, kDayEndSteps[cut - 1].second), "0");
        EXPECT_EQ(call("Game_On_Off", {kLocation, "N", "2", "5", "N"}).integer(), -3) << "cut after " << cut;
        EXPECT_EQ(text("select ShutdownGame from keno_game_config where GameLocation = 'A1'"), "Y");
    }
    for (const auto &[member, arguments] : kDayEndSteps)
        EXPECT_EQ(code(member, arguments), "0") << member;
    EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
    EXPECT_EQ(call("Game_On_Off", {kLocation, "N", "2", "5", "N"}).integer(), 0);
}

// What each day end archived stays known under its own day, so that the day's zip file can be made
// again after later day ends refilled the staging: a day whose tickets were not archived (the
// console did not call V2_CleanTickets) records none, rather than the staging an earlier day left.
TEST_F(PurgewellTest, EachDayEndKeepsTheTicketsItArchivedUnderItsOwnDay)
{
    arrangeOffSiteDay(*this);
    const auto endTheDay = [this](bool archivesTickets) {
        for (const auto &[member, arguments] : kDayEndSteps) {
            if (archivesTickets || std::string(member) != "V2_CleanTickets") {
                ASSERT_EQ(code(member, arguments), "0") << member;
            }
        }
        ASSERT_EQ(call("Game_On_Off", {kLocation, "N", "2", "5", "N"}).integer(), 0);
    };
    endTheDay(true);
    const struct {
        int day;
        long long ticket;
        bool archivesTickets;
    } laterDays[] = {{13, 2, true}, {14, 3, false}};
    for (const auto &later : laterDays) {
        setClock(2026, 12, later.day, 12, 0, 0);
        ticket(later.ticket, "P", {0});
        archivedSale(later.ticket, "2026-12-01");
        const std::string date = "2026-12-" + std::to_string(later.day);
        logRow(date, "09:10:00", "CG", 2, 0, 870 + later.day);
        logRow(date, "09:11:00", "VG", 2, 0, 870 + later.day);
        endTheDay(later.archivesTickets);
    }
    const platform::Recordset rows = m_db.query("select trans_date_of_record, TerminalNum, SeqNumber from "
                                                "keno_archive_day_ticket where GameLocation = 'A1' order by "
                                                "trans_date_of_record");
    std::vector<std::string> kept;
    for (const auto &row : rows.rows())
        kept.push_back(vb::CStr(row[0]) + " " + vb::CStr(row[1]) + "-" + vb::CStr(row[2]));
    EXPECT_EQ(kept, (std::vector<std::string>{"2026-12-12 12-1", "2026-12-13 12-2"}));
}

// A day-end step that loses the site's database on the host is told as that, naming the step and
// the cause, not with a station's words to reboot and power the ball blower down.
TEST_F(PurgewellTest, ADayEndStepThatLosesTheDatabaseSaysSoAndToRunItAgain)
{
    arrangeOffSiteDay(*this);
    std::filesystem::rename(m_db.dsnFile(), m_db.dsnFile().string() + ".away");
    for (const auto &[member, arguments] : kDayEndSteps) {
        const platform::ComError error = raised(member, arguments);
        EXPECT_EQ(error.description().rfind(std::string("clsPurgewell.") + member + " lost the site's database (its "
                                            "connection cut, or the host stopping): nothing of the call was done. "
                                            "Run it again once the host and the database are back.  ", 0),
                  0u)
            << error.description();
        EXPECT_EQ(error.description().find("Ball Blower"), std::string::npos);
    }
    std::filesystem::rename(m_db.dsnFile().string() + ".away", m_db.dsnFile());
    for (const auto &[member, arguments] : kDayEndSteps)
        EXPECT_EQ(code(member, arguments), "0") << member;
}
