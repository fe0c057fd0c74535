#include "StationCalls.h"

#include "HostSettings.h"

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <core/KenoCodes.h>
#include <administration/clsTerminalConfig.h>
#include <core/data/ADOUtility.h>
#include <core/rules/ApprovedAct.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/CryptAll.h>
#include <core/security/StationCertificates.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kenohost {

namespace {

constexpr long kPermissionDenied = 70;
constexpr int kNone = -1;
// Past any level an account holds: a level given above it is refused as itself.
constexpr long kHighestLevel = 1000000;

// Which argument of a member names the calling station and which the game location, and whether
// only a master station of that location may call it; which names the writer whose drawer the call
// is and which the manager who allows it. Members that take no station and change nothing a station
// does not own (the game number, a ticket's recall for show) are not listed.
struct CallRule {
    const char *progId;
    const char *member;
    int stationArgument;
    bool stationOptional; // may be left empty: the member then acts for no station
    int locationArgument;
    bool masterOnly;
    // The writer must be the one logged on at the station through this host. Optional: left empty,
    // the member acts for no writer.
    int writerArgument = kNone;
    bool writerOptional = false;
    // The manager's password must have been checked by this host at the station: at the log-on
    // there, the console's, or one for this call. Optional: left empty, the call is the writer's own.
    // A manager named takes the place of the writer's check: the manager picks the drawer.
    int managerArgument = kNone;
    bool managerOptional = false;
    // The level the manager must hold: the console's for what it does itself, an administrator's for
    // what the console opens only to one (the pay tables, the configuration options).
    int managerLevel = core::kLevelGameManager;
    // For a call that names no manager but acts for the console: the level of the manager who must
    // hold it at the station (0: none needed).
    int consoleLevel = 0;
    // The argument giving an account its security level, which must be below the manager's own.
    int levelArgument = kNone;
    // The argument naming the account changed or deleted, whose present level must be below the
    // manager's own: a manager neither lowers nor removes a peer.
    int accountArgument = kNone;
    // A log-on or log-off: the location must be one the station has a row of. Every other call that
    // names its station and a location must name the one its station's people logged on at.
    bool stationsRow = false;
    // Why only a master station may call a masterOnly member, for the refusal; none: the draw's steps.
    const char *masterWhy = nullptr;
    // A ticket's act a manager's approval log-on is typed for (another writer's void, a big win): it
    // passes only on that grant, typed for exactly this ticket's act, once.
    bool approval = false;
    // A log-on's purpose, which must be one the log-on knows: any other would have its password
    // checked and its level answered with no row written.
    int purposeArgument = kNone;
    // The call may change which station is a master, a station's kind or the draw's source: such a
    // change passes only with an administrator's approval typed for it at the station, spent by it.
    bool administratorChange = false;
    // The manager named approves the writer's call rather than picking the drawer: the writer must
    // still be the one logged on at the station, and is checked first, so that a call refused for
    // its writer spends no approval.
    bool managerApprovesWriter = false;
};

// A step of the console's that names no station nor person, only the location (at a place that
// differs from member to member): it is taken from the station whose console a game manager holds,
// and the location is not compared, as no station is named to compare it with.
constexpr CallRule consoleStep(const char *progId, const char *member)
{
    return {progId, member, kNone, false, kNone, false, kNone, false, kNone, false, core::kLevelGameManager,
            core::kLevelGameManager};
}

constexpr const char *kVcrWhy = "only the master station's ball draw and VCR program set the location's VCR flags.";

constexpr CallRule kRules[] = {
    {"quillmark.clsticketcreate", "replay_ticket", 3, false, 2, false, 4},
    {"quillmark.clsticketcreate", "write_hand_ticket", 6, false, 5, false, kNone, false, 1},
    {"quillmark.clsticketcreate", "write_ticket", 7, false, 9, false, 10},
    {"quillmark.clsticketcreate", "save_ticket", 7, false, 6, false, 8},
    {"quillmark.clsticketcreate", "recall_ticket", 4, true, 1, false, 5, true},
    {"quillmark.clsticketcreate", "writecoupon", 1, false, 4, false, 2},
    {"quillmark.clsticketcreate", "writecheck", 1, false, 4, false, 2, false, 5, true},
    {"quillmark.clsticketcreate", "writeadjustment", 2, false, 5, false, 3, false, 6, true},
    // A void of another writer's ticket names the manager who approves it, whose approval log-on it
    // spends; the writer's own void names none.
    {"quillmark.clsticketcreate", "void_ticket", 3, false, 9, false, 1, false, 10, true, core::kLevelGameManager, 0,
     kNone, kNone, false, nullptr, true, kNone, false, true},
    {"quillmark.clsticketcreate", "gmauthorize_ticket", 2, false, 4, false, kNone, false, 1, false,
     core::kLevelGameManager, 0, kNone, kNone, false, nullptr, true},
    {"quillmark.clsticketcreate", "paid_ticket", 3, false, 6, false, 1},
    {"prjdrumlink.clsdrumlink", "verifygame", 1, false, 0, true},
    {"prjdrumlink.clsdrumlink", "closegame", 1, false, 0, true},
    // The edit of a verified draw and the undoing of its pay are an administrator's, whose log-on for
    // the edit the host checked at the master; the close, the balls, the verification and the board's
    // clear and resend are the master's own steps, which an automatic game takes with nobody there.
    {"prjdrumlink.clsdrumlink", "edit", 2, false, 0, true, kNone, false, 1, false, core::kLevelAdministrator},
    {"prjdrumlink.clsdrumlink", "recalculatetickets", 1, false, 0, true, kNone, false, 2, false,
     core::kLevelAdministrator},
    {"prjdrumlink.clsdrumlink", "drawball", 3, false, 1, true},
    {"prjdrumlink.clsdrumlink", "clear", kNone, false, 0, true},
    {"prjdrumlink.clsdrumlink", "resendballdraw", kNone, false, 0, true},
    // The rows of the master station's engine that carry money: an edit takes back the game's
    // calculation under the administrator whose log-on for it the host checked at the master.
    {"keno.gamerecords", "edit", 2, false, 0, true, kNone, false, 1, false, core::kLevelAdministrator},
    // The master's own steps of its draw, which an automatic game takes with nobody there: the game
    // it opens, each ball (the station named where the step names one), the engine state and its
    // clear, the blower's fresh draw, the stamp that stops and starts the open game's sale. Only from
    // a master station of the location the call names.
    {"keno.gamerecords", "drawball", 3, true, 1, true},
    {"keno.gamerecords", "clear", kNone, false, 0, true},
    {"keno.gamerecords", "setparam", 11, false, 10, true},
    {"keno.gamerecords", "pubinsertballdrawstring", 0, false, 1, true},
    {"keno.gamerecords", "initgame", kNone, false, 0, true},
    {"keno.gamerecords", "clearblowerdraw", 1, false, 0, true},
    {"keno.gamerecords", "stopsellingopengame", kNone, false, 0, true},
    {"keno.gamerecords", "sellopengameagain", kNone, false, 0, true},
    {"keno.gamerecords", "startgameclock", kNone, false, 0, true},
    // The console's reset of the location's draws, at a writer or the master station: under the manager
    // it names, whose password the host checked at the station, while a game manager holds the station
    // (logged on there, or at its console), so that the location it names is always compared with the
    // one the station's people logged on at.
    {"keno.gamerecords", "initializeballdraw", 1, false, 0, false, kNone, false, 2, false, core::kLevelGameManager,
     core::kLevelGameManager},
    {"purgewell.clspurgewell", "cleantrans", 0, false, 3, false, kNone, false, 1},
    {"purgewell.clspurgewell", "startday", 0, false, 3, false, kNone, false, 1},
    {"purgewell.clspurgewell", "monthlysummary", 0, false, 4, false, kNone, false, 1},
    {"purgewell.clspurgewell", "game_on_off", 2, false, 0, false, kNone, false, 3},
    {"purgewell.clspurgewell", "endofday", 0, false, 4, false, kNone, false, 1},
    {"purgewell.clspurgewell", "endofshift", 0, false, 4, false, kNone, false, 1},
    {"purgewell.clspurgewell", "takebackunclaimed", 0, false, 5, false, kNone, false, 1},
    // The day's wagers rolled up for the writer's reports and drawer settlement, from the log: for the
    // writer logged on at the station, and only for the location of the station's session.
    {"keno.dailywagers", "buildkeno_rolledup_dailywagers", 1, false, 0, false, 2},
    {"winreckon.clswinreckon", "calculatetickets", 1, false, 0, false},
    {"winreckon.clswinreckon", "recalculatetickets", 1, false, 0, false},
    // The servers print a game's results and the drawer's totals and keep the big wins themselves, as
    // each game is paid: from a station, printing a game's money again or writing its big wins is the
    // console's, under the manager holding it there.
    consoleStep("winreckon.clswinreckon", "printgameresults"),
    consoleStep("winreckon.clswinreckon", "printmissingresults"),
    consoleStep("winreckon.clswinreckon", "insertkenobigwins"),
    consoleStep("inkroll.clsprint", "printwinners"),
    consoleStep("inkroll.clsprint", "printwinnersheading"),
    consoleStep("inkroll.clsprint", "printgametotals"),
    consoleStep("inkroll.clsprint", "printballdraw"),
    consoleStep("inkroll.clsprint", "printdrawerreport"),
    consoleStep("inkroll.clsprint", "printresultsblock"),
    // A transaction line names the station it was made at. The master prints its draw's lines with
    // nobody logged on in an automatic game, so the line names no person the host could check.
    {"inkroll.clsprint", "printtrans", 3, false, 4, false},
    // The day end's archive steps move and delete the location's tickets: the console's, under the
    // manager holding it at the station.
    consoleStep("purgewell.clspurgewell", "archive"),
    consoleStep("purgewell.clspurgewell", "buildkeno_rolledup_dailywagers"),
    consoleStep("purgewell.clspurgewell", "deletekenochildarchivetemp"),
    consoleStep("purgewell.clspurgewell", "insertkenochildarchive"),
    consoleStep("purgewell.clspurgewell", "insertkenoparentarchivetemp"),
    consoleStep("purgewell.clspurgewell", "deletekenoparent"),
    consoleStep("purgewell.clspurgewell", "insertkenoparentarchive"),
    consoleStep("purgewell.clspurgewell", "deletekenoparentarchivetemp"),
    consoleStep("purgewell.clspurgewell", "v2_insertkenoparentarchivetemp"),
    consoleStep("purgewell.clspurgewell", "v2_insertkenoparentarchive"),
    consoleStep("purgewell.clspurgewell", "v2_insertkenochildarchivetemp"),
    consoleStep("purgewell.clspurgewell", "v2_insertkenochildarchive"),
    consoleStep("purgewell.clspurgewell", "v2_insertkenoparentarchivetemp2"),
    consoleStep("purgewell.clspurgewell", "v2_cleantickets"),
    consoleStep("purgewell.clspurgewell", "v2_deletekenoparentarchivetemp"),
    consoleStep("purgewell.clspurgewell", "v2_deletekenoparent"),
    consoleStep("purgewell.clspurgewell", "v2_deletekenochild"),
    consoleStep("purgewell.clspurgewell", "deletekenochild2"),
    consoleStep("purgewell.clspurgewell", "deletekenochild"),
    consoleStep("purgewell.clspurgewell", "insertkenoarchivechildtemp2"),
    consoleStep("purgewell.clspurgewell", "insertkenochildarchive2"),
    consoleStep("purgewell.clspurgewell", "insertkenochildarchivetemp"),
    // Accounts, pay tables, wager types and the system options change in the name of the manager the
    // console (or its secured screen) was opened by, whom the host must have checked at the station;
    // the account store itself keeps every level it gives below an administrator's.
    {"administration.clswritermodifications", "create_writer", 8, false, 7, false, kNone, false, 9, false,
     core::kLevelGameManager, 0, 4},
    {"administration.clswritermodifications", "update_writer", 9, false, 8, false, kNone, false, 10, false,
     core::kLevelGameManager, 0, 5, 0},
    {"administration.clswritermodifications", "delete_writer", 2, false, 1, false, kNone, false, 3, false,
     core::kLevelGameManager, 0, kNone, 0},
    {"administration.clsconfigoptions", "game_on_off", 2, false, 0, false, kNone, false, 3},
    // Switching the ball blower on or off changes the location's draw source: an administrator's change.
    {"administration.clsconfigoptions", "update_configoptions_game_manager", 5, false, 4, false, kNone, false, 6,
     false, core::kLevelGameManager, 0, kNone, kNone, false, nullptr, false, kNone, true},
    {"administration.clsconfigoptions", "update_configoptions", 34, false, 33, false, kNone, false, 35, false,
     core::kLevelAdministrator},
    {"masterdata.clspaytablemodifications", "create_paytable", 10, false, 9, false, kNone, false, 11, false,
     core::kLevelAdministrator},
    {"masterdata.clspaytablemodifications", "update_paytable", 10, false, 9, false, kNone, false, 11, false,
     core::kLevelAdministrator},
    {"masterdata.clspaytablemodifications", "delete_paytable", 3, false, 2, false, kNone, false, 4, false,
     core::kLevelAdministrator},
    {"masterdata.clswagertype", "create_wagertype", 10, false, 9, false, kNone, false, 11, false,
     core::kLevelAdministrator},
    {"masterdata.clswagertype", "update_wagertype", 10, false, 9, false, kNone, false, 11, false,
     core::kLevelAdministrator},
    {"masterdata.clswagertype", "delete_wagertype", 2, false, 1, false, kNone, false, 3, false,
     core::kLevelAdministrator},
    // The station rows decide which station is a master: changed only from the console. A new
    // station, a retirement, and an update an administrator approves (terminalAdministratorChange)
    // are each an administrator's change, approved for the call.
    {"administration.clsterminalconfig", "create_terminal", 33, false, 14, false, kNone, false, 32, false,
     core::kLevelGameManager, 0, kNone, kNone, false, nullptr, false, kNone, true},
    {"administration.clsterminalconfig", "update_terminal", 34, false, 15, false, kNone, false, 33, false,
     core::kLevelGameManager, 0, kNone, kNone, false, nullptr, false, kNone, true},
    {"administration.clsterminalconfig", "delete_terminal", 3, false, 1, false, kNone, false, 2, false,
     core::kLevelGameManager, 0, kNone, kNone, false, nullptr, false, kNone, true},
    // A writer changes only the password of the writer logged on at the station.
    {"keno.stationlogon", "changepassword", 5, false, 4, false, 0},
    // The log-on's rows name the station, and its password is checked for the station's own location;
    // the day end's log-out of every writer only from the master, under the manager ending the day.
    {"keno.stationlogon", "logon", 4, false, 2, false, kNone, false, kNone, false, core::kLevelGameManager, 0, kNone,
     kNone, true, nullptr, false, 3},
    {"keno.stationlogon", "logoff", 2, false, 1, false, kNone, false, kNone, false, core::kLevelGameManager, 0, kNone,
     kNone, true},
    {"keno.stationlogon", "dayendlogoff", 2, false, 1, true, kNone, false, kNone, false, core::kLevelGameManager,
     core::kLevelGameManager, kNone, kNone, true},
    // What the boards show the players (themes, pictures, marquee lines, the DEPLOY row) is changed
    // from the console, under the manager holding it at the station. A marquee line's location is the
    // display's name in a station's BallBoard.ini, not a game location: the game location named with
    // it is the one compared. The SYSTEM lines every location shows only from a master station.
    {"keno.boardcontent", "loadblob", 4, false, kNone, false, kNone, false, 5},
    {"keno.boardcontent", "updatetheme", 13, false, kNone, false, kNone, false, 14},
    {"keno.boardcontent", "inserttheme", 12, false, kNone, false, kNone, false, 13},
    {"keno.boardcontent", "setactivetheme", 1, false, kNone, false, kNone, false, 2},
    {"keno.boardcontent", "insertmarquee", 5, false, 4, false, kNone, false, 6},
    {"keno.boardcontent", "updatemarquee", 5, false, 4, false, kNone, false, 6},
    {"keno.boardcontent", "updatesystemmarquee", 4, false, 3, true, kNone, false, 5, false, core::kLevelGameManager,
     0, kNone, kNone, false, "the SYSTEM marquee lines every location shows are changed only from a master station."},
    {"keno.boardcontent", "updatecrtl", 2, false, kNone, false, kNone, false, 3},
    // The VCR flags of a location's draw: its master station's ball-draw console says whether the deck
    // should record and its VCR program whether it does, in automatic games with nobody logged on.
    {"keno.vcr", "updatevcrshouldbeonstatus", kNone, false, 1, true, kNone, false, kNone, false,
     core::kLevelGameManager, 0, kNone, kNone, false, kVcrWhy},
    {"keno.vcr", "updatevcrisonstatus", kNone, false, 1, true, kNone, false, kNone, false, core::kLevelGameManager,
     0, kNone, kNone, false, kVcrWhy},
    // The table the ball frequency report prints, counted for the writer logged on at the station (the
    // writer's menu opens the screen at any station), at the location of that log-on.
    {"keno.ballfrequency", "writeballfrequency", 2, false, 0, false, 3},
};

// The account screens' members that give an account a password: it has the digits the site sets
// for the level given, as a password the writer changes does, whatever the station let through.
// An update with no password keeps the stored one.
struct NewPasswordRule {
    const char *progId;
    const char *member;
    int passwordArgument;
    int levelArgument;
    bool keptWhenEmpty;
};

constexpr NewPasswordRule kNewPasswords[] = {
    {"administration.clswritermodifications", "create_writer", 0, 4, false},
    {"administration.clswritermodifications", "update_writer", 1, 5, true},
};

const CallRule *ruleFor(const std::string &progId, const std::string &member)
{
    const std::string klass = platform::lowerCase(progId);
    const std::string name = platform::lowerCase(member);
    for (const auto &rule : kRules)
        if (klass == rule.progId && name == rule.member)
            return &rule;
    return nullptr;
}

std::string argumentText(const platform::VariantList &args, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= args.size() || args[index].isNull())
        return {};
    try {
        return platform::detail::argumentText(args[index]);
    } catch (const platform::ComError &) {
        return "?"; // not text nor a number: names no station
    }
}

