// The close-out of the transaction log at the end and at the start of a day.
#include "PurgewellFixture.h"

namespace {

// A closed-out day of A1 in March 2007: games closed on the 14th and 15th, a sale and a verified
// game, and a row of another location that must not be touched.
void arrangeDay(PurgewellTest &t)
{
    t.logRow("2007-03-15", "09:00:00", "CG", 2);
    t.logRow("2007-03-14", "23:50:00", "CG", 2);
    t.logRow("2007-03-14", "23:40:00", "CT", 12, 501);
    t.logRow("2007-03-15", "09:01:00", "VG", 2, 0, 4410);
    t.logRow("2007-03-14", "23:00:00", "VG", 2, 0, 4400);
    t.logRow("2007-03-14", "22:00:00", "CT", 12, 77, {}, "B2");
}

} // namespace

TEST_F(PurgewellTest, CleanTransFilesTheDayUnderItsFirstGameCloseAndRestartsTheLog)
{
    m_db.exec("update keno_game_config set OffSiteArchive = 'Y'");
    arrangeDay(*this);
    setClock(2007, 3, 15, 23, 30, 0);

    EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
    // The five rows and the ED marker, all under the 14th.
    EXPECT_EQ(count("select count(*) from keno_archived_trans where GameLocation = 'A1' and "
                    "trans_date_of_record = '2007-03-14' and month_of_record = 3 and year_of_record = 2007"),
              6);
    EXPECT_EQ(count("select count(*) from keno_archived_trans where Trans_Type = 'ED' and shift = 3"), 1);
    EXPECT_EQ(text("select T_stamp_date || t_stamp_time || SeqNumber from keno_archived_trans where Trans_Type = 'CT'"),
              "2007-03-1423:40:00501");
    // The log holds the verified game put back, and the other location's row.
    EXPECT_EQ(text("select Trans_Type || absGameNumber || notes || shift || T_stamp_date || t_stamp_time "
                   "from keno_trans_log where GameLocation = 'A1'"),
              "VG4410End Day32007-03-1523:30:00");
    EXPECT_EQ(count("select count(*) from keno_trans_log where GameLocation = 'B2'"), 1);
    EXPECT_EQ(readFile(m_home / "debug" / "transcount.txt"), "6\r\n6\r\n");
    EXPECT_EQ(argumentsOf(m_home / "archive" / "archive.bat"), (std::vector<std::string>{"3/14/2007", "A1"}));
}

TEST_F(PurgewellTest, CleanTransStartsTheOffSiteArchiveOnlyForExactlyY)
{
    for (const char *setting : {"y", "N"}) {
        SCOPED_TRACE(setting);
        m_db.exec("update keno_game_config set OffSiteArchive = ?", {setting});
        m_db.exec("delete from keno_trans_log");
        arrangeDay(*this);
        EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
    }
    EXPECT_TRUE(argumentsOf(m_home / "archive" / "archive.bat", 300).empty());
}

