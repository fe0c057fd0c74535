#pragma once

#include <optional>
#include <string>

namespace balldraw {

// The console's coded results and the texts operators know them by.

// The message of a CloseGame result other than "0"; `now` ends the shutdown-hours text.
std::string closeGameMessage(const std::string &result, const std::string &now);

// The box of a verification failure code, compared as text.
std::string verificationFailureMessage(const std::string &code);

// The notice of one big win, none below the approval threshold; a threshold reached counts.
struct BigWinThresholds {
    double approval = 0, video = 0, officialNotify = 0;
};
std::optional<std::string> bigWinNotice(double amount, const BigWinThresholds &thresholds);

// A number as the console's messages and labels write it: a leading blank unless negative.
std::string signedText(long long number);
// A double as plain decimal text ("2500", "1250.5").
std::string amountText(double amount);

// The pay calculation's error for a game it verified whose results did not reach the day's file.
inline constexpr long kResultsNotPrinted = -28;
// A server's host that cannot be reached ("The remote server machine does not exist or is
// unavailable"), and a server that cannot be made there ("ActiveX component can't create object").
inline constexpr long kHostUnavailable = 462;
inline constexpr long kCannotCreate = 429;
// What the console shows while it waits for a server it cannot reach in the middle of a draw.
inline constexpr const char *kWaitingForTheServer = "Waiting for the Server";

// Texts more than one procedure shows.
// The VCR did not record before a blower draw: the draw goes on, typed on the keypad, and the
// failure is in the VCR log.
inline constexpr const char *kVcrFailedKeypadDraw =
    "VCR failed to turn on after 20 attempts.  Enter the balls drawn on the keypad.";
// The VCR stopped recording while the blower drew: the balls the blower draws are recorded all the
// same, and the game's verification asks for a log-on.
inline constexpr const char *kVcrStoppedDuringBlowerDraw =
    "The VCR stopped recording during the blower's draw.  The draw goes on: every ball the blower draws is "
    "recorded, and the game's verification asks for a log-on.  Fix the VCR before the next game.";
inline constexpr const char *kVcrUpdateFailed = "Update to keno vcr table failed.  System is going down.";
inline constexpr const char *kReplaceEditedBall =
    "You must replace the ball that was previously edited, before editing another ball.";

} // namespace balldraw
