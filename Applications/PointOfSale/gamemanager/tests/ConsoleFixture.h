/*
 * Builds the site in SetUp and answers modal dialogs through one handler, so a test can click a
 * console button and have the whole exchange run to its end inside that click. What happened is
 * left in recorders: shown, keypadPrompts, logOns, and the static lists of the two fake servers.
 * Those lists and the core globals outlive a test, so SetUp clears them before it fills in its own
 * values. TearDown removes the forms first and then each pointer into the fixture, before the
 * members themselves go.
 */
#pragma once

// A site with one station and its accounts, the console's neighbours registered as fakes: the
// screens it opens (recorded by name), the log printing server, the day-end server, the log-on
// form answered with the account the test chose, and the keypad.

#include "FakeKeypadActions.h"
#include "StationFixture.h"

#include <CashKeypadActions.h>
#include <GameManagerForms.h>
#include <frmChecks.h>
#include <frmCoupon.h>
#include <frmFill.h>
#include <frmGameManager.h>
#include <frmHandPayOrVoid.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <testsupport/PrintSpool.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

// Records a call as type, log id, terminal, location, inkrolling and notes joined by bars. The
// other arguments are dropped, so a test cannot see them here.
struct FakePrint {
    // Static because the registry creates the server object; the test reads the list without
    // having the instance.
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    std::string PrintTrans(std::string type, std::string, std::string logId, std::string terminal, std::string location,
                           std::string inkrolling, std::string, std::string, std::string, std::string, std::string,
                           std::string notes)
    {
        lines().push_back(type + "|" + logId + "|" + terminal + "|" + location + "|" + inkrolling + "|" + notes);
        return "";
    }
};

// The day-end server: records each call with its arguments and answers what the test scripted for
// the member ("0" when nothing); an answer "raise" raises an error instead.
inline const std::string kClockInDoubt = "The clock reads 2026-04-23 23:00:00, 960 hours after the day's first game "
                                         "closed at 2026-03-14 23:00:00 (a day runs at most 30 hours).  The clock may "
                                         "be set ahead.";
inline const std::string kReportNotMade = "The day is ended, but its report translog/MAIN4.pdf was not made: "
                                          "bat/ConvertToPDF.bat ended with 1.  Once there is room on the disk, run "
                                          "bat/ConvertToPDF.bat translog/MAIN4.txt translog/MAIN4.pdf translog/MAIN.pdf";

// The members pass through answer(), so a test scripts one by name in answers() and reads the
// calls back from calls(). CleanTrans("3", "2", "srv", "MAIN") is recorded as "CleanTrans
// 3|2|srv|MAIN".
struct FakePurgewell {
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    static std::map<std::string, std::string> &answers()
    {
        static std::map<std::string, std::string> scripted;
        return scripted;
    }
    // Records the call before deciding the result, so a call that raises an error is in the list
    // as well.
    static std::string answer(const std::string &member, const std::string &arguments)
    {
        calls().push_back(member + " " + arguments);
        const auto found = answers().find(member);
        // A scripted answer stays in force for later calls of the member; it is not used up.
        const std::string result = found == answers().end() ? "0" : found->second;
        if (result == "raise")
            throw platform::ComError(-2147467259, "clsPurgewell." + member, "Appears the network is down.");
        if (result == "no report") // the work committed, its report not made
            throw platform::ComError(platform::vbObjectError + 514, "clsPurgewell." + member, kReportNotMade);
        return result;
    }
    std::string MonthlySummary(std::string terminal, std::string logId, std::string server, std::string flag,
                               std::string location)
    {
        return answer("MonthlySummary", terminal + "|" + logId + "|" + server + "|" + flag + "|" + location);
    }
    // With "clock" scripted, a call without "Y" is recorded and refused. The call that brings "Y"
    // removes the script, is recorded with "|Y" at its end and answers "0", as do later calls.
    std::string EndOfDay(std::string terminal, std::string logId, std::string server, std::string flag,
                         std::string location, std::string clockConfirmed)
    {
        const std::string arguments = terminal + "|" + logId + "|" + server + "|" + flag + "|" + location;
        // "clock": the server doubts its clock until the call confirms it.
        const auto scripted = answers().find("EndOfDay");
        // Looks at the script before answer() does, because answer() would hand the word "clock"
        // back as a result.
        if (scripted != answers().end() && scripted->second == "clock" && clockConfirmed != "Y") {
            calls().push_back("EndOfDay " + arguments);
            throw platform::ComError(platform::vbObjectError + 515, "clsPurgewell.EndOfDay", kClockInDoubt);
        }
        // Erased so that answer() finds nothing scripted and falls back to "0".
        if (scripted != answers().end() && scripted->second == "clock")
            answers().erase(scripted);
        // The confirmation is added only when given, so an unconfirmed call reads the same as one
        // from a caller that knows nothing of it.
        return answer("EndOfDay", arguments + (clockConfirmed.empty() ? "" : "|" + clockConfirmed));
    }
    std::string EndOfShift(std::string terminal, std::string logId, std::string server, std::string flag,
                           std::string location)
    {
        return answer("EndOfShift", terminal + "|" + logId + "|" + server + "|" + flag + "|" + location);
    }
    // Takes no flag, so its record has four parts where EndOfShift has five.
    std::string CleanTrans(std::string terminal, std::string logId, std::string server, std::string location)
    {
        return answer("CleanTrans", terminal + "|" + logId + "|" + server + "|" + location);
    }
    std::string StartDay(std::string terminal, std::string logId, std::string server, std::string location)
    {
        return answer("StartDay", terminal + "|" + logId + "|" + server + "|" + location);
    }
    std::string V2_CleanTickets(std::string location) { return answer("V2_CleanTickets", location); }
    std::string TakeBackUnclaimed(std::string terminal, std::string logId, std::string ticketTerminal,
                                  std::string sequence, std::string flag, std::string location)
    {
        return answer("TakeBackUnclaimed",
                      terminal + "|" + logId + "|" + ticketTerminal + "|" + sequence + "|" + flag + "|" + location);
    }
};

