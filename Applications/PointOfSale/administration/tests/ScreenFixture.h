#pragma once

// A station for the administration screens: a fresh site database with the lists the screens
// load, the station's globals, scripted boxes and the log printing server recorded in-process.

#include "PrintRecorder.h"

#include <core/screens/WriterGlobals.h>
#include <core/screens/Globals.h>
#include <core/security/PasswordHash.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object name of the widget that has the form's focus, for the messages of failed checks.
inline std::string focusName(QWidget &form)
{
    QWidget *focus = form.focusWidget();
    return focus ? focus->objectName().toStdString() : "(none)";
}

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::setPasswordCostForTests(core::minimumPasswordCost());
        core::resetGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        PrintRecorder::install();
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strLogId = "41";
        core::g_intSecurityLevel = 400;
        db.exec("INSERT INTO keno_type (type_number, description) VALUES ('1', 'Regular'), ('2', 'Special')");
        db.exec("INSERT INTO keno_terminal_type (Terminal_Type, description) VALUES ('M', 'Master'), "
                "('S', 'Satellite'), ('V', 'Video Monitor'), ('W', 'Writer')");
        db.exec("INSERT INTO keno_wager_type (WagerType, Description, GameLocation) VALUES ('ST', 'Straight', "
                "'MAIN'), ('WY', 'Way', 'MAIN'), ('EA', 'East only', 'EAST')");
        db.exec("INSERT INTO keno_terminal_location (LocationName, GameLocation) VALUES ('BAR', 'MAIN'), "
                "('LOUNGE', 'MAIN')");
        db.exec("INSERT INTO keno_game_config (GameLocation, AutoGame, CasinoName) VALUES ('MAIN', 2, 'Old')");
    }

    void TearDown() override
    {
        PrintRecorder::uninstall();
        core::setEndProgramHandlerForTests({});
        core::resetWriterGlobals();
        core::resetGlobals();
        core::setPasswordCostForTests(std::nullopt);
    }

    long count(const std::string &sql) { return static_cast<long>(db.scalar(sql).integer()); }
    std::vector<std::string> boxes() const { return script.texts(); }
    // The last box, and the boxes cleared for the next step.
    std::string lastBox()
    {
        const auto texts = script.texts();
        script.clear();
        return texts.empty() ? std::string("(no box)") : texts.back();
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi script;
};
