#include <writer/LastTenTickets.h>
#include <writer/LostAnswers.h>
#include <writer/frmWriter.h>

#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <testsupport/LocalZone.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace {

void logRow(testsupport::TestDatabase &db, int terminal, const platform::Variant &seq, const char *type,
            const char *date, const char *time, const char *location = "MAIN", const platform::Variant &offset = {})
{
    db.exec("INSERT INTO keno_trans_log (GameLocation, TerminalNum, SeqNumber, Trans_Type, T_stamp_date, t_stamp_time,"
            " t_stamp_offset) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {location, terminal, seq, type, date, time, offset});
}

std::string listed(const std::vector<writer::LoggedTicket> &tickets)
{
    std::string text;
    for (const auto &t : tickets)
        text += t.seqNumber + t.transType + " ";
    return text;
}

// Newest first across days, ties by the larger sequence number; rows without a number, of other
// terminals or locations take no place; every writer and code of the terminal counts.
TEST(LastTenTickets, ListsTheTerminalsNewestNumberedRows)
{
    testsupport::TestDatabase db;
    logRow(db, 3, 5, "WT", "2026-12-11", "23:59:59");
    logRow(db, 3, 6, "WT", "2026-12-12", "00:00:01");
    logRow(db, 3, 8, "VD", "2026-12-12", "09:00:00");
    logRow(db, 3, 7, "PD", "2026-12-12", "09:00:00");
    logRow(db, 3, nullptr, "LO", "2026-12-12", "10:00:00");
    logRow(db, 4, 99, "WT", "2026-12-12", "11:00:00");
    logRow(db, 3, 98, "WT", "2026-12-12", "11:00:00", "EAST");
    core::ADOUtility data;
    EXPECT_EQ(listed(writer::LastTenTickets(data, "MAIN", "3")), "8VD 7PD 6WT 5WT ");

    for (int seq = 10; seq < 22; ++seq)
        logRow(db, 3, seq, "WT", "2026-12-12", "12:00:00");
    const auto tickets = writer::LastTenTickets(data, " MAIN ", "3");
    ASSERT_EQ(tickets.size(), 10u);
    EXPECT_EQ(tickets.front().seqNumber, "21");
    EXPECT_EQ(tickets.back().seqNumber, "12");
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice: a sale of the second run (UTC-5)
// is newer than one of the first (UTC-4) though its local time reads earlier.
TEST(LastTenTickets, ASaleOfTheFallBacksRepeatedHourIsNewerThanOneOfItsFirstRun)
{
    testsupport::TestDatabase db;
    const testsupport::LocalZone newYork("America/New_York");
    logRow(db, 3, 100, "WT", "2026-11-01", "00:40:00", "MAIN"); // an older release's, kept without offset
    logRow(db, 3, 101, "WT", "2026-11-01", "01:59:57", "MAIN", -240);
    logRow(db, 3, 102, "WT", "2026-11-01", "01:00:02", "MAIN", -300);
    core::ADOUtility data;
    EXPECT_EQ(listed(writer::LastTenTickets(data, "MAIN", "3")), "102WT 101WT 100WT ");
}

// The window shows only when there is something to show, and a second press refills it in place.
TEST(LastTenTickets, TheWindowShowsTheRowsAndEmptiesTheRest)
{
    testsupport::TestDatabase db;
    core::resetGlobals();
    core::g_strGameLocation = "MAIN";
    core::g_strTerminalNum = "3";
    platform::ScriptedUi ui;
    writer::frmWriter writer;
    writer.cmdLastTenTickets->click();
    EXPECT_FALSE(writer.lastTenTickets->isVisible());

    for (int seq = 1; seq <= 5; ++seq)
        logRow(db, 3, seq, "WT", "2026-12-12", "12:00:00");
    writer.cmdLastTenTickets->click();
    EXPECT_TRUE(writer.lastTenTickets->isVisible());
    EXPECT_EQ(writer.lastTenTickets->lblTicketNum[0]->text(), "5");
    EXPECT_EQ(writer.lastTenTickets->lblTransType[4]->text(), "WT");
    EXPECT_EQ(writer.lastTenTickets->lblTicketNum[5]->text(), "");
    writer.lastTenTickets->cmdClose->click();
    EXPECT_FALSE(writer.lastTenTickets->isVisible());
    EXPECT_TRUE(ui.boxes().empty());

    // A sale the server kept after its answer was lost was never printed, and Last Ten says so,
    // also after the program ended (the mark lives in the station's site folder).
    writer::noteNotPrinted("3 4");
    EXPECT_TRUE(writer::notPrinted(" 3  4 "));
    writer.cmdLastTenTickets->click();
    EXPECT_EQ(writer.lastTenTickets->lblTransType[1]->text(), "WT  never printed");
    EXPECT_EQ(writer.lastTenTickets->lblTransType[0]->text(), "WT");
    writer::notePrinted("3 4");
    writer.cmdLastTenTickets->click();
    EXPECT_EQ(writer.lastTenTickets->lblTransType[1]->text(), "WT");
    core::resetGlobals();
}

} // namespace
