/*
 * Drives the coupon, check, fill and hand pay dialogs the way a user would: a console button or
 * the form registry opens one, a writer is entered, and the amount button brings up the keypad,
 * which onKeypad answers. Tests then compare what came out: rows in keno_trans_log, message texts,
 * keypad prompts and printed slips. The keypad runs inside the click, so typed, the printer
 * parameter and any scripted answer must be set before it. Two tests swap the real ticket server
 * for a scripted one to reach each result code.
 */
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

// A site whose writer is logged in at terminal 5, the console open under a manager at its master
// station 3, and the real ticket transaction and log printing servers in this process.
class CashDialogs : public ConsoleFixture {
protected:
    // Runs after the base SetUp because it replaces part of what that registers: the fake print
    // server and the recorded screens give way to the real ones.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\nTranslogPath=" + (spool() / "").string()
                 + "\nDebugPath=" + (spool() / "").string() + "\n");
        // The base registered a fake under this name; it has to go before the real server can take
        // the name.
        platform::unregisterClass("Inkroll.clsPrint");
        inkroll::registerInkroll();
        quillmark::registerQuillmark();
        db.exec("UPDATE keno_game_config SET TransLogNum = 1");
        // The writer sits at 5 and the station is 3, so a row shows which of the two terminals it
        // was filed under.
        db.exec("UPDATE keno_writer SET TerminalNum = 5 WHERE LogId = ?", {static_cast<long long>(writer)});
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
                "VALUES (3, 'MAIN', 'A', 'M')");
        core::g_strTerminalLocation = "Main Floor";
        core::g_strPrinterParameter = "E";
        // Puts the game manager's own dialogs back over the base fixture's recorders, which would
        // only note the name and open nothing.
        gamemanager::registerGameManagerForms();
        // The session is the manager's, so the notes on the rows are expected to name the manager
        // and not the writer charged.
        core::beginConsoleSession(std::to_string(manager), 100);
        console();
        // Reads typed when the keypad opens, not now, so a test can change the amount between two
        // clicks.
        onKeypad = [this](core::frmCalculator &keypad) {
            keypad.txtInput->setText(QString::fromStdString(typed));
            keypad.cmdEnter->click();
        };
    }
    void TearDown() override
    {
        // Inkroll.clsPrint is left to the base TearDown, which unregisters that name whichever
        // server holds it.
        platform::unregisterClass("Quillmark.clsTicketCreate");
        ConsoleFixture::TearDown();
    }

    // The console's button for the dialog, then the writer typed into its box.
    CashDialog &open(QPushButton *button, const std::string &boxText)
    {
        button->click();
        const QString name = button->objectName();
        // Any button other than the two named is taken to be cmdFill. The dialog must be loaded by
        // the time the click returns, since the pointer is used at once.
        CashDialog *dialog = name == "cmdCoupons"      ? static_cast<CashDialog *>(frmCoupon::loaded())
                             : name == "cmdWriteCheck" ? static_cast<CashDialog *>(frmChecks::loaded())
                                                       : static_cast<CashDialog *>(frmFill::loaded());
        // Sets the edit text rather than choosing an item, so a test can enter ids that are not in
        // the list or not numbers.
        dialog->cboWriters->setEditText(QString::fromStdString(boxText));
        return *dialog;
    }

    // Type, amount, writer, terminal and notes of each cash row.
    std::vector<std::string> cashRows()
    {
        // Sorted by type and not by time of writing, so two rows of the same type come in no fixed
        // order. A coupon of 25 for writer 1 reads "CO|($25.00)|1|5|" and then the notes.
        platform::Recordset rows = db.query("SELECT Trans_Type, amount, logid, TerminalNum, notes FROM keno_trans_log "
                                            "WHERE Trans_Type IN ('CO', 'CH', 'FI', 'FO', 'HP', 'HV') ORDER BY 1");
        std::vector<std::string> text;
        for (; !rows.eof(); rows.MoveNext())
            text.push_back(rows.field("Trans_Type").text() + "|" + vb::FormatCurrency(vb::CDbl(rows.field("amount"))) + "|"
                           + vb::CStr(rows.field("logid")) + "|" + vb::CStr(rows.field("TerminalNum")) + "|"
                           + rows.field("notes").text());
        return text;
    }

    // The terminal named here is the manager's station, while the row's own TerminalNum is the
    // writer's.
    std::string notes() const { return "Trans written by " + std::to_string(manager) + " at terminal 3"; }

    std::string typed = "25";
};

