#include "ConsoleFixture.h"

#include <CashRecords.h>

#include <Inkroll/clsPrint.h>
#include <Quillmark/clsTicketCreate.h>

#include <vb/Conversions.h>

#include <QComboBox>
#include <QRadioButton>

namespace {

using namespace gamemanager;
using gamemanager::frmGameManager;

// A site whose writer is logged in at terminal 5, the console open under a manager, and the real
// ticket transaction and log printing servers in this process.
class CashDialogs : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\nTranslogPath=" + (spool() / "").string()
                 + "\nDebugPath=" + (spool() / "").string() + "\n");
        platform::unregisterClass("Inkroll.clsPrint");
        inkroll::registerInkroll();
        quillmark::registerQuillmark();
        db.exec("UPDATE keno_game_config SET TransLogNum = 1");
        db.exec("UPDATE keno_writer SET TerminalNum = 5 WHERE LogId = ?", {static_cast<long long>(writer)});
        core::g_strTerminalLocation = "Main Floor";
        core::g_strPrinterParameter = "E";
        gamemanager::registerGameManagerForms();
        core::beginConsoleSession(std::to_string(manager), 100);
        console();
        onKeypad = [this](core::frmCalculator &keypad) {
            keypad.txtInput->setText(QString::fromStdString(typed));
            keypad.cmdEnter->click();
        };
    }
    void TearDown() override
    {
        platform::unregisterClass("Quillmark.clsTicketCreate");
        ConsoleFixture::TearDown();
    }

    // The console's button for the dialog, then the writer typed into its box.
    CashDialog &open(QPushButton *button, const std::string &boxText)
    {
        button->click();
        const QString name = button->objectName();
        CashDialog *dialog = name == "cmdCoupons"      ? static_cast<CashDialog *>(frmCoupon::loaded())
                             : name == "cmdWriteCheck" ? static_cast<CashDialog *>(frmChecks::loaded())
                                                       : static_cast<CashDialog *>(frmFill::loaded());
        dialog->cboWriters->setEditText(QString::fromStdString(boxText));
        return *dialog;
    }

    // Type, amount, writer, terminal and notes of each cash row.
    std::vector<std::string> cashRows()
    {
        platform::Recordset rows = db.query("SELECT Trans_Type, amount, logid, TerminalNum, notes FROM keno_trans_log "
                                            "WHERE Trans_Type IN ('CO', 'CH', 'FI', 'FO', 'HP', 'HV') ORDER BY 1");
        std::vector<std::string> text;
        for (; !rows.eof(); rows.MoveNext())
            text.push_back(rows.field("Trans_Type").text() + "|" + vb::FormatCurrency(vb::CDbl(rows.field("amount"))) + "|"
                           + vb::CStr(rows.field("logid")) + "|" + vb::CStr(rows.field("TerminalNum")) + "|"
                           + rows.field("notes").text());
        return text;
    }

    std::string notes() const { return "Trans written by " + std::to_string(manager) + " at terminal 3"; }

    std::string typed = "25";
};

struct CashCase {
    const char *name;
    int button; // 0 coupon, 1 check, 2 fill in, 3 fill out
    const char *typed;
    const char *row;     // type and stored amount
    const char *message; // after "... for writer <id> for "
    bool boxKept;
};

class CashRecord : public CashDialogs, public ::testing::WithParamInterface<CashCase> {};

TEST_P(CashRecord, IsWrittenSignedUnderTheActingManagerAtTheWritersTerminal)
{
    const CashCase &c = GetParam();
    QPushButton *buttons[] = {console().cmdCoupons, console().cmdWriteCheck, console().cmdFill, console().cmdFill};
    const std::string id = std::to_string(writer);
    CashDialog &dialog = open(buttons[c.button], id + " ");
    EXPECT_TRUE(frmGameManager::loaded()->isHidden());
    if (c.button >= 2)
        (c.button == 2 ? static_cast<frmFill &>(dialog).optIn : static_cast<frmFill &>(dialog).optOut)->setChecked(true);
    typed = c.typed;
    dialog.cmdEnterAmount->click();
    EXPECT_EQ(cashRows(), std::vector<std::string>{std::string(c.row) + "|" + id + "|5|" + notes()});
    const char *kinds[] = {"Coupon", "Check", "Fill In", "Fill Out"};
    EXPECT_EQ(script.texts(), std::vector<std::string>{std::string(kinds[c.button]) + " for writer " + id + "  for "
                                                       + c.message + " was successful."});
    EXPECT_EQ(dialog.cboWriters->currentText().toStdString(), c.boxKept ? id + " " : "");
    EXPECT_EQ(printed().size(), c.button >= 2 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, CashRecord,
    ::testing::Values(CashCase{"CouponIsNegated", 0, "25", "CO|($25.00)", "($25.00)", false},
                      CashCase{"CheckAsTyped", 1, "25", "CH|$25.00", "$25.00", true},
                      CashCase{"FillInAsTyped", 2, "12.5", "FI|$12.50", "$12.50", false},
                      CashCase{"FillOutIsNegated", 3, "250", "FO|($250.00)", "($250.00)", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CashDialogs, RefusalsWriteNothingAndOpenNoKeypad)
{
    const std::string id = std::to_string(writer);
    const struct {
        const char *box;
        std::string message;
    } boxes[] = {
        {"", kWriterNotNumeric},
        {"12.5", kWriterNotNumeric},
        {"1e3", kWriterNotNumeric},
        {"9999", writerNotFound("9999")},
        {"' OR 1=1 --", kWriterNotNumeric},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box);
        script.clear();
        CashDialog &dialog = open(console().cmdCoupons, b.box);
        dialog.cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{b.message});
    }
    EXPECT_TRUE(keypadPrompts.empty());

    // An amount of 0 or less, also a negative one that would turn the coupon round.
    for (const char *amount : {"0", "-25"}) {
        SCOPED_TRACE(amount);
        script.clear();
        typed = amount;
        open(console().cmdCoupons, id).cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{kAmountNotPositive});
    }
    EXPECT_TRUE(cashRows().empty());
}