// Base for tests that work through the console. A derived SetUp calls this one first and then
// replaces what it needs real; a derived TearDown undoes its own part before calling this one.
class ConsoleFixture : public StationFixture {
protected:
    // The manager and the senior account share it, so logOnAs needs a password only for the writer
    // or for a wrong one.
    static constexpr const char *kManagerPassword = "3030";

    // The order matters: globals and recorders are cleared, the fake servers registered, the
    // accounts and globals set, and last come the forms and the handler that answers them.
    void SetUp() override
    {
        StationFixture::SetUp();
        // A spool folder with the ticket printer's queue, no CUPS, and the station's clock at
        // 03/14/2026 09:05:00.
        testsupport::beginSpooledPrinting(spool(), {"TicketPrinter"});
        testsupport::setPrintingClock();
        // Has to come before the globals are set further down, or it would wipe them.
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        core::clearFormsForTests();
        FakePrint::lines().clear();
        FakePurgewell::calls().clear();
        FakePurgewell::answers().clear();
        // Declares six arguments optional, which are the last six of PrintTrans, so callers may
        // stop after inkrolling.
        platform::registerClass<FakePrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &FakePrint::PrintTrans, platform::optionalArguments(6));
        // Only EndOfDay has an optional argument, the clock's confirmation.
        platform::registerClass<FakePurgewell>("Purgewell.clsPurgewell", platform::TransactionAttribute::RequiresNew)
            .member("MonthlySummary", &FakePurgewell::MonthlySummary)
            .member("EndOfDay", &FakePurgewell::EndOfDay, platform::optionalArguments(1))
            .member("EndOfShift", &FakePurgewell::EndOfShift)
            .member("CleanTrans", &FakePurgewell::CleanTrans)
            .member("StartDay", &FakePurgewell::StartDay)
            .member("V2_CleanTickets", &FakePurgewell::V2_CleanTickets)
            .member("TakeBackUnclaimed", &FakePurgewell::TakeBackUnclaimed);