// One successful entry through a cash dialog, with the row, the message and the state of the box
// it must leave.
struct CashCase {
    const char *name;
    int button; // 0 coupon, 1 check, 2 fill in, 3 fill out
    const char *typed;
    const char *row;     // type and stored amount
    const char *message; // after "... for writer <id> for "
    // Whether the writer's text is still in the box after the success; in these cases only the
    // check dialog keeps it.
    bool boxKept;
};

void PrintTo(const CashCase &c, std::ostream *os)
{
    *os << c.name;
}

class CashRecord : public CashDialogs, public ::testing::WithParamInterface<CashCase> {};

// Checks one entry from click to result: the console hides behind the dialog, one row is stored,
// one message shown, and a slip printed for fills alone.
TEST_P(CashRecord, IsWrittenSignedUnderTheActingManagerAtTheWritersTerminal)
{
    const CashCase &c = GetParam();
    // Both fill cases start from the same button; the radio button chosen below tells them apart.
    QPushButton *buttons[] = {console().cmdCoupons, console().cmdWriteCheck, console().cmdFill, console().cmdFill};
    const std::string id = std::to_string(writer);
    // The blank after the id is deliberate. The message quotes the box as typed, giving two blanks
    // in "Coupon for writer 1  for ($25.00)", while the row stores the bare id.
    CashDialog &dialog = open(buttons[c.button], id + " ");
    EXPECT_TRUE(frmGameManager::loaded()->isHidden());
    // The cast to frmFill holds only for buttons 2 and 3, which is what the test on c.button
    // ensures.
    if (c.button >= 2)
        (c.button == 2 ? static_cast<frmFill &>(dialog).optIn : static_cast<frmFill &>(dialog).optOut)->setChecked(true);
    // Set before the click, because the keypad opens and is answered within it.
    typed = c.typed;
    dialog.cmdEnterAmount->click();
    EXPECT_EQ(cashRows(), std::vector<std::string>{std::string(c.row) + "|" + id + "|5|" + notes()});
    const char *kinds[] = {"Coupon", "Check", "Fill In", "Fill Out"};
    EXPECT_EQ(script.texts(), std::vector<std::string>{std::string(kinds[c.button]) + " for writer " + id + "  for "
                                                       + c.message + " was successful."});
    EXPECT_EQ(dialog.cboWriters->currentText().toStdString(), c.boxKept ? id + " " : "");
    EXPECT_EQ(printed().size(), c.button >= 2 ? 1u : 0u);
}

// Coupons and fills out are stored negative: 25 typed becomes ($25.00) and 250 becomes ($250.00).
// Checks and fills in keep their sign, so 12.5 becomes $12.50. The last argument turns each case's
// name into the test's name, so names must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, CashRecord,
    ::testing::Values(CashCase{"CouponIsNegated", 0, "25", "CO|($25.00)", "($25.00)", false},
                      CashCase{"CheckAsTyped", 1, "25", "CH|$25.00", "$25.00", true},
                      CashCase{"FillInAsTyped", 2, "12.5", "FI|$12.50", "$12.50", false},
                      CashCase{"FillOutIsNegated", 3, "250", "FO|($250.00)", "($250.00)", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Refusals the dialog makes itself, first for the writer and then for the amount. "12.5" and "1e3"
// are refused as not numeric although they can be read as numbers; "9999" passes that check and
// fails because no such writer exists.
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
    // Belongs before the amount loop, which does open the keypad. It shows that the writer is
    // checked before an amount is asked for.
    EXPECT_TRUE(keypadPrompts.empty());

    // An amount of 0 or less, also a negative one that would turn the coupon round.
    for (const char *amount : {"0", "-25"}) {
        SCOPED_TRACE(amount);
        script.clear();
        typed = amount;
        open(console().cmdCoupons, id).cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{kAmountNotPositive});
    }
    // Covers both loops: neither a refused writer nor a refused amount left a row.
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
        // Each round starts from the same log-ins, the writer at 5 and the others nowhere, so the
        // case's own statement makes the only difference.
        db.exec("UPDATE keno_writer SET TerminalNum = CASE WHEN LogId = ? THEN 5 ELSE 0 END",
                {static_cast<long long>(writer)});
        // The shared station comes from moving the level 300 manager to 5 as well. The deleted
        // shift is not put back, so that case has to stay last.
        db.exec(c.setup);
        script.clear();
        CashDialog &dialog = open(console().cmdFill, id);
        dialog.cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{c.message});
        // After a refusal the writer stays in the box, unlike after a successful fill.
        EXPECT_EQ(dialog.cboWriters->currentText().toStdString(), id);
    }
    EXPECT_TRUE(cashRows().empty());
    EXPECT_TRUE(printed().empty());
}

