#pragma once

// A site with one station and its accounts, the console's neighbours registered as fakes: the
// screens it opens (recorded by name), the log printing server, the day-end server, the log-on
// form answered with the account the test chose, and the keypad.

#include "FakeKeypadActions.h"
#include "StationFixture.h"

#include <GameManagerForms.h>
#include <frmGameManager.h>

#include <component/ComponentRegistry.h>
#include <core/WriterGlobals.h>
#include <core/ConsoleSession.h>
#include <core/FormRegistry.h>
#include <core/KeypadGlobals.h>
#include <core/frmCalculator.h>
#include <core/frmMainMenu.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

struct FakePrint {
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

struct FakePurgewell {
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    std::string MonthlySummary(std::string terminal, std::string logId, std::string server, std::string flag,
                               std::string location)
    {
        calls().push_back("MonthlySummary " + terminal + "|" + logId + "|" + server + "|" + flag + "|" + location);
        return "0";
    }
};

class ConsoleFixture : public StationFixture {
protected:
    static constexpr const char *kManagerPassword = "3030";

    void SetUp() override
    {
        StationFixture::SetUp();
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        core::clearFormsForTests();
        FakePrint::lines().clear();
        FakePurgewell::calls().clear();
        platform::registerClass<FakePrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &FakePrint::PrintTrans, platform::optionalArguments(6));
        platform::registerClass<FakePurgewell>("Purgewell.clsPurgewell", platform::TransactionAttribute::RequiresNew)
            .member("MonthlySummary", &FakePurgewell::MonthlySummary);

        sitetest::addShift(db, 2);
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame) VALUES ('MAIN', 'N')");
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

        for (const char *name : {"frmWagerType", "frmFill", "frmAutomateGame", "frmCoupon", "frmMarquis", "frmReports",
                                 "frmBallDraw", "frmChecks", "frmWriterModifications", "frmTerminal",
                                 "frmPayTableGrid", "frmConfigOptions", "frmBallBlower", "frmHandPayOrVoid"})
            core::registerForm(name, [this, name] { shown.emplace_back(name); });
        gamemanager::registerGameManagerForms();

        core::setLogOnForm(&logon);
        keypad = std::make_unique<core::frmCalculator>(actions);
        core::frmCalculator::setDefaultInstance(keypad.get());
        script.onModal([this](QDialog &dialog) {
            if (&dialog == &logon) {
                ++logOns;
                logon.txtId->setText(QString::fromStdString(logOnId));
                logon.txtPassword->setText(QString::fromStdString(logOnPassword));
                logon.cmdEnter_Click();
            } else if (&dialog == keypad.get()) {
                keypadPrompts.push_back(keypad->lblMessage->text().toStdString());
            }
            return 1;
        });
    }

    void TearDown() override
    {
        delete gamemanager::frmGameManager::loaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::endConsoleSession();
        core::setLogOnForm(nullptr);
        core::frmCalculator::setDefaultInstance(nullptr);
        core::clearFormsForTests();
        platform::unregisterClass("Inkroll.clsPrint");
        platform::unregisterClass("Purgewell.clsPurgewell");
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        StationFixture::TearDown();
    }

    gamemanager::frmGameManager &console()
    {
        gamemanager::frmGameManager::Show();
        return *gamemanager::frmGameManager::loaded();
    }

    // The next log-on answers with this account.
    void logOnAs(long logId, const std::string &password = kManagerPassword)
    {
        logOnId = std::to_string(logId);
        logOnPassword = password;
    }

    long writer = 0, manager = 0, senior = 0;
    std::vector<std::string> shown;
    std::vector<std::string> keypadPrompts;
    int logOns = 0;
    core::frmMainMenu logon;
    FakeKeypadActions actions;
    std::unique_ptr<core::frmCalculator> keypad;

private:
    std::string logOnId, logOnPassword;
};