TEST_F(CashDialogs, ServerRefusalsWriteNothingAndPrintNoSlip)
{
    // -5: the writer is logged in nowhere; -6: two writers share the writer's terminal; -3: no shift.
    const std::string id = std::to_string(writer);
    const struct {
        const char *name;
        const char *setup;
        std::string message;
    } cases[] = {
        {"not logged in", "UPDATE keno_writer SET TerminalNum = 0",
         "Writer is not logged in.  Cannot write the transaction.   If this is a writer working at a remote location, "
         "the writer must log in at the remote location."},
        {"station shared", "UPDATE keno_writer SET TerminalNum = 5 WHERE SecurityLevel = 300",
         "Two writers are logged into the station, where writer is currently logged in.  Cannot write transaction."},
        {"no shift", "DELETE FROM keno_shift", "There is no record in the keno_shift table for this location."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("UPDATE keno_writer SET TerminalNum = CASE WHEN LogId = ? THEN 5 ELSE 0 END",
                {static_cast<long long>(writer)});
        db.exec(c.setup);
        script.clear();
        CashDialog &dialog = open(console().cmdFill, id);
        dialog.cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(dialog.cboWriters->currentText().toStdString(), id);
    }
    EXPECT_TRUE(cashRows().empty());
    EXPECT_TRUE(printed().empty());
}

TEST_F(CashDialogs, LeavingTheKeypadWithHideWritesNothing)
{
    onKeypad = [](core::frmCalculator &keypad) { keypad.cmdHide->click(); };
    open(console().cmdCoupons, std::to_string(writer)).cmdEnterAmount->click();
    EXPECT_EQ(core::g_dblCalcMode, 0);
    EXPECT_TRUE(cashRows().empty());
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(CashDialogs, ReturnShowsTheConsoleAsItWasAndUnloadsTheDialog)
{
    open(console().cmdWriteCheck, "").cmdReturn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmChecks::loaded(), nullptr);
    EXPECT_FALSE(console().isHidden());
}

// A scripted ticket server: every cash member answers the result the test sets.
struct ScriptedTicketServer {
    static std::string &answer()
    {
        static std::string value;
        return value;
    }
    std::string WriteAdjustment(std::string, std::string, std::string, std::string, std::string, std::string,
                                std::string)
    {
        return answer();
    }
    std::string WriteCheck(std::string, std::string, std::string, std::string, std::string, std::string)
    {
        return answer();
    }
    std::string write_hand_ticket(std::string, std::string, std::string, std::string, std::string, std::string,
                                  std::string)
    {
        return answer();
    }
};

TEST_F(CashDialogs, EveryResultCodeHasItsMessage)
{
    platform::unregisterClass("Quillmark.clsTicketCreate");
    platform::registerClass<ScriptedTicketServer>("Quillmark.clsTicketCreate", platform::TransactionAttribute::RequiresNew)
        .member("WriteAdjustment", &ScriptedTicketServer::WriteAdjustment)
        .member("WriteCheck", &ScriptedTicketServer::WriteCheck)
        .member("write_hand_ticket", &ScriptedTicketServer::write_hand_ticket);
    const std::string inserted = "Insert to Keno_trans_log failed.";
    const std::pair<const char *, std::string> cases[] = {
        {"-1", inserted},
        {"-2", "There are multiple shift records in the keno_shift table for this location."},
        {"-3", "There is no record in the keno_shift table for this location."},
        {"-4", "Writer is logged into multiple terminals.  Cannot write the transaction."},
        {"-5", "Writer is not logged in.  Cannot write the transaction.   If this is a writer working at a remote "
               "location, the writer must log in at the remote location."},
        {"-6", "Two writers are logged into the station, where writer is currently logged in.  Cannot write "
               "transaction."},
        {"-99", inserted},
        {"", inserted},
        {"0", "Check for writer " + std::to_string(writer) + " for $25.00 was successful."},
    };
    for (const auto &[result, message] : cases) {
        SCOPED_TRACE(result);
        ScriptedTicketServer::answer() = result;
        script.clear();
        open(console().cmdWriteCheck, std::to_string(writer)).cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{message});
    }
}

} // namespace