std::string withoutBlanks(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<long> wholeNumber(const std::string &text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The member and its arguments as one text: an approval's grant is spent by one call, and passes
// only that call again, under its identity (sent anew after its answer was lost).
std::string callText(const std::string &progId, const std::string &member, const platform::VariantList &args)
{
    std::string text = platform::lowerCase(progId) + "." + platform::lowerCase(member);
    for (std::size_t i = 0; i < args.size(); ++i)
        text += '\x1f' + argumentText(args, static_cast<int>(i));
    return text;
}

[[noreturn]] void deny(const std::string &progId, const std::string &member, const std::string &why)
{
    throw platform::ComError(kPermissionDenied, progId + "." + member, "Permission denied: " + why);
}

void admitPeople(PeopleSessions &people, const std::function<std::optional<int>(long)> &accountLevel,
                 const CallRule &rule, long station, const std::string &progId, const std::string &member,
                 const platform::VariantList &args, const std::string &callId,
                 const std::optional<std::string> &administratorChange)
{
    if (rule.consoleLevel > 0 && !people.managerHolds(station, rule.consoleLevel))
        deny(progId, member,
             "no game manager's password was checked by the server at station " + std::to_string(station) +
                 ": the manager logs on at the station's console for it.");
    const auto loggedOn = people.writerAt(station);
    const auto isLoggedOn = [&](const std::string &id) {
        return loggedOn && wholeNumber(id) && wholeNumber(loggedOn->logId) == wholeNumber(id);
    };
    const std::string writer =
        rule.writerArgument == kNone ? std::string() : withoutBlanks(argumentText(args, rule.writerArgument));
    const auto requireWriter = [&] {
        if (rule.writerArgument == kNone || (writer.empty() && rule.writerOptional) || isLoggedOn(writer))
            return;
        deny(progId, member,
             "the call names writer " + (writer.empty() ? std::string("none") : writer) + ", but " +
                 (loggedOn ? "writer " + loggedOn->logId + " is" : std::string("no writer is")) +
                 " logged on at station " + std::to_string(station) + " through the server: log on at the station.");
    };
    if (rule.managerApprovesWriter)
        requireWriter();
    if (rule.managerArgument != kNone) {
        const std::string manager = withoutBlanks(argumentText(args, rule.managerArgument));
        if (!manager.empty() || !rule.managerOptional) {
            // A writer's own coupon or fill names the writer as its manager: the member's own rules
            // say what a writer may do alone.
            if (rule.managerOptional && isLoggedOn(writer) && wholeNumber(manager) == wholeNumber(writer))
                return;
            const auto id = wholeNumber(manager);
            // A manager gives, keeps or takes away only a level below the manager's own: a game
            // manager makes and changes writers, an administrator game managers.
            const auto above = [&](std::optional<long> level) {
                return level && *level >= rule.managerLevel ? static_cast<int>(std::min<long>(*level, kHighestLevel)) + 1
                                                            : rule.managerLevel;
            };
            const auto given = rule.levelArgument == kNone
                                   ? std::nullopt
                                   : wholeNumber(withoutBlanks(argumentText(args, rule.levelArgument)));
            const std::string account =
                rule.accountArgument == kNone ? std::string() : withoutBlanks(argumentText(args, rule.accountArgument));
            std::optional<long> held;
            if (const auto accountId = wholeNumber(account))
                if (const auto level = accountLevel(*accountId))
                    held = *level;
            const int neededToGive = above(given);
            const int neededToChange = above(held);
            int needed = std::max(neededToGive, neededToChange);
            std::optional<PeopleSessions::Approval> approval;
            if (administratorChange) {
                needed = std::max(needed, core::kLevelAdministrator);
                approval = PeopleSessions::Approval{callId, callText(progId, member, args),
                                                    core::ManagerGrant::AdministratorApproval, *administratorChange};
            } else if (rule.approval) {
                approval = PeopleSessions::Approval{callId, callText(progId, member, args),
                                                    core::ManagerGrant::Approval,
                                                    storedTicketApproval(platform::lowerCase(member), args)
                                                        .value_or(std::string())};
            }
            if (!id || !people.managerMayAct(station, std::to_string(*id), needed, approval)) {
                if (administratorChange)
                    deny(progId, member,
                         "an administrator's change (" + *administratorChange + ") is made only under an "
                         "administrator whose password the server checked at station " + std::to_string(station) +
                         " for it (the approval's log-on, spent by the one change), and manager " +
                         (manager.empty() ? std::string("none") : manager) +
                         " has no such approval: the administrator types the password again for the change.");
                if (approval)
                    deny(progId, member,
                         "manager " + (manager.empty() ? std::string("none") : manager) +
                             " has no approval typed at station " + std::to_string(station) + " for " +
                             (approval->act.empty() ? std::string("this call (its ticket is not on file)")
                                                    : approval->act) +
                             ": the manager types the password on the approval box that shows it.");
                const std::string byWhom = " only by a manager of a higher level whose password the server checked at "
                                           "station " + std::to_string(station) + ", and manager " +
                                           (manager.empty() ? std::string("none") : manager) + " is not one.";
                if (neededToChange > rule.managerLevel && neededToChange >= neededToGive)
                    deny(progId, member,
                         "account " + account + " is of level " + std::to_string(*held) + ": an account of level " +
                             std::to_string(*held) + " is changed or deleted" + byWhom);
                if (needed > rule.managerLevel)
                    deny(progId, member, "an account of level " + std::to_string(*given) + " is given" + byWhom);
                deny(progId, member,
                     "the password of manager " + (manager.empty() ? std::string("none") : manager) +
                         " was not checked by the server at station " + std::to_string(station) +
                         " for this call: the manager logs on at the station for it.");
            }
            return;
        }
    }
    requireWriter();
}

} // namespace

std::string stationCertificateAdvice(const std::filesystem::path &siteFolder, const std::string &station)
{
    return "on the server, make the station its certificate with kenosetup station-certificate --home " +
           quotedPath(siteFolder) + " --station " + station + " and copy the station.pem and station.key it "
           "makes into the station's folder.";
}

std::optional<int> storedAccountLevel(long logId)
{
    platform::Recordset rows = core::ADOUtility().OpenClientRecordSet(
        "SELECT max(SecurityLevel) FROM keno_writer WHERE LogId = ?", {static_cast<std::int64_t>(logId)});
    if (rows.eof() || rows.field(std::size_t{0}).isNull())
        return std::nullopt;
    return vb::CLng(rows.field(std::size_t{0}));
}

std::optional<std::string> storedTicketApproval(const std::string &member, const platform::VariantList &args)
{
    const auto act = member == "void_ticket"          ? core::TicketAct::Void
                     : member == "gmauthorize_ticket" ? core::TicketAct::BigWin
                                                      : std::optional<core::TicketAct>();
    if (!act)
        return std::nullopt;
    const std::string location = withoutBlanks(argumentText(args, *act == core::TicketAct::Void ? 9 : 4));
    std::string serial;
    try {
        serial = core::CryptAll().Decrypt(argumentText(args, 0), location);
    } catch (const platform::ComError &) {
        return std::nullopt; // no location to decipher it with: it names no ticket
    }
    core::ADOUtility ado;
    return core::storedTicketAct(ado, *act, serial, location);
}

std::optional<std::string> storedAdministratorChange(const std::string &member, const platform::VariantList &args)
{
    const auto text = [&](int index) { return withoutBlanks(argumentText(args, index)); };
    if (member == "create_terminal")
        return core::newStationChange(text(4));
    if (member == "delete_terminal") {
        const auto terminal = wholeNumber(text(0));
        return administration::terminalRetirement(terminal ? *terminal : 0);
    }
    if (member == "update_terminal") {
        std::vector<std::string> update;
        for (int i = 0; i < static_cast<int>(args.size()); ++i)
            update.push_back(argumentText(args, i));
        return administration::terminalAdministratorChange(update);
    }
    if (member == "update_configoptions_game_manager") {
        platform::Recordset rows = core::ADOUtility().OpenClientRecordSet(
            "SELECT AutoGame FROM keno_game_config WHERE GameLocation = ?", {text(4)});
        if (rows.RecordCount() != 1)
            return std::nullopt;
        const platform::Variant &autoGame = rows.field(std::size_t{0});
        return core::blowerChange(text(4), autoGame.isNull() ? std::string() : vb::Trim(vb::CStr(autoGame)),
                                  text(3));
    }
    return std::nullopt;
}

StationCalls::StationCalls(std::filesystem::path siteFolder,
                           std::function<bool(long station, const std::string &location)> isMaster,
                           std::shared_ptr<PeopleSessions> people,
                           std::function<bool(long station, const std::string &location)> hasRow,
                           std::function<std::optional<int>(long logId)> accountLevel,
                           core::PasswordRules passwordRules,
                           std::function<std::optional<std::string>(const std::string &member,
                                                                    const platform::VariantList &args)>
                               administratorChange)
    : m_siteFolder(std::move(siteFolder)), m_certificatesFile(m_siteFolder / core::kStationCertificatesFile), m_isMaster(std::move(isMaster)), m_people(std::move(people)),
      m_hasRow(std::move(hasRow)), m_accountLevel(std::move(accountLevel)), m_passwordRules(passwordRules),
      m_administratorChange(std::move(administratorChange))
{
}

std::string StationCalls::heldSerial(long station)
{
    std::lock_guard lock(m_mutex);
    // Read again whenever kenosetup has written it since: a revocation holds from the next call on,
    // without a restart of the host.
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(m_certificatesFile, error);
    if (error) {
        m_table.clear();
        m_read = false;
    } else if (!m_read || changed != m_readAt) {
        m_table = core::readStationCertificates(m_certificatesFile);
        m_readAt = changed;
        m_read = true;
    }
    const auto found = m_table.find(station);
    return found == m_table.end() ? std::string() : found->second;
}

void StationCalls::admit(const platform::PeerIdentity &caller, const std::string &progId, const std::string &member,
                         const platform::VariantList &args, const std::string &callId)
{
    if (caller.siteServer)
        return;
    if (!caller.station)
        deny(progId, member,
             "the call from " + caller.address + " came without a station's certificate of this site: " +
                 stationCertificateAdvice(m_siteFolder, "<its station number>"));
    const long station = *caller.station;
    const std::string held = heldSerial(station);
    if (held.empty() || held != caller.serial)
        deny(progId, member,
             "the certificate of station " + std::to_string(station) +
                 " is not the one the site holds for it (it was revoked or replaced): " +
                 stationCertificateAdvice(m_siteFolder, std::to_string(station)));
    const CallRule *rule = ruleFor(progId, member);
    if (!rule)
        return;
    if (rule->stationArgument != kNone) {
        const std::string named = withoutBlanks(argumentText(args, rule->stationArgument));
        if (!(named.empty() && rule->stationOptional) && wholeNumber(named) != station)
            deny(progId, member,
                 "the call names station " + (named.empty() ? std::string("none") : named) +
                     ", but it comes from station " + std::to_string(station) + ".");
    }
    if (rule->locationArgument != kNone) {
        const std::string named = withoutBlanks(argumentText(args, rule->locationArgument));
        if (rule->stationsRow) {
            if (!m_hasRow(station, named))
                deny(progId, member,
                     "station " + std::to_string(station) + " has no row at location " +
                         (named.empty() ? std::string("none") : named) +
                         ": a station logs on and off only at its own location.");
        } else if (const auto loggedOnAt = m_people->locationAt(station);
                   rule->stationArgument != kNone && loggedOnAt && named != *loggedOnAt) {
            deny(progId, member,
                 "the call names location " + (named.empty() ? std::string("none") : named) + ", but station " +
                     std::to_string(station) + " logged on at location " + *loggedOnAt + " through the server.");
        }
    }
    if (rule->purposeArgument != kNone) {
        const std::string purpose = withoutBlanks(argumentText(args, rule->purposeArgument));
        const auto number = wholeNumber(purpose);
        if (!number || !core::logOnPurpose(static_cast<int>(*number)))
            deny(progId, member,
                 "a log-on's purpose is one of 0 to 9, and station " + std::to_string(station) + " sent " +
                     (purpose.empty() ? std::string("none") : purpose) + " for id " +
                     withoutBlanks(argumentText(args, 0)) + ".");
    }
    if (rule->masterOnly && !m_isMaster(station, withoutBlanks(argumentText(args, rule->locationArgument))))
        deny(progId, member,
             "station " + std::to_string(station) + " is not a master station of this location: " +
                 (rule->masterWhy ? rule->masterWhy
                                  : "only the master station closes, draws, verifies and edits its games."));
    const auto administratorChange =
        rule->administratorChange ? m_administratorChange(platform::lowerCase(member), args) : std::nullopt;
    admitPeople(*m_people, m_accountLevel, *rule, station, progId, member, args, callId, administratorChange);
    for (const auto &given : kNewPasswords) {
        if (platform::lowerCase(progId) != given.progId || platform::lowerCase(member) != given.member)
            continue;
        const std::string password = withoutBlanks(argumentText(args, given.passwordArgument));
        // A level that is not a whole number is refused by the member itself, with nothing written.
        const auto level = wholeNumber(withoutBlanks(argumentText(args, given.levelArgument)));
        if (level && !(password.empty() && given.keptWhenEmpty))
            core::requirePasswordDigits(m_passwordRules, static_cast<int>(std::clamp(*level, 0L, kHighestLevel)),
                                        password, progId + "." + member);
    }
}

} // namespace kenohost
