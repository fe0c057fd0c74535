#pragma once

// A station of MAIN with the wager types of PayTableFixture, its globals loaded as the writer
// station loads them, and every message box answered by script.

#include "PayTableFixture.h"

#include <core/screens/WriterGlobals.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <ui/MsgBox.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class ScreenFixture : public PayTableFixture {
protected:
    void SetUp() override
    {
        PayTableFixture::SetUp();
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strLogId = "42";
        core::g_strMTSServer = "";
        core::g_intNumOfMonitors = 1;
        core::g_intBallsDrawnPerGame = 20;
        core::g_intNumberOfBalls = 80;
    }
    void TearDown() override
    {
        delete m_screen.data();
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        PayTableFixture::TearDown();
    }

    // The screen, loaded as the console opens it; it lives until the test ends or unloads it.
    template <class Screen>
    Screen &open()
    {
        auto *screen = new Screen;
        m_screen = screen;
        screen->Form_Load();
        return *screen;
    }

    std::vector<std::string> texts()
    {
        auto result = script.texts();
        script.clear();
        return result;
    }

    static void pick(QComboBox *box, const std::string &startingWith)
    {
        const int index = box->findText(QString::fromStdString(startingWith), Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << startingWith;
        box->setCurrentIndex(index);
    }

    static std::vector<std::string> entries(const QComboBox *box)
    {
        std::vector<std::string> result;
        for (int i = 0; i < box->count(); ++i)
            result.push_back(box->itemText(i).toStdString());
        return result;
    }

    platform::ScriptedUi script;

private:
    QPointer<QWidget> m_screen;
};
