/*
 * Prepares a database, seeds it with wager types and swaps the log printer for a recorder, so that
 * pay-table tests can run a store and then compare what it left behind. The helpers add further
 * wager types and tickets, and turn table rows and audit rows into short strings that a test can
 * match in one expectation. The recorded lines and the class registration outlive a single test
 * object, so SetUp clears the first and TearDown removes the second; a derived fixture that
 * overrides either must call the base version.
 */
#pragma once

// A site with wager types of every progressive kind at MAIN and a recording log printing server
// registered under its ProgID. The recorder takes exactly the six arguments of a pay-table line, so
// a store that passed more would be refused with 450.

#include <testsupport/TestDatabase.h>

#include <component/ComponentRegistry.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keeps its lines in a static list because the class is registered by type and the tests hold no
// instance to ask.
struct RecordingPrint {
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    std::string PrintTrans(std::string type, std::string, std::string logId, std::string terminal,
                           std::string location, std::string inkrolling)
    {
        // Joins five of the six arguments with bars; the unnamed second one is left out, so a test
        // cannot see what was passed there.
        lines().push_back(type + "|" + logId + "|" + terminal + "|" + location + "|" + inkrolling);
        return "";
    }
};

class PayTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingPrint::lines().clear();
        platform::registerClass<RecordingPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &RecordingPrint::PrintTrans);
        // The types at MAIN cover the pairs of flag and amount: flag off, then flag on with zero,
        // a positive, a negative and a null amount.
        addWagerType("ST", "N", "0");
        addWagerType("PR", "Y", "0");
        addWagerType("PA", "Y", "5.5");
        addWagerType("NG", "Y", "-1");
        addWagerType("NU", "Y", "NULL");
        // Inserted twice on purpose, which gives one code two rows at the same location.
        addWagerType("DB", "N", "0");
        addWagerType("DB", "N", "0");
        // Exists at EAST alone, so a lookup at MAIN must not find it.
        addWagerType("EA", "N", "0", "EAST");
    }
    void TearDown() override { platform::unregisterClass("Inkroll.clsPrint"); }

    void addWagerType(const std::string &code, const std::string &flag, const std::string &amount,
                      const std::string &location = "MAIN")
    {
        // The amount is joined into the statement instead of being bound, so that "NULL" becomes a
        // real SQL null and not a text. Callers must pass a valid SQL literal.
        db.exec("INSERT INTO keno_wager_type (WagerType, Description, Active, TicketType, SpecialType, Progressive, "
                "ProgressiveFlag, ProgressiveAmount, BaseUOM, DDConsolation, GameLocation) VALUES (?, 'D', 'A', 'S', "
                "'N', 0, ?, " + amount + ", 1, 0, ?)",
                {code, flag, location});
    }

    // A sold way of spots of the wager type; status null while the ticket is not settled.
    void addTicket(const std::string &location, const std::string &code, int spots, const platform::Variant &status)
    {
        // Takes the highest number plus one, or 1 while the table is empty. Parent and child rows
        // share it together with terminal 3 and the location, which ties the way to its ticket.
        const long seq = static_cast<long>(db.scalar("SELECT coalesce(max(SeqNumber), 0) + 1 FROM keno_parent").integer());
        db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, status, authorized) "
                "VALUES (3, ?, ?, ?, 0)",
                {seq, location, status});
        db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumOfNums, WagerType, GameLocation) "
                "VALUES (3, ?, ?, ?, ?)",
                {seq, spots, code, location});
    }

    // The rows of a table as "caught:payout:progressive:expected return", by catch.
    std::string table(const std::string &code, int spots, const std::string &location = "MAIN")
    {
        std::string text;
        const auto rows = db.query("SELECT NumOfSpotsPosted, PayoutPerUOM, Progressive, ExpectedReturn FROM "
                                   "keno_pay_table WHERE WagerType = ? AND NumofSpotsPlayed = ? AND GameLocation = ? "
                                   "ORDER BY NumOfSpotsPosted",
                                   {code, spots, location});
        // Rows are parted by one blank, and a table without rows gives an empty string.
        for (const auto &row : rows.rows())
            text += (text.empty() ? "" : " ") + vb::CStr(row[0]) + ":" + vb::CStr(row[1]) + ":" + vb::CStr(row[2]) +
                    ":" + vb::CStr(row[3]);
        return text;
    }

    // The rows of a table as "caught:payout:progressive", by catch.
    std::string payouts(const std::string &code, int spots)
    {
        std::string text;
        // Leaves out the expected return, so a test of payouts need not spell out long fractions.
        // Catch 1 paying 3 and catch 2 paying 7 without a progressive share read "1:3:0 2:7:0".
        const auto rows = db.query("SELECT NumOfSpotsPosted, PayoutPerUOM, Progressive FROM keno_pay_table WHERE "
                                   "WagerType = ? AND NumofSpotsPlayed = ? AND GameLocation = 'MAIN' "
                                   "ORDER BY NumOfSpotsPosted",
                                   {code, spots});
        for (const auto &row : rows.rows())
            text += (text.empty() ? "" : " ") + vb::CStr(row[0]) + ":" + vb::CStr(row[1]) + ":" + vb::CStr(row[2]);
        return text;
    }

    // The audit rows as "code notes terminal logid location".
    std::vector<std::string> auditRows()
    {
        std::vector<std::string> result;
        // Sorted by type and notes and not by time of writing, so expected lists must be in that
        // order too.
        const auto rows = db.query("SELECT Trans_Type, notes, TerminalNum, logid, GameLocation, T_stamp_date, "
                                   "t_stamp_time FROM keno_trans_log ORDER BY Trans_Type, notes");
        for (const auto &row : rows.rows())
            result.push_back(vb::CStr(row[0]) + " " + vb::CStr(row[1]) + " " + vb::CStr(row[2]) + " " +
                             vb::CStr(row[3]) + " " + vb::CStr(row[4]));
        return result;
    }

    testsupport::TestDatabase db;
};