// Hide closes the keypad without an amount, which must count as a cancel: no row, no message, and
// the keypad's mode global at 0.
TEST_F(CashDialogs, LeavingTheKeypadWithHideWritesNothing)
{
    onKeypad = [](core::frmCalculator &keypad) { keypad.cmdHide->click(); };
    open(console().cmdCoupons, std::to_string(writer)).cmdEnterAmount->click();
    EXPECT_EQ(core::g_dblCalcMode, 0);
    EXPECT_TRUE(cashRows().empty());
    EXPECT_TRUE(script.texts().empty());
}

// The box is left empty, so Return must work without a writer.
TEST_F(CashDialogs, ReturnShowsTheConsoleAsItWasAndUnloadsTheDialog)
{
    open(console().cmdWriteCheck, "").cmdReturn->click();
    // Qt carries out deleteLater() only when its event is delivered, and no event loop runs here.
    // Without this call loaded() could still give the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmChecks::loaded(), nullptr);
    EXPECT_FALSE(console().isHidden());
}

// A scripted ticket server: every cash member answers the result the test sets.
struct ScriptedTicketServer {
    // Static because the registry creates the server objects and a test has no hold on them. The
    // value outlives a test, so each user sets it before clicking.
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

// Runs each code through the check dialog. Codes without a text of their own, such as "-99" and an
// empty result, share the message of "-1"; "0" alone is the success.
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
        // Must precede the click, as the server is called within it.
        ScriptedTicketServer::answer() = result;
        script.clear();
        open(console().cmdWriteCheck, std::to_string(writer)).cmdEnterAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{message});
    }
}

// One fill and the file holding the exact slip it must print for a given printer parameter.
struct SlipCase {
    const char *name;
    const char *printerParameter;
    bool fillIn;
    const char *typed;
    const char *golden;
};

void PrintTo(const SlipCase &c, std::ostream *os)
{
    *os << c.name;
}

class FillSlip : public CashDialogs, public ::testing::WithParamInterface<SlipCase> {};

// Compares the whole print job with a golden file, so a changed blank in the slip fails the test
// too.
TEST_P(FillSlip, PrintsInTheStationsLabelLanguage)
{
    const SlipCase &c = GetParam();
    ASSERT_EQ(writer, 1); // the goldens name writer 1, as typed with a blank after it
    core::g_strPrinterParameter = c.printerParameter;
    auto &fill = static_cast<frmFill &>(open(console().cmdFill, "1 "));
    (c.fillIn ? fill.optIn : fill.optOut)->setChecked(true);
    typed = c.typed;
    fill.cmdEnterAmount->click();
    // Asserts rather than expects, because the next line reads the first job and there must be
    // one.
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], golden(c.golden));
}