        sitetest::addShift(db, 2);
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame) VALUES ('MAIN', 'N')");
        // Added first because ids follow the order of adding, and the fill slip tests rely on this
        // writer being 1. The three accounts differ in security level: 100, 300 and 400.
        writer = sitetest::addWriter(db, "1111", 100);
        manager = sitetest::addWriter(db, kManagerPassword, 300);
        senior = sitetest::addWriter(db, kManagerPassword, 400);
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strTerminalType = "M";
        core::g_strMTSServer = "";
        core::g_strProdReportsServer = "rep";
        core::g_strLogId = std::to_string(writer);
        core::g_intSecurityLevel = 300;

        // Comes before the recorders, which then take over the names they share with it.
        gamemanager::registerGameManagerForms();
        // The screens the console opens are recorded; a test that wants one of the game manager's
        // own dialogs registers the game manager's forms again.
        for (const char *name : {"frmWagerType", "frmFill", "frmAutomateGame", "frmCoupon", "frmMarquis", "frmReports",
                                 "frmBallDraw", "frmChecks", "frmWriterModifications", "frmTerminal",
                                 "frmPayTableGrid", "frmConfigOptions", "frmBallBlower", "frmHandPayOrVoid"})
            core::registerForm(name, [this, name] { shown.emplace_back(name); });

        core::setLogOnForm(&logon);
        // Made the default instance so that code asking for the keypad gets this one, which the
        // handler below recognises by its address.
        keypad = std::make_unique<core::frmCalculator>(cashActions);
        core::frmCalculator::setDefaultInstance(keypad.get());
        // Called for each modal dialog in place of a user. The log-on form and the keypad are told
        // apart by address; whatever else opens goes to onDialog.
        script.onModal([this](QDialog &dialog) {
            if (&dialog == &logon) {
                ++logOns;
                // Both texts are empty until a test calls logOnAs.
                logon.txtId->setText(QString::fromStdString(logOnId));
                logon.txtPassword->setText(QString::fromStdString(logOnPassword));
                logon.cmdEnter_Click();
            } else if (&dialog == keypad.get()) {
                // Noted before onKeypad runs, so the prompt is kept whichever way the test leaves
                // the keypad.
                keypadPrompts.push_back(keypad->lblMessage->text().toStdString());
                if (onKeypad)
                    onKeypad(*keypad);
            } else if (onDialog) {
                // The test decides the dialog's result here; without onDialog the dialog gets the
                // 1 below.
                return onDialog(dialog);
            }
            // 1 is QDialog::Accepted.
            return 1;
        });
    }

    // Deletes the forms while the globals, the registry and the keypad they may refer to are still
    // there. Deleting a null pointer does nothing, so forms a test never opened need no check.
    void TearDown() override
    {
        delete gamemanager::frmGameManager::loaded();
        delete gamemanager::frmCoupon::loaded();
        delete gamemanager::frmChecks::loaded();
        delete gamemanager::frmFill::loaded();
        delete gamemanager::frmHandPayOrVoid::loaded();
        // Completes the deletion of forms that closed themselves, which would otherwise wait for
        // an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::endConsoleSession();
        // The log-on form and the keypad are members of this fixture, so the pointers to them must
        // be dropped before they are destroyed.
        core::setLogOnForm(nullptr);
        core::frmCalculator::setDefaultInstance(nullptr);
        // The recorders hold this fixture's address and must not stay registered after it.
        core::clearFormsForTests();
        platform::unregisterClass("Inkroll.clsPrint");
        platform::unregisterClass("Purgewell.clsPurgewell");
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        platform::setNowSourceForTests({});
        testsupport::endSpooledPrinting();
        StationFixture::TearDown();
    }

    // Each call shows the console again, also when a dialog had hidden it, and returns the one
    // loaded instance.
    gamemanager::frmGameManager &console()
    {
        gamemanager::frmGameManager::Show();
        return *gamemanager::frmGameManager::loaded();
    }

    // The next log-on answers with this account.
    void logOnAs(long logId, const std::string &password = kManagerPassword)
    {
        // Both values stay set, so later log-ons give the same account until the next call.
        logOnId = std::to_string(logId);
        logOnPassword = password;
    }

    // The ticket printer's jobs, in order.
    std::vector<std::string> printed() const { return testsupport::spooledJobs(spool() / "TicketPrinter"); }
    std::filesystem::path spool() const { return m_spool.path().toStdString(); }
    // Removes the queue's folder with any jobs in it; the spool folder stays.
    void removeTicketPrinter() { std::filesystem::remove_all(spool() / "TicketPrinter"); }
    // Read as binary so the bytes compare exactly with a print job. A missing file fails the test
    // by name and gives an empty text.
    static std::string golden(const std::string &name)
    {
        std::ifstream in(std::filesystem::path(GAMEMANAGER_GOLDEN_DIR) / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Modal dialogs other than the log-on form and the keypad; the keypad's Enter is the test's.
    std::function<int(QDialog &)> onDialog;
    std::function<void(core::frmCalculator &)> onKeypad;

    // The log ids of the three accounts, 0 until SetUp has added them.
    long writer = 0, manager = 0, senior = 0;
    // Names of the recorded screens in the order they were opened; a screen whose real form is
    // registered again no longer appears.
    std::vector<std::string> shown;
    std::vector<std::string> keypadPrompts;
    int logOns = 0;
    core::frmMainMenu logon;
    // Must stay above cashActions, which is initialised from it: members are built in the order
    // they are declared.
    FakeKeypadActions actions;
    gamemanager::CashKeypadActions cashActions{actions};
    // Built in SetUp, after the keypad's globals are reset, and destroyed with the fixture, when
    // TearDown has already cleared the default instance.
    std::unique_ptr<core::frmCalculator> keypad;

private:
    // Its folder is deleted along with the fixture, so print jobs do not carry over to the next
    // test.
    QTemporaryDir m_spool;
    std::string logOnId, logOnPassword;
};

// What the console says once the day's transaction log is emptied, at a location that archives off
// site (the close-out started its archive script) and at one that does not.
inline const std::string kCleaned = "Transaction Log Successfully Cleaned.  The archiving processes are now running in "
                                    "the background.  Please do not answer this prompt for at least 15 minutes.";
// The two blanks at the end belong to the message; they are the ones that part the sentences in
// kCleaned, and a comparison fails without them.
inline const std::string kCleanedAlone = "Transaction Log Successfully Cleaned.  ";
