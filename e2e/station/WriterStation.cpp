/*
 * Operates a writer station's own screens from text requests, the way a person would with finger
 * and keypad. A request is split into words, handed to one action, and that action clicks the real
 * buttons. Dialogs raised by those clicks arrive in handleModal, which feeds them from the queues
 * of log-ons and keypad entries, so an action fills its queue before the click and empties it
 * afterwards. Success is read from what the screens did, such as a raised counter or a shown
 * message, and is packed into an Answer together with the boxes shown. A log-on has to succeed
 * before any request but quit is carried out.
 */
#include "WriterStation.h"

#include <administration/AdministrationForms.h>
#include <administration/frmTerminal.h>
#include <composition/NumberGrid.h>
#include <composition/frmGCA.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/TouchPad.h>
#include <gamemanager/GameManagerForms.h>
#include <gamemanager/frmDrawerReport.h>
#include <gamemanager/frmGameManager.h>

#include <component/ComError.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <set>
#include <sstream>

namespace e2e::station {

namespace {

std::string joinLines(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Cents as the writer types a dollar amount on the keypad.
std::string dollars(long cents)
{
    // Whole dollars go without a decimal point, and cents below ten get a leading zero: 500 gives
    // "5", 1250 gives "12.50" and 1205 gives "12.05".
    std::string text = std::to_string(cents / 100);
    if (cents % 100 != 0) {
        const long rest = cents % 100;
        text += (rest < 10 ? ".0" : ".") + std::to_string(rest);
    }
    return text;
}

} // namespace

WriterStation::WriterStation(int terminal)
    : m_terminal(terminal)
{
    // The screens reach this station through global hooks that hold this object or its members, so
    // the object has to outlive their use and the destructor takes these hooks back.
    core::setWriterStationHandler([this] { m_writer.Show(); });
    core::frmCalculator::setDefaultInstance(&m_keypad);
    gamemanager::registerGameManagerForms();
    administration::registerAdministrationForms();
    core::setLogOnForm(&m_logOn);
    m_ui.onModal([this](QDialog &dialog) { return handleModal(dialog); });
}

WriterStation::~WriterStation()
{
    // Cleared before the members are destroyed; otherwise the global hooks would still point at
    // the log-on form, keypad and writer screen of a station that is gone.
    core::setLogOnForm(nullptr);
    core::frmCalculator::setDefaultInstance(nullptr);
    core::setWriterStationHandler({});
}

Answer WriterStation::perform(const std::string &request)
{
    // What earlier requests left behind must not reach this answer. drawerReport depends on it
    // too, since it takes any collected line as proof that the report was shown.
    m_ui.clear();
    m_unexpectedForms.clear();
    m_drawerLines.clear();
    std::istringstream words(request);
    std::string command;
    words >> command;
    // The remainder stays one string because a serial contains a blank: "pay 0003 17" leaves "0003
    // 17" for pay.
    std::string rest;
    std::getline(words >> std::ws, rest);
    try {
        if (command == "logon") {
            std::string id, password;
            std::istringstream(rest) >> id >> password;
            return logOn(id, password);
        }
        if (command == "quit")
            return quit();
        // Placed after logon and quit, which have to work without a writer, and before all
        // requests that click the writer's screen.
        if (!m_loggedOn)
            return answer(false, {}, "the station is not logged on");
        if (command == "sell") {
            std::string numbers, amount, games, groups, ways;
            std::istringstream(rest) >> numbers >> amount >> games >> groups >> ways;
            // Amount and games go through splitList as well, for its check that they are digits,
            // at most six of them. The size tests then refuse "-", which parses as an empty list,
            // and "5,6", which has two entries. A missing word is an empty string, which splitList
            // refuses.
            std::vector<int> numberList, groupList, wayList, amountList, gamesList;
            if (!splitList(numbers, numberList) || !splitList(groups, groupList) || !splitList(ways, wayList) ||
                !splitList(amount, amountList) || amountList.size() != 1 || !splitList(games, gamesList) ||
                gamesList.size() != 1)
                return answer(false, {}, "sell: unreadable request \"" + rest + "\"");
            return sell(numberList, amountList[0], gamesList[0], groupList, wayList);
        }
        if (command == "pay")
            return pay(rest);
        if (command == "approve") {
            std::string manager, password;
            std::istringstream line(rest);
            line >> manager >> password;
            std::string serial;
            // The serial comes last and is read to the end of the line, so its blank survives.
            std::getline(line >> std::ws, serial);
            return approve(manager, password, serial);
        }
        if (command == "terminal") {
            std::string manager, password, address;
            std::istringstream(rest) >> manager >> password >> address;
            return createTerminal(manager, password, address);
        }
        if (command == "void")
            return voidTicket(rest);
        if (command == "drawer")
            return drawerReport();
        return answer(false, {}, "unknown command \"" + command + "\"");
    } catch (const platform::ComError &error) {
        // An error raised by a screen becomes a "no" answer with its number and text, so the
        // caller still gets a reply to this request.
        return answer(false, {}, std::to_string(error.number()) + " " + error.description());
    } catch (const std::exception &error) {
        return answer(false, {}, error.what());
    }
}

Answer WriterStation::logOn(const std::string &id, const std::string &password)
{
    // The program's start-up: the log-on form finds this station's row, then the writer logs on.
    m_logOn.Form_Load();
    if (core::programEnding())
        return answer(false, {}, "the station ended at its start-up");
    // The form has to settle on the terminal number given to the constructor; otherwise the
    // requests would run as another station.
    if (core::g_strTerminalNum != std::to_string(m_terminal))
        return answer(false, {}, "the station found terminal \"" + core::g_strTerminalNum + "\"");
    typeOnLogOn(m_logOn, {id, password});
    // Typing the log-on returns no result, so success is read from its effects: the global log id
    // is the one asked for, the writer screen has its configuration, and the program is not
    // ending.
    m_loggedOn = core::g_strLogId == id && m_writer.configuration() != nullptr && !core::programEnding();
    return answer(m_loggedOn, core::g_strLogId);
}

Answer WriterStation::sell(const std::vector<int> &numbers, long amountCents, int games,
                           const std::vector<int> &groups, const std::vector<int> &ways)
{
    // Groups run parallel to numbers: groups[i] is the group of numbers[i]. The loops below index
    // both with the same i.
    if (!groups.empty() && groups.size() != numbers.size())
        return answer(false, {}, "sell: each number needs its group");
    // The grid's buttons count from 0, so number 1 is index 0 and number 80 is index 79. A number
    // outside that range touches nothing, which keeps the index inside the grid.
    const auto touch = [this](int number) {
        if (number >= 1 && number <= 80)
            m_writer.numberGrid()->cmdNums[std::size_t(number - 1)]->click();
    };
    m_writer.cmdClearScreen->click();
    // Taken before any selling click, since the sale is recognised by this count going up.
    const int vendBefore = m_writer.m_intVendCount;

    if (groups.empty()) {
        for (const int number : numbers)
            touch(number);
    } else {
        // A way ticket: each group's numbers, closed with Group.
        for (const int group : std::set<int>(groups.begin(), groups.end())) {
            for (std::size_t i = 0; i < numbers.size(); ++i)
                if (groups[i] == group)
                    touch(numbers[i]);
            m_writer.cmdGroup->click();
        }
        // The ways not asked for are taken off the groups control.
        if (!ways.empty() && m_writer.groupsControl()) {
            // Row 0 stands for ways of one spot, row 1 for two, and so on. With ways {2}, the
            // button of row 1 is left alone and the others that have both ways and a price are
            // clicked. An empty list of ways skips this block and leaves all ways on.
            const auto &rows = m_writer.ticket()->gca();
            for (std::size_t row = 0; row < rows.size() && row < m_writer.groupsControl()->cmdWay.size(); ++row) {
                const int spots = int(row) + 1;
                if (rows[row].ways > 0 && rows[row].pricePerWay > 0 &&
                    std::find(ways.begin(), ways.end(), spots) == ways.end())
                    m_writer.groupsControl()->cmdWay[row]->click();
            }
        }
    }
    // A single game needs no visit to the keypad. For more, the entry is queued first, because the
    // keypad asks for it while the click is still running.
    if (games != 1) {
        m_keypadEntries = {std::to_string(games)};
        m_writer.cmdGames->click();
    }
    m_keypadEntries = {dollars(amountCents)};
    m_writer.cmdAmount->click();
    m_keypadEntries.clear(); // an entry a refused button left is not typed into the next form
    m_writer.cmdPrint->click();

    // Only a rise by exactly one counts as the sale. The last ticket number is withheld otherwise,
    // as it could belong to an earlier ticket.
    const bool sold = m_writer.m_intVendCount == vendBefore + 1;
    return answer(sold, sold ? core::g_strLastTicketNumber : std::string());
}

Answer WriterStation::pay(const std::string &serial)
{
    // The paid count before the click is the reference: the payment succeeded if it is one higher
    // afterwards, whatever the boxes say. The label's text goes along as detail.
    const int paidBefore = m_writer.m_intPaidCount;
    m_keypadEntries = {serial};
    m_writer.cmdPay->click();
    m_keypadEntries.clear();
    return answer(m_writer.m_intPaidCount == paidBefore + 1, {}, paidLabel());
}

gamemanager::frmGameManager *WriterStation::openConsole(const std::string &manager, const std::string &password)
{
    // The console opens from the writer's menu only for a station whose user is a manager.
    if (!m_writer.mnuAdministrationGameManager->isEnabled())
        return nullptr;
    // One pair is queued, so a second log-on form during the opening finds the queue empty and is
    // rejected by handleModal. Clearing afterwards keeps an unused pair from answering a later
    // form.
    m_logOns = {{manager, password}};
    m_writer.mnuAdministrationGameManager->trigger();
    m_logOns.clear();
    // A console may be loaded without being up, for instance after a refused log-on, so visibility
    // decides. Callers get null in both cases and must not touch the console then.
    gamemanager::frmGameManager *console = gamemanager::frmGameManager::loaded();
    return console && console->isVisible() ? console : nullptr;
}

Answer WriterStation::approve(const std::string &manager, const std::string &password, const std::string &serial)
{
    gamemanager::frmGameManager *console = openConsole(manager, password);
    if (!console)
        return answer(false, {}, "the game manager's console did not open for this station's user");
    // Authorize Win asks for the manager's log-on again, then the ticket's serial on the keypad.
    const bool offered = console->cmdAuthorizeBigWins->isEnabled();
    m_logOns = {{manager, password}};
    m_keypadEntries = {serial};
    console->cmdAuthorizeBigWins->click();
    m_logOns.clear();
    m_keypadEntries.clear();
    // The console hands the station back to its writer.
    console->cmdWriterStation->click();
    // The approval is recognised by this exact box text, so a change to the console's wording has
    // to be made here as well.
    const std::vector<std::string> shown = m_ui.texts();
    const bool approved = offered && std::find(shown.begin(), shown.end(), "Authorization Successful") != shown.end();
    return answer(approved, {}, offered ? std::string() : "the console offers no approval");
}

Answer WriterStation::createTerminal(const std::string &manager, const std::string &password,
                                     const std::string &address)
{
    gamemanager::frmGameManager *console = openConsole(manager, password);
    if (!console)
        return answer(false, {}, "the game manager's console did not open for this station's user");
    if (!console->cmdTerminalConfig->isEnabled()) {
        // Hands the station back to its writer before giving up, so that the next request finds
        // the selling screen.
        console->cmdWriterStation->click();
        return answer(false, {}, "the console offers no Terminal Configuration");
    }
    console->cmdTerminalConfig->click();
    administration::frmTerminal *screen = nullptr;
    // The console gives no pointer to the screen it opens, so it is looked up among the
    // application's windows by type. Hidden ones are passed over, as they may be left from an
    // earlier use.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = dynamic_cast<administration::frmTerminal *>(window); found && found->isVisible())
            screen = found;
    if (!screen)
        return answer(false, {}, "the Terminal Configuration screen did not open");

    // A writer station under this one, of the site's first keno type, default wager type and
    // location, as an administrator fills the screen in.
    screen->txtIPAddress->setText(QString::fromStdString(address));
    screen->txtPrinterParameter->setText("E");
    screen->txtHostName->setText(QString::fromStdString("station-" + address));
    screen->txtGateway->setText("192.0.2.1");
    screen->txtSubNetMask->setText("255.255.255.0");
    screen->cboKenoType->setCurrentIndex(0);
    // The type is chosen by the first letter of its text, not by position, so the order of the
    // list does not matter.
    for (int i = 0; i < screen->cboTerminalType->count(); ++i)
        if (screen->cboTerminalType->itemText(i).startsWith("W"))
            screen->cboTerminalType->setCurrentIndex(i);
    // The parent is the station this process runs as, by its own address.
    screen->txtParentIPAddress->setText(QString::fromStdString(core::g_strIPAddress));
    screen->txtSecondsBetweenBallDraw->setText("3");
    screen->txtNumOfAnimations->setText("0");
    screen->chkPostGameScreenFlag->setChecked(false);
    screen->cboDefaultWagerType->setCurrentIndex(0);
    screen->cboTerminalLocation->setCurrentIndex(0);
    // A new station is an administrator's change: the screen asks for the password again.
    m_logOns = {{manager, password}};
    screen->cmdCreate->click();
    m_logOns.clear();
    // Back to selling: the screen hands the station to its writer.
    screen->cmdWriterStation->click();

    // The new number is cut out of the message between "Terminal " (9 characters) and this ending
    // (18). "Terminal 12 has been created." has 29 characters, so 29 - 9 - 18 = 2 are taken from
    // position 9, giving "12".
    const std::string created = " has been created.";
    for (const std::string &shown : m_ui.texts())
        if (shown.rfind("Terminal ", 0) == 0 && shown.size() > created.size()
            && shown.compare(shown.size() - created.size(), created.size(), created) == 0)
            return answer(true, shown.substr(9, shown.size() - 9 - created.size()));
    return answer(false);
}

Answer WriterStation::voidTicket(const std::string &serial)
{
    // Works as pay does, with the count of voids as the proof.
    const int voidsBefore = m_writer.m_intVoidCount;
    m_keypadEntries = {serial};
    m_writer.cmdVoid->click();
    m_keypadEntries.clear();
    return answer(m_writer.m_intVoidCount == voidsBefore + 1, {}, paidLabel());
}

Answer WriterStation::drawerReport()
{
    m_ui.answer(platform::vbYes); // the report of this writer alone
    // The lines are collected by handleModal while this click runs, so they are complete when it
    // returns.
    m_writer.cmdDrawerReport->click();
    return answer(!m_drawerLines.empty(), {}, joinLines(m_drawerLines));
}

Answer WriterStation::quit()
{
    // Set even when nobody is logged on. In that case there is no log-out to write, and the answer
    // is "ok" without a click.
    m_finished = true;
    // Exit writes the writer's log-out as it does at the end of a shift.
    if (m_loggedOn)
        m_writer.cmdExit->click();
    return answer(core::programEnding() || !m_loggedOn);
}

// Plays the person in front of each modal dialog and returns the dialog's result code. A form that
// no action prepared for is noted and rejected rather than left waiting, and the note reaches the
// answer as an unexpected form.
int WriterStation::handleModal(QDialog &dialog)
{
    if (auto *form = dynamic_cast<core::frmMainMenu *>(&dialog)) {
        if (m_logOns.empty()) {
            m_unexpectedForms.push_back("a log-on nobody was there to give");
            form->hide();
            return QDialog::Rejected;
        }
        // Copied and removed before typing, because Enter may open another log-on form while it
        // runs, and that one must get the next pair. Accepted only means the form was filled in;
        // the actions judge the outcome.
        const Credentials who = m_logOns.front();
        m_logOns.pop_front();
        typeOnLogOn(*form, who);
        return QDialog::Accepted;
    }
    // Compared by address, since the constructor made this very keypad the default instance.
    if (&dialog == &m_keypad) {
        if (m_keypadEntries.empty()) {
            m_unexpectedForms.push_back("the keypad, \"" + m_keypad.lblMessage->text().toStdString() + "\"");
            m_keypad.cmdHide->click();
            return QDialog::Rejected;
        }
        // Up, the keypad stays for the next ticket of the modes that offer one, instead of being
        // shown again; the writer hides it after the one entry, or after a refusal of it.
        m_keypad.show();
        const std::string entry = m_keypadEntries.front();
        m_keypadEntries.pop_front();
        typeOnKeypad(entry);
        if (m_keypad.isVisible())
            m_keypad.cmdHide->click();
        return QDialog::Accepted;
    }
    if (auto *report = dynamic_cast<gamemanager::frmDrawerReport *>(&dialog)) {
        // Labels come in pairs, name then amount: row 3 uses labels 6 and 7. The first hidden name
        // ends the report. isHidden asks about the label itself, whereas isVisible would also be
        // false while the dialog is not up.
        for (int row = 0; row < gamemanager::frmDrawerReport::kRows; ++row) {
            const QLabel *name = report->lblDrawerReport[std::size_t(2 * row)];
            const QLabel *amount = report->lblDrawerReport[std::size_t(2 * row + 1)];
            if (name->isHidden())
                break;
            m_drawerLines.push_back(name->text().trimmed().toStdString() + " " +
                                    amount->text().trimmed().toStdString());
        }
        report->cmdOK->click();
        return QDialog::Accepted;
    }
    m_unexpectedForms.push_back(dialog.objectName().toStdString());
    return QDialog::Rejected;
}

void WriterStation::tap(QLineEdit *box)
{
    // A finger on the box: the form learns which box its pad types into from the focus it gets.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    // sendEvent delivers at once, so the form knows its box before the next key click, and the
    // event can live on the stack.
    QCoreApplication::sendEvent(box, &focus);
}

void WriterStation::typeOnLogOn(core::frmMainMenu &form, const Credentials &who)
{
    // The pad has digits and a blank here; other characters are skipped, so "12-3" is typed as
    // "123".
    const auto type = [&form](const std::string &text) {
        for (const char c : text) {
            if (c >= '0' && c <= '9')
                form.touchPad->cmdNumPad[std::size_t(c - '0')]->click();
            else if (c == ' ')
                form.touchPad->cmdSpace->click();
        }
    };
    // The box must be tapped before Clear and the digits, as they go to whichever box had the
    // focus last. Clear removes what an earlier log-on left there.
    tap(form.txtId);
    form.touchPad->cmdClear->click();
    type(who.id);
    tap(form.txtPassword);
    form.touchPad->cmdClear->click();
    type(who.password);
    form.cmdEnter->click();
}

void WriterStation::typeOnKeypad(const std::string &entry)
{
    // Starts from an empty entry, then presses one key per character: "12.50" uses the decimal
    // key, and the serial "0003 17" uses the blank.
    m_keypad.cmdClear->click();
    for (const char c : entry) {
        if (c >= '0' && c <= '9')
            m_keypad.cmdNumPad[std::size_t(c - '0')]->click();
        else if (c == ' ')
            m_keypad.cmdSpace->click();
        else if (c == '.')
            m_keypad.cmdDecimal->click();
    }
    m_keypad.cmdEnter->click();
}

Answer WriterStation::answer(bool ok, const std::string &value, const std::string &detail) const
{
    // Takes the boxes shown up to now, so an action calls this after its last click. Unexpected
    // forms follow the boxes, marked so that a test can tell them from the station's own messages.
    std::vector<std::string> shown = m_ui.texts();
    for (const std::string &form : m_unexpectedForms)
        shown.push_back("(unexpected form: " + form + ")");
    return {ok, value, joinLines(shown), detail};
}

std::string WriterStation::paidLabel() const
{
    return m_writer.lblPaidMessage->text().toStdString();
}

} // namespace e2e::station