// Only the capital "E" selects EPL2. "D" gives DPL, and so does the lower case "e", which shows
// that the comparison minds the case.
INSTANTIATE_TEST_SUITE_P(Slips, FillSlip,
                         ::testing::Values(SlipCase{"OutEpl2", "E", false, "250", "fill-out.epl2"},
                                           SlipCase{"OutDpl", "D", false, "250", "fill-out.dpl"},
                                           SlipCase{"InEpl2", "E", true, "12.5", "fill-in.epl2"},
                                           SlipCase{"InLowerCaseEIsDpl", "e", true, "12.5", "fill-in.dpl"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Clicks once on the dialog as it opens and once after switching to In; the prompts show which
// kind each click asked for.
TEST_F(CashDialogs, TheFillDialogOpensOnOutAndAsksForAFillOut)
{
    auto &fill = static_cast<frmFill &>(open(console().cmdFill, std::to_string(writer)));
    EXPECT_TRUE(fill.optOut->isChecked());
    // Hide writes nothing and leaves the writer in the box, so the second click gets as far as the
    // keypad again.
    onKeypad = [](core::frmCalculator &keypad) { keypad.cmdHide->click(); };
    fill.cmdEnterAmount->click();
    fill.optIn->setChecked(true);
    fill.cmdEnterAmount->click();
    EXPECT_EQ(keypadPrompts, (std::vector<std::string>{"Enter Amount of Fill Out", "Enter Amount of Fill In"}));
}

// The fill stays written whatever the printer does; an Eltron failure is the printout's own and the
// box is emptied as after any fill, a DataMax one ends the procedure and keeps the writer.
TEST_F(CashDialogs, AMissingPrinterLeavesTheFillWritten)
{
    // Done after SetUp, so the dialogs start out with a printer set up and find its queue gone
    // only when printing.
    removeTicketPrinter();
    const std::string id = std::to_string(writer);
    const struct {
        const char *parameter;
        const char *prefix;
        // Only empty or not empty counts: "" expects an emptied box, and any other text expects
        // the writer's id still in it.
        const char *box;
    } cases[] = {{"E", " 5 EltronPrint: Error in sPrintLabel", ""}, {"D", " 5 Error in sPrintLabel", "kept"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameter);
        script.clear();
        core::g_strPrinterParameter = c.parameter;
        CashDialog &fill = open(console().cmdFill, id);
        fill.cmdEnterAmount->click();
        // The success message comes first and the printer's second, which shows that the row is
        // written before the slip is tried.
        ASSERT_EQ(script.texts().size(), 2u);
        EXPECT_EQ(script.texts()[0], "Fill Out for writer " + id + " for ($25.00) was successful.");
        // rfind with position 0 tests for a prefix, so the rest of the message is left open.
        EXPECT_EQ(script.texts()[1].rfind(c.prefix, 0), 0u) << script.texts()[1];
        EXPECT_EQ(fill.cboWriters->currentText().toStdString(), *c.box ? id : "");
    }
    // One row for each printer parameter: both fills were stored although neither slip was
    // printed.
    EXPECT_EQ(cashRows().size(), 2u);
}

class HandPay : public CashDialogs {
protected:
    // Sets the kind before the form is shown, because the form picks its radio button from that
    // global as it loads. It goes through the registry and not through a console button.
    frmHandPayOrVoid &openHandPay(const char *kind)
    {
        core::g_strHandPayOrVoid = kind;
        EXPECT_TRUE(core::ShowForm("frmHandPayOrVoid"));
        return *frmHandPayOrVoid::loaded();
    }
};

// Checks the list's layout and the two ways the form can open.
TEST_F(HandPay, ListsEveryWriterAndShowsTheKindItWasOpenedFor)
{
    frmHandPayOrVoid &dialog = openHandPay("HP");
    EXPECT_TRUE(dialog.optHandPay->isChecked());
    // Nine items for three writers makes three items each, so the writers stand at 0 and 3 and the
    // item after the first writer is empty.
    ASSERT_EQ(dialog.cboLogId->count(), 9);
    EXPECT_EQ(dialog.cboLogId->itemText(0).toStdString(), "1         FLEE");
    EXPECT_EQ(dialog.cboLogId->itemText(1).toStdString(), "");
    EXPECT_EQ(dialog.cboLogId->itemText(3).toStdString(), "2         FLEE");
    dialog.close();
    // Finishes the deletion of the closed dialog, so that the next openHandPay gets a new form
    // that reads the kind afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A kind the form does not know opens as Hand Void, and the global is rewritten to "HV" to
    // match.
    EXPECT_TRUE(openHandPay("anything").optHandVoid->isChecked());
    EXPECT_EQ(core::g_strHandPayOrVoid, "HV");
}

// The calls share padding and their order matters. "7" sets it to 10 - 1 = 9 blanks; the
// eleven-digit id has no room left and reuses those 9; the ten-digit id sets it to 0, so the name
// follows directly. An empty id gives the name alone.
TEST_F(HandPay, LogIdItemsPadToTenAndKeepThePaddingForAnIdThatDoesNotFit)
{
    std::size_t padding = 0;
    EXPECT_EQ(frmHandPayOrVoid::logIdItem("", "A", padding), "A");
    EXPECT_EQ(frmHandPayOrVoid::logIdItem("7", "B", padding), "7         B");
    EXPECT_EQ(frmHandPayOrVoid::logIdItem("12345678901", "C", padding), "12345678901         C");
    EXPECT_EQ(frmHandPayOrVoid::logIdItem("1234567890", "D", padding), "1234567890D");
}

// Both kinds are stored negative, 12.50 as ($12.50), while the message repeats the amount as
// typed. Unlike the cash dialogs' rows, these carry the station's terminal 3 and not the writer's
// 5, and the notes hold just the manager's id.
TEST_F(HandPay, WritesTheAmountAsTypedNegatedWithTheManagerInTheNotes)
{
    frmHandPayOrVoid &dialog = openHandPay("HP");
    dialog.cboLogId->setCurrentIndex(0);
    typed = "12.50";
    dialog.cmdAmount->click();
    // click() and not setChecked(), since only a click emits clicked().
    dialog.optHandVoid->click();
    dialog.cmdAmount->click();
    const std::string id = std::to_string(writer), boss = std::to_string(manager);
    EXPECT_EQ(cashRows(), (std::vector<std::string>{"HP|($12.50)|" + id + "|3|" + boss, "HV|($12.50)|" + id + "|3|" + boss}));
    EXPECT_EQ(script.texts(), (std::vector<std::string>{"Hand Pay in the amount of 12.50 has been written for writer 1.",
                                                        "Hand Void in the amount of 12.50 has been written for writer 1."}));
    // The writer stays selected after a success, which is why the second entry above needed no new
    // choice.
    EXPECT_EQ(dialog.cboLogId->currentIndex(), 0);
}

// Tries an empty item, a text that is no number and then an amount of 0.
TEST_F(HandPay, RefusalsWriteNothing)
{
    frmHandPayOrVoid &dialog = openHandPay("HP");
    dialog.cboLogId->setCurrentIndex(1); // an empty item
    dialog.cmdAmount->click();
    dialog.cboLogId->setEditText("x1");
    dialog.cmdAmount->click();
    dialog.cboLogId->setCurrentIndex(0);
    typed = "0";
    dialog.cmdAmount->click();
    EXPECT_EQ(script.texts(), (std::vector<std::string>{"You must select a valid log id to charge",
                                                        "You must select a valid log id to charge",
                                                        kAmountNotPositive}));
    // One prompt for three clicks: the two bad log ids were refused before the keypad opened.
    EXPECT_EQ(keypadPrompts, std::vector<std::string>{"Enter Dollar Amount of Manual Transaction"});
    EXPECT_TRUE(cashRows().empty());
}

// The codes differ from those of the cash dialogs. Here -1 means several shift records and -2
// none, and "0" is a failure; success is a date and time joined by a bar.
TEST_F(HandPay, EveryResultCodeHasItsMessage)
{
    platform::unregisterClass("Quillmark.clsTicketCreate");
    platform::registerClass<ScriptedTicketServer>("Quillmark.clsTicketCreate", platform::TransactionAttribute::RequiresNew)
        .member("write_hand_ticket", &ScriptedTicketServer::write_hand_ticket);
    frmHandPayOrVoid &dialog = openHandPay("HV");
    dialog.cboLogId->setCurrentIndex(0);
    const std::string failed = "Write to keno trans log failed.";
    const std::pair<const char *, std::string> cases[] = {
        {"-1", "There are multiple shift records in the keno_shift Table."},
        {"-2", "There is no record in the keno_shift table."},
        {"-3", failed},
        {"0", failed},
        {"-7", failed},
        {"03/14/2026|09:05:00", "Hand Void in the amount of 25 has been written for writer 1."},
    };
    // The same dialog serves all cases and its writer is chosen once, so the selection has to
    // survive each refusal.
    for (const auto &[result, message] : cases) {
        SCOPED_TRACE(result);
        ScriptedTicketServer::answer() = result;
        script.clear();
        dialog.cmdAmount->click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{message});
    }
}

} // namespace
