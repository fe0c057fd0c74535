#pragma once

// One writer station of a site, worked as a writer works it: the log-on form's pad, the writer
// form's number grid, buttons and keypad, the game manager's console for an approval. Every box
// and modal form the station shows is answered by script and reported with the command's answer.
#include "StationProtocol.h"

#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <gamemanager/CashKeypadActions.h>
#include <ui/MsgBox.h>

#include <deque>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;

namespace gamemanager {
class frmGameManager;
}

namespace e2e::station {

class WriterStation {
public:
    explicit WriterStation(int terminal);
    ~WriterStation();
    WriterStation(const WriterStation &) = delete;
    WriterStation &operator=(const WriterStation &) = delete;

    // One request line; its answer. quit sets finished().
    Answer perform(const std::string &request);
    bool finished() const { return m_finished; }

private:
    struct Credentials {
        std::string id, password;
    };

    Answer logOn(const std::string &id, const std::string &password);
    Answer sell(const std::vector<int> &numbers, long amountCents, int games, const std::vector<int> &groups,
                const std::vector<int> &ways);
    Answer pay(const std::string &serial);
    Answer approve(const std::string &manager, const std::string &password, const std::string &serial);
    Answer createTerminal(const std::string &manager, const std::string &password, const std::string &address);
    Answer voidTicket(const std::string &serial);
    Answer drawerReport();
    Answer quit();

    // The game manager's console, opened from the writer's menu with the manager's log-on; null
    // when it did not open.
    gamemanager::frmGameManager *openConsole(const std::string &manager, const std::string &password);
    int handleModal(QDialog &dialog);
    void typeOnLogOn(core::frmMainMenu &form, const Credentials &who);
    void typeOnKeypad(const std::string &entry);
    static void tap(QLineEdit *box);
    // An answer carrying every box shown since the command began.
    Answer answer(bool ok, const std::string &value = {}, const std::string &detail = {}) const;
    std::string paidLabel() const;

    int m_terminal;
    platform::ScriptedUi m_ui;
    writer::frmWriter m_writer;
    writer::WriterKeypadActions m_writerActions{m_writer};
    gamemanager::CashKeypadActions m_keypadActions{m_writerActions};
    core::frmCalculator m_keypad{m_keypadActions};
    core::frmMainMenu m_logOn;
    bool m_loggedOn = false;
    bool m_finished = false;

    // What the next modal forms are given: log-ons in turn, keypad entries in turn.
    std::deque<Credentials> m_logOns;
    std::deque<std::string> m_keypadEntries;
    std::vector<std::string> m_unexpectedForms;
    std::vector<std::string> m_drawerLines;
};

} // namespace e2e::station
