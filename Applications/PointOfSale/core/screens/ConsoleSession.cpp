#include "ConsoleSession.h"

#include "FormRegistry.h"
#include "Globals.h"
#include <core/rules/ServerLogOn.h>
#include "frmMainMenu.h"

#include <clock/Clock.h>
#include <ui/MsgBox.h>

#include <optional>

#include <syslog.h>

namespace core {

namespace {

frmMainMenu *g_logOnForm = nullptr;

struct Session {
    std::string managerId;
    std::int16_t startingLevel = 0;
};
std::optional<Session> g_session;
std::optional<std::string> g_screenAdministrator;

} // namespace

void setLogOnForm(frmMainMenu *form)
{
    g_logOnForm = form;
}

bool Authorize(std::int16_t purpose, const std::string &act)
{
    g_fAuthorized = false;
    if (!g_logOnForm)
        return false;
    // Shown once, by the modal show alone: a show and hide just before it could leave the form
    // unmapped under a window manager, holding the station's input unseen.
    g_logOnForm->newRequest();
    g_intLogonPurpose = purpose;
    g_strApprovedAct = act;
    platform::ShowModal(*g_logOnForm);
    g_strApprovedAct.clear();
    // The flag as the log-on left it, or the log-on's own grant: another window may have cleared
    // the flag while the form was on its way out.
    g_fAuthorized = g_fAuthorized || g_logOnForm->granted();
    return g_fAuthorized;
}

std::optional<std::string> AdministratorApproval(const std::string &act)
{
    const bool approved = Authorize(kAdministratorApprovalPurpose, act);
    g_fAuthorized = false;
    g_intLogonPurpose = 0;
    if (!approved)
        return std::nullopt;
    return g_strAuthLogId;
}

void OpenGameManager()
{
    const std::int16_t startingLevel = g_intSecurityLevel;
    const bool authorized = Authorize(5);
    g_fAuthorized = false;
    g_intLogonPurpose = 0;
    if (!authorized)
        return;
    beginConsoleSession(g_strAuthLogId, startingLevel);
    ShowForm("frmGameManager");
}

std::string actingManagerId()
{
    return g_session ? g_session->managerId : g_strLogId;
}

bool consoleSessionOpen()
{
    return g_session.has_value();
}

void beginConsoleSession(const std::string &managerId, std::int16_t startingLevel)
{
    // A second log-on while a session is open keeps the level of the user who started the program.
    if (g_session)
        startingLevel = g_session->startingLevel;
    g_session = Session{managerId, startingLevel};
}

void beginAdministratorScreen(const std::string &administratorId)
{
    g_screenAdministrator = administratorId;
}

std::string screenAdministratorId()
{
    return g_screenAdministrator ? *g_screenAdministrator : actingManagerId();
}

void endConsoleSession()
{
    g_screenAdministrator.reset();
    if (!g_session)
        return;
    g_intSecurityLevel = g_session->startingLevel;
    g_session.reset();
    if (g_strMTSServer.empty())
        return;
    // The server lets the console's manager act at this station until it is told the console closed.
    try {
        managerLogOffAtServer(g_strMTSServer);
    } catch (const platform::ComError &error) {
        syslog(LOG_WARNING, "the server could not be told that the game manager's console closed: %ld %s",
               error.number(), error.description().c_str());
    }
}

void ShowGameManager()
{
    ShowForm("frmGameManager");
}

void ReturnToWriterStation()
{
    endConsoleSession();
    ShowWriterStation();
}

} // namespace core
