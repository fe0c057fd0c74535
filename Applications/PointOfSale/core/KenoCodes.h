#pragma once

// Codes stored in the site database and compared by every station and server. They are part of the
// stored data and of what peers send: a code never changes once sites hold rows with it.

#include <optional>
#include <string_view>

namespace core {

// One transaction code of keno_trans_log. carriesShift: the writing operation fills the shift column
// with keno_shift.Shift of the location (and so fails when that row is missing or doubled).
// printed: the writing operation also sends the row as a line to the log printing server.
struct TransCode {
    std::string_view code;
    bool carriesShift;
    bool printed;
    std::string_view meaning;
};

inline constexpr TransCode kTransCodes[] = {
    // Tickets
    {"CT", true, true, "ticket sold"},
    {"RT", true, true, "ticket replayed (sold again from an earlier ticket)"},
    {"ST", true, true, "pre-programmed ticket saved (amount 0)"},
    {"CP", false, true, "sold ticket recalled or copied"},
    {"VT", true, true, "ticket voided"},
    {"QR", true, true, "void of a multi-game ticket some of whose games are drawn (Quit Race)"},
    {"PT", true, true, "ticket paid, or the winnings of the drawn games at a void"},
    {"BL", true, false, "last-ball bonus part of a payment"},
    {"GA", true, false, "game manager's approval of a ticket"},
    {"HP", true, true, "hand pay"},
    {"HV", true, true, "hand void"},
    // Cash
    {"CO", true, true, "coupon"},
    {"CH", true, true, "check"},
    {"FI", true, true, "fill in: cash brought to a drawer"},
    {"FO", true, true, "fill out: cash taken from a drawer"},
    {"LP", false, false, "summed by the drawer report, written by no operation"},
    // Games
    {"OG", true, true, "game opened"},
    {"CG", true, true, "game closed"},
    {"NR", false, true, "ball entered at a position"},
    {"EB", false, true, "ball entered or removed while editing a draw"},
    // The day end inserts VG again after emptying the log, without printing it.
    {"VG", true, true, "game verified"},
    {"EG", true, true, "draw of a verified game edited"},
    // Never inserted: a VG row is rewritten to EV when its game is edited, keeping its shift.
    {"EV", true, true, "verification of a game edited afterwards"},
    {"GP", true, false, "payout total of a verified game"},
    {"RP", true, false, "payout of a game rolled back before an edit"},
    // Log-on and account events
    {"LI", true, false, "log-on to start the application"},
    {"LE", true, false, "log-on to edit a ball draw"},
    {"LV", true, false, "log-on to verify a game"},
    {"LW", true, false, "log-on to authorise a big win"},
    {"LB", true, false, "log-on for the ball blower and its controls"},
    {"LG", true, false, "log-on to the game manager console"},
    {"LC", true, false, "log-on to the game configuration"},
    {"LT", true, false, "log-on to the pay tables"},
    {"LF", true, false, "log-on refused"},
    {"LO", true, false, "log-out"},
    {"PC", true, false, "password change"},
    {"DR", true, false, "drawer report printed"},
    // Administration
    {"NT", false, true, "terminal created"},
    {"UT", false, true, "terminal changed"},
    {"NW", false, true, "writer created"},
    {"UW", false, true, "writer changed"},
    {"DW", false, false, "writer deleted"},
    {"NP", false, true, "pay table created"},
    {"UP", false, true, "pay table changed"},
    {"DP", false, false, "pay table deleted"},
    {"UC", false, true, "configuration options changed"},
    {"EW", false, true, "wagering enabled"},
    {"WD", false, true, "wagering disabled"},
    // Business day
    {"SD", true, false, "start of day"},
    {"ED", true, false, "end of day"},
};

// The entry of a two-letter code, compared exactly (codes are stored in upper case); none for a code
// the system does not write.
std::optional<TransCode> transCodeInfo(std::string_view code);

// keno_parent.status. NULL (no value) is a sold ticket not yet settled.
inline constexpr std::string_view kTicketHeld = "G";       // locked while a game closes or is recalculated
inline constexpr std::string_view kTicketFinished = "F";   // all its games calculated
inline constexpr std::string_view kTicketPaid = "P";
inline constexpr std::string_view kTicketVoided = "V";
inline constexpr std::string_view kTicketUnclaimed = "U";  // a winner not paid within LatePayLimit days

// TicketType of tickets and wager types.
inline constexpr std::string_view kTicketStraight = "S";
inline constexpr std::string_view kTicketParlay = "P";
inline constexpr std::string_view kTicketLottery = "L";
inline constexpr std::string_view kTicketDailyDouble = "D";
// The pay calculation settles a ticket by its type, and one it does not know stops the settling of
// the whole game: no ticket of any other type is ever sold.
inline constexpr bool isTicketType(std::string_view type)
{
    return type == kTicketStraight || type == kTicketParlay || type == kTicketLottery || type == kTicketDailyDouble;
}

// SpecialType of tickets and wager types: how the marked numbers are evaluated.
inline constexpr std::string_view kSpecialAnyOrder = "N";      // an empty value means the same
inline constexpr std::string_view kSpecialOrderMatters = "P";
inline constexpr std::string_view kSpecialBottom = "B";        // the regions play that part of the 8 x 10 board
inline constexpr std::string_view kSpecialTop = "T";
inline constexpr std::string_view kSpecialLeft = "L";
inline constexpr std::string_view kSpecialRight = "R";
inline constexpr std::string_view kSpecialEdge = "E";
inline constexpr std::string_view kSpecialZigbo = "G";         // the 5 x 5 bingo-style card

// True for the pre-programmed board regions B, T, L, R and E.
bool isRegionSpecialType(std::string_view specialType);

// Whether a ticket of the type can be sold under the special type: only what the pay calculation
// can pay. A straight ticket takes every special type; a parlay or daily double pays only a full
// catch, which no region's 32 or 40 numbers can make in a draw of 20; a lottery ticket is paid
// on its numbers alone (any order or in order), so a region or a card would only ever win nothing.
bool ticketTypeTakesSpecialType(std::string_view ticketType, std::string_view specialType);

// keno_terminal_config.TerminalType.
inline constexpr std::string_view kTerminalMaster = "M";     // runs the ball-draw console
inline constexpr std::string_view kTerminalDisplay = "V";    // display board
inline constexpr std::string_view kTerminalWriter = "W";
inline constexpr std::string_view kTerminalSatellite = "S";  // writer with a payout limit

// keno_writer.SecurityLevel, and the limits that approvals compare a level with.
inline constexpr int kLevelWriter = 200;
inline constexpr int kLevelGameManager = 300;
inline constexpr int kLevelAdministrator = 400;   // and above
inline constexpr int kApprovalGameManager = 299;  // an approval above this is at least a game manager's
inline constexpr int kApprovalAboveGameManager = 399;
inline constexpr int kApprovalRequested = -1;     // keno_parent.authorized: a manager must approve

// Active flags: keno_writer and keno_wager_type 'A'/'I', keno_terminal_config 'A' (a retired station 'N').
inline constexpr std::string_view kActive = "A";
inline constexpr std::string_view kInactive = "I";
inline constexpr std::string_view kTerminalRetired = "N";

// Y/N flags (ShutdownGame, Inkrolling, ProgressiveFlag, the VCR flags, ...).
inline constexpr std::string_view kYes = "Y";
inline constexpr std::string_view kNo = "N";

// keno_ball_draw.GameStatus.
inline constexpr std::string_view kGameOpen = "O";
inline constexpr std::string_view kGameClosed = "C";

// KENO_BDRAWPARAM2.gamestatus.
inline constexpr int kEngineDrawing = 1;  // the ball-draw server closes and draws a game
inline constexpr int kEngineIdle = 0;     // the pay calculation has finished

// Ball source: keno_game_config.AutoGame 1 is the automated blower, and without it the master
// station's keno_terminal_config.rng '1' draws random numbers, any other value means manual entry.
inline constexpr int kAutoGameBlower = 1;

// Whether a location's keno_game_config.AutoGame has the automated blower draw its games: 1 only.
// Every other value is no blower: 0 as a new site is set up, 2 as the Automate Game screen saves
// it. The screen, the console and the pay calculation all ask this, so they never differ.
bool blowerDraws(std::string_view autoGame);
inline constexpr std::string_view kRngOn = "1";

} // namespace core