// Every code and error of the close-out leaves the log and its archive as they were.
TEST_F(PurgewellTest, CleanTransFailuresLeaveTheLogAsItWas)
{
    const struct {
        const char *name;
        std::function<void(PurgewellTest &)> arrange;
        const char *terminal;
        const char *expected; // null: raised
    } cases[] = {
        {"no verified game",
         [](PurgewellTest &t) { t.m_db.exec("delete from keno_trans_log where Trans_Type = 'VG'"); }, "2", "-9"},
        {"two shift rows", [](PurgewellTest &t) { t.m_db.exec("insert into keno_shift values ('A1', 4)"); }, "2",
         "-2"},
        {"no shift row", [](PurgewellTest &t) { t.m_db.exec("delete from keno_shift"); }, "2", "-3"},
        {"terminal not a number", [](PurgewellTest &) {}, "2a", "-1"},
        {"copy refused", [](PurgewellTest &t) { t.refuse("keno_archived_trans", Refusal::Insert); }, "2", "-6"},
        {"copy short of the log",
         [](PurgewellTest &t) { t.refuse("keno_archived_trans", Refusal::IgnoreInsert); }, "2", "-12"},
        {"delete refused", [](PurgewellTest &t) { t.refuse("keno_trans_log", Refusal::Delete); }, "2", "-7"},
        {"no game closed", [](PurgewellTest &t) { t.m_db.exec("delete from keno_trans_log where Trans_Type = 'CG'"); },
         "2", "-13"},
        {"location unfit for a script argument",
         [](PurgewellTest &t) {
             t.m_db.exec("update keno_game_config set GameLocation = 'A 1', OffSiteArchive = 'Y'");
             t.m_db.exec("update keno_trans_log set GameLocation = 'A 1'");
         },
         "2", nullptr},
        {"no archive script",
         [](PurgewellTest &t) {
             t.m_db.exec("update keno_game_config set OffSiteArchive = 'Y'");
             std::filesystem::remove(t.m_home / "archive" / "archive.bat");
         },
         "2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshSite fresh;
        arrangeDay(fresh);
        c.arrange(fresh);
        const std::string location =
            fresh.text("select GameLocation from keno_game_config");
        const std::string before = fresh.snapshot();
        if (c.expected) {
            EXPECT_EQ(fresh.code("CleanTrans", {c.terminal, "5", "", location}), c.expected);
        } else {
            EXPECT_EQ(fresh.raised("CleanTrans", {c.terminal, "5", "", location}).source(), "clsPurgewell.CleanTrans");
        }
        EXPECT_EQ(fresh.snapshot(), before);
        EXPECT_TRUE(argumentsOf(fresh.m_home / "archive" / "archive.bat", 100).empty());
    }
}

// Stamps are kept to the second, so a game verified in the very second of the last close-out's VG
// row ties with it on the stamps: the later game is the one put back, whichever row came first.
TEST_F(PurgewellTest, AGameVerifiedInTheSecondOfTheLastCloseOutIsTheOnePutBack)
{
    for (const char *method : {"CleanTrans", "StartDay"}) {
        for (const bool putBackFirst : {true, false}) {
            SCOPED_TRACE(std::string(method) + (putBackFirst ? ", put back first" : ", verified first"));
            FreshSite fresh;
            if (putBackFirst)
                fresh.logRow("2007-03-15", "09:01:00", "VG", 2, 0, 4410);
            fresh.logRow("2007-03-15", "09:01:00", "CG", 2);
            fresh.logRow("2007-03-15", "09:01:00", "VG", 2, 0, 4411);
            if (!putBackFirst)
                fresh.logRow("2007-03-15", "09:01:00", "VG", 2, 0, 4410);
            EXPECT_EQ(fresh.code(method, {"2", "5", "", kLocation}), "0");
            EXPECT_EQ(fresh.text("select absGameNumber from keno_trans_log where GameLocation = 'A1'"), "4411");
        }
    }
}

TEST_F(PurgewellTest, StartDayArchivesTheNightsRowsAfterAClosedDay)
{
    logRow("2007-03-15", "23:30:00", "VG", 2, 0, 4410);
    setClock(2007, 3, 16, 8, 0, 0);
    EXPECT_EQ(code("StartDay", {"2", "5", "", kLocation}), "0");
    EXPECT_EQ(count("select count(*) from keno_archived_trans where trans_date_of_record = '2007-03-15'"), 2);
    EXPECT_EQ(text("select Trans_Type from keno_archived_trans where t_stamp_time = '08:00:00'"), "SD");
    EXPECT_EQ(text("select Trans_Type || absGameNumber || notes from keno_trans_log"), "VG4410Start Day");

    // A log that starts with the put-back row and has rows since is closed too; one whose first
    // row is a log-on was never closed out.
    logRow("2007-03-16", "08:00:00", "LI", 12);
    logRow("2007-03-16", "08:05:00", "CT", 12, 9);
    EXPECT_EQ(code("StartDay", {"2", "5", "", kLocation}), "0");
    EXPECT_EQ(count("select count(*) from keno_trans_log"), 1);

    m_db.exec("delete from keno_trans_log");
    logRow("2007-03-16", "07:00:00", "LI", 12);
    logRow("2007-03-16", "09:00:00", "VG", 2, 0, 4420);
    const std::string before = snapshot();
    EXPECT_EQ(code("StartDay", {"2", "5", "", kLocation}), "-11");
    EXPECT_EQ(snapshot(), before);

    m_db.exec("delete from keno_trans_log");
    EXPECT_EQ(raised("StartDay", {"2", "5", "", kLocation}).number(), 3021);
}

TEST_F(PurgewellTest, CloseOutsOfTwoLocationsLeaveEachOthersRowsAlone)
{
    addLocation("B2");
    arrangeDay(*this);
    logRow("2007-03-14", "20:00:00", "CG", 2, 0, {}, "B2");
    logRow("2007-03-14", "20:05:00", "VG", 2, 0, 900, "B2");
    const long long bRows = count("select count(*) from keno_trans_log where GameLocation = 'B2'");

    EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
    EXPECT_EQ(count("select count(*) from keno_trans_log where GameLocation = 'B2'"), bRows);
    EXPECT_EQ(count("select count(*) from keno_archived_trans where GameLocation = 'B2'"), 0);

    EXPECT_EQ(code("CleanTrans", {"3", "6", "", "B2"}), "0");
    EXPECT_EQ(count("select count(*) from keno_archived_trans where GameLocation = 'B2'"), bRows + 1);
    EXPECT_EQ(text("select absGameNumber from keno_trans_log where GameLocation = 'B2'"), "900");
    EXPECT_EQ(text("select absGameNumber from keno_trans_log where GameLocation = 'A1'"), "4410");
}
