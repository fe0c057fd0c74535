#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The game manager's console session and the authorisation log-ons of the forms. The log-on for
// the console changes only the level, so the manager who logged on is kept here: everything the
// console and the screens it opens record carries that manager's id, not the writer's who started
// the program.
namespace core {

class frmMainMenu;

// The program's log-on form, kept hidden as the authorisation dialog (drawhall sets it).
void setLogOnForm(frmMainMenu *form);

// Shows the log-on form modally for the purpose (1 to 9) and answers g_fAuthorized; act: what an
// approval is typed for, shown on the form and sent with the log-on (ApprovedAct.h).
// g_intLogonPurpose stays set; the caller puts it back to 0 when its own steps say so.
bool Authorize(std::int16_t purpose, const std::string &act = {});

// An administrator's password typed again for one change of the master, a station's kind or the
// draw's source (act, as ApprovedAct.h words it): the administrator's id, in whose name the change
// is made, or nothing when the log-on was left or refused (the change is then not made).
std::optional<std::string> AdministratorApproval(const std::string &act);

// The writer station's Game Manager menu: the purpose-5 log-on, then the console under the manager
// who logged on. Nothing opens when the log-on is refused.
void OpenGameManager();

// The id every console action records: the manager of the open console session, else g_strLogId.
std::string actingManagerId();
bool consoleSessionOpen();
void beginConsoleSession(const std::string &managerId, std::int16_t startingLevel);
// The administrator whose log-on opened one of the administrator's screens (the pay tables, the wager
// types, the configuration): those screens record their changes under that administrator, while the
// console goes on under its own manager, since the host lets the administrator's log-on pass only
// what an administrator alone may change. Until the next such log-on or the console's end.
void beginAdministratorScreen(const std::string &administratorId);
// The id an administrator's screen records: that administrator, else the acting manager.
std::string screenAdministratorId();
// Gives g_intSecurityLevel back to the user who started the program.
void endConsoleSession();

// The navigation buttons that the console and its screens share: Game Manager shows the console,
// Writer Station closes the console session and shows the writer station. The caller unloads or
// hides its own form afterwards.
void ShowGameManager();
void ReturnToWriterStation();

} // namespace core
